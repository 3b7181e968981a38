#pragma once
// Collisional de-excitation j -> i from the excitation rate i -> j by detailed
// balance at the same temperature: R_ji = exp(E_ij / (T k)) R_ij g_i / g_j.

#include <cmath>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/constants.hpp"
#include "ovinta/parallel.hpp"
#include "ovinta/transition/detail.hpp"

namespace ovinta::transition::collisional_deexcitation {

namespace detail {

using namespace ovinta::transition::detail;

// Boltzmann constant in eV K-1.
using ovinta::constants::k;

// In cold gas the Boltzmann factor overflows (E_ij / (T k) > 709.78, e.g. 2 eV
// below 33 K) while R_ij, which carries exp(-E_ij / (T k)), is a tiny positive
// number: the rate itself is of the size of the excitation rate without its
// Boltzmann factor. Where the plain product overflows it is formed from the
// logarithms instead, exp(E_ij / (T k) + ln R_ij + ln g_i - ln g_j), which
// overflows only where the rate itself passes the largest double. Where the
// excitation rate has underflowed to 0 (E_ij / (T k) beyond about 745) there
// is nothing to recover it from, and the de-excitation rate is 0 as well.

// The rate where the plain product `out` is not finite: 0 where there is no
// excitation, also where the Boltzmann factor overflows (0 times infinity
// would be NaN); where only the product overflowed, with finite, positive
// factors and a finite exponent, the rate from the logarithms; else `out`.
// Rarely taken, and kept out of line so that the loops over the pairs do not
// carry it.
#if defined(__GNUC__)
[[gnu::noinline]]
#endif
inline double not_finite(const double &T, const double &R_ij, const double &g_i, const double &g_j,
                         const double &E_ij, double out) {
  const double x = E_ij / (T * k);
  if (R_ij == 0.0 && std::isinf(std::exp(x))) return (R_ij * g_i) / g_j;
  const bool representable = std::isinf(out) && std::isfinite(x) && R_ij > 0.0 && g_i > 0.0 &&
                             g_j > 0.0 && std::isfinite(R_ij) && std::isfinite(g_i) &&
                             std::isfinite(g_j);
  if (!representable) return out;
  return std::exp(((x + std::log(R_ij)) + std::log(g_i)) - std::log(g_j));
}

// The plain formula, ((exp(E_ij / (T k)) R_ij) g_i) / g_j.
inline double plain(const double &T, const double &R_ij, const double &g_i, const double &g_j,
                    const double &E_ij) {
  return ((std::exp(E_ij / (T * k)) * R_ij) * g_i) / g_j;
}

inline double R_x_z_ji(const double &T, const double &R_ij, const double &g_i, const double &g_j,
                       const double &E_ij) {
  const double out = plain(T, R_ij, g_i, g_j, E_ij);
  if (std::isfinite(out)) return out;
  return not_finite(T, R_ij, g_i, g_j, E_ij, out);
}

inline Eigen::MatrixXd R_KK(const char *function, const Name &R, const Name &E, const double &T,
                            const Eigen::MatrixXd &R_KK, const Eigen::VectorXd &g_K,
                            const Eigen::VectorXd &E_K) {
  const Index K = g_K.size();
  pair_matrix(function, R, R_KK, K);
  at_least(function, E, E_K.size(), K);
  // The plain formula for every pair, then, where it is not finite (rare:
  // cold gas), R_x_z_ji's other forms; the loop over the pairs carries only
  // the plain formula.
  Eigen::MatrixXd D = downward(K, [&](Index i, Index j) {
    return plain(T, R_KK(i, j), g_K(i), g_K(j), E_K(j) - E_K(i));
  });
  // Every entry finite: x - x is 0 for a finite x and NaN otherwise, and a
  // sum over a NaN is NaN (a vectorised pass, unlike allFinite's).
  if (!((D - D).sum() == 0.0))
    for (Index i = 0; i + 1 < K; ++i)
      for (Index j = i + 1; j < K; ++j)
        if (!std::isfinite(D(j, i)))
          D(j, i) = not_finite(T, R_KK(i, j), g_K(i), g_K(j), E_K(j) - E_K(i), D(j, i));
  return D;
}

inline void check_element(const char *function, const Name &R, Index Z,
                          const std::vector<Eigen::MatrixXd> &R_ZKK,
                          const std::vector<Eigen::VectorXd> &E_ZK) {
  at_least(function, R, count(R_ZKK.size()), Z);
  at_least(function, "E_ZK", count(E_ZK.size()), Z);
}

inline std::vector<Eigen::MatrixXd> R_ZKK(const char *function, const Name &R, const double &T,
                                          const std::vector<Eigen::MatrixXd> &R_ZKK,
                                          const std::vector<Eigen::VectorXd> &g_ZK,
                                          const std::vector<Eigen::VectorXd> &E_ZK) {
  const Index Z = count(g_ZK.size());
  check_element(function, R, Z, R_ZKK, E_ZK);
  std::vector<Eigen::MatrixXd> out;
  out.reserve(at(Z));
  for (Index z = 0; z < Z; ++z)
    out.push_back(
        R_KK(function, R[z], Name("E_ZK", z), T, R_ZKK[at(z)], g_ZK[at(z)], E_ZK[at(z)]));
  return out;
}

}  // namespace detail

// De-excitation rate in s-1 of one transition j -> i at temperature T in K
// from the excitation rate R_ij in s-1, the weights g_i, g_j and the energy
// difference E_ij in eV.
inline double R_x_z_ji(const double &T, const double &R_ij, const double &g_i, const double &g_j,
                       const double &E_ij) {
  return detail::R_x_z_ji(T, R_ij, g_i, g_j, E_ij);
}

// Rates of every pair i < j of one ion at row j, column i, from the
// excitation rates at row i, column j of R_KK (K = length of g_K).
inline Eigen::MatrixXd R_KK(const double &T, const Eigen::MatrixXd &R_KK,
                            const Eigen::VectorXd &g_K, const Eigen::VectorXd &E_K) {
  return detail::R_KK("transition.collisional_deexcitation.R_KK", "R_KK", "E_K", T, R_KK, g_K, E_K);
}

// R_KK of every ion of an element (Z = number of entries of g_ZK).
inline std::vector<Eigen::MatrixXd> R_ZKK(const double &T, const std::vector<Eigen::MatrixXd> &R_ZKK,
                                          const std::vector<Eigen::VectorXd> &g_ZK,
                                          const std::vector<Eigen::VectorXd> &E_ZK) {
  return detail::R_ZKK("transition.collisional_deexcitation.R_ZKK", "R_ZKK", T, R_ZKK, g_ZK, E_ZK);
}

// R_ZKK at every spatial point, with its temperature T_X(x) and its
// excitation rates R_XZKK[x].
inline std::vector<std::vector<Eigen::MatrixXd>> R_XZKK(
    const Eigen::VectorXd &T_X, const std::vector<std::vector<Eigen::MatrixXd>> &R_XZKK,
    const std::vector<Eigen::VectorXd> &g_ZK, const std::vector<Eigen::VectorXd> &E_ZK) {
  const char *function = "transition.collisional_deexcitation.R_XZKK";
  const Eigen::Index X = T_X.size();
  detail::at_least(function, "R_XZKK", detail::count(R_XZKK.size()), X);
  std::vector<std::vector<Eigen::MatrixXd>> out(detail::at(X));
  parallel::for_each(X, [&](Eigen::Index x) {
    out[detail::at(x)] = detail::R_ZKK(function, detail::Name("R_XZKK", x), T_X(x),
                                       R_XZKK[detail::at(x)], g_ZK, E_ZK);
  });
  return out;
}

}  // namespace ovinta::transition::collisional_deexcitation
