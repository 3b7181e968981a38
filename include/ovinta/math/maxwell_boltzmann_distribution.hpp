#pragma once
// Maxwell-Boltzmann velocity distribution, per unit volume of velocity space
// (no factor 4 pi v^2). Masses and velocities are taken in units whose
// product m v^2 is an energy in eV; temperatures are in K.

#include <cmath>

#include <Eigen/Core>

#include "ovinta/check.hpp"

namespace ovinta::math::maxwell_boltzmann_distribution {

// P(i) = (m / (2 pi k T_X(i)))^1.5 * exp((-m * v_X(i)^2) / (2 k T_X(i))), with
// k = 8.617333262e-05 eV K-1, 2 pi k stored as 0.0005414430173886833 and 2k
// as 0.00017234666524. One temperature per velocity: throws
// std::invalid_argument (ValueError) when T_X is shorter than v_X.
inline Eigen::VectorXd P_v_X(const Eigen::VectorXd &v_X, const Eigen::VectorXd &T_X,
                             const double &m) {
  const Eigen::Index n = v_X.size();
  detail::require_at_least("math.maxwell_boltzmann_distribution.P_v_X", "T_X", T_X.size(), n);
  Eigen::VectorXd P(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    const double T = T_X(i);
    const double v = v_X(i);
    P(i) = std::pow(m / (0.0005414430173886833 * T), 1.5) *
           std::exp((-m * (v * v)) / (0.00017234666524 * T));
  }
  return P;
}

}  // namespace ovinta::math::maxwell_boltzmann_distribution
