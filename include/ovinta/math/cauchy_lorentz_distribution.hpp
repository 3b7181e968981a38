#pragma once
// Cauchy-Lorentz probability density.

#include <Eigen/Core>

namespace ovinta::math::cauchy_lorentz_distribution {

// P(i) = (1/pi) * (gamma / ((x_X(i) - x_0)^2 + gamma^2)), with gamma^2 formed
// once and 1/pi stored as 0.3183098861837907. A negative gamma gives negative
// values.
inline Eigen::VectorXd P_X(const Eigen::VectorXd &x_X, const double &x_0, const double &gamma) {
  const Eigen::Index n = x_X.size();
  const double gamma_2 = gamma * gamma;
  Eigen::VectorXd P(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    const double d = x_X(i) - x_0;
    P(i) = 0.3183098861837907 * (gamma / (d * d + gamma_2));
  }
  return P;
}

}  // namespace ovinta::math::cauchy_lorentz_distribution
