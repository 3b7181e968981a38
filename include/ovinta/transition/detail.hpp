#pragma once
// Building blocks shared by the transition rates: argument checks that name
// list entries, tables brought into ascending order as they are written,
// log-log interpolation of tables whose logarithms are taken once per call,
// the integral of a power law between two breakpoints, the length and the
// power law of an interval too thin for the logarithms of its ends, and the
// loops of the term, element and point forms.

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

// ---------------------------------------------------------------- thin intervals

// The walks take the length ln(b / a) of an interval, and the place
// ln(x / x0) / ln(x1 / x0) of an abscissa x inside an interval [x0, x1] of a
// table, from differences of logarithms, each rounded to about half an ulp
// of itself (up to 4e-15 for abscissae up to e^40). Where b - a is below
// 2^-16 of a (a thin interval) those differences lose digits, or all of
// them: columns a few ulps apart can have equal logarithms, and a table's
// slope between them is then infinite or undefined. In exact arithmetic
// ln(b / a) is log1p((b - a) / a), in which b - a is exact, and so a thin
// piece of a walk is taken again from log1p, the values at its ends too
// (thin_piece), and the difference is counted apart. The integral takes it
// where it moves the sum by more than 2^-33 of it (a range of the integral
// a few ulps wide, a start an ulp below the common end, a piece between
// columns whose logarithms are equal), and keeps the sum as it is where the
// thin pieces are a negligible part of it. The lengths of wider intervals
// are within 5e-10 of ln(b / a) at 2^-16 and within 1e-11 at a relative
// width of 1e-3.
inline constexpr double thin_width = 0x1p-16;

inline bool thin(double a, double b) { return b - a < thin_width * a; }

// A walk tells a thin piece by its length from the logarithms, which is
// within 1e-14 of ln(b / a), and so of b / a - 1, there.
inline constexpr double thin_length = thin_width;

// ln(b / a) for a thin interval [a, b].
inline double log_ratio(double a, double b) { return std::log1p((b - a) / a); }

// A table's interval [x0, x1] under a thin piece [a, b] of a walk: the
// logarithms y0, y1 of its values at x0 and x1, and the logarithms line_a,
// line_b of its values at a and b as the walk takes them, from ln a and
// ln b.
struct ThinSide {
  double x0, x1, y0, y1, line_a, line_b;

  // The logarithm of the value at x = a or b: the column's at a column, on
  // a thin interval y0 + (y1 - y0) ln(x / x0) / ln(x1 / x0) with the place
  // taken from x, elsewhere the walk's.
  double at(double x, double line) const {
    if (x == x0) return y0;
    if (x == x1) return y1;
    if (!thin(x0, x1)) return line;
    return y0 + (y1 - y0) * (log_ratio(x0, x) / log_ratio(x0, x1));
  }
};

// The integral over a thin piece [a, b] of h(x) / x, where ln h is the sum of
// the logarithms of the values of the two tables u and w and of k_a at a and
// k_b at b, from ln(b / a) = log1p((b - a) / a). Rarely taken, and kept out
// of line so that the walks' loops do not carry it.
#if defined(__GNUC__)
[[gnu::noinline]]
#endif
inline double thin_piece(const ThinSide &u, const ThinSide &w, double a, double b, double k_a,
                         double k_b) {
  const double La = u.at(a, u.line_a) + w.at(a, w.line_a) + k_a;
  const double Lb = u.at(b, u.line_b) + w.at(b, w.line_b) + k_b;
  return power_law_piece(log_ratio(a, b), La, Lb, std::exp(La), std::exp(Lb));
}

// The integral from the sum of the pieces of a walk and the change that its
// thin pieces bring when taken from log1p.
inline double with_thin_pieces(double sum, double change) {
  return std::fabs(change) > 0x1p-33 * std::fabs(sum) ? sum + change : sum;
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
