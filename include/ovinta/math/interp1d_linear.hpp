#pragma once
// Linear 1D interpolation: the straight line through the two
// samples that enclose the query, y_Y(n-1) at the last abscissa, 0 outside
// [x_Y(0), x_Y(n-1)]. Repeated abscissae are handled as
// interp1d_detail.hpp describes.

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/math/interp1d_detail.hpp"

namespace ovinta::math::interp1d_linear {

// Linear interpolation of the samples (x_Y, y_Y) at `x`.
// Throws std::invalid_argument (ValueError) for an empty x_Y or a y_Y
// shorter than x_Y.
inline double f(const Eigen::VectorXd &x_Y, const Eigen::VectorXd &y_Y, const double &x) {
  constexpr const char *name = "math.interp1d_linear.f";
  const Eigen::Index n = x_Y.size();
  detail::require_at_least(name, "x_Y", n, 1);
  detail::require_at_least(name, "y_Y", y_Y.size(), n);
  using namespace interp1d_detail;
  return core(n, Entries{x_Y.data()}, Entries{y_Y.data()}, x, false);
}

// Entry i is f(x_Y, y_Y, x_X(i)). An empty x_X gives an empty Vector (the
// samples may then be empty too); otherwise as f.
inline Eigen::VectorXd f_X(const Eigen::VectorXd &x_Y, const Eigen::VectorXd &y_Y,
                           const Eigen::VectorXd &x_X) {
  constexpr const char *name = "math.interp1d_linear.f_X";
  const Eigen::Index n = x_Y.size();
  const Eigen::Index m = x_X.size();
  if (m > 0) detail::require_at_least(name, "x_Y", n, 1);
  detail::require_at_least(name, "y_Y", y_Y.size(), n);
  using namespace interp1d_detail;
  Eigen::VectorXd result(m);
  if (m == 0) return result;
  const Entries X{x_Y.data()}, Y{y_Y.data()};
  const bool sorted = ascending(n, X);
  for (Eigen::Index i = 0; i < m; ++i) result(i) = core(n, X, Y, x_X(i), sorted);
  return result;
}

}  // namespace ovinta::math::interp1d_linear
