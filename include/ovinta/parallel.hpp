#pragma once
// Independent work items (spatial points, terms) spread over threads.
//
// Every item is computed by the same code as in a plain loop and writes only
// its own result slot, so the results are bit-identical for any thread count;
// the threads only change which core computes which item. The count comes
// from the environment variable OVINTA_NUM_THREADS (a positive integer;
// unset, empty or invalid means the machine's cores), capped at the number
// of items; 1 runs the plain loop on the calling thread.
//
// An exception thrown by an item reaches the caller unchanged. When several
// items fail, the caller receives the exception of the lowest failing item,
// which is the one a plain loop would have stopped at: items below it are
// always computed, items above it are skipped once it is known.
//
// The calling thread works on items too; the helper threads are kept in a
// pool for the life of the process (see Pool). No result or state of one
// call survives it.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <Eigen/Core>

namespace ovinta::parallel {

using Index = Eigen::Index;

namespace detail {

// Thread count fixed by the caller for the current thread (0: not fixed).
// The Python bindings read OVINTA_NUM_THREADS while they still hold the
// interpreter lock and fix it here, so that the library does not read the
// environment while Python code may be changing it.
inline int &fixed_count() {
  thread_local int count = 0;
  return count;
}

inline int cores() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace detail

// The thread count that OVINTA_NUM_THREADS asks for: a positive decimal
// integer (at most 1024), otherwise the number of cores.
inline int requested_threads() {
  const char *text = std::getenv("OVINTA_NUM_THREADS");
  if (text == nullptr || *text == '\0') return detail::cores();
  errno = 0;
  char *end = nullptr;
  const long n = std::strtol(text, &end, 10);
  while (end != nullptr && (*end == ' ' || *end == '\t' || *end == '\n')) ++end;
  if (errno != 0 || end == text || (end != nullptr && *end != '\0') || n < 1) return detail::cores();
  return n > 1024 ? 1024 : static_cast<int>(n);
}

// Number of threads for the calling thread's next parallel loops.
inline int threads() {
  const int fixed = detail::fixed_count();
  return fixed > 0 ? fixed : requested_threads();
}

// Fixes the thread count of the current thread for its lifetime (reading
// OVINTA_NUM_THREADS once, now), and restores the previous setting after.
class ThreadCountScope {
 public:
  ThreadCountScope() : previous_(detail::fixed_count()) { detail::fixed_count() = threads(); }
  explicit ThreadCountScope(int count) : previous_(detail::fixed_count()) {
    detail::fixed_count() = count;
  }
  ~ThreadCountScope() { detail::fixed_count() = previous_; }
  ThreadCountScope(const ThreadCountScope &) = delete;
  ThreadCountScope &operator=(const ThreadCountScope &) = delete;

 private:
  int previous_;
};

// Helper threads kept for the life of the process: started on first use,
// then woken for each parallel loop instead of being started anew (which
// costs tens of microseconds per thread). One loop uses them at a time; a
// loop that finds them busy (a call from another thread at the same time)
// starts threads of its own. After a fork the child starts a pool of its own
// and never touches the parent's.
class Pool {
 public:
  // Runs work(w) for w = 1 .. helpers on pool threads and work(0) on the
  // calling thread, and returns when all have returned; false (nothing run)
  // when the pool is busy or has no threads to offer.
  static bool run(int helpers, const std::function<void(int)> &work) {
    State *state = current();
    std::unique_lock<std::mutex> busy(state->busy, std::try_to_lock);
    if (!busy.owns_lock()) return false;
    const int available = state->grow(helpers);
    if (available < helpers) return false;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->job = &work;
      state->wanted = helpers;
      state->remaining = helpers;
      ++state->generation;
    }
    state->wake.notify_all();
    work(0);
    std::unique_lock<std::mutex> lock(state->mutex);
    state->done.wait(lock, [state] { return state->remaining == 0; });
    state->job = nullptr;
    return true;
  }

 private:
  struct State {
    std::mutex busy;   // held by the loop that uses the pool
    std::mutex mutex;  // guards the fields below
    std::condition_variable wake, done;
    const std::function<void(int)> *job = nullptr;
    unsigned long generation = 0;
    int wanted = 0, remaining = 0, started = 0;

    // Starts helper threads until there are `helpers` of them (as far as the
    // system allows); returns how many there are. Called with `busy` held.
    int grow(int helpers) {
      while (started < helpers) {
        try {
          std::thread(&State::serve, this, started + 1).detach();
        } catch (const std::system_error &) {
          break;
        }
        ++started;
      }
      return started;
    }

    void serve(int id) {
      unsigned long seen = 0;
      std::unique_lock<std::mutex> lock(mutex);
      for (;;) {
        wake.wait(lock, [&] { return generation != seen && id <= wanted; });
        seen = generation;
        const std::function<void(int)> *work = job;
        lock.unlock();
        (*work)(id);
        lock.lock();
        if (--remaining == 0) done.notify_one();
      }
    }
  };

  // The pool of this process (a new one in a forked child). Never freed:
  // its threads wait on it until the process ends.
  static State *current() {
    static std::atomic<State *> state{nullptr};
    static std::atomic<long> owner{0};
#ifdef _WIN32
    const long pid = static_cast<long>(::_getpid());
#else
    const long pid = static_cast<long>(::getpid());
#endif
    State *s = state.load(std::memory_order_acquire);
    if (s != nullptr && owner.load(std::memory_order_acquire) == pid) return s;
    State *fresh = new State;
    if (state.compare_exchange_strong(s, fresh, std::memory_order_acq_rel)) {
      owner.store(pid, std::memory_order_release);
      return fresh;
    }
    delete fresh;
    return s;  // another thread installed one just now
  }
};

// Calls item(worker, i) for i = 0 .. n-1, in rising order on the calling
// thread when one thread is asked for (or n < 2), otherwise spread over the
// threads. `worker` numbers the thread that runs the item, from 0 (the
// calling thread) to threads() - 1, so that an item can use scratch storage
// of its own thread. Items of `grain` consecutive indices are handed out
// together.
template <typename Item>
void for_each_worker(Index n, Item &&item, Index grain = 1) {
  if (grain < 1) grain = 1;
  const Index chunks = (n + grain - 1) / grain;
  const Index wanted = std::min<Index>(threads(), chunks);
  if (wanted <= 1) {
    for (Index i = 0; i < n; ++i) item(0, i);
    return;
  }

  std::atomic<Index> next{0};
  // Lowest failing index so far, and its exception.
  std::atomic<Index> failed{std::numeric_limits<Index>::max()};
  std::mutex mutex;
  std::exception_ptr error;

  auto work = [&](int worker) noexcept {
    // Loops inside an item run serially: the items already use every thread.
    const ThreadCountScope serial(1);
    for (;;) {
      const Index begin = next.fetch_add(grain, std::memory_order_relaxed);
      if (begin >= n) return;
      const Index end = std::min(n, begin + grain);
      for (Index i = begin; i < end; ++i) {
        if (i > failed.load(std::memory_order_relaxed)) return;  // a lower item failed
        try {
          item(worker, i);
        } catch (...) {
          std::lock_guard<std::mutex> lock(mutex);
          if (i < failed.load(std::memory_order_relaxed)) {
            failed.store(i, std::memory_order_relaxed);
            error = std::current_exception();
          }
          return;
        }
      }
    }
  };

  if (!Pool::run(static_cast<int>(wanted - 1), std::function<void(int)>(work))) {
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(wanted - 1));
    for (Index t = 1; t < wanted; ++t) {
      try {
        helpers.emplace_back(work, static_cast<int>(t));
      } catch (const std::system_error &) {
        break;  // no more threads to be had: the ones started and the caller do it all
      }
    }
    work(0);
    for (std::thread &helper : helpers) helper.join();
  }
  if (error) std::rethrow_exception(error);
}

// Calls item(i) for i = 0 .. n-1 as for_each_worker does.
template <typename Item>
void for_each(Index n, Item &&item, Index grain = 1) {
  for_each_worker(n, [&item](int, Index i) { item(i); }, grain);
}

}  // namespace ovinta::parallel
