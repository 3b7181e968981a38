#pragma once
// Shared machinery of the five interpolation leaves: the nearest-sample
// search, the bracket, the range test and the line of the linear core. Not
// part of the public interface.
//
// Samples are read through accessors `X(j)` and `Y(j)` (callables returning
// the abscissa and the value of sample j), so that the logarithmic forms can
// hand the core either precomputed Vectors of logarithms (`f_X`) or
// logarithms taken on the fly (`f`); both give the same bits, since a
// logarithm of the same double is always the same double.
//
// Nearest-sample search. The reference search scans j = 0 to n-1 and keeps
// the lowest index of the smallest |x_Y(j) - x|. `nearest_sorted` returns
// exactly that index by bisection when the abscissae are ascending
// (non-decreasing, no NaN) and the query is finite: rounding is monotone, so
// the computed differences do not increase up to the last sample <= x and do
// not decrease after it; the lowest index of the minimum is either the first
// sample > x (when its difference is strictly smaller) or the lowest index
// whose difference rounds to that of the last sample <= x (found by galloping
// down from it and bisecting, so that even differences that round to the same double keep the
// lowest-index tie rule). Samples in any other order, and non-finite queries,
// use the scan.
//
// Degenerate samples, handled by `line` so that finite data never give NaN;
// every non-NaN result of the weighted formula on a bracket of non-zero width
// is returned unchanged, bit for bit:
// - zero-width bracket (two adjacent samples share an abscissa): it is never
//   divided by. A query exactly at that abscissa gives the value of the
//   sample the search landed on (the lower index, the first of the repeated
//   samples: the limit of the line from below, and the sample that nearest
//   neighbour returns); a query above it moves to the next bracket of
//   non-zero width, which is the one that encloses it.
// - a formula result of NaN from a non-NaN query (in the logarithmic forms: a
//   zero sample value or a zero abscissa, whose logarithm is minus infinity):
//   a query exactly at one end of the bracket gives that sample's value; a
//   lower end at minus infinity (abscissa 0 in the log10x and log10xy forms)
//   gives the value of the upper end, the limit of the line as its lower end
//   recedes to minus infinity. Otherwise the NaN stays (NaN or negative data).
// - a NaN query gives NaN, also with a single sample.

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/parallel.hpp"

namespace ovinta::math::interp1d_detail {

using Index = Eigen::Index;

// Accessor of a Vector's entries.
struct Entries {
  const double *data;
  double operator()(Index j) const { return data[j]; }
};

// Accessor of the base-10 logarithms of a Vector's entries, taken on demand.
struct Log10Entries {
  const double *data;
  double operator()(Index j) const { return std::log10(data[j]); }
};

// Fills `out` (of size n) with the base-10 logarithms of `in`, entry by entry.
inline void log10_into(const double *in, Index n, double *out) {
  for (Index j = 0; j < n; ++j) out[j] = std::log10(in[j]);
}

// True when X(0) <= X(1) <= ... <= X(n-1) with no NaN.
template <class XA>
bool ascending(Index n, const XA &X) {
  for (Index j = 0; j + 1 < n; ++j)
    if (!(X(j) <= X(j + 1))) return false;
  return true;
}

// Lowest index of the smallest |x_Y(j) - x|, replacing
// the candidate only on a strictly smaller difference. n >= 1.
template <class XA>
Index nearest_scan(Index n, const XA &X, double x) {
  Index k = 0;
  double best = std::fabs(X(0) - x);
  for (Index j = 1; j < n; ++j) {
    const double d = std::fabs(X(j) - x);
    if (d < best) {
      best = d;
      k = j;
    }
  }
  return k;
}

// Number of samples <= x (the first index p with X(p) > x, or n), for
// ascending abscissae (see `ascending`), by a branch-free bisection. n >= 1.
template <class XA>
Index count_not_above(Index n, const XA &X, double x) {
  Index base = 0, len = n;
  while (len > 1) {
    const Index half = len / 2;
    base = X(base + half) > x ? base : base + half;
    len -= half;
  }
  return base + (X(base) > x ? 0 : 1);
}

// The same count, searched from a guess p (the count of a nearby earlier
// query): galloping away from p in the direction of x, then bisecting the
// last step. Costs O(log distance), so a walk over ascending or descending
// queries visits every sample about once.
template <class XA>
EIGEN_STRONG_INLINE Index count_not_above_from(Index n, const XA &X, double x, Index p) {
  if (p < 0) p = 0;
  if (p > n) p = n;
  Index lo, hi;  // the count lies in [lo, hi]; X(hi) > x unless hi == n
  if (p < n && X(p) <= x) {
    lo = p + 1;
    Index step = 1;
    hi = lo;
    while (hi < n && X(hi) <= x) {
      lo = hi + 1;
      hi = lo + step;
      step *= 2;
    }
    if (hi > n) hi = n;
  } else if (p > 0 && X(p - 1) > x) {
    hi = p - 1;
    Index step = 1;
    lo = hi;
    while (lo > 0 && X(lo - 1) > x) {
      hi = lo - 1;
      lo = hi - step;
      step *= 2;
    }
    if (lo < 0) lo = 0;
  } else {
    return p;
  }
  while (lo < hi) {
    const Index mid = lo + (hi - lo) / 2;
    if (X(mid) <= x)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The nearest-sample index for ascending abscissae and a finite query, from
// p, the number of samples <= x. n >= 1.
template <class XA>
EIGEN_STRONG_INLINE Index nearest_from_count(Index n, const XA &X, double x, Index p) {
  if (p == 0) return 0;  // every sample lies above x: differences rise from index 0
  const double below = std::fabs(X(p - 1) - x);
  if (p < n && std::fabs(X(p) - x) < below) return p;
  // Lowest j in [0, p-1] whose difference is <= that of sample p-1 (that is,
  // equal to it: differences do not increase up to p-1). Usually p-1 itself:
  // gallop down from it, then bisect the last step.
  Index h = p - 1;
  Index step = 1;
  while (h - step >= 0 && std::fabs(X(h - step) - x) <= below) {
    h -= step;
    step *= 2;
  }
  Index l = h - step + 1 > 0 ? h - step + 1 : 0;
  while (l < h) {
    const Index mid = l + (h - l) / 2;
    if (std::fabs(X(mid) - x) <= below)
      h = mid;
    else
      l = mid + 1;
  }
  return l;
}

// The same index for ascending abscissae (see `ascending`) and a finite
// query, by bisection. n >= 1.
template <class XA>
Index nearest_sorted(Index n, const XA &X, double x) {
  return nearest_from_count(n, X, x, count_not_above(n, X, x));
}

// Position of the last query in a walk over many queries: the number of
// samples <= that query, or -1 before the first. A walk finds the same
// indices as the bisection, only faster when the queries are ordered.
struct Cursor {
  Index p = -1;
};

// Nearest-sample index: bisection (or a walk from `cursor`) where it is
// exact, the scan elsewhere.
template <class XA>
EIGEN_STRONG_INLINE Index nearest(Index n, const XA &X, double x, bool sorted, Cursor *cursor = nullptr) {
  if (sorted && std::isfinite(x)) {
    if (cursor == nullptr) return nearest_sorted(n, X, x);
    const Index p = cursor->p < 0 ? count_not_above(n, X, x)
                                  : count_not_above_from(n, X, x, cursor->p);
    cursor->p = p;
    return nearest_from_count(n, X, x, p);
  }
  return nearest_scan(n, X, x);
}

// The weighted line ((x1 - x) y0 + (x - x0) y1) / (x1 - x0) on the bracket
// [i, i+1] (0 <= i <= n-2) at a non-NaN query, with the handling of
// degenerate samples described above.
template <class XA, class YA>
EIGEN_STRONG_INLINE double line(Index n, const XA &X, const YA &Y, Index i, double x) {
  const double x0 = X(i);
  const double x1 = X(i + 1);
  if (x0 == x1) {
    // Zero-width bracket: never divided by.
    if (x == x0) return Y(i);
    Index j = i + 1;
    while (j < n - 1 && X(j + 1) == X(j)) ++j;
    if (j < n - 1) return line(n, X, Y, j, x);  // X(j) != X(j+1)
    return Y(i);  // the run reaches the last sample (only for non-ascending data)
  }
  const double y0 = Y(i);
  const double y1 = Y(i + 1);
  const double r = ((x1 - x) * y0 + (x - x0) * y1) / (x1 - x0);
  if (!std::isnan(r)) return r;
  if (x == x0) return y0;
  if (x == x1) return y1;
  if (x0 == -std::numeric_limits<double>::infinity() && std::isfinite(x)) return y1;
  return r;
}

// The linear core at one point, on n >= 1 samples.
// `sorted` says whether the bisection may be used (see `ascending`).
// `cursor`, when given, carries the search position from one query to the
// next (see `Cursor`).
template <class XA, class YA>
EIGEN_STRONG_INLINE double core(Index n, const XA &X, const YA &Y, double x, bool sorted, Cursor *cursor = nullptr) {
  if (x < X(0) || x > X(n - 1)) return 0.0;  // range test, both bounds inclusive
  if (x == X(n - 1)) return Y(n - 1);        // last sample
  if (std::isnan(x)) return x;               // NaN query: NaN (any number of samples)
  if (n < 2) return std::numeric_limits<double>::quiet_NaN();  // only with a NaN abscissa
  const Index k = nearest(n, X, x, sorted, cursor);
  Index i = X(k) > x ? k - 1 : k;
  // For a number x that passed the tests above i already lies in [0, n-2];
  // the clamp only keeps NaN abscissae from reading outside the samples.
  if (i < 0) i = 0;
  if (i > n - 2) i = n - 2;
  return line(n, X, Y, i, x);
}

// Preconditions shared by every leaf: at least one sample (for f_X only when
// there are queries, `queries` < 0 marks the single-point f) and a value for
// every abscissa.
inline void check_samples(const char *name, const Eigen::VectorXd &x_Y,
                          const Eigen::VectorXd &y_Y, Index queries = -1) {
  if (queries != 0) ovinta::detail::require_at_least(name, "x_Y", x_Y.size(), 1);
  ovinta::detail::require_at_least(name, "y_Y", y_Y.size(), x_Y.size());
}

// The four line forms: the linear core on the samples with the abscissae
// (LogX) and/or the values (LogY) replaced by their base-10 logarithms; a
// logarithmic value comes back as 10 to the power of the core.
template <bool Log>
using Axis = std::conditional_t<Log, Log10Entries, Entries>;

template <bool Log>
double to_axis(double v) {
  if constexpr (Log) return std::log10(v);
  else return v;
}

template <bool Log>
double from_axis(double v) {
  if constexpr (Log) return std::pow(10.0, v);
  else return v;
}

// One query: logarithms of the samples are taken as the scan reads them.
template <bool LogX, bool LogY>
double line_f(const char *name, const Eigen::VectorXd &x_Y, const Eigen::VectorXd &y_Y,
              double x) {
  check_samples(name, x_Y, y_Y);
  return from_axis<LogY>(core(x_Y.size(), Axis<LogX>{x_Y.data()}, Axis<LogY>{y_Y.data()},
                              to_axis<LogX>(x), false));
}

// Many queries: logarithms of the samples are taken once per call, and the
// bisection is used when the (transformed) abscissae ascend. Entry i equals
// line_f at x_X(i) bit for bit; an empty x_X gives an empty Vector.
template <bool LogX, bool LogY>
Eigen::VectorXd line_f_X(const char *name, const Eigen::VectorXd &x_Y,
                         const Eigen::VectorXd &y_Y, const Eigen::VectorXd &x_X) {
  const Index n = x_Y.size();
  const Index m = x_X.size();
  check_samples(name, x_Y, y_Y, m);
  Eigen::VectorXd result(m);
  if (m == 0) return result;
  Eigen::VectorXd log_x_Y, log_y_Y;
  const double *xs = x_Y.data();
  const double *ys = y_Y.data();
  if constexpr (LogX) {
    log_x_Y.resize(n);
    log10_into(xs, n, log_x_Y.data());
    xs = log_x_Y.data();
  }
  if constexpr (LogY) {
    log_y_Y.resize(n);
    log10_into(ys, n, log_y_Y.data());
    ys = log_y_Y.data();
  }
  const Entries X{xs}, Y{ys};
  const bool sorted = ascending(n, X);
  // Ascending queries walk along the samples (a merged walk finds the same
  // brackets as the bisection); others are bisected one by one. Blocks of
  // queries run on the threads of ovinta::parallel, each block with a walk
  // of its own.
  const bool walk = ascending(m, Entries{x_X.data()});
  const Index block = 4096;
  ovinta::parallel::for_each((m + block - 1) / block, [&](Index b) {
    Cursor position;
    Cursor *cursor = walk ? &position : nullptr;
    const Index end = std::min(m, (b + 1) * block);
    for (Index i = b * block; i < end; ++i)
      result(i) = from_axis<LogY>(core(n, X, Y, to_axis<LogX>(x_X(i)), sorted, cursor));
  });
  return result;
}

}  // namespace ovinta::math::interp1d_detail
