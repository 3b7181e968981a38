#pragma once
// Normal (Gaussian) probability density.

#include <cmath>

#include <Eigen/Core>

namespace ovinta::math::normal_distribution {

// c = 1 / (sigma * sqrt(2 pi)), then P(i) = c * exp(-0.5 * ((x_X(i) - x_0) / sigma)^2),
// with sqrt(2 pi) stored as 2.506628274631001. A negative sigma gives the
// negated density; sigma = 0 gives NaN.
inline Eigen::VectorXd P_X(const Eigen::VectorXd &x_X, const double &x_0, const double &sigma) {
  const Eigen::Index n = x_X.size();
  const double c = 1 / (sigma * 2.506628274631001);
  Eigen::VectorXd P(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    const double z = (x_X(i) - x_0) / sigma;
    P(i) = c * std::exp(-0.5 * (z * z));
  }
  return P;
}

}  // namespace ovinta::math::normal_distribution
