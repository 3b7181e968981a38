#pragma once
// Collisional ionization of a term by free electrons:
// R_ik = N_e integral from v_ij to v_max of sigma(v) v f(v) dv,
// with the cross section sigma and the electron velocity distribution f
// given as tables against velocity in km s-1 (100000 converts km to cm).

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/parallel.hpp"
#include "ovinta/math/evenly_spaced.hpp"
#include "ovinta/math/exp10.hpp"
#include "ovinta/math/trapezoid.hpp"
#include "ovinta/transition/detail.hpp"

namespace ovinta::transition::collisional_ionization {

namespace detail {

using namespace ovinta::transition::detail;

// km s-1 to cm s-1.
inline constexpr double km = 100000.0;

// The base-10 logarithm of the table's quantity at the `count` ascending
// abscissae whose logarithms are lq[m], -inf outside the samples:
// std::pow(10.0, out[m]) is t.at_log(lq[m]) bit for bit.
//
// On strictly ascending samples the bracket of a query inside them is the
// last sample at or below it, found by stepping forward from the previous
// query's bracket, and the value is the line through the bracket's ends, the
// same expression the general search evaluates. The few queries where that
// search could pick another bracket or another value are handed to it: a
// line that gives NaN (a zero sample, an abscissa 0), a query whose distances
// to two neighbouring samples round alike, and a query below its
// predecessor.
inline void log10_values(const LogLog &t, const double *lq, Index count, double *out) {
  const Index n = t.lx.size();
  const double *X = t.lx.data(), *Y = t.ly.data();
  const double first = X[0], last = X[n - 1];
  const double outside = -std::numeric_limits<double>::infinity();
  if (!t.strict) {
    math::interp1d_detail::Cursor cursor;
    for (Index m = 0; m < count; ++m)
      out[m] = (lq[m] < first || lq[m] > last) ? outside : t.log_inside(lq[m], &cursor);
    return;
  }
  Index i = 0;  // X[i] <= q < X[i + 1] for the last query inside
  for (Index m = 0; m < count; ++m) {
    const double q = lq[m];
    if (!(q >= first && q < last)) {  // outside, at the last sample, or NaN
      out[m] = (q < first || q > last) ? outside : (q == last ? Y[n - 1] : t.log_inside(q));
      continue;
    }
    if (q < X[i]) i = 0;
    while (X[i + 1] <= q) ++i;  // stops at n - 2 at the latest, since q < X[n - 1]
    const double x0 = X[i], x1 = X[i + 1];
    const double r = ((x1 - q) * Y[i] + (q - x0) * Y[i + 1]) / (x1 - x0);
    const bool tie = i > 0 && q - X[i - 1] <= q - x0;
    out[m] = (std::isnan(r) || tie) ? t.log_inside(q) : r;
  }
}

// The work arrays of `integral` on the calling thread, kept from call to
// call: fresh ones for every term would be fresh pages whenever the allocator
// has handed the last ones back to the system, and faulting them in can cost
// as much as the integral itself. Every entry is written before it is read.
// Arrays above 16 MB are released at the end of the call.
inline std::vector<double> &work() {
  thread_local std::vector<double> w;
  return w;
}

// Integral of sigma v f over velocity from v_ij up to the highest velocity
// both tables reach, on as many equally spaced velocities as the longer table
// has columns. Outside its table a quantity is 0. A term without cross
// sections, or a start above the tables' common range, gives 0.
inline double integral(const LogLog &sigma, const LogLog &f, const double &v_ij) {
  if (sigma.empty() || f.empty()) return 0.0;
  const Index n = std::max(sigma.s.size(), f.s.size());
  const double v_max = std::min(sigma.s.last(), f.s.last());
  if (v_ij > v_max) return 0.0;
  std::vector<double> &w = work();
  w.resize(6 * static_cast<std::size_t>(n));
  double *const v = w.data(), *const log10_v = v + n, *const log10_sigma = log10_v + n,
                *const log10_f = log10_sigma + n, *const y = log10_f + n, *const f_v = y + n;
  ovinta::detail::evenly_spaced_into(n, v_ij, v_max, v);
  // In passes, each a tight loop: the logarithms of the velocities, the
  // logarithms of both quantities there (a velocity outside a table gets
  // -inf, whose power of 10 is the 0 that stands for no data), their powers
  // of 10, then the integrand. The grid ascends, so both tables are read by a
  // walk along their samples (each bracket is the one a search of the whole
  // table finds). Every number is the one a single loop over the velocities
  // gives; the passes only let the processor overlap the work of
  // neighbouring velocities.
  for (Index m = 0; m < n; ++m) log10_v[m] = std::log10(v[m]);
  log10_values(sigma, log10_v, n, log10_sigma);
  log10_values(f, log10_v, n, log10_f);
  math::exp10_detail::exp10_into(log10_sigma, n, y);
  math::exp10_detail::exp10_into(log10_f, n, f_v);
  for (Index m = 0; m < n; ++m) y[m] = (y[m] * v[m]) * f_v[m];
  const double I = math::trapezoid::F_n(y, v, n);
  if (w.size() > (std::size_t(1) << 21)) std::vector<double>().swap(w);
  return I;
}

inline double rate(const double &I, const double &N_e) { return I * (N_e * km); }

// Integrals of the terms of one ion; K = number of cross-section tables.
inline Eigen::VectorXd integrals_K(const char *function, const Name &v_name,
                                   const std::vector<Table> &sigma_vs_v_K, const LogLog &f,
                                   const Eigen::VectorXd &v_K) {
  const Index K = count(sigma_vs_v_K.size());
  at_least(function, v_name, v_K.size(), K);
  Eigen::VectorXd I = Eigen::VectorXd::Zero(K);
  parallel::for_each(K, [&](Index i) { I(i) = integral(LogLog(sigma_vs_v_K[at(i)]), f, v_K(i)); });
  return I;
}

inline std::vector<Eigen::VectorXd> integrals_ZK(const char *function,
                                                 const std::vector<std::vector<Table>> &sigma_vs_v_ZK,
                                                 const LogLog &f,
                                                 const std::vector<Eigen::VectorXd> &v_ZK) {
  const Index Z = count(sigma_vs_v_ZK.size());
  at_least(function, "v_ZK", count(v_ZK.size()), Z - 1);
  return below_highest(Z, [&](Index z) {
    return integrals_K(function, Name("v_ZK", z), sigma_vs_v_ZK[at(z)], f, v_ZK[at(z)]);
  });
}

inline Eigen::VectorXd rates(const Eigen::VectorXd &I, const double &N_e) {
  Eigen::VectorXd R(I.size());
  for (Index i = 0; i < I.size(); ++i) R(i) = rate(I(i), N_e);
  return R;
}

inline std::vector<Eigen::VectorXd> rates(const std::vector<Eigen::VectorXd> &I_ZK,
                                          const double &N_e) {
  std::vector<Eigen::VectorXd> R;
  R.reserve(I_ZK.size());
  for (const Eigen::VectorXd &I : I_ZK) R.push_back(rates(I, N_e));
  return R;
}

}  // namespace detail

// Ionization rate in s-1 of one term: cross sections sigma_vs_v (cm2 against
// km s-1), electron velocity distribution f_vs_v (km-1 s against km s-1),
// lowest velocity v_ij in km s-1, electron density N_e in cm-3.
inline double R_ik(const Eigen::Matrix2Xd &sigma_vs_v, const Eigen::Matrix2Xd &f_vs_v,
                   const double &v_ij, const double &N_e) {
  const detail::LogLog sigma(sigma_vs_v), f(f_vs_v);
  return detail::rate(detail::integral(sigma, f, v_ij), N_e);
}

// Rates of the terms of one ion (K = number of entries of sigma_vs_v_K).
inline Eigen::VectorXd R_K(const std::vector<Eigen::Matrix2Xd> &sigma_vs_v_K,
                           const Eigen::Matrix2Xd &f_vs_v, const Eigen::VectorXd &v_K,
                           const double &N_e) {
  const detail::LogLog f(f_vs_v);
  return detail::rates(
      detail::integrals_K("transition.collisional_ionization.R_K", "v_K", sigma_vs_v_K, f, v_K),
      N_e);
}

// Rates of the ions of an element; the highest stage gets an empty vector.
inline std::vector<Eigen::VectorXd> R_ZK(const std::vector<std::vector<Eigen::Matrix2Xd>> &sigma_vs_v_ZK,
                                         const Eigen::Matrix2Xd &f_vs_v,
                                         const std::vector<Eigen::VectorXd> &v_ZK,
                                         const double &N_e) {
  const detail::LogLog f(f_vs_v);
  return detail::rates(
      detail::integrals_ZK("transition.collisional_ionization.R_ZK", sigma_vs_v_ZK, f, v_ZK), N_e);
}

// R_ZK at every spatial point, with its electron density N_e_X(x). Only the
// electron density differs between points, so the integrals are taken once.
inline std::vector<std::vector<Eigen::VectorXd>> R_XZK(
    const std::vector<std::vector<Eigen::Matrix2Xd>> &sigma_vs_v_ZK, const Eigen::Matrix2Xd &f_vs_v,
    const std::vector<Eigen::VectorXd> &v_ZK, const Eigen::VectorXd &N_e_X) {
  const detail::LogLog f(f_vs_v);
  const std::vector<Eigen::VectorXd> I =
      detail::integrals_ZK("transition.collisional_ionization.R_XZK", sigma_vs_v_ZK, f, v_ZK);
  std::vector<std::vector<Eigen::VectorXd>> R;
  R.reserve(detail::at(N_e_X.size()));
  for (Eigen::Index x = 0; x < N_e_X.size(); ++x) R.push_back(detail::rates(I, N_e_X(x)));
  return R;
}

}  // namespace ovinta::transition::collisional_ionization
