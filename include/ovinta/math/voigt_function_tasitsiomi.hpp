#pragma once
// Voigt function H(a, u) in the approximation of Tasitsiomi (2006).

#include <cmath>

#include <Eigen/Core>

namespace ovinta::math::voigt_function_tasitsiomi {

// For every u = u_X(i):
//   z = (u^2 - 0.855) / (u^2 + 3.42)
//   q = ((z (1 + 21 / u^2)) (a / (pi (u^2 + 1)))) (0.1117 + z (4.421 + z (-9.207 + 5.674 z)))
//   q = 0 where z <= 0 (this also discards the infinite terms at u = 0)
//   H = sqrt(pi) (q + exp(-u^2) / sqrt(pi))
// with pi = 3.141592653589793 and sqrt(pi) stored as 1.772453850905516. For
// |u| up to sqrt(0.855) H is exp(-u^2) whatever a is; H(a, 0) is exactly 1.
inline Eigen::VectorXd H_X(const Eigen::VectorXd &u_X, const double &a) {
  const Eigen::Index n = u_X.size();
  Eigen::VectorXd H(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    const double u = u_X(i);
    const double u_2 = u * u;
    const double z = (u_2 - 0.855) / (u_2 + 3.42);
    double q = ((z * (1 + 21 / u_2)) * (a / (3.141592653589793 * (u_2 + 1)))) *
               (0.1117 + z * (4.421 + z * (-9.207 + 5.674 * z)));
    if (z <= 0) q = 0;  // a NaN z keeps its q
    H(i) = 1.772453850905516 * (q + std::exp(-u_2) / 1.772453850905516);
  }
  return H;
}

}  // namespace ovinta::math::voigt_function_tasitsiomi
