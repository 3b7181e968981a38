#pragma once
// Photoexcitation i -> j by stellar radiation in the line i-j:
// R_ij = (g_j / g_i) A_ji lambda^5 F_lambda(lambda) exp(-tau) / (8 pi h c^2),
// with the irradiance at the line centre standing for the whole line.

#include <cmath>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/constants.hpp"
#include "ovinta/parallel.hpp"
#include "ovinta/transition/detail.hpp"

namespace ovinta::transition::photoexcitation_lorentz {

namespace detail {

using namespace ovinta::transition::detail;

// h c in eV nm.
using ovinta::constants::hc;
// 10^-36 / (8 pi h c^2) with h in J s and c in m s-1.
inline constexpr double C = 6.681326651529935e-22;

// Unattenuated rate of one line in s-1 against a spectrum prepared for
// interpolation; a line outside the spectrum's wavelength range receives no
// irradiance.
//
// `finite_F` says that every irradiance the spectrum can give is a finite
// number >= 0 (see `finite_irradiance`). Then a line whose other factors
// multiply to zero (no emission, A_ji = 0, in most pairs of an ion) has the
// rate of that zero whatever the irradiance, and the spectrum is not read.
//
// A pair at zero or negative energy difference (terms stated at equal energies,
// or out of energy order) has no wavelength: without emission it is no line
// and its rate is 0; with emission it has no finite rate.
inline double unattenuated(const double &g_i, const double &g_j, const double &E_ij,
                           const double &A_ji, const LogLog &spectrum, bool finite_F = false) {
  if (A_ji == 0.0 && E_ij <= 0.0) return 0.0;
  const double lambda = hc / E_ij;
  const double P = ((A_ji * C) * g_j) / g_i;
  const double lambda5_P = std::pow(lambda, 5.0) * P;
  if (finite_F && lambda5_P == 0.0 && lambda > 0.0) return lambda5_P;
  const double F = spectrum(lambda);
  return lambda5_P * F;
}

// True when the spectrum gives a finite irradiance >= 0 at every positive
// finite wavelength: 0 outside its range, and inside it 10 to the power of a
// line between two logarithms that are finite and at most 300 in magnitude
// (the weighted line stays within its end values up to rounding), on
// strictly ascending finite abscissae (no zero-width bracket).
inline bool finite_irradiance(const LogLog &F) {
  const Index n = F.lx.size();
  for (Index m = 0; m < n; ++m) {
    if (!std::isfinite(F.lx(m)) || !(std::fabs(F.ly(m)) <= 300.0)) return false;
    if (m > 0 && !(F.lx(m - 1) < F.lx(m))) return false;
  }
  return true;
}

inline double attenuate(const double &R, const double &tau) { return std::exp(-tau) * R; }

inline LogLog spectrum(const char *function, const Table &F_lambda_vs_lambda) {
  non_empty_table(function, "F_lambda_vs_lambda", F_lambda_vs_lambda);
  return LogLog(F_lambda_vs_lambda);
}

inline Eigen::MatrixXd unattenuated_KK(const char *function, const Name &E, const Name &A,
                                       const Eigen::VectorXd &g_K, const Eigen::VectorXd &E_K,
                                       const Eigen::MatrixXd &A_KK, const LogLog &F) {
  const Index K = g_K.size();
  at_least(function, E, E_K.size(), K);
  pair_matrix(function, A, A_KK, K);
  // The pairs of one upper term j (a column of the result) are computed
  // together, columns spread over the threads of ovinta::parallel.
  Eigen::MatrixXd R = Eigen::MatrixXd::Zero(K, K);
  const bool finite_F = finite_irradiance(F);
  parallel::for_each(K, [&](Index j) {
    for (Index i = 0; i < j; ++i)
      R(i, j) = unattenuated(g_K(i), g_K(j), E_K(j) - E_K(i), A_KK(j, i), F, finite_F);
  });
  return R;
}

inline std::vector<Eigen::MatrixXd> unattenuated_ZKK(const char *function,
                                                     const std::vector<Eigen::VectorXd> &g_ZK,
                                                     const std::vector<Eigen::VectorXd> &E_ZK,
                                                     const std::vector<Eigen::MatrixXd> &A_ZKK,
                                                     const LogLog &F) {
  const Index Z = count(g_ZK.size());
  at_least(function, "E_ZK", count(E_ZK.size()), Z);
  at_least(function, "A_ZKK", count(A_ZKK.size()), Z);
  std::vector<Eigen::MatrixXd> R;
  R.reserve(at(Z));
  for (Index z = 0; z < Z; ++z)
    R.push_back(unattenuated_KK(function, Name("E_ZK", z), Name("A_ZKK", z), g_ZK[at(z)],
                                E_ZK[at(z)], A_ZKK[at(z)], F));
  return R;
}

// The rates at optical depth tau: every pair i < j attenuated, the other
// cells left 0.
inline Eigen::MatrixXd attenuate_KK(const Eigen::MatrixXd &R0, const double &tau) {
  // exp(-tau) * R for every pair, with exp(-tau) taken once.
  const double factor = std::exp(-tau);
  return upward(R0.rows(), [&](Index i, Index j) { return factor * R0(i, j); });
}

inline std::vector<Eigen::MatrixXd> attenuate_ZKK(const std::vector<Eigen::MatrixXd> &R0,
                                                  const double &tau) {
  std::vector<Eigen::MatrixXd> R;
  R.reserve(R0.size());
  for (const Eigen::MatrixXd &M : R0) R.push_back(attenuate_KK(M, tau));
  return R;
}

}  // namespace detail

// Rate in s-1 of one line i -> j: weights g_i, g_j, energy difference E_ij in
// eV, Einstein coefficient A_ji in s-1, spectrum F_lambda_vs_lambda (W m-2
// nm-1 against nm), optical depth tau.
inline double R_ij(const double &g_i, const double &g_j, const double &E_ij, const double &A_ji,
                   const Eigen::Matrix2Xd &F_lambda_vs_lambda, const double &tau) {
  const detail::LogLog F =
      detail::spectrum("transition.photoexcitation_lorentz.R_ij", F_lambda_vs_lambda);
  return detail::attenuate(detail::unattenuated(g_i, g_j, E_ij, A_ji, F), tau);
}

// Rates of every pair i < j of one ion at row i, column j, with A_ji read at
// row j, column i of A_KK (K = length of g_K).
inline Eigen::MatrixXd R_KK(const Eigen::VectorXd &g_K, const Eigen::VectorXd &E_K,
                            const Eigen::MatrixXd &A_KK, const Eigen::Matrix2Xd &F_lambda_vs_lambda,
                            const double &tau) {
  const char *function = "transition.photoexcitation_lorentz.R_KK";
  const detail::LogLog F = detail::spectrum(function, F_lambda_vs_lambda);
  return detail::attenuate_KK(detail::unattenuated_KK(function, "E_K", "A_KK", g_K, E_K, A_KK, F),
                              tau);
}

// R_KK of every ion of an element (Z = number of entries of g_ZK).
inline std::vector<Eigen::MatrixXd> R_ZKK(const std::vector<Eigen::VectorXd> &g_ZK,
                                          const std::vector<Eigen::VectorXd> &E_ZK,
                                          const std::vector<Eigen::MatrixXd> &A_ZKK,
                                          const Eigen::Matrix2Xd &F_lambda_vs_lambda,
                                          const double &tau) {
  const char *function = "transition.photoexcitation_lorentz.R_ZKK";
  const detail::LogLog F = detail::spectrum(function, F_lambda_vs_lambda);
  return detail::attenuate_ZKK(detail::unattenuated_ZKK(function, g_ZK, E_ZK, A_ZKK, F), tau);
}

// R_ZKK at every spatial point (x_X counts the points) with its optical depth
// tau_X(x). Only the attenuation differs between points, so the unattenuated
// rates are computed once.
inline std::vector<std::vector<Eigen::MatrixXd>> R_XZKK(
    const Eigen::VectorXd &x_X, const std::vector<Eigen::VectorXd> &g_ZK,
    const std::vector<Eigen::VectorXd> &E_ZK, const std::vector<Eigen::MatrixXd> &A_ZKK,
    const Eigen::Matrix2Xd &F_lambda_vs_lambda, const Eigen::VectorXd &tau_X) {
  const char *function = "transition.photoexcitation_lorentz.R_XZKK";
  const Eigen::Index X = x_X.size();
  detail::at_least(function, "tau_X", tau_X.size(), X);
  const detail::LogLog F = detail::spectrum(function, F_lambda_vs_lambda);
  const std::vector<Eigen::MatrixXd> R0 = detail::unattenuated_ZKK(function, g_ZK, E_ZK, A_ZKK, F);
  std::vector<std::vector<Eigen::MatrixXd>> R(detail::at(X));
  parallel::for_each(X, [&](Eigen::Index x) { R[detail::at(x)] = detail::attenuate_ZKK(R0, tau_X(x)); });
  return R;
}

}  // namespace ovinta::transition::photoexcitation_lorentz
