#pragma once
// Building blocks shared by the transition rates: argument checks that name
// list entries, tables brought into ascending order as they are written,
// log-log interpolation of tables whose logarithms are taken once per call,
// the integral of a power law between two breakpoints, and the loops of the
// term, element and point forms.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <numeric>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/math/interp1d_detail.hpp"

namespace ovinta::transition::detail {

using Index = Eigen::Index;
using Table = Eigen::Matrix2Xd;

using ovinta::detail::count;
inline std::size_t at(Index i) { return static_cast<std::size_t>(i); }

// ---------------------------------------------------------------- checks

// Name of an argument or of one of its entries, e.g. "f_ZKK[2]" or
// "R_XZKK[0][1]"; the text is only built when a check fails.
struct Name {
  const char *base;
  Index first = -1;
  Index second = -1;

  Name(const char *b) : base(b) {}  // NOLINT: plain argument names convert
  Name(const char *b, Index f, Index s = -1) : base(b), first(f), second(s) {}

  Name operator[](Index i) const { return first < 0 ? Name(base, i) : Name(base, first, i); }

  std::string str() const {
    std::string s(base);
    if (first >= 0) s += "[" + std::to_string(first) + "]";
    if (second >= 0) s += "[" + std::to_string(second) + "]";
    return s;
  }
};

inline void at_least(const char *function, const Name &argument, Index size, Index minimum,
                     const char *what = "entries") {
  if (size < minimum)
    ovinta::detail::require_at_least(function, argument.str().c_str(), size, minimum, what);
}

inline void equal(const char *function, const Name &argument, Index size, Index expected,
                  const char *what = "entries") {
  if (size != expected)
    ovinta::detail::require_equal(function, argument.str().c_str(), size, expected, what);
}

// A term-by-term matrix: square, and with a row and column for each of the K
// terms whenever a pair of terms exists (a one-term ion reads nothing from
// it, so its 0 x 0 placeholder is accepted).
inline void pair_matrix(const char *function, const Name &argument, const Eigen::MatrixXd &m,
                        Index K) {
  if (m.rows() != m.cols()) ovinta::detail::require_square(function, argument.str().c_str(), m);
  if (K >= 2) at_least(function, argument, m.rows(), K, "rows");
}

// A term-by-term list of lists (K lists of K entries) under the same rule.
template <typename Item>
inline void pair_lists(const char *function, const Name &argument,
                       const std::vector<std::vector<Item>> &l, Index K) {
  if (K < 2) return;
  at_least(function, argument, count(l.size()), K);
  for (Index i = 0; i < K; ++i) at_least(function, argument[i], count(l[at(i)].size()), K);
}

inline void non_empty_table(const char *function, const Name &argument, const Table &t) {
  at_least(function, argument, t.cols(), 1, "columns");
}

// ---------------------------------------------------------------- tables

// The two rows of a bivariate table as samples in ascending order of the
// abscissa, read in the order the table is written:
// - a table that already ascends (equal neighbours allowed) is copied as it
//   is;
// - a table whose abscissae never rise (equal neighbours allowed) is
//   reversed, so that it reads from its last column to its first; where it
//   repeats an abscissa to mark a jump, the value that the written table
//   holds on either side of the jump stays on that side;
// - any other table is sorted by a stable sort, so that columns of equal
//   abscissa keep their written order; NaN abscissae go last. A table that
//   falls between more neighbouring columns than it rises (a descending
//   table with a stray column, such as a last column at a high frequency) is
//   written from high to low, and its columns enter the sort from its last to
//   its first, so that its jumps, too, keep the side on which they are
//   written.
struct Samples {
  Eigen::VectorXd x, y;

  Samples() = default;
  explicit Samples(const Table &t) : x(t.cols()), y(t.cols()) {
    const Index n = t.cols();
    // Neighbouring columns that rise, that fall, and that compare neither
    // way (a NaN abscissa).
    Index rises = 0, falls = 0, unordered = 0;
    for (Index m = 0; m + 1 < n; ++m) {
      const double a = t(0, m), b = t(0, m + 1);
      if (b > a)
        ++rises;
      else if (b < a)
        ++falls;
      else if (!(b == a))
        ++unordered;
    }
    std::vector<Index> order(at(n));
    std::iota(order.begin(), order.end(), Index(0));
    if (falls > rises) std::reverse(order.begin(), order.end());
    // Ascending (no fall), or never rising and now reversed: in order already.
    const bool in_order = falls == 0 || (rises == 0 && unordered == 0);
    if (!in_order)
      std::stable_sort(order.begin(), order.end(), [&t](Index a, Index b) {
        const double xa = t(0, a), xb = t(0, b);
        if (std::isnan(xb)) return !std::isnan(xa);
        if (std::isnan(xa)) return false;
        return xa < xb;
      });
    for (Index m = 0; m < n; ++m) {
      x(m) = t(0, order[at(m)]);
      y(m) = t(1, order[at(m)]);
    }
  }

  Index size() const { return x.size(); }
  bool empty() const { return x.size() == 0; }
  double first() const { return x(0); }
  double last() const { return x(x.size() - 1); }
};

// Log-log interpolation of ascending samples whose logarithms are computed
// once: a power law between the two samples that enclose the query, the last
// value at the last abscissa. Outside the samples the quantity is taken as 0
// (no data, no contribution), where the plain log-log interpolation would
// return 1.
struct LogLog {
  Samples s;
  Eigen::VectorXd lx, ly;
  bool sorted = true;  // logarithms ascending: the bracket is found by bisection

  LogLog() = default;
  explicit LogLog(const Table &t) : s(t), lx(s.size()), ly(s.size()) {
    for (Index m = 0; m < s.size(); ++m) {
      lx(m) = std::log10(s.x(m));
      ly(m) = std::log10(s.y(m));
    }
    sorted = math::interp1d_detail::ascending(lx.size(), math::interp1d_detail::Entries{lx.data()});
  }

  bool empty() const { return s.empty(); }

  // Base-10 logarithm of the interpolated value at the abscissa whose
  // logarithm is lq, inside the samples (lx(0) <= lq <= lx(n-1)). A cursor
  // carries the search position from one query to the next, for a walk over
  // ordered queries (same result as without).
  double log_inside(double lq, math::interp1d_detail::Cursor *cursor = nullptr) const {
    using namespace math::interp1d_detail;
    return core(lx.size(), Entries{lx.data()}, Entries{ly.data()}, lq, sorted, cursor);
  }

  // The value at the abscissa whose logarithm is lq; 0 outside the samples.
  double at_log(double lq, math::interp1d_detail::Cursor *cursor = nullptr) const {
    const Index n = lx.size();
    if (n == 0 || lq < lx(0) || lq > lx(n - 1)) return 0.0;
    return std::pow(10.0, log_inside(lq, cursor));
  }

  double operator()(double q, math::interp1d_detail::Cursor *cursor = nullptr) const {
    return at_log(std::log10(q), cursor);
  }
};

// ---------------------------------------------------------------- integrals

// The integral over [a, b] of h(x) / x for a power law h of x (h = y x for
// the integrand y), from t = ln(b / a), the natural logarithms La, Lb of h(a),
// h(b) and the values ha, hb: ln(b / a) times the logarithmic mean of h(a)
// and h(b), (hb - ha) t / d with d = ln(h(b) / h(a)). For |d| < 0.1 (the
// integrand near x^-1) the mean is taken from its series, ha (e^d - 1) / d,
// so that nothing cancels; d = 0 gives ha t.
inline double power_law_piece(double t, double La, double Lb, double ha, double hb) {
  const double d = Lb - La;
  if (std::fabs(d) < 0.1) {
    // (e^d - 1) / d = sum of d^j / (j + 1)!, j = 0 .. 8: the rest is below
    // 3e-16 for |d| < 0.1.
    double mean = 1.0 / 362880;
    for (const double f : {1.0 / 40320, 1.0 / 5040, 1.0 / 720, 1.0 / 120, 1.0 / 24, 1.0 / 6, 1.0 / 2, 1.0})
      mean = f + d * mean;
    return t * (ha * mean);
  }
  return t * ((hb - ha) / d);
}

// ---------------------------------------------------------------- shapes

// Upward process: the rate of every pair i < j goes to row i, column j.
template <typename Cell>
inline Eigen::MatrixXd upward(Index K, Cell &&cell) {
  Eigen::MatrixXd R = Eigen::MatrixXd::Zero(K, K);
  for (Index i = 0; i + 1 < K; ++i)
    for (Index j = i + 1; j < K; ++j) R(i, j) = cell(i, j);
  return R;
}

// Downward process: the rate of every pair i < j goes to row j, column i.
template <typename Cell>
inline Eigen::MatrixXd downward(Index K, Cell &&cell) {
  Eigen::MatrixXd R = Eigen::MatrixXd::Zero(K, K);
  for (Index i = 0; i + 1 < K; ++i)
    for (Index j = i + 1; j < K; ++j) R(j, i) = cell(i, j);
  return R;
}

// Ionization and recombination: stages 0 .. Z-2 filled, the highest stage an
// empty vector.
template <typename Stage>
inline std::vector<Eigen::VectorXd> below_highest(Index Z, Stage &&stage) {
  std::vector<Eigen::VectorXd> R(at(Z));
  for (Index z = 0; z + 1 < Z; ++z) R[at(z)] = stage(z);
  return R;
}

}  // namespace ovinta::transition::detail
