#pragma once
// Cooling rate: the energy that upward bound-bound transitions remove from
// the gas, L = sum over pairs j < i of n_j R_ji (E_i - E_j), in erg s-1 per
// unit of the populations (erg s-1 cm-3 for populations per cm3).
//
// This header also holds the pieces that the heating rate and the cooling
// function share: the size checks and the point and element forms.

#include <string>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/constants.hpp"

namespace ovinta::thermodynamics::cooling_rate {

namespace detail {

// 1 eV in erg.
using ovinta::constants::erg_per_eV;

// A quantity at one point from populations, rates and energies of one stage.
using PointFunction = double (*)(const Eigen::VectorXd &, const Eigen::MatrixXd &,
                                 const Eigen::VectorXd &);

inline std::string indexed(const std::string &name, std::size_t i) {
  return name + "[" + std::to_string(i) + "]";
}

// R_KK at least K x K and E_K at least K long, K = length of n_K.
inline void check_point(const char *function, const std::string &R_name, const std::string &E_name,
                        const Eigen::VectorXd &n_K,
                        const Eigen::MatrixXd &R_KK, const Eigen::VectorXd &E_K) {
  using ovinta::detail::require_at_least;
  const Eigen::Index K = n_K.size();
  require_at_least(function, R_name.c_str(), R_KK.rows(), K, "rows");
  require_at_least(function, R_name.c_str(), R_KK.cols(), K, "columns");
  require_at_least(function, E_name.c_str(), E_K.size(), K);
}

// Point lists at least as long as x_X, each point consistent with E_K.
inline void check_point_form(const char *function, const Eigen::VectorXd &x_X,
                             const std::vector<Eigen::VectorXd> &n_XK,
                             const std::vector<Eigen::MatrixXd> &R_XKK, const Eigen::VectorXd &E_K) {
  using ovinta::detail::count;
  const Eigen::Index X = x_X.size();
  ovinta::detail::require_at_least(function, "n_XK", count(n_XK.size()), X);
  ovinta::detail::require_at_least(function, "R_XKK", count(R_XKK.size()), X);
  for (std::size_t x = 0; x < static_cast<std::size_t>(X); ++x)
    check_point(function, indexed("R_XKK", x), "E_K", n_XK[x], R_XKK[x], E_K);
}

// Point lists at least as long as x_X, with an entry for every stage of E_ZK
// at every point, each consistent with the energies of its stage.
inline void check_element_form(const char *function, const Eigen::VectorXd &x_X,
                               const std::vector<std::vector<Eigen::VectorXd>> &n_XZK,
                               const std::vector<std::vector<Eigen::MatrixXd>> &R_XZKK,
                               const std::vector<Eigen::VectorXd> &E_ZK) {
  using ovinta::detail::count;
  using ovinta::detail::require_at_least;
  const Eigen::Index X = x_X.size();
  const Eigen::Index Z = count(E_ZK.size());
  require_at_least(function, "n_XZK", count(n_XZK.size()), X);
  require_at_least(function, "R_XZKK", count(R_XZKK.size()), X);
  for (std::size_t x = 0; x < static_cast<std::size_t>(X); ++x) {
    const std::string R_name = indexed("R_XZKK", x);
    require_at_least(function, indexed("n_XZK", x).c_str(), count(n_XZK[x].size()), Z);
    require_at_least(function, R_name.c_str(), count(R_XZKK[x].size()), Z);
    for (std::size_t z = 0; z < E_ZK.size(); ++z)
      check_point(function, indexed(R_name, z), indexed("E_ZK", z), n_XZK[x][z], R_XZKK[x][z],
                  E_ZK[z]);
  }
}

// One entry per point of x_X: f of the populations and rates at that point.
inline Eigen::VectorXd point_form(PointFunction f, const Eigen::VectorXd &x_X,
                                  const std::vector<Eigen::VectorXd> &n_XK,
                                  const std::vector<Eigen::MatrixXd> &R_XKK, const Eigen::VectorXd &E_K) {
  Eigen::VectorXd result(x_X.size());
  for (Eigen::Index x = 0; x < x_X.size(); ++x)
    result(x) = f(n_XK[static_cast<std::size_t>(x)], R_XKK[static_cast<std::size_t>(x)], E_K);
  return result;
}

// For every stage z of E_ZK, the point form over the stage-z entries of every
// point (stage x point).
inline std::vector<Eigen::VectorXd> element_form(PointFunction f, const Eigen::VectorXd &x_X,
                                                 const std::vector<std::vector<Eigen::VectorXd>> &n_XZK,
                                                 const std::vector<std::vector<Eigen::MatrixXd>> &R_XZKK,
                                                 const std::vector<Eigen::VectorXd> &E_ZK) {
  const auto X = static_cast<std::size_t>(x_X.size());
  std::vector<Eigen::VectorXd> result;
  result.reserve(E_ZK.size());
  for (std::size_t z = 0; z < E_ZK.size(); ++z) {
    std::vector<Eigen::VectorXd> n_XK;
    std::vector<Eigen::MatrixXd> R_XKK;
    n_XK.reserve(X);
    R_XKK.reserve(X);
    for (std::size_t x = 0; x < X; ++x) {
      n_XK.push_back(n_XZK[x][z]);
      R_XKK.push_back(R_XZKK[x][z]);
    }
    result.push_back(point_form(f, x_X, n_XK, R_XKK, E_ZK[z]));
  }
  return result;
}

// Upward transitions: rate R_KK(j, i) from the lower term j to the upper
// term i, weighted by the population of j.
inline double L(const Eigen::VectorXd &n_K, const Eigen::MatrixXd &R_KK, const Eigen::VectorXd &E_K) {
  double L = 0.0;
  for (Eigen::Index i = 0; i < n_K.size(); ++i)
    for (Eigen::Index j = 0; j < i; ++j) L += n_K(j) * (R_KK(j, i) * ((E_K(i) - E_K(j)) * erg_per_eV));
  return L;
}

}  // namespace detail

// Cooling rate at one point from the populations n_K of the terms of one
// stage, its rates R_KK in s-1 (row initial, column final term) and its term
// energies E_K in eV, ascending.
inline double L(const Eigen::VectorXd &n_K, const Eigen::MatrixXd &R_KK, const Eigen::VectorXd &E_K) {
  detail::check_point("thermodynamics.cooling_rate.L", "R_KK", "E_K", n_K, R_KK, E_K);
  return detail::L(n_K, R_KK, E_K);
}

// L at every spatial point of x_X (only its length is used).
inline Eigen::VectorXd L_X(const Eigen::VectorXd &x_X, const std::vector<Eigen::VectorXd> &n_XK,
                           const std::vector<Eigen::MatrixXd> &R_XKK, const Eigen::VectorXd &E_K) {
  detail::check_point_form("thermodynamics.cooling_rate.L_X", x_X, n_XK, R_XKK, E_K);
  return detail::point_form(detail::L, x_X, n_XK, R_XKK, E_K);
}

// L of every stage at every spatial point (stage x point).
inline std::vector<Eigen::VectorXd> L_ZX(const Eigen::VectorXd &x_X,
                                         const std::vector<std::vector<Eigen::VectorXd>> &n_XZK,
                                         const std::vector<std::vector<Eigen::MatrixXd>> &R_XZKK,
                                         const std::vector<Eigen::VectorXd> &E_ZK) {
  detail::check_element_form("thermodynamics.cooling_rate.L_ZX", x_X, n_XZK, R_XZKK, E_ZK);
  return detail::element_form(detail::L, x_X, n_XZK, R_XZKK, E_ZK);
}

}  // namespace ovinta::thermodynamics::cooling_rate
