#pragma once
// Independent work items (spatial points, terms) spread over threads.
//
// Every item is computed by the same code as in a plain loop and writes only
// its own result slot, so the results are bit-identical for any thread count;
// the threads only change which core computes which item. The count comes
// from the environment variable OVINTA_NUM_THREADS (a positive integer;
// unset, empty or invalid means the CPUs this process may run on: its CPU
// affinity, and a container's CPU quota where one is set), capped at the
// number of items; 1 runs the plain loop on the calling thread.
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

#ifdef __linux__
#include <sched.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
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

#ifdef __linux__
// First line of a small text file, or "" when it cannot be read.
inline std::string first_line(const std::string &path) {
  std::FILE *file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return std::string();
  char buffer[256];
  const bool read = std::fgets(buffer, sizeof buffer, file) != nullptr;
  std::fclose(file);
  if (!read) return std::string();
  std::string line(buffer);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

// CPUs granted by a quota of `quota` microseconds per `period`: rounded up,
// at least 1; 0 when there is no quota (negative, "max" or unreadable).
inline int quota_cpus(double quota, double period) {
  if (!(quota > 0.0) || !(period > 0.0)) return 0;
  const double cpus = std::ceil(quota / period);
  return cpus >= 1024.0 ? 1024 : (cpus < 1.0 ? 1 : static_cast<int>(cpus));
}

// Quota of one cgroup directory: cgroup v2 "cpu.max" ("max 100000" or
// "200000 100000"), else cgroup v1 "cpu.cfs_quota_us" and "cpu.cfs_period_us"
// (quota -1: none). 0 when there is none.
inline int cgroup_directory_cpus(const std::string &directory) {
  const std::string max = first_line(directory + "/cpu.max");
  if (!max.empty()) {
    if (max.compare(0, 3, "max") == 0) return 0;
    double quota = 0.0, period = 0.0;
    if (std::sscanf(max.c_str(), "%lf %lf", &quota, &period) != 2) return 0;
    return quota_cpus(quota, period);
  }
  const std::string quota = first_line(directory + "/cpu.cfs_quota_us");
  const std::string period = first_line(directory + "/cpu.cfs_period_us");
  if (quota.empty() || period.empty()) return 0;
  return quota_cpus(std::strtod(quota.c_str(), nullptr), std::strtod(period.c_str(), nullptr));
}

// The smallest quota (in CPUs, rounded up) of this process's cgroup and its
// ancestors below the mount point `mount`, `path` being the group's path as
// /proc/self/cgroup gives it (relative to the mount inside a container). 0
// when none is set.
inline int cgroup_tree_cpus(const std::string &mount, std::string path) {
  int smallest = 0;
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const int cpus = cgroup_directory_cpus(path == "/" || path.empty() ? mount : mount + path);
    if (cpus > 0 && (smallest == 0 || cpus < smallest)) smallest = cpus;
    if (path.empty() || path == "/") return smallest;
    const std::size_t slash = path.rfind('/');
    path = slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
  }
}

// CPU quota of the process's cgroup (v2, or v1's "cpu" controller) in CPUs,
// rounded up; 0 when none is set or none can be read.
inline int cgroup_cpus() {
  std::FILE *file = std::fopen("/proc/self/cgroup", "r");
  if (file == nullptr) return 0;
  int smallest = 0;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    // "hierarchy-id:controller,controller:/path"
    std::string line(buffer);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    int cpus = 0;
    if (controllers.empty()) {
      cpus = cgroup_tree_cpus("/sys/fs/cgroup", path);  // cgroup v2
    } else {
      bool cpu = false;
      std::size_t begin = 0;
      while (begin <= controllers.size()) {
        std::size_t end = controllers.find(',', begin);
        if (end == std::string::npos) end = controllers.size();
        if (controllers.compare(begin, end - begin, "cpu") == 0) cpu = true;
        begin = end + 1;
      }
      if (!cpu) continue;
      for (const char *mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct",
                                "/sys/fs/cgroup/cpuacct,cpu"}) {
        cpus = cgroup_tree_cpus(mount, path);
        if (cpus > 0) break;
      }
    }
    if (cpus > 0 && (smallest == 0 || cpus < smallest)) smallest = cpus;
  }
  std::fclose(file);
  return smallest;
}

// CPUs in the calling thread's affinity mask; 0 when it cannot be read.
inline int affinity_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  // More CPUs than a cpu_set_t holds: ask with larger sets.
  for (int size = 2 * CPU_SETSIZE; size <= (1 << 16); size *= 2) {
    cpu_set_t *large = CPU_ALLOC(size);
    if (large == nullptr) return 0;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, large);
    const int n = sched_getaffinity(0, bytes, large) == 0 ? CPU_COUNT_S(bytes, large) : -1;
    CPU_FREE(large);
    if (n >= 0) return n;
    if (errno != EINVAL) return 0;
  }
  return 0;
}
#endif

// The CPUs this process may run on: on Linux the CPUs of its affinity mask
// (taskset, os.sched_setaffinity, a container's cpuset), fewer when its
// cgroup sets a CPU quota (the quota divided by the period, rounded up); the
// machine's cores elsewhere. At least 1. The quota is read once per process;
// the affinity at every call, since a program may change it.
inline int cores() {
  int n = 0;
#ifdef __linux__
  static const int quota = cgroup_cpus();
  n = affinity_cpus();
  if (quota > 0 && (n <= 0 || quota < n)) n = quota;
#endif
  if (n <= 0) {
    const unsigned machine = std::thread::hardware_concurrency();
    n = machine == 0 ? 1 : static_cast<int>(machine);
  }
  return n;
}

}  // namespace detail

// The thread count that OVINTA_NUM_THREADS asks for: a positive decimal
// integer (at most 1024), otherwise the number of CPUs the process may run on
// (detail::cores).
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
