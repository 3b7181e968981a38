#pragma once
// Cooling rate from an ion's tabulated cooling efficiency:
// L = Lambda(T) N_A N_e in erg s-1 cm-3, with Lambda(T) in erg s-1 cm3
// interpolated linearly in log10 T and log10 Lambda.
//
// Outside the temperature range of the table the ion is taken not to cool
// (Lambda = 0): the log-log interpolation itself answers 1 there, which would
// read as 1 erg s-1 cm3, far above any tabulated efficiency.

#include <cmath>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/math/interp1d_log10xy.hpp"

namespace ovinta::thermodynamics::cooling_rate_approximation {

// Cooling rates at every point from the table Lambda_vs_T (row 0 ascending
// temperatures in K, row 1 cooling efficiencies in erg s-1 cm3; further rows
// are ignored), temperatures T_X in K, electron densities N_e_X and element
// densities N_A_X in cm-3.
inline Eigen::VectorXd L_X(const Eigen::MatrixXd &Lambda_vs_T, const Eigen::VectorXd &T_X,
                           const Eigen::VectorXd &N_e_X, const Eigen::VectorXd &N_A_X) {
  using ovinta::detail::require_at_least;
  constexpr const char *function = "thermodynamics.cooling_rate_approximation.L_X";
  require_at_least(function, "Lambda_vs_T", Lambda_vs_T.rows(), 2, "rows");
  require_at_least(function, "Lambda_vs_T", Lambda_vs_T.cols(), 2, "columns");
  const Eigen::Index X = T_X.size();
  require_at_least(function, "N_e_X", N_e_X.size(), X);
  require_at_least(function, "N_A_X", N_A_X.size(), X);

  const Eigen::VectorXd x_Y = Lambda_vs_T.row(0).transpose();
  const Eigen::VectorXd y_Y = Lambda_vs_T.row(1).transpose();
  Eigen::VectorXd Lambda = math::interp1d_log10xy::f_X(x_Y, y_Y, T_X);
  // The interpolation's own range test, on the same logarithms.
  const double log_T_first = std::log10(x_Y(0));
  const double log_T_last = std::log10(x_Y(x_Y.size() - 1));
  Eigen::VectorXd L(X);
  for (Eigen::Index x = 0; x < X; ++x) {
    const double log_T = std::log10(T_X(x));
    if (log_T < log_T_first || log_T > log_T_last) Lambda(x) = 0.0;
    L(x) = (Lambda(x) * N_A_X(x)) * N_e_X(x);
  }
  return L;
}

}  // namespace ovinta::thermodynamics::cooling_rate_approximation
