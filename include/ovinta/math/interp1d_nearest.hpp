#pragma once
// Nearest-neighbour 1D interpolation: the value of the sample
// with the smallest |x_Y(j) - x|, the lowest index on ties; no range test (a
// NaN query gives y_Y(0)).

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/math/interp1d_detail.hpp"

namespace ovinta::math::interp1d_nearest {

inline double f(const Eigen::VectorXd &x_Y, const Eigen::VectorXd &y_Y, const double &x) {
  constexpr const char *name = "math.interp1d_nearest.f";
  const Eigen::Index n = x_Y.size();
  detail::require_at_least(name, "x_Y", n, 1);
  detail::require_at_least(name, "y_Y", y_Y.size(), n);
  using namespace interp1d_detail;
  return y_Y(nearest_scan(n, Entries{x_Y.data()}, x));
}

inline Eigen::VectorXd f_X(const Eigen::VectorXd &x_Y, const Eigen::VectorXd &y_Y,
                           const Eigen::VectorXd &x_X) {
  constexpr const char *name = "math.interp1d_nearest.f_X";
  const Eigen::Index n = x_Y.size();
  const Eigen::Index m = x_X.size();
  if (m > 0) detail::require_at_least(name, "x_Y", n, 1);
  detail::require_at_least(name, "y_Y", y_Y.size(), n);
  using namespace interp1d_detail;
  Eigen::VectorXd result(m);
  if (m == 0) return result;
  const Entries X{x_Y.data()};
  const bool sorted = ascending(n, X);
  for (Eigen::Index i = 0; i < m; ++i) result(i) = y_Y(nearest(n, X, x_X(i), sorted));
  return result;
}

}  // namespace ovinta::math::interp1d_nearest
