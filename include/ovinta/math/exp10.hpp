#pragma once
// The power of ten of a double, the same double std::pow(10.0, x) returns,
// at about 60 % of its cost over an array.
//
// A table-driven evaluation gives 10^x to within 0.004 units in the last
// place before its final rounding, and the rounding error of that last step
// tells how far the value lies from the midpoint between two neighbouring
// doubles. Farther than 0.05 units from every midpoint, the rounded value is
// the correctly rounded 10^x, and so is what std::pow returns: its error (at
// most about 0.52 units in glibc) can only make it round the other way inside
// that band. About one argument in ten lies in the band, reaches a power of
// two (where the spacing of doubles changes) or lies outside |x| <= 307
// (results that overflow or are subnormal, infinities, NaN): std::pow
// decides those. The result depends only on the argument.
//
// 10^x = 2^e 2^(j / N) 10^r, N = 512, with k = e N + j the integer nearest to
// x N log2(10), so that |r| <= log10(2) / (2 N) (|r ln 10| < 0.00068):
// - r = x - k log10(2) / N with log10(2) / N = C1 + C2 (C1 of 32 bits): k C1
//   and x - k C1 are exact for |x| < 2^9, and r is off by less than 2^-64;
// - 10^r - 1 = q by its series to r^5 (truncation below 2^-70);
// - 2^(j / N) = Th + Tl from the generated table, and 2^(j / N) 10^r is taken
//   as Th + t with t = Th q + Tl. The roundings of the series and of t stay
//   below 2^-62 relative each; the sum Th + t is the final rounding. Where
//   it lies between 1 and 2 it rounds t to a multiple of 2^-52, and the rest
//   of t tells the distance to the midpoint; a sum at 1, at 2 or beyond
//   (near the ends of the table) is left to std::pow as well.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ovinta/math/exp10_table.hpp"

namespace ovinta::math::exp10_detail {

// Half-width, in units in the last place, of the band around the midpoints
// between doubles where the result is left to std::pow.
inline constexpr double band = 0.05;

// 10^x by the table, with `hard` set where std::pow must decide instead.
// Branch-free, so that a loop over many arguments overlaps their work.
inline double table_value(double x, bool &hard) {
  namespace c = ovinta::math::exp10_table;
  const bool in_range = std::fabs(x) <= 307.0;  // false for NaN
  const double y = in_range ? x : 0.0;
  // k: the nearest integer to y N log2(10), by the 1.5 2^52 shift; the low
  // bits of the shifted sum are k's, so that its bits minus j, moved up by 43
  // (wrapping, with the shift's own bits), are those of 2^e with no bias.
  constexpr double shift = 0x1.8p52;
  const double shifted = y * c::INV + shift;
  const double kd = shifted - shift;
  std::uint64_t k_bits;
  std::memcpy(&k_bits, &shifted, sizeof k_bits);
  const std::uint64_t j = k_bits & (c::N - 1);
  const std::uint64_t scale_bits = ((k_bits - j) << 43) + (std::uint64_t(1023) << 52);
  const double r = (y - kd * c::C1) - kd * c::C2;
  // the series by Estrin's scheme, for a short chain of dependent operations
  const double r2 = r * r;
  const double q = r * ((c::K1 + r * c::K2) + r2 * ((c::K3 + r * c::K4) + r2 * c::K5));
  const double Th = c::T[2 * j];
  const double t = Th * q + c::T[2 * j + 1];
  const double m = Th + t;
  // m rounds t to a multiple of 2^-52 while 1 < m < 2: the part of t below
  // that unit, in units, is the distance from m to the value before rounding.
  constexpr double to_units = 0x1p52, unit_shift = 0x1.8p52;
  const double units = t * to_units;
  const double below = units - ((units + unit_shift) - unit_shift);
  hard = !in_range | (std::fabs(std::fabs(below) - 0.5) < band) | !(m > 1.0) | !(m < 2.0);
  double scale;
  std::memcpy(&scale, &scale_bits, sizeof scale);
  return m * scale;
}

inline double exp10(double x) {
  bool hard;
  const double value = table_value(x, hard);
  return hard ? std::pow(10.0, x) : value;
}

// out[i] = exp10(x[i]) for i < n (out and x apart): in blocks, a
// branch-free pass over the arguments, then std::pow on the few it leaves.
inline void exp10_into(const double *x, std::ptrdiff_t n, double *out) {
  constexpr std::ptrdiff_t block = 256;
  std::ptrdiff_t hard_ones[block];
  for (std::ptrdiff_t start = 0; start < n; start += block) {
    const std::ptrdiff_t end = n - start < block ? n : start + block;
    std::ptrdiff_t count = 0;
    for (std::ptrdiff_t i = start; i < end; ++i) {
      bool hard;
      out[i] = table_value(x[i], hard);
      hard_ones[count] = i;
      count += hard;
    }
    for (std::ptrdiff_t h = 0; h < count; ++h) out[hard_ones[h]] = std::pow(10.0, x[hard_ones[h]]);
  }
}

}  // namespace ovinta::math::exp10_detail
