#pragma once
// The one formula of this library for evenly spaced grids (the Voigt
// integration grid):
//   step = (hi - lo) / (n - 1),  x(k) = lo + k * step for k < n - 1,
//   x(n - 1) = hi exactly, and a single point (n = 1) is hi.
// It is numpy.linspace's formula. Eigen's LinSpaced agrees only while
// |hi| >= |lo|: otherwise it counts back from hi, which changes the last bits.

#include <Eigen/Core>

namespace ovinta::detail {

inline Eigen::VectorXd evenly_spaced(Eigen::Index n, double lo, double hi) {
  Eigen::VectorXd x(n > 0 ? n : 0);
  if (n == 1) {
    x(0) = hi;
  } else if (n > 1) {
    const double step = (hi - lo) / static_cast<double>(n - 1);
    for (Eigen::Index k = 0; k < n - 1; ++k) x(k) = lo + static_cast<double>(k) * step;
    x(n - 1) = hi;
  }
  return x;
}

}  // namespace ovinta::detail
