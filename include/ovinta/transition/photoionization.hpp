#pragma once
// Photoionization of a term by stellar photons:
// R_ik = exp(-tau) integral of sigma(nu) F_nu(nu) / (h nu) dnu
// over the frequencies that both the cross-section table and the spectrum
// cover, with F_nu = (c / nu^2) F_lambda.

#include <algorithm>
#include <cmath>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/constants.hpp"
#include "ovinta/parallel.hpp"
#include "ovinta/math/evenly_spaced.hpp"
#include "ovinta/math/trapezoid.hpp"
#include "ovinta/transition/detail.hpp"

namespace ovinta::transition::photoionization {

namespace detail {

using namespace ovinta::transition::detail;

// Speed of light in nm s-1.
using ovinta::constants::c;
// 10^-4 / h with h in J s (10^-4 converts cm2 to m2).
inline constexpr double C = 1.5091901796421518e29;

// The spectrum of one call, prepared once: its samples in ascending order of
// wavelength with their logarithms, and the range of its frequencies.
struct Spectrum {
  LogLog F;
  double nu_min, nu_max;

  Spectrum(const char *function, const Table &F_lambda_vs_lambda) {
    non_empty_table(function, "F_lambda_vs_lambda", F_lambda_vs_lambda);
    F = LogLog(F_lambda_vs_lambda);
    const Index M = F.s.size();
    nu_min = c / F.s.x(0);
    nu_max = nu_min;
    for (Index m = 1; m < M; ++m) {
      const double nu = c / F.s.x(m);
      if (nu < nu_min) nu_min = nu;
      if (nu > nu_max) nu_max = nu;
    }
  }

  // F_nu in W m-2 Hz-1 at frequency nu in s-1.
  double F_nu(double nu, math::interp1d_detail::Cursor *cursor = nullptr) const {
    const double lambda = std::min(std::max(c / nu, F.s.first()), F.s.last());
    return (c / std::pow(nu, 2.0)) * F(lambda, cursor);
  }
};

// The integral over frequency, before attenuation, on as many equally spaced
// frequencies as the cross-section table has columns. A term without cross
// sections, or one whose frequencies do not overlap the spectrum's, gives 0.
inline double integral(const Table &sigma_vs_nu, const Spectrum &spectrum) {
  const LogLog sigma(sigma_vs_nu);
  const Index N = sigma.s.size();
  if (N == 0) return 0.0;
  const double lo = std::max(sigma.s.first(), spectrum.nu_min);
  const double hi = std::min(sigma.s.last(), spectrum.nu_max);
  if (lo > hi || N == 1) return 0.0;
  const Eigen::VectorXd nu = ovinta::detail::evenly_spaced(N, lo, hi);
  const double dx = (hi - lo) / static_cast<double>(N - 1);
  Eigen::VectorXd y(N);
  // The grid ascends, so both tables are read by a walk along their samples
  // (the spectrum's backwards, in wavelength).
  math::interp1d_detail::Cursor on_sigma, on_F;
  for (Index n = 0; n < N; ++n)
    y(n) = ((C * sigma(nu(n), &on_sigma)) * spectrum.F_nu(nu(n), &on_F)) / nu(n);
  return math::trapezoid::F_dx(y, dx);
}

inline double attenuate(const double &I, const double &tau) { return std::exp(-tau) * I; }

inline Eigen::VectorXd integrals_K(const std::vector<Table> &sigma_vs_nu_K, const Spectrum &F) {
  const Index K = count(sigma_vs_nu_K.size());
  Eigen::VectorXd I = Eigen::VectorXd::Zero(K);
  parallel::for_each(K, [&](Index i) { I(i) = integral(sigma_vs_nu_K[at(i)], F); });
  return I;
}

inline std::vector<Eigen::VectorXd> integrals_ZK(const std::vector<std::vector<Table>> &sigma_vs_nu_ZK,
                                                 const Spectrum &F) {
  return below_highest(count(sigma_vs_nu_ZK.size()),
                       [&](Index z) { return integrals_K(sigma_vs_nu_ZK[at(z)], F); });
}

inline Eigen::VectorXd attenuate(const Eigen::VectorXd &I, const double &tau) {
  // exp(-tau) * I for every term, with exp(-tau) taken once.
  const double factor = std::exp(-tau);
  Eigen::VectorXd R(I.size());
  for (Index i = 0; i < I.size(); ++i) R(i) = factor * I(i);
  return R;
}

inline std::vector<Eigen::VectorXd> attenuate(const std::vector<Eigen::VectorXd> &I_ZK,
                                              const double &tau) {
  std::vector<Eigen::VectorXd> R;
  R.reserve(I_ZK.size());
  for (const Eigen::VectorXd &I : I_ZK) R.push_back(attenuate(I, tau));
  return R;
}

}  // namespace detail

// Ionization rate in s-1 of one term: cross sections sigma_vs_nu (cm2
// against s-1), spectrum F_lambda_vs_lambda (W m-2 nm-1 against nm), optical
// depth tau.
inline double R_ik(const Eigen::Matrix2Xd &sigma_vs_nu, const Eigen::Matrix2Xd &F_lambda_vs_lambda,
                   const double &tau) {
  const detail::Spectrum F("transition.photoionization.R_ik", F_lambda_vs_lambda);
  return detail::attenuate(detail::integral(sigma_vs_nu, F), tau);
}

// Rates of the terms of one ion (K = number of entries of sigma_vs_nu_K).
inline Eigen::VectorXd R_K(const std::vector<Eigen::Matrix2Xd> &sigma_vs_nu_K,
                           const Eigen::Matrix2Xd &F_lambda_vs_lambda, const double &tau) {
  const detail::Spectrum F("transition.photoionization.R_K", F_lambda_vs_lambda);
  return detail::attenuate(detail::integrals_K(sigma_vs_nu_K, F), tau);
}

// Rates of the ions of an element; the highest stage gets an empty vector.
inline std::vector<Eigen::VectorXd> R_ZK(const std::vector<std::vector<Eigen::Matrix2Xd>> &sigma_vs_nu_ZK,
                                         const Eigen::Matrix2Xd &F_lambda_vs_lambda,
                                         const double &tau) {
  const detail::Spectrum F("transition.photoionization.R_ZK", F_lambda_vs_lambda);
  return detail::attenuate(detail::integrals_ZK(sigma_vs_nu_ZK, F), tau);
}

// R_ZK at every spatial point (x_X counts the points) with its optical depth
// tau_X(x). Only the attenuation differs between points, so the integrals are
// taken once.
inline std::vector<std::vector<Eigen::VectorXd>> R_XZK(
    const Eigen::VectorXd &x_X, const std::vector<std::vector<Eigen::Matrix2Xd>> &sigma_vs_nu_ZK,
    const Eigen::Matrix2Xd &F_lambda_vs_lambda, const Eigen::VectorXd &tau_X) {
  const char *function = "transition.photoionization.R_XZK";
  const Eigen::Index X = x_X.size();
  detail::at_least(function, "tau_X", tau_X.size(), X);
  const detail::Spectrum F(function, F_lambda_vs_lambda);
  const std::vector<Eigen::VectorXd> I = detail::integrals_ZK(sigma_vs_nu_ZK, F);
  std::vector<std::vector<Eigen::VectorXd>> R;
  R.reserve(detail::at(X));
  for (Eigen::Index x = 0; x < X; ++x) R.push_back(detail::attenuate(I, tau_X(x)));
  return R;
}

}  // namespace ovinta::transition::photoionization
