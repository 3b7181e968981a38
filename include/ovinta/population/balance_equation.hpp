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
// conserves the sum of the populations.

#include <algorithm>
#include <initializer_list>
#include <string>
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

// Lists over the stages must agree on their number of entries Z. The count
// most of them share is taken as Z (the first list's count on a tie), and a
// list that differs is reported against those it disagrees with, e.g.
// "R_ij_ZKK has 1 entries, expected 2 like R_ji_ZKK, R_ik_ZK and R_ki_ZK".
struct Counted {
  const std::string &name;
  std::size_t size;
};

inline void require_same_count(const char *function, std::initializer_list<Counted> lists) {
  std::size_t Z = 0, votes = 0;
  for (const Counted &a : lists) {
    std::size_t agree = 0;
    for (const Counted &b : lists) agree += a.size == b.size;
    if (agree > votes) Z = a.size, votes = agree;
  }
  std::vector<const std::string *> like;
  for (const Counted &b : lists)
    if (b.size == Z) like.push_back(&b.name);
  for (const Counted &a : lists) {
    if (a.size == Z) continue;
    std::string names;
    for (std::size_t i = 0; i < like.size(); ++i)
      names += (i == 0 ? "" : i + 1 == like.size() ? " and " : ", ") + *like[i];
    ovinta::detail::fail(function, a.name.c_str(),
                         "has " + std::to_string(a.size) + " entries, expected " +
                             std::to_string(Z) + " like " + names);
  }
}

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
  const Counted ij{names.ij, R_ij_ZKK.size()}, ji{names.ji, R_ji_ZKK.size()},
      ik{names.ik, R_ik_ZK.size()}, ki{names.ki, R_ki_ZK.size()};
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

// A^-1 as a full matrix by LU decomposition with partial pivoting, written
// into `P`; the decomposition overwrites A in place instead of a copy of it.
//
// The inverse is the solution of L U P = Perm I, which Eigen's inverse()
// forms by permuting the identity and solving with L and then with U for all
// columns at once. For a large matrix those solves block along the triangle
// (their depth blocking, and with it each row's kernel and the order of its
// sums, depends on N and the L1 cache size only, not on the number of
// columns), and they treat every column of the right-hand side on its own,
// in groups of four that start at multiples of four. Column blocks whose
// widths are multiples of eight (the last one takes the rest), solved on the
// threads of ovinta::parallel, therefore give the same bits as the solve of
// all columns at once. Smaller matrices, whose solves are not blocked along
// the triangle and may block their rows by the number of columns instead,
// are solved at once; the factorization itself stays on one thread.
inline bool blocked_along_the_triangle(Eigen::Index N) {
  // Depth blocking starts above (L1 - 192) / 320 for doubles (with a
  // margin for other register blockings).
  return N > static_cast<Eigen::Index>(Eigen::l1CacheSize() / 256) + 16;
}

inline void inverse_into(Eigen::MatrixXd &P, Eigen::MatrixXd &A) {
  const Eigen::PartialPivLU<Eigen::Ref<Eigen::MatrixXd>> lu(A);
  const Eigen::Index N = A.rows();
  const int threads = ovinta::parallel::threads();
  if (threads <= 1 || !blocked_along_the_triangle(N)) {
    P = lu.inverse();
    return;
  }
  P.resize(N, N);
  P = lu.permutationP() * Eigen::MatrixXd::Identity(N, N);
  // Blocks of a multiple of 8 columns, a few per thread.
  Eigen::Index width = (N + 2 * threads - 1) / (2 * threads);
  width = std::max<Eigen::Index>(16, (width + 7) / 8 * 8);
  const Eigen::Index blocks = (N + width - 1) / width;
  const auto &LU = lu.matrixLU();
  ovinta::parallel::for_each(blocks, [&](Eigen::Index b) {
    const Eigen::Index first = b * width;
    auto columns = P.middleCols(first, std::min(width, N - first));
    LU.triangularView<Eigen::UnitLower>().solveInPlace(columns);
    LU.triangularView<Eigen::Upper>().solveInPlace(columns);
  });
}

inline Eigen::MatrixXd P_KK(const Eigen::MatrixXd &Q_KK, const double &Delta_t) {
  Eigen::MatrixXd A = Eigen::MatrixXd::Identity(Q_KK.rows(), Q_KK.cols()) - Q_KK * Delta_t;
  Eigen::MatrixXd P;
  inverse_into(P, A);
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

// Scratch storage of one step: two N x N matrices, the first holding S and
// then the transition operator P, the second I - Q Delta_t and its LU
// factors. The point form hands the same storage to every point of a thread,
// so that the matrices are not allocated (and their pages not touched for
// the first time) again at each point; every entry is overwritten before it
// is read, so nothing of one point reaches the next.
struct Workspace {
  Eigen::MatrixXd A, P;
};

// S_KK, Q_KK, P_KK and p_t_plus_Delta_t_K in a row, with the same arithmetic
// as the separate functions: the row sums of S are taken first, then
// I - Q Delta_t is formed from S entry by entry.
inline std::vector<Eigen::VectorXd> n_t_plus_Delta_t_ZK(const std::vector<Eigen::VectorXd> &n_ZK,
                                                        const std::vector<Eigen::MatrixXd> &R_ij_ZKK,
                                                        const std::vector<Eigen::MatrixXd> &R_ji_ZKK,
                                                        const std::vector<Eigen::VectorXd> &R_ik_ZK,
                                                        const std::vector<Eigen::VectorXd> &R_ki_ZK,
                                                        const double &Delta_t, Workspace &w) {
  const Eigen::VectorXd p = p_K(n_ZK);
  Eigen::MatrixXd &S = w.A;
  S_into(S, R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK);
  const Eigen::VectorXd row_sum = row_sums(S);
  // I - Q Delta_t in one pass over S, in tiles: entry (i, j) is
  // identity(i, j) - Q(i, j) * Delta_t with Q(i, j) = S(j, i) off the
  // diagonal and Q(i, i) = -(row_sum(i) - S(i, i)), the values that Q_KK and
  // P_KK form one after the other.
  const Eigen::Index N = S.rows();
  Eigen::MatrixXd &M = w.P;
  M.resize(N, N);
  const Eigen::Index tile = 32;
  for (Eigen::Index j0 = 0; j0 < N; j0 += tile)
    for (Eigen::Index i0 = 0; i0 < N; i0 += tile) {
      const Eigen::Index j1 = std::min(N, j0 + tile), i1 = std::min(N, i0 + tile);
      for (Eigen::Index j = j0; j < j1; ++j)
        for (Eigen::Index i = i0; i < i1; ++i) {
          const double q = i == j ? -(row_sum(i) - S(i, i)) : S(j, i);
          M(i, j) = (i == j ? 1.0 : 0.0) - q * Delta_t;
        }
    }
  inverse_into(w.A, M);  // the transition operator P, in the storage S had
  const Eigen::VectorXd p_next = w.A * p;
  std::vector<Eigen::VectorXd> n;
  n.reserve(n_ZK.size());
  Eigen::Index o = 0;
  for (const auto &n_K : n_ZK) {
    n.push_back(p_next.segment(o, n_K.size()));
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
// Delta_t s, formed by LU decomposition with partial pivoting.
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
  detail::Workspace w;
  return detail::n_t_plus_Delta_t_ZK(n_ZK, R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK, Delta_t, w);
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
