#pragma once
// Heating rate: the energy that downward bound-bound transitions return to
// the gas, H = sum over pairs j < i of n_i R_ij (E_i - E_j), in erg s-1 per
// unit of the populations (erg s-1 cm-3 for populations per cm3).

#include <vector>

#include <Eigen/Core>

#include "ovinta/thermodynamics/cooling_rate.hpp"

namespace ovinta::thermodynamics::heating_rate {

namespace detail {

// Downward transitions: rate R_KK(i, j) from the upper term i to the lower
// term j, weighted by the population of i.
inline double H(const Eigen::VectorXd &n_K, const Eigen::MatrixXd &R_KK, const Eigen::VectorXd &E_K) {
  using cooling_rate::detail::erg_per_eV;
  double H = 0.0;
  for (Eigen::Index i = 0; i < n_K.size(); ++i)
    for (Eigen::Index j = 0; j < i; ++j) H += n_K(i) * (R_KK(i, j) * ((E_K(i) - E_K(j)) * erg_per_eV));
  return H;
}

}  // namespace detail

// Heating rate at one point from the populations n_K of the terms of one
// stage, its rates R_KK in s-1 (row initial, column final term) and its term
// energies E_K in eV, ascending.
inline double H(const Eigen::VectorXd &n_K, const Eigen::MatrixXd &R_KK, const Eigen::VectorXd &E_K) {
  cooling_rate::detail::check_point("thermodynamics.heating_rate.H", "R_KK", "E_K", n_K, R_KK, E_K);
  return detail::H(n_K, R_KK, E_K);
}

// H at every spatial point of x_X (only its length is used).
inline Eigen::VectorXd H_X(const Eigen::VectorXd &x_X, const std::vector<Eigen::VectorXd> &n_XK,
                           const std::vector<Eigen::MatrixXd> &R_XKK, const Eigen::VectorXd &E_K) {
  cooling_rate::detail::check_point_form("thermodynamics.heating_rate.H_X", x_X, n_XK, R_XKK, E_K);
  return cooling_rate::detail::point_form(detail::H, x_X, n_XK, R_XKK, E_K);
}

// H of every stage at every spatial point (stage x point).
inline std::vector<Eigen::VectorXd> H_ZX(const Eigen::VectorXd &x_X,
                                         const std::vector<std::vector<Eigen::VectorXd>> &n_XZK,
                                         const std::vector<std::vector<Eigen::MatrixXd>> &R_XZKK,
                                         const std::vector<Eigen::VectorXd> &E_ZK) {
  cooling_rate::detail::check_element_form("thermodynamics.heating_rate.H_ZX", x_X, n_XZK, R_XZKK,
                                           E_ZK);
  return cooling_rate::detail::element_form(detail::H, x_X, n_XZK, R_XZKK, E_ZK);
}

}  // namespace ovinta::thermodynamics::heating_rate
