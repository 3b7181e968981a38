#pragma once
// Building blocks shared by the atomic data headers of every ion
// (include/ovinta/element/<ion>.hpp, written by tools/generate_elements.py).
//
// Each getter of an ion keeps its constants in function-local constant arrays
// and copies them in loops into a new value on every call; nothing is cached
// and nothing is shared between calls. The helpers below are those loops.
//
// Conventions of the ion data: K is the number of terms of the ion and index k
// of every K axis is the term whose STRUCTURE value is k. A bivariate table is
// a 2 x N matrix (row 0 the abscissa, row 1 the value, one pair per column); a
// table of 0 columns marks a pair or term without data. One-term ions offer the
// quantities of their element as placeholders: 0 x 0 oscillator strengths and
// tables of the fixed-width type Eigen::Matrix<double, 2, 0>.

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "temperature_grid.hpp"

namespace ovinta::element {

namespace detail {

// A vector of K values, one constant per term index.
template <std::size_t K>
inline Eigen::VectorXd vector_from(const double (&values)[K]) {
  Eigen::VectorXd result = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(K));
  for (std::size_t k = 0; k < K; ++k) result(static_cast<Eigen::Index>(k)) = values[k];
  return result;
}

// A K x K matrix of zeros that receives one constant per stored pair (i, j);
// a pair stored twice keeps the value stored last.
template <std::size_t P>
inline Eigen::MatrixXd matrix_from(Eigen::Index K, const int (&pairs)[P][2],
                                   const double (&values)[P]) {
  Eigen::MatrixXd result = Eigen::MatrixXd::Zero(K, K);
  for (std::size_t p = 0; p < P; ++p) result(pairs[p][0], pairs[p][1]) = values[p];
  return result;
}

// K empty (2 x 0) tables, one per term.
inline std::vector<Eigen::Matrix2Xd> empty_tables_K(Eigen::Index K) {
  return std::vector<Eigen::Matrix2Xd>(static_cast<std::size_t>(K), Eigen::Matrix2Xd(2, 0));
}

// K lists of K empty (2 x 0) tables, one per pair of terms.
inline std::vector<std::vector<Eigen::Matrix2Xd>> empty_tables_KK(Eigen::Index K) {
  return std::vector<std::vector<Eigen::Matrix2Xd>>(static_cast<std::size_t>(K),
                                                    empty_tables_K(K));
}

// The tables of an ion are kept flat: all abscissae of one getter in one
// constant array, all values in another, and a small index that says where
// each table starts. One loop then builds every table, whatever their number
// and widths, which keeps the largest ions quick to compile.

// Sum of the column counts in the last entry of each index row.
template <std::size_t R, std::size_t C>
constexpr std::size_t column_total(const int (&index)[R][C]) {
  std::size_t total = 0;
  for (std::size_t r = 0; r < R; ++r) total += static_cast<std::size_t>(index[r][C - 1]);
  return total;
}

// One past the last column that any per-term table reads.
template <std::size_t T>
constexpr std::size_t columns_end(const int (&tables)[T][3]) {
  std::size_t end = 0;
  for (std::size_t t = 0; t < T; ++t) {
    const auto last = static_cast<std::size_t>(tables[t][1]) + static_cast<std::size_t>(tables[t][2]);
    if (last > end) end = last;
  }
  return end;
}

// Per-term tables: tables[t] = {k, first, N} gives term k a 2 x N table whose
// rows are the N values of `row0` and of `row1` from column `first` on; terms
// with identical tables share their columns. Terms not listed keep a 2 x 0
// table.
template <std::size_t T, std::size_t N>
inline std::vector<Eigen::Matrix2Xd> tables_K_from(Eigen::Index K, const int (&tables)[T][3],
                                                   const double (&row0)[N],
                                                   const double (&row1)[N]) {
  std::vector<Eigen::Matrix2Xd> result = empty_tables_K(K);
  for (std::size_t t = 0; t < T; ++t) {
    const auto first = static_cast<std::size_t>(tables[t][1]);
    const auto columns = static_cast<Eigen::Index>(tables[t][2]);
    Eigen::Matrix2Xd table(2, columns);
    for (Eigen::Index c = 0; c < columns; ++c) {
      table(0, c) = row0[first + static_cast<std::size_t>(c)];
      table(1, c) = row1[first + static_cast<std::size_t>(c)];
    }
    result[static_cast<std::size_t>(tables[t][0])] = std::move(table);
  }
  return result;
}

// Number of values the pairs take: the width of each pair's grid, summed.
template <std::size_t G, std::size_t P>
constexpr std::size_t value_total(const int (&grids)[G][2], const int (&pairs)[P][3]) {
  std::size_t total = 0;
  for (std::size_t p = 0; p < P; ++p) total += static_cast<std::size_t>(grids[pairs[p][2]][1]);
  return total;
}

// Per-pair tables on shared abscissa rows: grids[g] = {first, N} is the row of
// N abscissae starting at T[first]; pairs[p] = {i, j, g} gives pair (i, j) a
// 2 x N table with row 0 grid g and row 1 the next N values of `values` (the
// pairs' values follow one another in the order listed). A pair listed twice
// keeps the table listed last; pairs not listed keep a 2 x 0 table.
template <std::size_t G, std::size_t NT, std::size_t P, std::size_t NV>
inline std::vector<std::vector<Eigen::Matrix2Xd>> tables_KK_from(
    Eigen::Index K, const int (&grids)[G][2], const double (&T)[NT], const int (&pairs)[P][3],
    const double (&values)[NV]) {
  std::vector<std::vector<Eigen::Matrix2Xd>> result = empty_tables_KK(K);
  std::size_t next = 0;
  for (std::size_t p = 0; p < P; ++p) {
    const int *grid = grids[pairs[p][2]];
    const auto columns = static_cast<Eigen::Index>(grid[1]);
    Eigen::Matrix2Xd table(2, columns);
    for (Eigen::Index c = 0; c < columns; ++c) {
      table(0, c) = T[static_cast<std::size_t>(grid[0]) + static_cast<std::size_t>(c)];
      table(1, c) = values[next + static_cast<std::size_t>(c)];
    }
    next += static_cast<std::size_t>(columns);
    result[static_cast<std::size_t>(pairs[p][0])][static_cast<std::size_t>(pairs[p][1])] =
        std::move(table);
  }
  return result;
}

// The cooling-efficiency table of an ion: row 0 the shared temperature grid,
// row 1 the ion's efficiencies at those temperatures.
inline Eigen::Matrix<double, 2, temperature_count> cooling_table(
    const double (&Lambda)[temperature_count]) {
  Eigen::Matrix<double, 2, temperature_count> result;
  for (int c = 0; c < temperature_count; ++c) {
    result(0, c) = temperature_grid[c];
    result(1, c) = Lambda[c];
  }
  return result;
}

// Placeholders of one-term ions: one list holding one 2 x 0 table, and one
// 2 x 0 table.
inline std::vector<std::vector<Eigen::Matrix<double, 2, 0>>> placeholder_tables_KK() {
  return std::vector<std::vector<Eigen::Matrix<double, 2, 0>>>(
      1, std::vector<Eigen::Matrix<double, 2, 0>>(1));
}

inline std::vector<Eigen::Matrix<double, 2, 0>> placeholder_tables_K() {
  return std::vector<Eigen::Matrix<double, 2, 0>>(1);
}

// K empty tables of the fixed width 0, one per term: the cross sections of an
// ion that holds none for any of its terms.
inline std::vector<Eigen::Matrix<double, 2, 0>> empty_fixed_tables_K(Eigen::Index K) {
  return std::vector<Eigen::Matrix<double, 2, 0>>(static_cast<std::size_t>(K));
}

}  // namespace detail

}  // namespace ovinta::element
