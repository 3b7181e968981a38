#pragma once
// Nearest-neighbour 1D interpolation: the value of the sample
// with the smallest |x_Y(j) - x|, the lowest index on ties; no range test (a
// NaN query gives y_Y(0)).

#include <algorithm>

#include <Eigen/Core>

#include "ovinta/math/interp1d_detail.hpp"
#include "ovinta/parallel.hpp"

namespace ovinta::math::interp1d_nearest {

inline double f(const Eigen::VectorXd &x_Y, const Eigen::VectorXd &y_Y, const double &x) {
  using namespace interp1d_detail;
  check_samples("math.interp1d_nearest.f", x_Y, y_Y);
  const Eigen::Index n = x_Y.size();
  return y_Y(nearest_scan(n, Entries{x_Y.data()}, x));
}

// Entry i is f at x_X(i). Ascending queries walk along ascending samples;
// other queries on ascending samples are bisected, and samples in any other
// order are scanned (each finds the index of the full scan, ties and NaN
// included). Blocks of queries run on the threads of ovinta::parallel, each
// block with a walk of its own, so every entry is the same for any thread
// count.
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
  const bool walk = ascending(m, Entries{x_X.data()});
  const Eigen::Index block = 4096;
  ovinta::parallel::for_each((m + block - 1) / block, [&](Eigen::Index b) {
    Cursor position;
    Cursor *cursor = walk ? &position : nullptr;
    const Eigen::Index end = std::min(m, (b + 1) * block);
    for (Eigen::Index i = b * block; i < end; ++i) result(i) = y_Y(nearest(n, X, x_X(i), sorted, cursor));
  });
  return result;
}

}  // namespace ovinta::math::interp1d_nearest
