#pragma once
// Collisional excitation i -> j by free electrons (van Regemorter form with a
// tabulated effective collision strength Y):
// R_ij = N_e 8.629e-6 / (g_i T^0.5) exp(-E_ij / (k T)) Y(T).

#include <cmath>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/constants.hpp"
#include "ovinta/parallel.hpp"
#include "ovinta/transition/detail.hpp"

namespace ovinta::transition::collisional_excitation {

namespace detail {

using namespace ovinta::transition::detail;

// Boltzmann constant in eV K-1.
using ovinta::constants::k;
// Prefactor of the rate coefficient in cm3 s-1 K^0.5.
inline constexpr double C = 8.62913210858377e-06;

// Effective collision strength of one transition against temperature. A
// table without columns means no data (Y = 1); outside the table its first
// and last values hold; inside it, log-log interpolation.
class Strength {
 public:
  Strength() = default;
  explicit Strength(const Table &t) : t_(t) {}

  // Y at temperature T, whose base-10 logarithm is log10_T.
  double Y(double T, double log10_T) const {
    const Index n = t_.s.size();
    if (n == 0) return 1.0;
    if (t_.s.x(0) > T) return t_.s.y(0);
    if (T > t_.s.x(n - 1)) return t_.s.y(n - 1);
    return std::pow(10.0, t_.log_inside(log10_T));
  }

 private:
  LogLog t_;
};

// Rate of one transition from its parts: q = ((N_e C) T^-0.5) / g_i.
inline double rate(const double &q_over_g_i, const double &E_ij, const double &T, const double &Y) {
  return std::exp(-E_ij / (T * k)) * q_over_g_i * Y;
}

// The tables of one ion's pairs i < j, row by row.
struct Ion {
  std::vector<Strength> pairs;

  Ion(const char *function, const Name &E, const Name &f, const Eigen::VectorXd &g_K,
      const Eigen::VectorXd &E_K, const std::vector<std::vector<Table>> &f_vs_T_KK) {
    const Index K = g_K.size();
    at_least(function, E, E_K.size(), K);
    pair_lists(function, f, f_vs_T_KK, K);
    // Pairs in the order i < j, row by row; the rows are prepared on the
    // threads of ovinta::parallel.
    if (K >= 2) pairs.resize(at(K * (K - 1) / 2));
    parallel::for_each(K, [&](Index i) {
      std::size_t p = at(i * (2 * K - i - 1) / 2);  // pairs of the rows above row i
      for (Index j = i + 1; j < K; ++j) pairs[p++] = Strength(f_vs_T_KK[at(i)][at(j)]);
    });
  }

  Eigen::MatrixXd R_KK(const double &T, const double &N_e, const Eigen::VectorXd &g_K,
                       const Eigen::VectorXd &E_K) const {
    const double q = (N_e * C) * std::pow(T, -0.5);
    const double log10_T = std::log10(T);
    std::size_t p = 0;
    return upward(g_K.size(), [&](Index i, Index j) {
      const double Y = pairs[p++].Y(T, log10_T);
      return rate(q / g_K(i), E_K(j) - E_K(i), T, Y);
    });
  }
};

// Y of one table at one temperature without keeping the table: the
// arithmetic of Strength::Y, with the logarithms of the samples written into
// `scratch` (and only when T lies inside the table). Tables that do not
// ascend are brought into order by Strength itself.
inline double strength_once(const Table &t, double T, double log10_T, std::vector<double> &scratch) {
  const Index n = t.cols();
  if (n == 0) return 1.0;
  for (Index m = 0; m + 1 < n; ++m)
    if (t(0, m + 1) < t(0, m)) return Strength(t).Y(T, log10_T);
  if (t(0, 0) > T) return t(1, 0);
  if (T > t(0, n - 1)) return t(1, n - 1);
  scratch.resize(2 * static_cast<std::size_t>(n));
  double *lx = scratch.data();
  double *ly = lx + n;
  for (Index m = 0; m < n; ++m) {
    lx[m] = std::log10(t(0, m));
    ly[m] = std::log10(t(1, m));
  }
  using namespace math::interp1d_detail;
  const bool sorted = ascending(n, Entries{lx});
  return std::pow(10.0, core(n, Entries{lx}, Entries{ly}, log10_T, sorted));
}

// R_KK of one ion at one temperature, straight from the tables: the pairs of
// one upper term j (a column of the result) together, columns spread over
// the threads of ovinta::parallel.
inline Eigen::MatrixXd R_KK_once(const double &T, const double &N_e, const Eigen::VectorXd &g_K,
                                 const Eigen::VectorXd &E_K,
                                 const std::vector<std::vector<Table>> &f_vs_T_KK) {
  const Index K = g_K.size();
  const double q = (N_e * C) * std::pow(T, -0.5);
  const double log10_T = std::log10(T);
  Eigen::MatrixXd R = Eigen::MatrixXd::Zero(K, K);
  parallel::for_each(K, [&](Index j) {
    std::vector<double> scratch;
    for (Index i = 0; i < j; ++i) {
      const double Y = strength_once(f_vs_T_KK[at(i)][at(j)], T, log10_T, scratch);
      R(i, j) = rate(q / g_K(i), E_K(j) - E_K(i), T, Y);
    }
  });
  return R;
}

inline void check_ion(const char *function, const Name &E, const Name &f, const Eigen::VectorXd &g_K,
                      const Eigen::VectorXd &E_K, const std::vector<std::vector<Table>> &f_vs_T_KK) {
  const Index K = g_K.size();
  at_least(function, E, E_K.size(), K);
  pair_lists(function, f, f_vs_T_KK, K);
}

inline std::vector<Ion> element(const char *function, const std::vector<Eigen::VectorXd> &g_ZK,
                                const std::vector<Eigen::VectorXd> &E_ZK,
                                const std::vector<std::vector<std::vector<Table>>> &f_vs_T_ZKK) {
  const Index Z = count(g_ZK.size());
  at_least(function, "E_ZK", count(E_ZK.size()), Z);
  at_least(function, "f_vs_T_ZKK", count(f_vs_T_ZKK.size()), Z);
  std::vector<Ion> ions;
  ions.reserve(at(Z));
  for (Index z = 0; z < Z; ++z)
    ions.emplace_back(function, Name("E_ZK", z), Name("f_vs_T_ZKK", z), g_ZK[at(z)], E_ZK[at(z)],
                      f_vs_T_ZKK[at(z)]);
  return ions;
}

inline std::vector<Eigen::MatrixXd> R_ZKK(const std::vector<Ion> &ions, const double &T, const double &N_e,
                                          const std::vector<Eigen::VectorXd> &g_ZK,
                                          const std::vector<Eigen::VectorXd> &E_ZK) {
  std::vector<Eigen::MatrixXd> R;
  R.reserve(ions.size());
  for (std::size_t z = 0; z < ions.size(); ++z) R.push_back(ions[z].R_KK(T, N_e, g_ZK[z], E_ZK[z]));
  return R;
}

}  // namespace detail

// Excitation rate in s-1 of one transition at temperature T in K and electron
// density N_e in cm-3; g_i is the weight of the lower term, E_ij the energy
// difference in eV, f_vs_T the effective collision strengths against T.
inline double R_ij(const double &T, const double &N_e, const double &g_i, const double &E_ij,
                   const Eigen::Matrix2Xd &f_vs_T) {
  detail::Strength Y(f_vs_T);
  const double q = (N_e * detail::C) * std::pow(T, -0.5);
  return detail::rate(q / g_i, E_ij, T, Y.Y(T, std::log10(T)));
}

// Rates of every pair i < j of one ion at row i, column j (K = length of g_K).
inline Eigen::MatrixXd R_KK(const double &T, const double &N_e, const Eigen::VectorXd &g_K,
                            const Eigen::VectorXd &E_K,
                            const std::vector<std::vector<Eigen::Matrix2Xd>> &f_vs_T_KK) {
  detail::check_ion("transition.collisional_excitation.R_KK", "E_K", "f_vs_T_KK", g_K, E_K,
                    f_vs_T_KK);
  return detail::R_KK_once(T, N_e, g_K, E_K, f_vs_T_KK);
}

// R_KK of every ion of an element (Z = number of entries of g_ZK).
inline std::vector<Eigen::MatrixXd> R_ZKK(
    const double &T, const double &N_e, const std::vector<Eigen::VectorXd> &g_ZK,
    const std::vector<Eigen::VectorXd> &E_ZK,
    const std::vector<std::vector<std::vector<Eigen::Matrix2Xd>>> &f_vs_T_ZKK) {
  const char *function = "transition.collisional_excitation.R_ZKK";
  const Eigen::Index Z = detail::count(g_ZK.size());
  detail::at_least(function, "E_ZK", detail::count(E_ZK.size()), Z);
  detail::at_least(function, "f_vs_T_ZKK", detail::count(f_vs_T_ZKK.size()), Z);
  for (Eigen::Index z = 0; z < Z; ++z)
    detail::check_ion(function, detail::Name("E_ZK", z), detail::Name("f_vs_T_ZKK", z),
                      g_ZK[detail::at(z)], E_ZK[detail::at(z)], f_vs_T_ZKK[detail::at(z)]);
  std::vector<Eigen::MatrixXd> R;
  R.reserve(detail::at(Z));
  for (Eigen::Index z = 0; z < Z; ++z)
    R.push_back(detail::R_KK_once(T, N_e, g_ZK[detail::at(z)], E_ZK[detail::at(z)],
                                  f_vs_T_ZKK[detail::at(z)]));
  return R;
}

// R_ZKK at every spatial point, with its temperature T_X(x) and electron
// density N_e_X(x).
inline std::vector<std::vector<Eigen::MatrixXd>> R_XZKK(
    const Eigen::VectorXd &T_X, const Eigen::VectorXd &N_e_X,
    const std::vector<Eigen::VectorXd> &g_ZK, const std::vector<Eigen::VectorXd> &E_ZK,
    const std::vector<std::vector<std::vector<Eigen::Matrix2Xd>>> &f_vs_T_ZKK) {
  const char *function = "transition.collisional_excitation.R_XZKK";
  const Eigen::Index X = T_X.size();
  detail::at_least(function, "N_e_X", N_e_X.size(), X);
  auto ions = detail::element(function, g_ZK, E_ZK, f_vs_T_ZKK);
  std::vector<std::vector<Eigen::MatrixXd>> R(detail::at(X));
  parallel::for_each(X, [&](Eigen::Index x) {
    R[detail::at(x)] = detail::R_ZKK(ions, T_X(x), N_e_X(x), g_ZK, E_ZK);
  });
  return R;
}

}  // namespace ovinta::transition::collisional_excitation
