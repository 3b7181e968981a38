#pragma once
// Optical depth along a path: the trapezoidal integral of the absorption
// coefficients (au-1) over the path coordinates (au).

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/math/trapezoid.hpp"

namespace ovinta::optics::optical_depth {

// tau = trapezoid::F(alpha_nu_X, x_X) (note: coordinates first here, values
// first in the trapezoidal rule). Throws std::invalid_argument (ValueError)
// when x_X is shorter than alpha_nu_X.
inline double tau(const Eigen::VectorXd &x_X, const Eigen::VectorXd &alpha_nu_X) {
  ovinta::detail::require_at_least("optics.optical_depth.tau", "x_X", x_X.size(),
                                   alpha_nu_X.size());
  return math::trapezoid::F(alpha_nu_X, x_X);
}

// One optical depth per column (profile node) of alpha_nu_XE, whose rows are
// the path points. Throws std::invalid_argument (ValueError) when x_X has
// fewer entries than alpha_nu_XE has rows.
inline Eigen::VectorXd tau_E(const Eigen::VectorXd &x_X, const Eigen::MatrixXd &alpha_nu_XE) {
  ovinta::detail::require_at_least("optics.optical_depth.tau_E", "x_X", x_X.size(),
                                   alpha_nu_XE.rows());
  const Eigen::Index E = alpha_nu_XE.cols();
  Eigen::VectorXd result = Eigen::VectorXd::Zero(E);
  for (Eigen::Index e = 0; e < E; ++e) {
    const Eigen::VectorXd alpha_nu_X = alpha_nu_XE.col(e);
    result(e) = math::trapezoid::F(alpha_nu_X, x_X);
  }
  return result;
}

}  // namespace ovinta::optics::optical_depth
