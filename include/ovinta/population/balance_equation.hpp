#pragma once
// NLTE populations of all stages of ionization of one element, advanced by
// one implicit (backward Euler) step of the rate equation dp/dt = Q p:
// p(t + Delta_t) = (I - Q Delta_t)^-1 p(t).
//
// S (N x N, s-1) collects every rate of the element, S(a, b) from term a to
// term b, with the terms of all stages one after another (stage 0 first).
// Its diagonal blocks hold the excitation plus de-excitation rates of each
// stage; ionization from term a of stage z into the first term of stage z + 1
// sits in column o_(z+1), recombination back into term a in row o_(z+1).
// Q is the transpose of S with the diagonal replaced by minus the total rate
// out of each term, so that every column of Q sums to zero and the step
// conserves the sum of the populations. The step itself is solved by an
// elimination without subtractions (below, before P_KK), which keeps every
// population non-negative and their total to round-off for any Delta_t.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <Eigen/Dense>

#include "ovinta/check.hpp"
#include "ovinta/parallel.hpp"

namespace ovinta::population::balance_equation {

namespace detail {

inline std::string indexed(const std::string &name, std::size_t z) {
  return name + "[" + std::to_string(z) + "]";
}

// Names of the four rate lists in messages: the arguments themselves, or
// their entries at one point of the point form.
struct RateNames {
  std::string ij = "R_ij_ZKK", ji = "R_ji_ZKK", ik = "R_ik_ZK", ki = "R_ki_ZK";
};

// Lists over the stages must agree on their number of entries Z: the count
// most of them share (ovinta::detail::require_same_count).
using ovinta::detail::Counted;
using ovinta::detail::require_same_count;

// Sizes of the rates of one element: R_ij_ZKK and R_ji_ZKK with the same
// number Z of stages, entry z of both square K_z x K_z; R_ik_ZK and R_ki_ZK
// with Z entries (or none at all for a single stage), entries 0 .. Z - 2 of
// length K_z, the last one empty or of length K_(Z-1); every stage that
// follows a stage with terms has at least one term. Returns N, the total
// number of terms.
inline Eigen::Index check_rates(const char *function, const std::vector<Eigen::MatrixXd> &R_ij_ZKK,
                                const std::vector<Eigen::MatrixXd> &R_ji_ZKK,
                                const std::vector<Eigen::VectorXd> &R_ik_ZK,
                                const std::vector<Eigen::VectorXd> &R_ki_ZK,
                                const RateNames &names = {}) {
  using ovinta::detail::require_equal;
  const Counted ij{names.ij.c_str(), R_ij_ZKK.size()}, ji{names.ji.c_str(), R_ji_ZKK.size()},
      ik{names.ik.c_str(), R_ik_ZK.size()}, ki{names.ki.c_str(), R_ki_ZK.size()};
  const bool without_coupling = R_ik_ZK.empty() && R_ki_ZK.empty();
  if (without_coupling)
    require_same_count(function, {ij, ji});
  else
    require_same_count(function, {ij, ji, ik, ki});
  const std::size_t Z = R_ij_ZKK.size();
  Eigen::Index N = 0;
  for (std::size_t z = 0; z < Z; ++z) {
    ovinta::detail::require_square(function, indexed(names.ij, z).c_str(), R_ij_ZKK[z]);
    ovinta::detail::require_shape(function, indexed(names.ji, z).c_str(), R_ji_ZKK[z],
                                  R_ij_ZKK[z].rows(), R_ij_ZKK[z].cols());
    N += R_ij_ZKK[z].rows();
  }
  // Only a single stage may leave out the (unread) ionization and
  // recombination lists altogether.
  if (!(without_coupling && Z == 1)) {
    if (without_coupling) require_same_count(function, {ij, ji, ik});
    for (std::size_t z = 0; z < Z; ++z) {
      const Eigen::Index K = R_ij_ZKK[z].rows();
      // Ionization out of a stage with terms needs a first term of the next
      // stage to lead into.
      if (z + 1 < Z && K > 0)
        ovinta::detail::require_at_least(function, indexed(names.ij, z + 1).c_str(),
                                         R_ij_ZKK[z + 1].rows(), 1, "rows");
      for (const auto *rates : {&R_ik_ZK, &R_ki_ZK}) {
        const Eigen::Index length = (*rates)[z].size();
        // The last stage has nothing to ionize into: its entry is not read,
        // and may be empty.
        if (z + 1 == Z && length == 0) continue;
        require_equal(function, indexed(rates == &R_ik_ZK ? names.ik : names.ki, z).c_str(),
                      length, K);
      }
    }
  }
  return N;
}

// Populations per stage whose lengths add up to N.
inline void check_populations(const char *function, const std::string &argument,
                              const std::vector<Eigen::VectorXd> &n_ZK, Eigen::Index N) {
  Eigen::Index length = 0;
  for (const auto &n_K : n_ZK) length += n_K.size();
  ovinta::detail::require_equal(function, argument.c_str(), length, N, "populations in all stages");
}

// Builds S into `S` (resized to N x N and cleared first).
inline void S_into(Eigen::MatrixXd &S, const std::vector<Eigen::MatrixXd> &R_ij_ZKK,
                   const std::vector<Eigen::MatrixXd> &R_ji_ZKK,
                   const std::vector<Eigen::VectorXd> &R_ik_ZK,
                   const std::vector<Eigen::VectorXd> &R_ki_ZK) {
  Eigen::Index N = 0;
  for (const auto &R : R_ij_ZKK) N += R.rows();
  S.setZero(N, N);
  Eigen::Index o = 0;
  for (std::size_t z = 0; z < R_ij_ZKK.size(); ++z) {
    S.block(o, o, R_ij_ZKK[z].rows(), R_ij_ZKK[z].cols()) = R_ij_ZKK[z] + R_ji_ZKK[z];
    o += R_ij_ZKK[z].rows();
  }
  o = 0;
  for (std::size_t z = 0; z + 1 < R_ik_ZK.size(); ++z) {
    // A stage without terms has no coupling to write.
    const Eigen::Index K = R_ik_ZK[z].size();
    if (K > 0) S.col(o + K).segment(o, K) = R_ik_ZK[z];
    const Eigen::Index K_ki = R_ki_ZK[z].size();
    if (K_ki > 0) S.row(o + K_ki).segment(o, K_ki) = R_ki_ZK[z].transpose();
    o += R_ik_ZK[z].size();
  }
}

inline Eigen::MatrixXd S_KK(const std::vector<Eigen::MatrixXd> &R_ij_ZKK,
                            const std::vector<Eigen::MatrixXd> &R_ji_ZKK,
                            const std::vector<Eigen::VectorXd> &R_ik_ZK,
                            const std::vector<Eigen::VectorXd> &R_ki_ZK) {
  Eigen::MatrixXd S;
  S_into(S, R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK);
  return S;
}

// Sum of every row of S, each accumulated in rising column index. The loop
// runs down the columns (the storage order) and keeps one partial sum per
// row, so every row sees exactly the additions of a plain loop along it.
inline Eigen::VectorXd row_sums(const Eigen::MatrixXd &S) {
  Eigen::VectorXd sum = Eigen::VectorXd::Zero(S.rows());
  for (Eigen::Index j = 0; j < S.cols(); ++j)
    for (Eigen::Index i = 0; i < S.rows(); ++i) sum(i) += S(i, j);
  return sum;
}

inline Eigen::MatrixXd Q_KK(const Eigen::MatrixXd &S_KK) {
  Eigen::MatrixXd Q = S_KK.transpose();
  const Eigen::VectorXd row_sum = row_sums(S_KK);
  const Eigen::Index n = std::min(S_KK.rows(), S_KK.cols());
  for (Eigen::Index i = 0; i < n; ++i) Q(i, i) = -(row_sum(i) - S_KK(i, i));
  return Q;
}

// ---------------------------------------------------------------- the implicit step
//
// A = I - Q Delta_t is an M-matrix of a special kind: its off-diagonal entries
// are -Delta_t times the rates (never positive), and every column sums to 1,
// because the diagonal of Q is minus the sum of the off-diagonal entries of
// its column. Gaussian elimination (without pivoting) is done on that
// representation, never on the diagonal: the magnitudes a_ij = Delta_t Q(i, j)
// of the off-diagonal entries and the column sums c_j of the part not yet
// eliminated (all 1 at the start) are kept, and
// - the pivot of column k is d_k = c_k + the sum of a_ik over the rows i > k;
// - the multipliers are l_ik = a_ik / d_k;
// - eliminating k adds l_ik a_kj to the magnitude a_ij of every later pair,
//   and a_kj c_k / d_k to the column sum c_j of every later column;
// - A x = p is solved by y_i = p_i + sum over k < i of l_ik y_k, then
//   x_k = (y_k + sum over j > k of a_kj x_j) / d_k.
// Nothing is ever subtracted, so for non-negative rates and populations every
// quantity, every population included, carries a relative error of a few N
// eps whatever Delta_t is: no population turns negative, the total is kept to
// round-off, and long steps give the steady state (the elimination of
// Grassmann, Taksar and Heyman for Markov chains, in the form for diagonally
// dominant M-matrices given by their off-diagonal entries and column sums).
//
// Q is never formed with its diagonal: only the off-diagonal rates enter, and
// the column sums of A are 1 by construction (see P_KK below for a Q whose
// diagonal says otherwise).
//
// Where Delta_t times the largest total rate out of a term would come near
// overflow, the whole system is multiplied by a power of two sigma (exactly,
// without rounding): off-diagonal magnitudes sigma Delta_t Q(i, j), column
// sums sigma. The populations are multiplied by a power of two rho as well,
// so that the terms of the back substitution (up to d_k x_k, which may reach
// Delta_t times a rate times the total) stay finite, and so that a term that
// a fast rate empties keeps its share of the total as a normal number until
// the rate carries it on (see population_scale); the solution of the scaled
// system is multiplied by sigma / rho. Both are 1 unless Delta_t times the
// rates comes near the range of a double, or the total is so small that a
// share of it divided by such a rate leaves the normal doubles.
// Column sums far below the rates are what a long step is: the last pivot
// is a column sum alone, and the result is the steady state.
//
// Two ends of the range of a double (set_up_step):
// - finite rates whose total out of a term exceeds the largest double are
//   all divided by a power of two 2^shift first (and Delta_t multiplied by
//   it), so that every total is a finite number;
// - where Delta_t times the largest total rate out of a term reaches 2^1100,
//   far beyond the largest double, the step is taken with the time step at
//   which that product is just below 2^1100, which keeps sigma a normal
//   number and the populations precise: the steady state, unless some mode
//   relaxes more slowly than about 1e-315 times that largest total rate (see
//   steady_exponent).
//
// The elimination is blocked (right-looking): a panel of `panel_width`
// columns is eliminated column by column, then the rest of the matrix
// receives the panel's products at once, in tiles of `tile_width` columns,
// by matrix products of non-negative numbers. The partition into panels and
// tiles is fixed (it depends on N and on where the matrix holds zeros, never
// on the number of threads), and every tile is computed by the same code
// whichever thread runs it, so the result has the same bits for any thread
// count. Rows and columns that hold no rate in a panel's columns or rows take
// no products: an element's stages are coupled through the first term of the
// next stage only, so eliminating a stage touches that stage and this one
// term, and the work is that of the stages' blocks.

constexpr Eigen::Index panel_width = 24;
constexpr Eigen::Index tile_width = 24;
constexpr Eigen::Index tiles_per_task = 4;
static_assert(tile_width % panel_width == 0, "a panel lies within one tile");

// Exponent of the power of two sigma that keeps sigma (1 + Delta_t * out_max)
// far below overflow, out_max being the largest total rate out of a term: 0
// unless Delta_t * out_max exceeds 2^900.
inline int system_scale(double Delta_t, double out_max) {
  if (!(out_max > 0.0) || !(out_max <= std::numeric_limits<double>::max())) return 0;
  if (Delta_t <= std::ldexp(1.0, 900) / out_max) return 0;
  int e_t = 0, e_q = 0;
  std::frexp(Delta_t, &e_t);
  std::frexp(out_max, &e_q);
  return 900 - e_t - e_q;  // Delta_t * out_max < 2^(e_t + e_q)
}

// Exponent of the power of two rho by which populations of total `total` are
// multiplied before the solve, within two bounds:
// - from above, rho d x stays below 2^1000 for every pivot d (at most
//   `largest`, sigma (1 + Delta_t * out_max)) and population x of the scaled
//   system (at most rho total / sigma): rho below 2^1000 sigma / (largest
//   total);
// - from below, rho total / largest stays at least 2^-1022: a term emptied
//   by a rate of up to `largest` holds x = rho p / d of its share p of the
//   total, which the rate then carries on as a x (a up to d). Were x
//   subnormal, the share would come back with a rounding of 2^-1074 in x,
//   up to 2^-52 of the total for every such term, or vanish; at or above
//   2^-1022 it keeps its relative precision whatever the total.
// While Delta_t * out_max stays below 2^steady_exponent (so that
// largest^2 / sigma stays below 2^2003) the two bounds leave room for each
// other. rho is 1 where 1 lies within them (while Delta_t * out_max stays
// below 1e30, every total from about 1e-277 to 1e270); otherwise it is the
// largest power of two within the upper bound, which keeps the smallest
// populations most precise.
inline int population_scale(int sigma_exponent, double largest, double total) {
  if (!(total > 0.0) || !(total <= std::numeric_limits<double>::max()) ||
      !(largest <= std::numeric_limits<double>::max()))
    return 0;
  int e_d = 0, e_p = 0;
  std::frexp(largest, &e_d);  // largest < 2^e_d
  std::frexp(total, &e_p);    // 2^(e_p - 1) <= total < 2^e_p
  const int upper = 1000 + sigma_exponent - e_d - e_p;  // rho total largest / sigma < 2^1000
  const int lower = e_d - e_p - 1021;                   // rho total / largest >= 2^-1022
  return upper < 0 || lower > 0 ? upper : 0;
}

// x times 2^e, exactly unless the result leaves the range of normal doubles.
template <typename Values>
void times_power_of_two(Values &&x, int e) {
  if (e == 0) return;
  if (e >= -1022 && e <= 1023) {
    x *= std::ldexp(1.0, e);
  } else {
    for (Eigen::Index j = 0; j < x.cols(); ++j)
      for (Eigen::Index i = 0; i < x.rows(); ++i) x(i, j) = std::ldexp(x(i, j), e);
  }
}

// The factors of A (times sigma) and the scratch storage of one step. W holds
// the magnitudes: in the end l_ik below the diagonal and a_kj (of U) above
// it; its diagonal is not used. The point form hands the same storage to
// every point of a thread; every entry is written before it is read.
struct Workspace {
  Eigen::MatrixXd W;
  Eigen::VectorXd c, d, ratio;
  // Per panel: one past the last row below it that holds a multiplier, and
  // the first row above it that holds an entry of U in its columns.
  std::vector<Eigen::Index> rows_end, rows_begin;
  int sigma_exponent = 0;  // sigma = 2^sigma_exponent
  double largest = 1.0;    // sigma (1 + Delta_t * out_max), above every pivot
};

// The share u c_k / d_k of an entry u of row k of U that joins the column
// sum of its column: u times the ratio c_k / d_k, or, where that ratio is too
// small to keep its precision (a column sum far below the rates, as in a step
// that reaches the steady state), u / d_k times c_k.
inline double column_sum_share(double u, double c_k, double d_k, double ratio_k) {
  constexpr double full_precision = 0x1p-969;  // 2^53 times the smallest normal double
  return ratio_k >= full_precision ? u * ratio_k : u / d_k * c_k;
}

// The workspace of the calling thread, kept from call to call: a fresh N x N
// matrix is a fresh mapping of memory, whose pages (0.9 MB for iron) are
// faulted in one by one at every call, which can take as long as the
// elimination itself. Every entry is written before it is read, so nothing
// of one call reaches the next. A matrix above 16 MB (N above 1448) is
// released at the end of the call, the others when the thread ends.
struct Scratch {
  Workspace &w;
  Scratch() : w(storage()) {}
  ~Scratch() {
    if (w.W.size() > (Eigen::Index(1) << 21)) w.W.resize(0, 0);
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;

 private:
  static Workspace &storage() {
    thread_local Workspace w;
    return w;
  }
};

// True when `n` multiply-adds are worth spreading over threads.
inline bool worth_threads(Eigen::Index n) { return n >= 400000; }

// Eliminates W (N x N, off-diagonal magnitudes) with column sums `w.c`.
//
// The work is a fixed sequence of tasks: F_p eliminates panel p (columns
// k0 .. k1 - 1, one by one), and T_(p,m) applies panel p to the columns of
// tile m (tiles of `tile_width` columns, counted from column 0, a multiple
// of the panel width so that no panel straddles two tiles). F_p needs every
// earlier panel applied to its own tile; T_(p,m) needs F_p and the earlier
// panels applied to tile m. In the order F_0, T_(0,f), F_1, T_(0,f+1), ...,
// T_(1,f'), F_2, ... (f the first tile right of the panel) every task needs
// only tasks before it, so workers that take the tasks in that order and wait
// for what each needs always progress, and the next panel is eliminated
// while the rest of the matrix receives the last one. Which thread runs a
// task, and when, does not change what the task computes.
inline void factorize(Workspace &w) {
  Eigen::MatrixXd &W = w.W;
  const Eigen::Index N = W.rows();
  Eigen::VectorXd &c = w.c, &d = w.d, &ratio = w.ratio;
  d.resize(N);
  ratio.resize(N);
  const Eigen::Index panels = (N + panel_width - 1) / panel_width;
  const Eigen::Index tiles = (N + tile_width - 1) / tile_width;
  w.rows_end.assign(static_cast<std::size_t>(panels), N);
  w.rows_begin.assign(static_cast<std::size_t>(panels), 0);
  if (N == 0) return;

  // F_p: the panel, column by column.
  auto panel = [&](Eigen::Index p) {
    const Eigen::Index k0 = p * panel_width, k1 = std::min(N, k0 + panel_width);
    // Rows below the panel that hold a rate in its columns end at r_end.
    Eigen::Index r_end = k1;
    for (Eigen::Index k = k0; k < k1; ++k)
      for (Eigen::Index i = N - 1; i >= r_end; --i)
        if (W(i, k) != 0.0) {
          r_end = i + 1;
          break;
        }
    w.rows_end[static_cast<std::size_t>(p)] = r_end;
    // Rows above it that hold an entry of U in its columns begin at r_begin.
    Eigen::Index r_begin = k0;
    for (Eigen::Index k = k0; k < k1; ++k)
      for (Eigen::Index i = 0; i < r_begin; ++i)
        if (W(i, k) != 0.0) {
          r_begin = i;
          break;
        }
    w.rows_begin[static_cast<std::size_t>(p)] = r_begin;
    for (Eigen::Index k = k0; k < k1; ++k) {
      const Eigen::Index m = r_end - k - 1;
      d(k) = c(k) + (m > 0 ? W.col(k).segment(k + 1, m).sum() : 0.0);
      ratio(k) = c(k) / d(k);
      W.col(k).segment(k + 1, m) /= d(k);
      for (Eigen::Index j = k + 1; j < k1; ++j) {
        const double u = W(k, j);
        if (u == 0.0) continue;
        W.col(j).segment(k + 1, m) += u * W.col(k).segment(k + 1, m);
        c(j) += column_sum_share(u, c(k), d(k), ratio(k));
      }
    }
  };

  // T_(p,m): panel p applied to the columns of tile m right of it.
  auto tile = [&](Eigen::Index p, Eigen::Index t) {
    const Eigen::Index k0 = p * panel_width, k1 = std::min(N, k0 + panel_width), nb = k1 - k0;
    const Eigen::Index r_end = w.rows_end[static_cast<std::size_t>(p)];
    Eigen::Index j0 = std::max(k1, t * tile_width), j1 = std::min(N, (t + 1) * tile_width);
    // Only the columns that hold a rate in the panel's rows receive anything.
    auto empty = [&](Eigen::Index j) {
      for (Eigen::Index k = k0; k < k1; ++k)
        if (W(k, j) != 0.0) return false;
      return true;
    };
    while (j0 < j1 && empty(j0)) ++j0;
    while (j1 > j0 && empty(j1 - 1)) --j1;
    for (Eigen::Index j = j0; j < j1; ++j) {
      // The panel's rows of U: the panel's own multipliers applied.
      for (Eigen::Index k = k0; k + 1 < k1; ++k) {
        const double u = W(k, j);
        if (u != 0.0) W.col(j).segment(k + 1, k1 - k - 1) += u * W.col(k).segment(k + 1, k1 - k - 1);
      }
      double sum = c(j);
      for (Eigen::Index k = k0; k < k1; ++k) sum += column_sum_share(W(k, j), c(k), d(k), ratio(k));
      c(j) = sum;
    }
    if (r_end > k1 && j1 > j0)
      W.block(k1, j0, r_end - k1, j1 - j0).noalias() +=
          W.block(k1, k0, r_end - k1, nb) * W.block(k0, j0, nb, j1 - j0);
  };

  // The sequence of tasks: (p, -1) for F_p, (p, m) for T_(p,m) .. T_(p,m+g-1):
  // the tile that holds the next panel alone, the others `tiles_per_task` at a
  // time (which tasks group which tiles changes no number).
  struct Task {
    Eigen::Index p, m, g;
  };
  std::vector<Task> tasks;
  tasks.push_back({0, -1, 0});
  for (Eigen::Index p = 0; p + 1 < panels; ++p) {
    const Eigen::Index first = (p + 1) * panel_width / tile_width;
    tasks.push_back({p, first, 1});
    tasks.push_back({p + 1, -1, 0});
    for (Eigen::Index m = first + 1; m < tiles; m += tiles_per_task)
      tasks.push_back({p, m, std::min(tiles_per_task, tiles - m)});
  }
  // Panels eliminated, and per tile the panels applied to it.
  std::atomic<Eigen::Index> eliminated{0}, next{0};
  std::vector<std::atomic<Eigen::Index>> applied(static_cast<std::size_t>(tiles));
  for (auto &a : applied) a.store(0, std::memory_order_relaxed);
  std::atomic<bool> abandoned{false};
  const Eigen::Index count = static_cast<Eigen::Index>(tasks.size());
  // A worker that waits for a task of another spins a little, then sleeps
  // until a task is done (so that waiting costs little on a busy machine).
  std::mutex mutex;
  std::condition_variable done;
  auto publish = [&](std::atomic<Eigen::Index> &value, Eigen::Index v) {
    value.store(v, std::memory_order_release);
    { const std::lock_guard<std::mutex> lock(mutex); }
    done.notify_all();
  };
  auto wait = [&](const std::atomic<Eigen::Index> &value, Eigen::Index at_least) {
    auto ready = [&] {
      return value.load(std::memory_order_acquire) >= at_least || abandoned.load(std::memory_order_acquire);
    };
    for (int spin = 0; spin < 64 && !ready(); ++spin) std::this_thread::yield();
    if (!ready()) {
      std::unique_lock<std::mutex> lock(mutex);
      done.wait(lock, ready);
    }
    return !abandoned.load(std::memory_order_acquire);
  };
  auto worker = [&](int, Eigen::Index) {
    for (;;) {
      const Eigen::Index i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      const Task &task = tasks[static_cast<std::size_t>(i)];
      const Eigen::Index p = task.p;
      try {
        if (task.m < 0) {
          if (!wait(applied[static_cast<std::size_t>(p * panel_width / tile_width)], p)) return;
          panel(p);
          publish(eliminated, p + 1);
        } else {
          if (!wait(eliminated, p + 1)) return;
          for (Eigen::Index m = task.m; m < task.m + task.g; ++m) {
            if (!wait(applied[static_cast<std::size_t>(m)], p)) return;
            tile(p, m);
            publish(applied[static_cast<std::size_t>(m)], p + 1);
          }
        }
      } catch (...) {
        abandoned.store(true, std::memory_order_release);
        { const std::lock_guard<std::mutex> lock(mutex); }
        done.notify_all();
        throw;
      }
    }
  };
  // Work of the trailing updates, about N^3 / 3 multiply-adds. The chain of
  // panels and the tiles right of them bounds what threads can gain; more
  // workers than about one per 80 columns only wait.
  const Eigen::Index workers =
      worth_threads(N * N * N / 3) ? std::min<Eigen::Index>(ovinta::parallel::threads(), std::max<Eigen::Index>(2, N / 80))
                                   : 1;
  if (workers <= 1)
    worker(0, 0);
  else
    ovinta::parallel::for_each_worker(workers, worker);
}

// Forward and back substitution of the columns X (rows 0 .. N-1, the first
// of them nonzero from row `first` down at most) with the factors, X having
// been multiplied by 2^rho_exponent; the result is multiplied by sigma / rho.
template <typename Columns>
void solve_in_place(const Workspace &w, Columns &&X, Eigen::Index first, int rho_exponent) {
  const Eigen::MatrixXd &W = w.W;
  const Eigen::Index N = W.rows(), n = X.cols();
  const Eigen::Index panels = (N + panel_width - 1) / panel_width;
  for (Eigen::Index p = first / panel_width; p < panels; ++p) {
    const Eigen::Index k0 = p * panel_width, k1 = std::min(N, k0 + panel_width);
    const Eigen::Index r_end = w.rows_end[static_cast<std::size_t>(p)];
    for (Eigen::Index j = 0; j < n; ++j)
      for (Eigen::Index k = k0; k + 1 < k1; ++k) {
        const double x = X(k, j);
        if (x != 0.0) X.col(j).segment(k + 1, k1 - k - 1) += x * W.col(k).segment(k + 1, k1 - k - 1);
      }
    if (r_end > k1) {
      if (n == 1) {
        for (Eigen::Index k = k0; k < k1; ++k) {
          const double x = X(k, 0);
          if (x != 0.0) X.col(0).segment(k1, r_end - k1) += x * W.col(k).segment(k1, r_end - k1);
        }
      } else {
        X.middleRows(k1, r_end - k1).noalias() += W.block(k1, k0, r_end - k1, k1 - k0) * X.middleRows(k0, k1 - k0);
      }
    }
  }
  for (Eigen::Index p = panels - 1; p >= 0; --p) {
    const Eigen::Index k0 = p * panel_width, k1 = std::min(N, k0 + panel_width);
    const Eigen::Index r_begin = w.rows_begin[static_cast<std::size_t>(p)];
    for (Eigen::Index j = 0; j < n; ++j)
      for (Eigen::Index k = k1 - 1; k >= k0; --k) {
        X(k, j) /= w.d(k);
        const double x = X(k, j);
        if (x != 0.0 && k > k0) X.col(j).segment(k0, k - k0) += x * W.col(k).segment(k0, k - k0);
      }
    if (r_begin < k0) {
      if (n == 1) {
        for (Eigen::Index k = k1 - 1; k >= k0; --k) {
          const double x = X(k, 0);
          if (x != 0.0) X.col(0).segment(r_begin, k0 - r_begin) += x * W.col(k).segment(r_begin, k0 - r_begin);
        }
      } else {
        X.middleRows(r_begin, k0 - r_begin).noalias() +=
            W.block(r_begin, k0, k0 - r_begin, k1 - k0) * X.middleRows(k0, k1 - k0);
      }
    }
  }
  times_power_of_two(X, w.sigma_exponent - rho_exponent);
}

// Largest total rate out of a term: the largest sum of the off-diagonal
// entries of a column of Q, each divided by 2^shift (NaN if one is NaN).
inline double largest_out_rate(const Eigen::MatrixXd &Q, int shift = 0) {
  const Eigen::Index N = Q.rows();
  double largest = 0.0;
  for (Eigen::Index j = 0; j < N; ++j) {
    double out = 0.0;
    for (Eigen::Index i = 0; i < N; ++i)
      if (i != j) out += shift == 0 ? Q(i, j) : std::ldexp(Q(i, j), -shift);
    if (std::isnan(out)) return out;
    largest = std::max(largest, out);
  }
  return largest;
}

// Exponent of the power of two by which the rates are divided so that every
// total rate out of a term is finite: 0 unless a total overflows (out_max is
// infinite) while every rate is finite. A column of N entries below 2^e sums
// to below 2^(e + e_N), N < 2^e_N; divided, the sums stay below 2^1000.
inline int rate_shift(const Eigen::MatrixXd &Q, double out_max) {
  if (!(out_max > std::numeric_limits<double>::max())) return 0;
  const Eigen::Index N = Q.rows();
  double largest = 0.0;
  for (Eigen::Index j = 0; j < N; ++j)
    for (Eigen::Index i = 0; i < N; ++i)
      if (i != j) largest = std::max(largest, std::fabs(Q(i, j)));
  if (!(largest <= std::numeric_limits<double>::max())) return 0;  // an infinite rate
  int e = 0, e_N = 0;
  std::frexp(largest, &e);
  std::frexp(static_cast<double>(N), &e_N);
  return std::max(0, e + e_N - 1000);
}

// Delta_t times the largest total rate out_max out of a term from which a
// step is shortened: 2^steady_exponent. Below it the step is taken as it is
// (every result as the plain elimination gives it); from it on, with the
// time step Delta_t' at which the product is 2^(steady_exponent - 1) to
// 2^steady_exponent, which keeps sigma a normal number, rho p precise for
// every population above about 2^(steady_exponent - 2021) of the total, and
// the two bounds of population_scale apart. A longer step would not fit:
// the back substitution holds both d x, up to rho times Delta_t out_max
// times the total, and the share of the total in a term that out_max
// empties, rho times the total over Delta_t out_max, and with sigma normal
// the two span 2^(steady_exponent + 900) and more.
// The shortened step is the exact step of Delta_t' (to a few N eps). It
// leaves a relaxation mode of Q (eigenvalue -lambda) at 1 / (1 + lambda
// Delta_t') of its start instead of 1 / (1 + lambda Delta_t): the same to
// round-off, and the steady state, where |lambda| Delta_t' exceeds 2^53,
// that is where |lambda| exceeds about 2^-1046 (1e-315) times out_max. A
// slower mode needs rates that span more than about 315 decades, and there
// the result is not the exact step: with rates of 1e300 s-1 out of one term
// and of 1e-100 s-1 both ways between two others, a step of 1e200 s takes a
// population that starts in the first of the two to (1, 1e-69), where the
// exact step takes it to (1/2, 1/2).
constexpr int steady_exponent = 1100;

// True when Delta_t 2^shift times out_max (the rates divided by 2^shift)
// reaches 2^steady_exponent.
inline bool steady_beyond(double Delta_t, int shift, double out_max) {
  if (!(Delta_t > 0.0) || !(out_max > 0.0) || !(out_max <= std::numeric_limits<double>::max()))
    return false;
  int e_t = 0, e_q = 0;
  const double m = std::frexp(Delta_t, &e_t) * std::frexp(out_max, &e_q);
  return std::ldexp(m, e_t + shift + e_q - steady_exponent) >= 1.0;
}

// The system of one step in `w`: W = sigma Delta_t times the off-diagonal
// rates of Q, 0 on the diagonal, column sums c = sigma, and the bound
// `largest` of the pivots. Q may be w.W itself (every entry is read only to
// write its own place). With the rates divided by 2^shift and Delta_t
// multiplied by it, or Delta_t shortened to the steady state, where the
// double range asks for it (see above); otherwise exactly the plain products.
inline void set_up_step(Workspace &w, const Eigen::MatrixXd &Q, const double &Delta_t) {
  const Eigen::Index N = Q.rows();
  double dt = Delta_t + 0.0;  // -0 taken as 0
  double out_max = largest_out_rate(Q);
  const int shift = rate_shift(Q, out_max);
  if (shift != 0) out_max = largest_out_rate(Q, shift);
  if (steady_beyond(dt, shift, out_max)) {
    int e_q = 0;
    std::frexp(out_max, &e_q);  // out_max < 2^e_q, and e_q > 76 since Delta_t 2^shift < 2^1024
    dt = std::ldexp(1.0, steady_exponent - e_q);
  } else {
    dt = std::ldexp(dt, shift);  // exact, and finite below the steady state
  }
  w.sigma_exponent = system_scale(dt, out_max);
  const double sigma = std::ldexp(1.0, w.sigma_exponent), a = sigma * dt;
  w.largest = sigma + a * out_max;
  if (&w.W != &Q) w.W.resize(N, N);
  Eigen::MatrixXd &W = w.W;
  if (shift == 0) {
    for (Eigen::Index j = 0; j < N; ++j)
      for (Eigen::Index i = 0; i < N; ++i) W(i, j) = i == j ? 0.0 : a * Q(i, j);
  } else {
    for (Eigen::Index j = 0; j < N; ++j)
      for (Eigen::Index i = 0; i < N; ++i) W(i, j) = i == j ? 0.0 : a * std::ldexp(Q(i, j), -shift);
  }
  w.c = Eigen::VectorXd::Constant(N, sigma);
}

// P = (I - Q Delta_t)^-1 from the factors: the columns of the identity
// solved in tiles of `tile_width` columns.
inline Eigen::MatrixXd P_KK(const Eigen::MatrixXd &Q_KK, const double &Delta_t) {
  const Eigen::Index N = Q_KK.rows();
  const Scratch scratch;
  Workspace &w = scratch.w;
  set_up_step(w, Q_KK, Delta_t);
  factorize(w);
  const int rho_exponent = population_scale(w.sigma_exponent, w.largest, 1.0);
  const double rho = std::ldexp(1.0, rho_exponent);
  Eigen::MatrixXd P = Eigen::MatrixXd::Zero(N, N);
  const Eigen::Index tiles = (N + tile_width - 1) / tile_width;
  auto tile = [&](Eigen::Index t) {
    const Eigen::Index j0 = t * tile_width, n = std::min(N, j0 + tile_width) - j0;
    auto X = P.middleCols(j0, n);
    for (Eigen::Index j = 0; j < n; ++j) X(j0 + j, j) = rho;
    solve_in_place(w, X, j0, rho_exponent);
  };
  if (worth_threads(N * N * N / 4))
    ovinta::parallel::for_each(tiles, tile);
  else
    for (Eigen::Index t = 0; t < tiles; ++t) tile(t);
  return P;
}

inline Eigen::VectorXd p_K(const std::vector<Eigen::VectorXd> &n_ZK) {
  Eigen::Index N = 0;
  for (const auto &n_K : n_ZK) N += n_K.size();
  Eigen::VectorXd p = Eigen::VectorXd::Zero(N);
  Eigen::Index o = 0;
  for (const auto &n_K : n_ZK) {
    p.segment(o, n_K.size()) = n_K;
    o += n_K.size();
  }
  return p;
}

// S_KK, Q_KK and P_KK in a row, with the factors used to solve for the
// populations instead of forming P. S is built in the storage of W and
// transposed there, so that a step needs one N x N matrix: W(i, j) = S(j, i)
// = Q(i, j), the rate from term j to term i, then times sigma Delta_t.
inline std::vector<Eigen::VectorXd> n_t_plus_Delta_t_ZK(const std::vector<Eigen::VectorXd> &n_ZK,
                                                        const std::vector<Eigen::MatrixXd> &R_ij_ZKK,
                                                        const std::vector<Eigen::MatrixXd> &R_ji_ZKK,
                                                        const std::vector<Eigen::VectorXd> &R_ik_ZK,
                                                        const std::vector<Eigen::VectorXd> &R_ki_ZK,
                                                        const double &Delta_t, Workspace &w) {
  Eigen::VectorXd p = p_K(n_ZK);
  Eigen::MatrixXd &W = w.W;
  S_into(W, R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK);
  const Eigen::Index N = W.rows();
  const Eigen::Index tile = 32;  // the transpose in tiles
  for (Eigen::Index j0 = 0; j0 < N; j0 += tile)
    for (Eigen::Index i0 = j0; i0 < N; i0 += tile) {
      const Eigen::Index j1 = std::min(N, j0 + tile), i1 = std::min(N, i0 + tile);
      for (Eigen::Index j = j0; j < j1; ++j)
        for (Eigen::Index i = std::max(i0, j + 1); i < i1; ++i) std::swap(W(i, j), W(j, i));
    }
  set_up_step(w, W, Delta_t);
  factorize(w);
  // A total within round-off of the largest double may sum past it: then its
  // exponent is taken from the sum of the populations divided by 16.
  double total = p.cwiseAbs().sum();
  int total_shift = 0;
  if (std::isinf(total) && p.allFinite()) {
    total = (p.cwiseAbs() * 0x1p-4).sum();
    total_shift = 4;
  }
  const int rho_exponent = population_scale(w.sigma_exponent, w.largest, total) - total_shift;
  times_power_of_two(p, rho_exponent);
  solve_in_place(w, p, 0, rho_exponent);
  std::vector<Eigen::VectorXd> n;
  n.reserve(n_ZK.size());
  Eigen::Index o = 0;
  for (const auto &n_K : n_ZK) {
    n.push_back(p.segment(o, n_K.size()));
    o += n_K.size();
  }
  return n;
}

}  // namespace detail

// Rate matrix S (N x N, s-1) of one element from the excitation and
// de-excitation rates of every stage (R_ij_ZKK, R_ji_ZKK, K_z x K_z) and its
// ionization and recombination rates (R_ik_ZK, R_ki_ZK, K_z per stage).
inline Eigen::MatrixXd S_KK(const std::vector<Eigen::MatrixXd> &R_ij_ZKK,
                            const std::vector<Eigen::MatrixXd> &R_ji_ZKK,
                            const std::vector<Eigen::VectorXd> &R_ik_ZK,
                            const std::vector<Eigen::VectorXd> &R_ki_ZK) {
  detail::check_rates("population.balance_equation.S_KK", R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK);
  return detail::S_KK(R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK);
}

// Rate operator Q of dp/dt = Q p: the transpose of S, with Q(i, i) minus the
// sum of the off-diagonal entries of row i of S.
inline Eigen::MatrixXd Q_KK(const Eigen::MatrixXd &S_KK) {
  ovinta::detail::require_square("population.balance_equation.Q_KK", "S_KK", S_KK);
  return detail::Q_KK(S_KK);
}

// Transition operator P = (I - Q Delta_t)^-1 of one implicit step of
// Delta_t s, formed from the subtraction-free elimination of I - Q Delta_t:
// its entries are non-negative and its columns sum to 1 (to round-off), for
// any finite rates (also where the rates out of a term add up past the
// largest double) and any Delta_t up to the largest double. Where Delta_t
// times the largest total rate out of a term reaches 2^1100, P is the exact
// operator of the shorter step Delta_t' at which that product is just below
// 2^1100: the steady state, and the operator of Delta_t to round-off, unless
// some relaxation mode of Q is slower than about 1e-315 times that largest
// total rate (rates spanning more than about 315 decades), which it leaves
// at 1 / (1 + lambda Delta_t') of its start (see detail::steady_exponent).
//
// Q is taken as a rate operator: its off-diagonal entries are the rates, and
// its diagonal is taken to be minus the sum of the off-diagonal entries of
// its column (what Q_KK builds), whatever it holds. A diagonal that differs
// (round-off of a diagonal rebuilt from row sums, or a loss or gain that is
// not a transition to another term) is not used: only then does every Q with
// non-negative off-diagonal entries, Q_KK's among them, give a P that keeps
// the total of the populations and never makes one negative. Off-diagonal
// entries that are negative or NaN are outside the contract: the result has
// the right shape, and no meaning.
inline Eigen::MatrixXd P_KK(const Eigen::MatrixXd &Q_KK, const double &Delta_t) {
  ovinta::detail::require_square("population.balance_equation.P_KK", "Q_KK", Q_KK);
  ovinta::detail::require_finite_non_negative("population.balance_equation.P_KK", "Delta_t", Delta_t);
  return detail::P_KK(Q_KK, Delta_t);
}

// Populations P p at t + Delta_t from the populations p at t.
inline Eigen::VectorXd p_t_plus_Delta_t_K(const Eigen::VectorXd &p_K, const Eigen::MatrixXd &P_KK) {
  ovinta::detail::require_equal("population.balance_equation.p_t_plus_Delta_t_K", "P_KK",
                                P_KK.cols(), p_K.size(), "columns");
  return P_KK * p_K;
}

// The populations of all stages concatenated into one vector, stage 0 first.
inline Eigen::VectorXd p_K(const std::vector<Eigen::VectorXd> &n_ZK) { return detail::p_K(n_ZK); }

// Populations of every stage after one step of Delta_t s, split like n_ZK.
inline std::vector<Eigen::VectorXd> n_t_plus_Delta_t_ZK(const std::vector<Eigen::VectorXd> &n_ZK,
                                                        const std::vector<Eigen::MatrixXd> &R_ij_ZKK,
                                                        const std::vector<Eigen::MatrixXd> &R_ji_ZKK,
                                                        const std::vector<Eigen::VectorXd> &R_ik_ZK,
                                                        const std::vector<Eigen::VectorXd> &R_ki_ZK,
                                                        const double &Delta_t) {
  const char *function = "population.balance_equation.n_t_plus_Delta_t_ZK";
  const Eigen::Index N = detail::check_rates(function, R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK);
  detail::check_populations(function, "n_ZK", n_ZK, N);
  ovinta::detail::require_finite_non_negative(function, "Delta_t", Delta_t);
  const detail::Scratch scratch;
  return detail::n_t_plus_Delta_t_ZK(n_ZK, R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK, Delta_t, scratch.w);
}

// n_t_plus_Delta_t_ZK at every spatial point (point x stage); only the length
// of x_X is used.
inline std::vector<std::vector<Eigen::VectorXd>> n_t_plus_Delta_t_XZK(
    const Eigen::VectorXd &x_X, const std::vector<std::vector<Eigen::VectorXd>> &n_t_XZK,
    const std::vector<std::vector<Eigen::MatrixXd>> &R_ij_XZKK,
    const std::vector<std::vector<Eigen::MatrixXd>> &R_ji_XZKK,
    const std::vector<std::vector<Eigen::VectorXd>> &R_ik_XZK,
    const std::vector<std::vector<Eigen::VectorXd>> &R_ki_XZK, const double &Delta_t) {
  using ovinta::detail::count;
  using ovinta::detail::require_at_least;
  const char *function = "population.balance_equation.n_t_plus_Delta_t_XZK";
  const Eigen::Index X = x_X.size();
  require_at_least(function, "n_t_XZK", count(n_t_XZK.size()), X);
  require_at_least(function, "R_ij_XZKK", count(R_ij_XZKK.size()), X);
  require_at_least(function, "R_ji_XZKK", count(R_ji_XZKK.size()), X);
  require_at_least(function, "R_ik_XZK", count(R_ik_XZK.size()), X);
  require_at_least(function, "R_ki_XZK", count(R_ki_XZK.size()), X);
  for (std::size_t x = 0; x < static_cast<std::size_t>(X); ++x) {
    const detail::RateNames names{detail::indexed("R_ij_XZKK", x), detail::indexed("R_ji_XZKK", x),
                                  detail::indexed("R_ik_XZK", x), detail::indexed("R_ki_XZK", x)};
    const Eigen::Index N =
        detail::check_rates(function, R_ij_XZKK[x], R_ji_XZKK[x], R_ik_XZK[x], R_ki_XZK[x], names);
    detail::check_populations(function, detail::indexed("n_t_XZK", x), n_t_XZK[x], N);
  }
  ovinta::detail::require_finite_non_negative(function, "Delta_t", Delta_t);
  // Points run on the threads of ovinta::parallel, each thread with its own
  // workspace; every point is computed as in a plain loop.
  std::vector<std::vector<Eigen::VectorXd>> n(static_cast<std::size_t>(X));
  std::vector<detail::Workspace> workspaces(static_cast<std::size_t>(ovinta::parallel::threads()));
  ovinta::parallel::for_each_worker(X, [&](int worker, Eigen::Index x) {
    const auto i = static_cast<std::size_t>(x);
    n[i] = detail::n_t_plus_Delta_t_ZK(n_t_XZK[i], R_ij_XZKK[i], R_ji_XZKK[i], R_ik_XZK[i],
                                       R_ki_XZK[i], Delta_t, workspaces[static_cast<std::size_t>(worker)]);
  });
  return n;
}

}  // namespace ovinta::population::balance_equation
