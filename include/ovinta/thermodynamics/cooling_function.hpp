#pragma once
// Cooling function: the net energy loss through bound-bound transitions,
// Lambda = L - H (cooling rate less heating rate), in erg s-1 per unit of the
// populations. It vanishes for rates in detailed balance with Boltzmann
// populations.

#include <vector>

#include <Eigen/Core>

#include "ovinta/thermodynamics/cooling_rate.hpp"
#include "ovinta/thermodynamics/heating_rate.hpp"

namespace ovinta::thermodynamics::cooling_function {

// Lambda at one point from the populations n_K of the terms of one stage, its
// rates R_KK in s-1 (row initial, column final term) and its term energies
// E_K in eV, ascending.
inline double Lambda(const Eigen::VectorXd &n_K, const Eigen::MatrixXd &R_KK,
                     const Eigen::VectorXd &E_K) {
  cooling_rate::detail::check_point("thermodynamics.cooling_function.Lambda", "R_KK", "E_K", n_K,
                                    R_KK, E_K);
  return cooling_rate::detail::L(n_K, R_KK, E_K) - heating_rate::detail::H(n_K, R_KK, E_K);
}

// Lambda at every spatial point of x_X (only its length is used).
inline Eigen::VectorXd Lambda_X(const Eigen::VectorXd &x_X, const std::vector<Eigen::VectorXd> &n_XK,
                                const std::vector<Eigen::MatrixXd> &R_XKK,
                                const Eigen::VectorXd &E_K) {
  using namespace cooling_rate::detail;
  check_point_form("thermodynamics.cooling_function.Lambda_X", x_X, n_XK, R_XKK, E_K);
  return point_form(L, x_X, n_XK, R_XKK, E_K) - point_form(heating_rate::detail::H, x_X, n_XK, R_XKK, E_K);
}

// Lambda of every stage at every spatial point (stage x point).
inline std::vector<Eigen::VectorXd> Lambda_ZX(const Eigen::VectorXd &x_X,
                                              const std::vector<std::vector<Eigen::VectorXd>> &n_XZK,
                                              const std::vector<std::vector<Eigen::MatrixXd>> &R_XZKK,
                                              const std::vector<Eigen::VectorXd> &E_ZK) {
  using namespace cooling_rate::detail;
  check_element_form("thermodynamics.cooling_function.Lambda_ZX", x_X, n_XZK, R_XZKK, E_ZK);
  std::vector<Eigen::VectorXd> Lambda = element_form(L, x_X, n_XZK, R_XZKK, E_ZK);
  const std::vector<Eigen::VectorXd> H = element_form(heating_rate::detail::H, x_X, n_XZK, R_XZKK, E_ZK);
  for (std::size_t z = 0; z < Lambda.size(); ++z) Lambda[z] -= H[z];
  return Lambda;
}

}  // namespace ovinta::thermodynamics::cooling_function
