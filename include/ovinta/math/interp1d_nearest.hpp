#pragma once
// Nearest-neighbour 1D interpolation: the value of the sample
// with the smallest |x_Y(j) - x|, the lowest index on ties; no range test (a
// NaN query gives y_Y(0)).

#include <Eigen/Core>

#include "ovinta/math/interp1d_detail.hpp"

namespace ovinta::math::interp1d_nearest {

inline double f(const Eigen::VectorXd &x_Y, const Eigen::VectorXd &y_Y, const double &x) {
  using namespace interp1d_detail;
  check_samples("math.interp1d_nearest.f", x_Y, y_Y);
  const Eigen::Index n = x_Y.size();
  return y_Y(nearest_scan(n, Entries{x_Y.data()}, x));
}

inline Eigen::VectorXd f_X(const Eigen::VectorXd &x_Y, const Eigen::VectorXd &y_Y,
                           const Eigen::VectorXd &x_X) {
  using namespace interp1d_detail;
  const Eigen::Index n = x_Y.size();
  const Eigen::Index m = x_X.size();
  check_samples("math.interp1d_nearest.f_X", x_Y, y_Y, m);
  Eigen::VectorXd result(m);
  if (m == 0) return result;
  const Entries X{x_Y.data()};
  const bool sorted = ascending(n, X);
  for (Eigen::Index i = 0; i < m; ++i) result(i) = y_Y(nearest(n, X, x_X(i), sorted));
  return result;
}

}  // namespace ovinta::math::interp1d_nearest
