#pragma once
// Recombination from the first term of stage z + 1 into each term i of stage z,
// in LTE balance with the ionization of term i into that first term:
//
//   R_ki = R_ik n_i* / (N_e n_(z+1),0*)
//        = R_ik (g_i / g_(z+1),0) lambda^3 / 2 exp((I_z - E_i + E_(z+1),0) / (T k)),
//
// the Saha ratio Phi_z = N_z / (N_e N_(z+1)) of the stage times the Boltzmann
// fraction of term i in stage z over that of the first term of stage z + 1
// (the partition functions cancel). With the whole-stage Phi_z alone every
// term would recombine as if its stage held all its population in it: for
// hydrogen at 1e4 K the rate into n = 2 would be 3.5e4 times too large, and
// LTE would no longer be a fixed point of the balance equation.
//
// No electron density enters, so the result is the rate per unit electron
// density (cm3 s-1 for ionization rates in s-1). Radiative and three-body
// recombination share it.

#include <algorithm>
#include <cmath>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/population/saha_ionization_equation.hpp"
#include "ovinta/transition/detail.hpp"

namespace ovinta::transition::detail::recombination {

// I_Z, g_ZK and E_ZK describe the same Z stages, each with an energy per
// statistical weight. Z is the count that most of the three share, so the one
// argument out of line is named (an I_Z one entry short is reported as I_Z,
// not as g_ZK).
inline void check_stages(const char *function, const Eigen::VectorXd &I_Z,
                         const std::vector<Eigen::VectorXd> &g_ZK,
                         const std::vector<Eigen::VectorXd> &E_ZK) {
  ovinta::detail::require_same_count(
      function, {{"g_ZK", g_ZK.size()}, {"E_ZK", E_ZK.size()}, {"I_Z", at(I_Z.size())}});
  for (Index z = 0; z < I_Z.size(); ++z)
    at_least(function, Name("E_ZK", z), E_ZK[at(z)].size(), g_ZK[at(z)].size());
}

// Ionization rates of every stage but the highest are needed.
inline void check_rates(const char *function, const Name &R, const std::vector<Eigen::VectorXd> &R_ZK,
                        Index Z) {
  at_least(function, R, count(R_ZK.size()), Z - 1);
}

// R_ik n_i* / (N_e n_(z+1),0*) for one term: weight g_i and energy E_i of the
// term, weight g_0 and energy E_0 of the first term of the next stage,
// lambda^3 / 2 with lambda the thermal de Broglie wavelength in cm.
//
// At low temperature the exponential overflows although the rate itself may
// be representable (hydrogen's ground term below about 220 K): the product is
// then formed from the logarithms. A term that is not ionized is not
// recombined into either: 0 stays 0 (with its sign), where infinity times 0
// would be NaN.
inline double per_term(const double &R, const double &T, const double &I, const double &g_i,
                       const double &E_i, const double &g_0, const double &E_0,
                       const double &lambda3_half) {
  if (R == 0.0) return R;
  const double x = ((I - E_i) + E_0) / (T * population::saha_ionization_equation::detail::k);
  const double ratio = ((g_i / g_0) * lambda3_half) * std::exp(x);
  const double out = ratio * R;
  if (std::isnormal(ratio) && std::isfinite(out)) return out;
  if (std::isnan(out)) return out;
  const double log_out = std::log(std::fabs(g_i / g_0)) + std::log(lambda3_half) + x + std::log(std::fabs(R));
  return std::copysign(std::exp(log_out), out);
}

inline std::vector<Eigen::VectorXd> R_ZK(const std::vector<Eigen::VectorXd> &R_ZK, const double &T,
                                         const Eigen::VectorXd &I_Z,
                                         const std::vector<Eigen::VectorXd> &g_ZK,
                                         const std::vector<Eigen::VectorXd> &E_ZK) {
  const double lambda3_half = std::pow(population::saha_ionization_equation::detail::lambda(T), 3) / 2;
  return below_highest(I_Z.size(), [&](Index z) {
    const Eigen::VectorXd &R = R_ZK[at(z)];
    const Eigen::VectorXd &g = g_ZK[at(z)], &E = E_ZK[at(z)];
    const Eigen::VectorXd &g_next = g_ZK[at(z + 1)], &E_next = E_ZK[at(z + 1)];
    Eigen::VectorXd out = Eigen::VectorXd::Zero(R.size());
    // Without a first term above there is nothing to recombine from; a rate
    // past the listed terms of stage z has no weight to recombine into.
    if (g_next.size() == 0) return out;
    for (Index i = 0; i < std::min(R.size(), g.size()); ++i)
      out(i) = per_term(R(i), T, I_Z(z), g(i), E(i), g_next(0), E_next(0), lambda3_half);
    return out;
  });
}

inline std::vector<Eigen::VectorXd> R_ZK(const char *function, const std::vector<Eigen::VectorXd> &R_ZK,
                                         const double &T, const Eigen::VectorXd &I_Z,
                                         const std::vector<Eigen::VectorXd> &g_ZK,
                                         const std::vector<Eigen::VectorXd> &E_ZK) {
  check_stages(function, I_Z, g_ZK, E_ZK);
  check_rates(function, "R_ZK", R_ZK, I_Z.size());
  return recombination::R_ZK(R_ZK, T, I_Z, g_ZK, E_ZK);
}

inline std::vector<std::vector<Eigen::VectorXd>> R_XZK(
    const char *function, const std::vector<std::vector<Eigen::VectorXd>> &R_XZK,
    const Eigen::VectorXd &T_X, const Eigen::VectorXd &I_Z, const std::vector<Eigen::VectorXd> &g_ZK,
    const std::vector<Eigen::VectorXd> &E_ZK) {
  check_stages(function, I_Z, g_ZK, E_ZK);
  const Index X = T_X.size();
  at_least(function, "R_XZK", count(R_XZK.size()), X);
  for (Index x = 0; x < X; ++x) check_rates(function, Name("R_XZK", x), R_XZK[at(x)], I_Z.size());
  std::vector<std::vector<Eigen::VectorXd>> out;
  out.reserve(at(X));
  for (Index x = 0; x < X; ++x) out.push_back(recombination::R_ZK(R_XZK[at(x)], T_X(x), I_Z, g_ZK, E_ZK));
  return out;
}

}  // namespace ovinta::transition::detail::recombination
