#pragma once
// 1D interpolation linear in the base-10 logarithm of the value:
// 10 to the power of the linear core on (x_Y, log10 y_Y) at x; 10 to the power
// of log10 y_Y(n-1) at the last abscissa, 1 outside the valid range. Repeated
// abscissae and sample values of 0 are handled as interp1d_detail.hpp
// describes.

#include <Eigen/Core>

#include "ovinta/math/interp1d_detail.hpp"

namespace ovinta::math::interp1d_log10y {

// Interpolation of the samples (x_Y, y_Y) at `x`. Throws
// std::invalid_argument (ValueError) for an empty x_Y or a y_Y shorter than x_Y.
inline double f(const Eigen::VectorXd &x_Y, const Eigen::VectorXd &y_Y, const double &x) {
  return interp1d_detail::line_f<false, true>("math.interp1d_log10y.f", x_Y, y_Y, x);
}

// Entry i is f(x_Y, y_Y, x_X(i)). An empty x_X gives an empty Vector (the
// samples may then be empty too); otherwise as f.
inline Eigen::VectorXd f_X(const Eigen::VectorXd &x_Y, const Eigen::VectorXd &y_Y,
                           const Eigen::VectorXd &x_X) {
  return interp1d_detail::line_f_X<false, true>("math.interp1d_log10y.f_X", x_Y, y_Y, x_X);
}

}  // namespace ovinta::math::interp1d_log10y
