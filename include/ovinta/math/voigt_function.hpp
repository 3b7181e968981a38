#pragma once
// Voigt function H(a, u) by numerical integration:
//   H(u) = (a / pi) * integral of exp(-y^2) / ((u - y)^2 + a^2) dy
// with the trapezoidal rule over Y points equally spaced from the smallest to
// the largest of the points passed. The integral spans only the points of
// the call, so the value at one point depends on the others through that span.

#include <cmath>
#include <string>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/math/evenly_spaced.hpp"

namespace ovinta::math::voigt_function {

// Throws std::invalid_argument (ValueError) for a negative Y; an empty u_X
// gives an empty Vector.
//
// Integration grid: Y points evenly spaced from lo to hi (evenly_spaced.hpp).
//
// For each point the integrand f(k) = exp(-y(k)^2) / ((u - y(k))^2 + a^2) is
// summed in grid order as the trapezoidal rule does,
// sum += ((f(k) + f(k+1)) / 2) * (y(k+1) - y(k)), and H = (a / pi) * sum with
// a / pi formed first. exp(-y(k)^2) depends on the grid only and is computed
// once per grid point; the integrand of a point is formed while it is summed
// rather than stored, which gives the same bits as a stored N x Y matrix.
inline Eigen::VectorXd H_X(const Eigen::VectorXd &u_X, const double &a, const int &Y) {
  if (Y < 0)
    detail::fail("math.voigt_function.H_X", "Y",
                 "is " + std::to_string(Y) + ", expected at least 0");
  const Eigen::Index N = u_X.size();
  Eigen::VectorXd H(N);
  if (N == 0) return H;

  double lo = u_X(0), hi = u_X(0);
  for (Eigen::Index i = 1; i < N; ++i) {
    if (u_X(i) < lo) lo = u_X(i);
    if (u_X(i) > hi) hi = u_X(i);
  }

  const Eigen::VectorXd y = detail::evenly_spaced(Y, lo, hi);
  Eigen::VectorXd g(Y);  // exp(-y^2) on the grid
  for (int k = 0; k < Y; ++k) g(k) = std::exp(-(y(k) * y(k)));

  const double a_2 = a * a;
  const double a_over_pi = a / 3.141592653589793;
  for (Eigen::Index i = 0; i < N; ++i) {
    const double u = u_X(i);
    double sum = 0.0;
    if (Y > 1) {
      double d = u - y(0);
      double f_prev = g(0) / (d * d + a_2);
      for (int k = 0; k + 1 < Y; ++k) {
        d = u - y(k + 1);
        const double f_next = g(k + 1) / (d * d + a_2);
        sum += ((f_prev + f_next) / 2) * (y(k + 1) - y(k));
        f_prev = f_next;
      }
    }
    H(i) = a_over_pi * sum;
  }
  return H;
}

}  // namespace ovinta::math::voigt_function
