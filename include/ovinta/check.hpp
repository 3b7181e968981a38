#pragma once
// Precondition checks shared by every function of the library.
//
// The physics functions require consistent sizes of their arguments (every K
// axis of one call equal, K x K matrices, lists over Z and X of matching
// length, non-empty sample sets). A call that breaks such a requirement would
// read outside its arrays, so it is rejected before any arithmetic with
// std::invalid_argument, which the Python bindings raise as ValueError. A check
// only compares sizes: it never changes a valid call's result.

#include <cstddef>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <Eigen/Core>

namespace ovinta::detail {

// Throws std::invalid_argument with the text
// "<function>: <argument> <problem>", e.g.
// "math.interp1d_linear.f: y_Y has 2 entries, expected at least 3".
[[noreturn]] inline void fail(const char *function, const char *argument,
                              const std::string &problem) {
  throw std::invalid_argument(std::string(function) + ": " + argument + " " + problem);
}

inline void require(bool condition, const char *function, const char *argument,
                    const char *problem) {
  if (!condition) fail(function, argument, problem);
}

// `size` entries are present; at least `minimum` are needed.
inline void require_at_least(const char *function, const char *argument,
                             Eigen::Index size, Eigen::Index minimum,
                             const char *what = "entries") {
  if (size < minimum)
    fail(function, argument,
         "has " + std::to_string(size) + " " + what + ", expected at least " +
             std::to_string(minimum));
}

// Exactly `expected` entries are needed.
inline void require_equal(const char *function, const char *argument,
                          Eigen::Index size, Eigen::Index expected,
                          const char *what = "entries") {
  if (size != expected)
    fail(function, argument,
         "has " + std::to_string(size) + " " + what + ", expected " +
             std::to_string(expected));
}

// A square matrix (rows == cols), optionally of a given order.
template <typename Matrix>
inline void require_square(const char *function, const char *argument, const Matrix &m) {
  if (m.rows() != m.cols())
    fail(function, argument,
         "is " + std::to_string(m.rows()) + " x " + std::to_string(m.cols()) +
             ", expected a square matrix");
}

template <typename Matrix>
inline void require_shape(const char *function, const char *argument, const Matrix &m,
                          Eigen::Index rows, Eigen::Index cols) {
  if (m.rows() != rows || m.cols() != cols)
    fail(function, argument,
         "is " + std::to_string(m.rows()) + " x " + std::to_string(m.cols()) + ", expected " +
             std::to_string(rows) + " x " + std::to_string(cols));
}

// A finite number >= 0, such as a time step: anything else (negative, NaN,
// infinite) is rejected with the value in the message.
inline void require_finite_non_negative(const char *function, const char *argument,
                                        double value) {
  if (!(value >= 0.0 && value - value == 0.0)) {
    std::ostringstream text;
    text.precision(17);
    text << "is " << value << ", expected a finite value >= 0";
    fail(function, argument, text.str());
  }
}

// Lengths of std::vector arguments come as size_t.
inline Eigen::Index count(std::size_t n) { return static_cast<Eigen::Index>(n); }

// Arguments that count the same thing, such as the stages of one element,
// must agree on the count. The count most of them share is taken as the right
// one (the first argument's count on a tie), and an argument that differs is
// reported against those it disagrees with, e.g.
// "I_Z has 1 entries, expected 2 like g_ZK and E_ZK": the one argument out of
// line is named, not one of those that agree.
struct Counted {
  const char *name;  // the text is only built when the counts differ
  std::size_t size;
};

inline void require_same_count(const char *function, std::initializer_list<Counted> lists) {
  std::size_t Z = 0, votes = 0;
  for (const Counted &a : lists) {
    std::size_t agree = 0;
    for (const Counted &b : lists) agree += a.size == b.size;
    if (agree > votes) Z = a.size, votes = agree;
  }
  std::vector<const char *> like;
  for (const Counted &b : lists)
    if (b.size == Z) like.push_back(b.name);
  for (const Counted &a : lists) {
    if (a.size == Z) continue;
    std::string names;
    for (std::size_t i = 0; i < like.size(); ++i)
      names += std::string(i == 0 ? "" : i + 1 == like.size() ? " and " : ", ") + like[i];
    fail(function, a.name,
         "has " + std::to_string(a.size) + " entries, expected " + std::to_string(Z) + " like " +
             names);
  }
}

}  // namespace ovinta::detail
