#pragma once
// Collisional ionization of a term by free electrons:
// R_ik = N_e integral of sigma(v) v f(v) dv from v_ij up to the highest
// speed both tables reach, with the cross section sigma (cm2) and the speed
// distribution of the electrons f (km-1 s) given as tables against speed in
// km s-1 (100000 converts km to cm).
//
// Both tables are read log-log: each quantity is a power law of the speed
// between neighbouring columns of its table, brought into ascending order as
// it is written (detail::Samples). Between neighbouring breakpoints of the two
// tables, and v_ij, the integrand is therefore a power law of v, and the
// integral is exact: one merged walk over both tables, interval by interval.
// With h(v) = sigma(v) v^2 f(v), the integrand times v, each interval [a, b]
// contributes the integral of the power law h(v) / v, ln(b / a) times the
// logarithmic mean of h(a) and h(b) (power_law_piece, shared with
// photoionization).
//
// What the log-log reading gives at the edges:
// - outside its table a quantity is 0: the integral runs from the largest of
//   v_ij and the first speeds of both tables to the smaller of their last
//   speeds, and is 0 where that range holds no interval (v_ij at or past the
//   common end, tables that do not overlap);
// - a table of fewer than two columns holds no interval: the rate is 0;
// - a zero cross section or distribution at one end of an interval of its
//   table makes the interpolant 0 inside that interval, which then
//   contributes 0;
// - where a table repeats a speed, the interval below it ends at the value of
//   the first of the repeated columns and the interval above it starts at the
//   value of the last;
// - a table that starts at speed 0 with a positive value there is constant
//   from there to its next column, at the value of that column: the limit of
//   the power law as the logarithm of its lower end goes to minus infinity
//   (with the value 0 at speed 0 the interval contributes 0, as above). An
//   integral from speed 0 (both tables start there, v_ij <= 0) has the
//   integrand sigma f v, proportional to v, up to the first breakpoint;
// - speeds a few ulps apart, in a table or between a table and v_ij, bound a
//   power law like any other: on a thin interval [a, b] (b - a below 2^-16
//   of a) the length ln(b / a) and the place of a speed inside a table's
//   interval come from log1p((b - a) / a), not from the logarithms of the
//   speeds, which may round together (detail::thin);
// - an interval that ends at an infinite speed holds the value of its lower
//   column, and an integral up to an infinite speed is infinite;
// - a negative or NaN speed in either table, or a NaN v_ij, makes the rate
//   NaN (for tables of two or more columns each), and so do negative or NaN
//   values inside the range of the integral.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/parallel.hpp"
#include "ovinta/math/interp1d_detail.hpp"
#include "ovinta/transition/detail.hpp"

namespace ovinta::transition::collisional_ionization {

namespace detail {

using namespace ovinta::transition::detail;

// km s-1 to cm s-1.
inline constexpr double km = 100000.0;

inline constexpr double infinity = std::numeric_limits<double>::infinity();
inline constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// A table read log-log, prepared once: its columns in ascending order of
// speed, the natural logarithms of speed and value, and per interval
// [k, k+1] the line of the one against the other, y0 + slope (l - l0) at
// ln v = l, and whether the interpolant is 0 inside.
struct PowerLaws {
  Index n = 0;
  std::vector<double> x, lx, ly, l0, y0, slope;
  std::vector<char> zero;
  bool valid = true;  // no negative or NaN speed

  explicit PowerLaws(const Table &t) {
    const Samples s(t);
    n = s.size();
    x.resize(at(n));
    lx.resize(at(n));
    ly.resize(at(n));
    for (Index m = 0; m < n; ++m) {
      x[at(m)] = s.x(m);
      if (!(s.x(m) >= 0.0)) valid = false;
      lx[at(m)] = std::log(s.x(m));
      ly[at(m)] = std::log(s.y(m));
    }
    const std::size_t intervals = at(std::max(n - 1, Index(0)));
    l0.resize(intervals);
    y0.resize(intervals);
    slope.resize(intervals);
    zero.resize(intervals);
    for (std::size_t k = 0; k < intervals; ++k) {
      zero[k] = ly[k] == -infinity || ly[k + 1] == -infinity;
      if (lx[k] == -infinity) {  // from speed 0: the value of the upper column
        l0[k] = lx[k + 1];
        y0[k] = ly[k + 1];
        slope[k] = 0.0;
      } else if (lx[k + 1] == infinity) {  // up to an infinite speed: the lower column's
        l0[k] = lx[k];
        y0[k] = ly[k];
        slope[k] = 0.0;
      } else {
        l0[k] = lx[k];
        y0[k] = ly[k];
        slope[k] = (ly[k + 1] - ly[k]) / (lx[k + 1] - lx[k]);
      }
    }
  }

  // ln of the value at ln v = l inside the interval [k, k+1].
  double line(Index k, double l) const { return y0[at(k)] + slope[at(k)] * (l - l0[at(k)]); }

  // The interval [k, k+1] under a thin piece [a, b], of logarithms la, lb.
  ThinSide thin_side(Index k, double la, double lb) const {
    const std::size_t j = at(k);
    return {x[j], x[j + 1], ly[j], ly[j + 1], line(k, la), line(k, lb)};
  }

  // The interval that holds v (lowest speed <= v < highest): the last column
  // at or below v, which is the last of its speed where a speed repeats.
  Index interval(double v) const {
    using math::interp1d_detail::count_not_above;
    using math::interp1d_detail::Entries;
    return std::min(std::max(count_not_above(n, Entries{x.data()}, v) - 1, Index(0)), n - 2);
  }

  // Past the column k + 1 of a step: the last column of that speed.
  Index step(Index k) const {
    ++k;
    while (k + 1 < n && x[at(k + 1)] == x[at(k)]) ++k;
    return k;
  }
};

// The integral over [a, b] of h(v) / v for the power law h of an interval,
// from the logarithms la, lb of its ends, the logarithms La, Lb of h there
// and the values ha, hb.
inline double piece(double la, double lb, double La, double Lb, double ha, double hb) {
  if (la == -infinity) return hb / 2.0;  // from speed 0: h proportional to v^2
  if (lb == infinity) return infinity;
  return power_law_piece(lb - la, La, Lb, ha, hb);
}

// Integral of sigma v f over speed from v_ij up to the highest speed both
// tables reach, in km s-1 times cm2 (0 outside either table).
inline double integral(const PowerLaws &sigma, const PowerLaws &f, const double &v_ij) {
  if (sigma.n < 2 || f.n < 2) return 0.0;
  if (!sigma.valid || !f.valid || std::isnan(v_ij)) return not_a_number;
  const double lo = std::max(v_ij, std::max(sigma.x.front(), f.x.front()));
  const double hi = std::min(sigma.x.back(), f.x.back());
  if (!(lo < hi)) return 0.0;

  Index i = sigma.interval(lo), k = f.interval(lo);
  double la = std::log(lo);
  double ls_a = lo == sigma.x[at(i)] ? sigma.ly[at(i)] : sigma.line(i, la);
  double lf_a = lo == f.x[at(k)] ? f.ly[at(k)] : f.line(k, la);
  double Lh_a = ls_a + lf_a + 2.0 * la;
  double h_a = std::exp(Lh_a);
  double sum = 0.0, change = 0.0;  // change: what the thin pieces' accurate forms add
  for (;;) {
    const double xs = sigma.x[at(i + 1)], xf = f.x[at(k + 1)];
    const bool at_s = !(xf < xs);  // the next breakpoint is a column of the cross section
    const bool at_f = !(xs < xf);  // ... of the distribution (or of both)
    const double b = at_s ? xs : xf;
    const double lb = at_s ? sigma.lx[at(i + 1)] : f.lx[at(k + 1)];
    const double ls_b = at_s ? sigma.ly[at(i + 1)] : sigma.line(i, lb);
    const double lf_b = at_f ? f.ly[at(k + 1)] : f.line(k, lb);
    const double Lh_b = ls_b + lf_b + 2.0 * lb;
    const double h_b = std::exp(Lh_b);
    if (!(sigma.zero[at(i)] || f.zero[at(k)])) {
      double p = piece(la, lb, Lh_a, Lh_b, h_a, h_b);
      if (lb - la < thin_length) {
        // The piece starts at lo or at the lower end of an interval it lies in.
        const double a = std::max(lo, std::max(sigma.x[at(i)], f.x[at(k)]));
        const double q = thin_piece(sigma.thin_side(i, la, lb), f.thin_side(k, la, lb), a, b,
                                    2.0 * la, 2.0 * lb);
        if (!std::isfinite(p)) p = q;  // a slope between equal logarithms
        change += q - p;
      }
      sum += p;
    }
    if (!(b < hi)) break;
    // Step over b in either table; past a repeated speed the next interval
    // starts from its last column.
    double ls_next = ls_b, lf_next = lf_b;
    if (at_s) {
      i = sigma.step(i);
      if (i + 1 >= sigma.n) break;
      ls_next = sigma.ly[at(i)];
    }
    if (at_f) {
      k = f.step(k);
      if (k + 1 >= f.n) break;
      lf_next = f.ly[at(k)];
    }
    la = lb;
    if (ls_next == ls_b && lf_next == lf_b) {
      Lh_a = Lh_b;
      h_a = h_b;
    } else {
      Lh_a = ls_next + lf_next + 2.0 * la;
      h_a = std::exp(Lh_a);
    }
  }
  return with_thin_pieces(sum, change);
}

inline double rate(const double &I, const double &N_e) { return I * (N_e * km); }

// Integrals of the terms of one ion; K = number of cross-section tables.
inline Eigen::VectorXd integrals_K(const char *function, const Name &v_name,
                                   const std::vector<Table> &sigma_vs_v_K, const PowerLaws &f,
                                   const Eigen::VectorXd &v_K) {
  const Index K = count(sigma_vs_v_K.size());
  at_least(function, v_name, v_K.size(), K);
  Eigen::VectorXd I = Eigen::VectorXd::Zero(K);
  parallel::for_each(K, [&](Index i) {
    const Table &t = sigma_vs_v_K[at(i)];
    I(i) = t.cols() < 2 ? 0.0 : integral(PowerLaws(t), f, v_K(i));
  });
  return I;
}

inline std::vector<Eigen::VectorXd> integrals_ZK(const char *function,
                                                 const std::vector<std::vector<Table>> &sigma_vs_v_ZK,
                                                 const PowerLaws &f,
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
// km s-1), speed distribution of the electrons f_vs_v (km-1 s against
// km s-1), threshold speed v_ij in km s-1 where the integral starts, electron
// density N_e in cm-3.
inline double R_ik(const Eigen::Matrix2Xd &sigma_vs_v, const Eigen::Matrix2Xd &f_vs_v,
                   const double &v_ij, const double &N_e) {
  const detail::PowerLaws sigma(sigma_vs_v), f(f_vs_v);
  return detail::rate(detail::integral(sigma, f, v_ij), N_e);
}

// Rates of the terms of one ion (K = number of entries of sigma_vs_v_K).
inline Eigen::VectorXd R_K(const std::vector<Eigen::Matrix2Xd> &sigma_vs_v_K,
                           const Eigen::Matrix2Xd &f_vs_v, const Eigen::VectorXd &v_K,
                           const double &N_e) {
  const detail::PowerLaws f(f_vs_v);
  return detail::rates(
      detail::integrals_K("transition.collisional_ionization.R_K", "v_K", sigma_vs_v_K, f, v_K),
      N_e);
}

// Rates of the ions of an element; the highest stage gets an empty vector.
inline std::vector<Eigen::VectorXd> R_ZK(const std::vector<std::vector<Eigen::Matrix2Xd>> &sigma_vs_v_ZK,
                                         const Eigen::Matrix2Xd &f_vs_v,
                                         const std::vector<Eigen::VectorXd> &v_ZK,
                                         const double &N_e) {
  const detail::PowerLaws f(f_vs_v);
  return detail::rates(
      detail::integrals_ZK("transition.collisional_ionization.R_ZK", sigma_vs_v_ZK, f, v_ZK), N_e);
}

// R_ZK at every spatial point, with its electron density N_e_X(x). Only the
// electron density differs between points, so the integrals are taken once.
inline std::vector<std::vector<Eigen::VectorXd>> R_XZK(
    const std::vector<std::vector<Eigen::Matrix2Xd>> &sigma_vs_v_ZK, const Eigen::Matrix2Xd &f_vs_v,
    const std::vector<Eigen::VectorXd> &v_ZK, const Eigen::VectorXd &N_e_X) {
  const detail::PowerLaws f(f_vs_v);
  const std::vector<Eigen::VectorXd> I =
      detail::integrals_ZK("transition.collisional_ionization.R_XZK", sigma_vs_v_ZK, f, v_ZK);
  std::vector<std::vector<Eigen::VectorXd>> R;
  R.reserve(detail::at(N_e_X.size()));
  for (Eigen::Index x = 0; x < N_e_X.size(); ++x) R.push_back(detail::rates(I, N_e_X(x)));
  return R;
}

}  // namespace ovinta::transition::collisional_ionization
