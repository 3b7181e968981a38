#pragma once
// Voigt profile: a Voigt function normalised by the Gaussian width.

#include <Eigen/Core>

namespace ovinta::math::voigt_profile {

// V_E(e) = H_E(e) / (sigma * sqrt(2 pi)), the product formed once, with
// sqrt(2 pi) stored as 2.5066282746310002.
inline Eigen::VectorXd V_E(const Eigen::VectorXd &H_E, const double &sigma) {
  const Eigen::Index n = H_E.size();
  const double s = sigma * 2.5066282746310002;
  Eigen::VectorXd V(n);
  for (Eigen::Index e = 0; e < n; ++e) V(e) = H_E(e) / s;
  return V;
}

}  // namespace ovinta::math::voigt_profile
