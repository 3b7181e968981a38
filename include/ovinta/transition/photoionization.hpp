#pragma once
// Photoionization of a term by stellar photons:
// R_ik = exp(-tau) integral of sigma(nu) F_nu(nu) / (h nu) dnu
// over the frequencies that both the cross-section table and the spectrum
// cover, with F_nu = (c / nu^2) F_lambda.
//
// Both tables are read log-log: the cross section as a power law of the
// frequency between neighbouring columns, the spectrum as a power law of the
// wavelength between neighbouring columns, which is a power law of the
// frequency too. Each table is first brought into ascending order as it is
// written (detail::Samples): a table whose abscissae never rise, as the
// carbon and magnesium cross sections run, is reversed, so that a frequency
// written twice to mark a jump keeps the value above the jump above it (and
// so does a descending table with a stray column, which enters a stable sort
// from its last column to its first). Between
// neighbouring breakpoints of the two tables the integrand is therefore a
// power law of the frequency, and the integral is exact: one merged walk over
// both tables, interval by interval.
//
// With h(nu) = (10^-4 / h) sigma(nu) F_nu(nu), the integrand times nu, the
// integral over [a, b] of a power law h(nu) / nu is
//   ln(b / a) (h(b) - h(a)) / ln(h(b) / h(a)),
// ln(b / a) times the logarithmic mean of h(a) and h(b). For the integrand
// y = y1 (nu / nu1)^p this is (y2 nu2 - y1 nu1) / (p + 1); where h(b) / h(a) is
// near 1 (p near -1) the mean is taken from its series, h(a) (e^d - 1) / d with
// d = ln(h(b) / h(a)), so that nothing cancels; for p = -1 it is
// y1 nu1 ln(nu2 / nu1).
//
// What the log-log reading gives at the edges:
// - a zero cross section or irradiance at one end of an interval of its table
//   makes the interpolant 0 inside that interval, which then contributes 0,
//   also where that end is at frequency 0 or at wavelength 0;
// - where a table repeats an abscissa, the interval below it ends at the
//   value of the first of the repeated columns and the interval above it
//   starts at the value of the last;
// - a cross-section table that starts at frequency 0, or a spectrum that
//   starts at wavelength 0, with a positive value there is constant from
//   there to its next column (at the value of that column): the limit of the
//   power law as the logarithm of its lower end goes to minus infinity;
// - abscissae a few ulps apart, within a table or between the two, bound a
//   power law like any other: on a thin interval [a, b] (b - a below 2^-16
//   of a) the length ln(b / a) and the place of a frequency inside a table's
//   interval come from log1p((b - a) / a), not from the logarithms of the
//   frequencies, which may round together (detail::thin). The spectrum's
//   columns stand at the frequencies c / lambda rounded to doubles, half an
//   ulp from c / lambda at most, which shows only in a range of the
//   integral a few ulps wide that ends at a column of the spectrum;
// - a negative or NaN abscissa in either table makes the rate NaN (for a
//   cross-section table of two or more columns), and so do negative or NaN
//   values inside the common range.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/constants.hpp"
#include "ovinta/parallel.hpp"
#include "ovinta/math/interp1d_detail.hpp"
#include "ovinta/transition/detail.hpp"

namespace ovinta::transition::photoionization {

namespace detail {

using namespace ovinta::transition::detail;

// Speed of light in nm s-1.
using ovinta::constants::c;
// 10^-4 / h with h in J s (10^-4 converts cm2 to m2).
inline constexpr double C = 1.5091901796421518e29;

inline constexpr double infinity = std::numeric_limits<double>::infinity();
inline constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// The spectrum of one call, prepared once: its columns in ascending order of
// frequency (the ascending wavelength order reversed), with the natural
// logarithms of frequency and irradiance and the slope of the one against the
// other between neighbouring columns, and the range of its frequencies.
struct Spectrum {
  Index M = 0;
  std::vector<double> nu, l_nu, l_F, slope;
  std::vector<char> zero;  // the interpolant is 0 inside [k, k+1]
  double nu_min = 0.0, nu_max = 0.0;
  double l_K = 0.0;    // ln(10^-4 c / h): h(nu) = exp(l_K + ln sigma + ln F_lambda - 2 ln nu)
  bool valid = true;   // no negative or NaN wavelength

  Spectrum(const char *function, const Table &F_lambda_vs_lambda) {
    non_empty_table(function, "F_lambda_vs_lambda", F_lambda_vs_lambda);
    const Samples s(F_lambda_vs_lambda);
    M = s.size();
    for (Index m = 0; m < M; ++m)
      if (!(s.x(m) >= 0.0)) valid = false;
    nu.resize(at(M));
    l_nu.resize(at(M));
    l_F.resize(at(M));
    slope.resize(at(M));
    zero.resize(at(M));
    for (Index k = 0; k < M; ++k) {
      const Index m = M - 1 - k;
      nu[at(k)] = c / s.x(m);
      l_nu[at(k)] = std::log(nu[at(k)]);
      l_F[at(k)] = std::log(s.y(m));
    }
    // An upper end at wavelength 0 (frequency infinity): the value of the
    // lower end throughout, and 0 where either end is 0.
    for (Index k = 0; k + 1 < M; ++k) {
      const double l_F0 = l_F[at(k)], l_F1 = l_F[at(k + 1)];
      zero[at(k)] = l_F0 == -infinity || l_F1 == -infinity;
      if (l_nu[at(k + 1)] == infinity)
        slope[at(k)] = 0.0;
      else
        slope[at(k)] = (l_F1 - l_F0) / (l_nu[at(k + 1)] - l_nu[at(k)]);
    }
    nu_min = c / s.x(0);
    nu_max = nu_min;
    for (Index m = 1; m < M; ++m) {
      const double f = c / s.x(m);
      if (f < nu_min) nu_min = f;
      if (f > nu_max) nu_max = f;
    }
    l_K = std::log(C * c);
  }
};

// The integral over frequency, before attenuation, over the frequencies that
// both the cross-section table and the spectrum cover. A term without cross
// sections, or one whose frequencies overlap the spectrum's in a single
// frequency or not at all, gives 0.
inline double integral(const Table &sigma_vs_nu, const Spectrum &F) {
  if (sigma_vs_nu.cols() < 2) return 0.0;
  const Samples s(sigma_vs_nu);
  const Index n = s.size();
  for (Index m = 0; m < n; ++m)
    if (!(s.x(m) >= 0.0)) return not_a_number;
  if (!F.valid) return not_a_number;
  const double lo = std::max(s.first(), F.nu_min);
  const double hi = std::min(s.last(), F.nu_max);
  if (!(lo < hi)) return 0.0;

  using math::interp1d_detail::count_not_above;
  using math::interp1d_detail::Entries;
  const Index M = F.M;
  // The intervals of both tables that hold lo: the last column at or below
  // lo, which is the last of its abscissa since the next one lies above lo.
  Index i = std::min(std::max(count_not_above(n, Entries{s.x.data()}, lo) - 1, Index(0)), n - 2);
  Index k = std::min(std::max(count_not_above(M, Entries{F.nu.data()}, lo) - 1, Index(0)), M - 2);

  // Cross section on the interval [i, i+1]: logarithms of its ends, the
  // slope, and whether the interpolant is 0 inside.
  double lx0 = 0.0, ly0 = 0.0, lx1 = std::log(s.x(i)), ly1 = std::log(s.y(i));
  double s_slope = 0.0;
  bool s_zero = false;
  const auto enter_sigma = [&](double lx_low, double ly_low) {
    lx0 = lx_low;
    ly0 = ly_low;
    lx1 = std::log(s.x(i + 1));
    ly1 = std::log(s.y(i + 1));
    s_slope = lx0 == -infinity ? 0.0 : (ly1 - ly0) / (lx1 - lx0);
    s_zero = ly0 == -infinity || ly1 == -infinity;  // also a zero at frequency 0
  };
  enter_sigma(lx1, ly1);
  // ln sigma at ln nu = l inside the interval (anchored at its upper end, so
  // that a lower end at frequency 0 gives the upper value).
  const auto sigma_at = [&](double l) { return ly1 + s_slope * (l - lx1); };
  // ln F_lambda at ln nu = l inside the spectrum's interval [k, k+1]
  // (anchored at its lower frequency).
  const auto F_at = [&](double l) { return F.l_F[at(k)] + F.slope[at(k)] * (l - F.l_nu[at(k)]); };

  double la = lo == s.x(i) ? lx0 : (lo == F.nu[at(k)] ? F.l_nu[at(k)] : std::log(lo));
  const double ls_a0 = lo == s.x(i) ? ly0 : sigma_at(la);
  const double lF_a0 = lo == F.nu[at(k)] ? F.l_F[at(k)] : F_at(la);
  double Lh_a = F.l_K + ls_a0 + lF_a0 - 2.0 * la;
  double h_a = std::exp(Lh_a);
  double sum = 0.0, change = 0.0;  // change: what the thin pieces' accurate forms add
  for (;;) {
    const double xs = s.x(i + 1), xf = F.nu[at(k + 1)];
    const bool at_s = !(xf < xs);  // the next breakpoint is a column of the cross section
    const bool at_F = !(xs < xf);  // ... of the spectrum (or of both)
    const double b = at_s ? xs : xf;
    const double lb = at_s ? lx1 : F.l_nu[at(k + 1)];
    const double ls_b = at_s ? ly1 : sigma_at(lb);
    const double lF_b = at_F ? F.l_F[at(k + 1)] : F_at(lb);
    const double Lh_b = F.l_K + ls_b + lF_b - 2.0 * lb;
    const double h_b = std::exp(Lh_b);
    if (!(s_zero || F.zero[at(k)])) {
      double p = power_law_piece(lb - la, Lh_a, Lh_b, h_a, h_b);
      if (lb - la < thin_length) {
        const ThinSide sigma_side{s.x(i), s.x(i + 1), ly0, ly1, sigma_at(la), sigma_at(lb)};
        const ThinSide F_side{F.nu[at(k)], F.nu[at(k + 1)], F.l_F[at(k)], F.l_F[at(k + 1)],
                              F_at(la), F_at(lb)};
        // The piece starts at lo or at the lower end of an interval it lies in.
        const double a = std::max(lo, std::max(s.x(i), F.nu[at(k)]));
        const double q = thin_piece(sigma_side, F_side, a, b, F.l_K - 2.0 * la, F.l_K - 2.0 * lb);
        if (!std::isfinite(p)) p = q;  // a slope between equal logarithms
        change += q - p;
      }
      sum += p;
    }
    if (!(b < hi)) break;
    // Step over b in either table; past a repeated abscissa the next
    // interval starts from its last column.
    double ls_a = ls_b, lF_a = lF_b;
    if (at_s) {
      ++i;
      Index last = i;
      while (last + 1 < n && s.x(last + 1) == s.x(i)) ++last;
      const double ly_last = last == i ? ly1 : std::log(s.y(last));
      i = last;
      if (i + 1 >= n) break;
      enter_sigma(lx1, ly_last);
      ls_a = ly0;
    }
    if (at_F) {
      ++k;
      while (k + 1 < M && F.nu[at(k + 1)] == F.nu[at(k)]) ++k;
      if (k + 1 >= M) break;
      lF_a = F.l_F[at(k)];
    }
    la = lb;
    if (ls_a == ls_b && lF_a == lF_b) {
      Lh_a = Lh_b;
      h_a = h_b;
    } else {
      Lh_a = F.l_K + ls_a + lF_a - 2.0 * la;
      h_a = std::exp(Lh_a);
    }
  }
  return with_thin_pieces(sum, change);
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
