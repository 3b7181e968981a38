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

// A 2 x N bivariate table from its two constant rows.
template <std::size_t N>
inline Eigen::Matrix2Xd table_from(const double (&row0)[N], const double (&row1)[N]) {
  Eigen::Matrix2Xd result(2, static_cast<Eigen::Index>(N));
  for (std::size_t c = 0; c < N; ++c) {
    result(0, static_cast<Eigen::Index>(c)) = row0[c];
    result(1, static_cast<Eigen::Index>(c)) = row1[c];
  }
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

// Puts one 2 x N table per stored pair (i, j) into tables[i][j]: row 0 the
// temperatures T shared by the pairs of one grid, row 1 the pair's values.
template <std::size_t P, std::size_t N>
inline void fill_tables(std::vector<std::vector<Eigen::Matrix2Xd>> &tables,
                        const double (&T)[N], const int (&pairs)[P][2],
                        const double (&values)[P][N]) {
  for (std::size_t p = 0; p < P; ++p) {
    Eigen::Matrix2Xd table(2, static_cast<Eigen::Index>(N));
    for (std::size_t c = 0; c < N; ++c) {
      table(0, static_cast<Eigen::Index>(c)) = T[c];
      table(1, static_cast<Eigen::Index>(c)) = values[p][c];
    }
    tables[static_cast<std::size_t>(pairs[p][0])][static_cast<std::size_t>(pairs[p][1])] =
        std::move(table);
  }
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
