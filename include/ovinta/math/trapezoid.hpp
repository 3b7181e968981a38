#pragma once
// Trapezoidal integration: a double accumulator from 0, adding
// ((y_X(i) + y_X(i+1)) / 2) * w(i) for i = 0 to n-2 in this order, with n the
// length of y_X; 0 for fewer than two samples.

#include <Eigen/Core>

#include "ovinta/check.hpp"

namespace ovinta::math::trapezoid {

// Uniform spacing: w(i) = dx.
inline double F_dx(const Eigen::VectorXd &y_X, const double &dx) {
  const Eigen::Index n = y_X.size();
  double sum = 0.0;
  for (Eigen::Index i = 0; i + 1 < n; ++i) sum += ((y_X(i) + y_X(i + 1)) / 2) * dx;
  return sum;
}

// Given sample points: w(i) = x_X(i+1) - x_X(i), used as it comes (negative
// for descending x_X). Throws std::invalid_argument (ValueError) when x_X is
// shorter than y_X.
inline double F(const Eigen::VectorXd &y_X, const Eigen::VectorXd &x_X) {
  const Eigen::Index n = y_X.size();
  detail::require_at_least("math.trapezoid.F", "x_X", x_X.size(), n);
  double sum = 0.0;
  for (Eigen::Index i = 0; i + 1 < n; ++i)
    sum += ((y_X(i) + y_X(i + 1)) / 2) * (x_X(i + 1) - x_X(i));
  return sum;
}

}  // namespace ovinta::math::trapezoid
