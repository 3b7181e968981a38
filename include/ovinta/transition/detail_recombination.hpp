#pragma once
// Recombination from stage z + 1 into the terms of stage z in LTE balance
// with the corresponding ionization: the ionization rate of each term times
// the Saha ratio Phi_z = N_z / (N_e N_(z+1)) of the stage. No electron density
// enters, so the result is the rate per unit electron density (cm3 s-1 for
// ionization rates in s-1). Radiative and three-body recombination share it.

#include <cmath>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/population/saha_ionization_equation.hpp"
#include "ovinta/transition/detail.hpp"

namespace ovinta::transition::detail::recombination {

// I_Z, g_ZK and E_ZK describe the same Z stages, each with an energy per
// statistical weight.
inline void check_stages(const char *function, const Eigen::VectorXd &I_Z,
                         const std::vector<Eigen::VectorXd> &g_ZK,
                         const std::vector<Eigen::VectorXd> &E_ZK) {
  const Index Z = I_Z.size();
  equal(function, "g_ZK", count(g_ZK.size()), Z);
  equal(function, "E_ZK", count(E_ZK.size()), Z);
  for (Index z = 0; z < Z; ++z)
    at_least(function, Name("E_ZK", z), E_ZK[at(z)].size(), g_ZK[at(z)].size());
}

// Ionization rates of every stage but the highest are needed.
inline void check_rates(const char *function, const Name &R, const std::vector<Eigen::VectorXd> &R_ZK,
                        Index Z) {
  at_least(function, R, count(R_ZK.size()), Z - 1);
}

inline std::vector<Eigen::VectorXd> R_ZK(const std::vector<Eigen::VectorXd> &R_ZK, const double &T,
                                         const Eigen::VectorXd &I_Z,
                                         const std::vector<Eigen::VectorXd> &g_ZK,
                                         const std::vector<Eigen::VectorXd> &E_ZK) {
  const Eigen::VectorXd Phi = population::saha_ionization_equation::Phi_Z(T, I_Z, g_ZK, E_ZK);
  return below_highest(I_Z.size(), [&](Index z) {
    const Eigen::VectorXd &R = R_ZK[at(z)];
    const double phi = Phi(z);
    // At low temperature exp(I / (T k)) overflows and Phi is infinite. A term
    // that is not ionized is not recombined into either: its rate stays the
    // zero that every finite Phi gives, where infinity times 0 would be NaN.
    const bool overflow = std::isinf(phi);
    Eigen::VectorXd out(R.size());
    for (Index i = 0; i < R.size(); ++i)
      out(i) = (overflow && R(i) == 0.0 ? std::copysign(1.0, phi) : phi) * R(i);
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
