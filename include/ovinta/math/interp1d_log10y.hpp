#pragma once
// 1D interpolation linear in the base-10 logarithm of the value:
// 10 to the power of the linear core on (x_Y, log10 y_Y) at x; 10 to the power
// of log10 y_Y(n-1) at the last abscissa, 1 outside the valid range. Repeated
// abscissae and sample values of 0 are handled as interp1d_detail.hpp
// describes.

#include <cmath>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/math/interp1d_detail.hpp"

namespace ovinta::math::interp1d_log10y {

inline double f(const Eigen::VectorXd &x_Y, const Eigen::VectorXd &y_Y, const double &x) {
  constexpr const char *name = "math.interp1d_log10y.f";
  const Eigen::Index n = x_Y.size();
  detail::require_at_least(name, "x_Y", n, 1);
  detail::require_at_least(name, "y_Y", y_Y.size(), n);
  using namespace interp1d_detail;
  return std::pow(10.0, core(n, Entries{x_Y.data()}, Log10Entries{y_Y.data()}, x, false));
}

inline Eigen::VectorXd f_X(const Eigen::VectorXd &x_Y, const Eigen::VectorXd &y_Y,
                           const Eigen::VectorXd &x_X) {
  constexpr const char *name = "math.interp1d_log10y.f_X";
  const Eigen::Index n = x_Y.size();
  const Eigen::Index m = x_X.size();
  if (m > 0) detail::require_at_least(name, "x_Y", n, 1);
  detail::require_at_least(name, "y_Y", y_Y.size(), n);
  using namespace interp1d_detail;
  Eigen::VectorXd result(m);
  if (m == 0) return result;
  Eigen::VectorXd log_y_Y(n);
  log10_into(y_Y.data(), n, log_y_Y.data());
  const Entries X{x_Y.data()}, Y{log_y_Y.data()};
  const bool sorted = ascending(n, X);
  for (Eigen::Index i = 0; i < m; ++i) result(i) = std::pow(10.0, core(n, X, Y, x_X(i), sorted));
  return result;
}

}  // namespace ovinta::math::interp1d_log10y
