#pragma once
// Spontaneous emission: Einstein coefficients A_ji from absorption oscillator
// strengths, A_ji = (8 pi^2 e^2 nu^2 / (m_e c^3)) (g_i / g_j) f_ij with the
// line frequency nu = E_ij / h.

#include <cmath>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/parallel.hpp"
#include "ovinta/transition/detail.hpp"

namespace ovinta::transition::spontaneous_emission {

namespace detail {

using namespace ovinta::transition::detail;

// 8 pi^2 e^2 / (m_e c^3 h^2) in s-1 eV-2.
inline constexpr double A = 43391988.531763464;

inline double R_ji(const double &f_ij, const double &g_i, const double &g_j, const double &E_ij) {
  return ((f_ij * A * g_i) / g_j) * std::pow(E_ij, 2.0);
}

inline Eigen::MatrixXd R_KK(const char *function, const Name &f, const Name &E,
                            const Eigen::MatrixXd &f_KK, const Eigen::VectorXd &g_K,
                            const Eigen::VectorXd &E_K) {
  const Index K = g_K.size();
  at_least(function, E, E_K.size(), K);
  pair_matrix(function, f, f_KK, K);
  return downward(K, [&](Index i, Index j) {
    return R_ji(f_KK(i, j), g_K(i), g_K(j), E_K(j) - E_K(i));
  });
}

inline std::vector<Eigen::MatrixXd> R_ZKK(const char *function,
                                          const std::vector<Eigen::MatrixXd> &f_ZKK,
                                          const std::vector<Eigen::VectorXd> &g_ZK,
                                          const std::vector<Eigen::VectorXd> &E_ZK) {
  const Index Z = count(g_ZK.size());
  at_least(function, "f_ZKK", count(f_ZKK.size()), Z);
  at_least(function, "E_ZK", count(E_ZK.size()), Z);
  std::vector<Eigen::MatrixXd> R;
  R.reserve(at(Z));
  for (Index z = 0; z < Z; ++z)
    R.push_back(R_KK(function, Name("f_ZKK", z), Name("E_ZK", z), f_ZKK[at(z)], g_ZK[at(z)],
                     E_ZK[at(z)]));
  return R;
}

}  // namespace detail

// A_ji in s-1 of one line: oscillator strength f_ij of the absorption i -> j,
// statistical weights g_i and g_j, energy difference E_ij in eV.
inline double R_ji(const double &f_ij, const double &g_i, const double &g_j, const double &E_ij) {
  return detail::R_ji(f_ij, g_i, g_j, E_ij);
}

// A_ji of every pair i < j of one ion at row j, column i (K = length of g_K).
inline Eigen::MatrixXd R_KK(const Eigen::MatrixXd &f_KK, const Eigen::VectorXd &g_K,
                            const Eigen::VectorXd &E_K) {
  return detail::R_KK("transition.spontaneous_emission.R_KK", "f_KK", "E_K", f_KK, g_K, E_K);
}

// R_KK of every ion of an element (Z = number of entries of g_ZK).
inline std::vector<Eigen::MatrixXd> R_ZKK(const std::vector<Eigen::MatrixXd> &f_ZKK,
                                          const std::vector<Eigen::VectorXd> &g_ZK,
                                          const std::vector<Eigen::VectorXd> &E_ZK) {
  return detail::R_ZKK("transition.spontaneous_emission.R_ZKK", f_ZKK, g_ZK, E_ZK);
}

// The element's R_ZKK at every spatial point (x_X counts the points): the
// rates do not depend on the point, so they are computed once and copied.
inline std::vector<std::vector<Eigen::MatrixXd>> R_XZKK(const Eigen::VectorXd &x_X,
                                                        const std::vector<Eigen::MatrixXd> &f_ZKK,
                                                        const std::vector<Eigen::VectorXd> &g_ZK,
                                                        const std::vector<Eigen::VectorXd> &E_ZK) {
  const std::vector<Eigen::MatrixXd> M =
      detail::R_ZKK("transition.spontaneous_emission.R_XZKK", f_ZKK, g_ZK, E_ZK);
  // The same rates at every point, copied on the threads of ovinta::parallel.
  std::vector<std::vector<Eigen::MatrixXd>> R(detail::at(x_X.size()));
  parallel::for_each(x_X.size(), [&](Eigen::Index x) { R[detail::at(x)] = M; });
  return R;
}

}  // namespace ovinta::transition::spontaneous_emission
