#pragma once
// LTE fractions of the stages of ionization of one element (the Saha
// ionization equation) and the term populations they scale.
//
// Phi_z = N_z / (N_e N_(z+1)) = (U_z / U_(z+1)) lambda^3 / 2 exp(I_z / (T k)),
// with the thermal de Broglie wavelength lambda = sqrt(h^2 / (2 pi m_e k T)).
// Pi_z = N_z / N_(Z-1) = prod_(j >= z) N_e Phi_j, and N_z = Pi_z / sum Pi.
//
// At low temperature exp(I / (T k)) overflows (below about 220 K for
// hydrogen), Pi and its sum become infinite and Pi / sum Pi is NaN although
// nearly all of the element sits in the lowest stage. The fractions are then
// evaluated from the logarithms of Pi, scaled by the largest of them, so that
// they stay finite and add up to 1. Wherever sum Pi is finite the direct
// formula is used unchanged.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/population/boltzmann_distribution.hpp"

namespace ovinta::population::saha_ionization_equation {

namespace detail {

using boltzmann_distribution::detail::k;

// h^2 in eV2 s2 and 2 pi m_e k in eV2 s2 cm-2 K-1.
inline constexpr double h_squared = 1.710374729173795e-29;
inline constexpr double two_pi_m_e_k = 3.078444719053665e-19;

// Thermal de Broglie wavelength of the electron in cm.
inline double lambda(const double &T) { return std::sqrt(h_squared / (T * two_pi_m_e_k)); }

// I_Z, g_ZK and E_ZK must cover the same stages. The number of stages is the
// count that most of the three share, so the one argument out of line is
// named (an I_Z one entry short is reported as I_Z, not as g_ZK).
inline void check_stages(const char *function, const Eigen::VectorXd &I_Z,
                         const std::vector<Eigen::VectorXd> &g_ZK,
                         const std::vector<Eigen::VectorXd> &E_ZK) {
  ovinta::detail::require_same_count(function, {{"g_ZK", g_ZK.size()},
                                                {"E_ZK", E_ZK.size()},
                                                {"I_Z", static_cast<std::size_t>(I_Z.size())}});
  boltzmann_distribution::detail::check_stage_axis(function, g_ZK, E_ZK);
}

// Populations per stage: one entry per stage.
inline void check_populations(const char *function, const std::string &argument,
                              const std::vector<Eigen::VectorXd> &n_ZK, const Eigen::VectorXd &I_Z) {
  ovinta::detail::require_equal(function, argument.c_str(), ovinta::detail::count(n_ZK.size()),
                                I_Z.size());
}

inline Eigen::VectorXd Sigma_Z(const double &T, const std::vector<Eigen::VectorXd> &g_ZK,
                               const std::vector<Eigen::VectorXd> &E_ZK) {
  Eigen::VectorXd U = Eigen::VectorXd::Zero(ovinta::detail::count(g_ZK.size()));
  for (std::size_t z = 0; z < g_ZK.size(); ++z)
    U(static_cast<Eigen::Index>(z)) =
        boltzmann_distribution::detail::partition_function(T, g_ZK[z], E_ZK[z]);
  return U;
}

inline Eigen::VectorXd Phi_Z(const double &T, const Eigen::VectorXd &I_Z,
                             const std::vector<Eigen::VectorXd> &g_ZK,
                             const std::vector<Eigen::VectorXd> &E_ZK) {
  const Eigen::Index Z = I_Z.size();
  const double l = lambda(T);
  const Eigen::VectorXd U = Sigma_Z(T, g_ZK, E_ZK);
  Eigen::VectorXd Phi = Eigen::VectorXd::Zero(Z);
  for (Eigen::Index z = 0; z + 1 < Z; ++z)
    if (g_ZK[static_cast<std::size_t>(z)].size() > 0)
      Phi(z) = ((U(z) / U(z + 1)) * std::pow(l, 3) / 2) * std::exp(I_Z(z) / (T * k));
  return Phi;
}

inline Eigen::VectorXd Pi_Z(const double &T, const double &N_e, const Eigen::VectorXd &I_Z,
                            const std::vector<Eigen::VectorXd> &g_ZK,
                            const std::vector<Eigen::VectorXd> &E_ZK) {
  const Eigen::Index Z = I_Z.size();
  const Eigen::VectorXd Phi = Phi_Z(T, I_Z, g_ZK, E_ZK);
  Eigen::VectorXd Pi = Eigen::VectorXd::Ones(Z);
  for (Eigen::Index i = 0; i < Z; ++i)
    for (Eigen::Index j = i; j + 1 < Z; ++j) Pi(i) = Pi(i) * (Phi(j) * N_e);
  return Pi;
}

// Sum of Pi accumulated in rising z.
inline double sum(const Eigen::VectorXd &Pi) {
  double s = 0.0;
  for (Eigen::Index z = 0; z < Pi.size(); ++z) s += Pi(z);
  return s;
}

// Natural logarithm of the partition function of one stage, evaluated
// relative to its largest Boltzmann exponent so that it stays finite where
// the exponentials underflow or overflow.
inline double log_partition_function(const double &T, const Eigen::VectorXd &g_K,
                                     const Eigen::VectorXd &E_K) {
  double top = -std::numeric_limits<double>::infinity();
  for (Eigen::Index m = 0; m < g_K.size(); ++m) top = std::max(top, -E_K(m) / (T * k));
  if (!std::isfinite(top)) return std::log(boltzmann_distribution::detail::partition_function(T, g_K, E_K));
  double s = 0.0;
  for (Eigen::Index m = 0; m < g_K.size(); ++m) s += g_K(m) * std::exp(-E_K(m) / (T * k) - top);
  return top + std::log(s);
}

// Fractions from the logarithms of Pi: log Pi(i) = sum over j = i .. Z - 2 of
// log(N_e Phi_j), N(z) = exp(log Pi(z) - max) / sum exp(log Pi - max).
inline Eigen::VectorXd N_Z_scaled(const double &T, const double &N_e, const Eigen::VectorXd &I_Z,
                                  const std::vector<Eigen::VectorXd> &g_ZK,
                                  const std::vector<Eigen::VectorXd> &E_ZK) {
  const Eigen::Index Z = I_Z.size();
  Eigen::VectorXd log_U(Z);
  for (Eigen::Index z = 0; z < Z; ++z)
    log_U(z) = log_partition_function(T, g_ZK[static_cast<std::size_t>(z)],
                                      E_ZK[static_cast<std::size_t>(z)]);
  const double log_lambda3_half = 3.0 * std::log(lambda(T)) - std::log(2.0);
  const double log_N_e = std::log(N_e);
  Eigen::VectorXd log_Pi = Eigen::VectorXd::Zero(Z);
  for (Eigen::Index j = Z - 2; j >= 0; --j) {
    const double log_Phi = g_ZK[static_cast<std::size_t>(j)].size() > 0
                               ? (log_U(j) - log_U(j + 1)) + log_lambda3_half + I_Z(j) / (T * k)
                               : -std::numeric_limits<double>::infinity();
    log_Pi(j) = log_Pi(j + 1) + (log_N_e + log_Phi);
  }
  const double top = Z > 0 ? log_Pi.maxCoeff() : 0.0;
  Eigen::VectorXd N(Z);
  for (Eigen::Index z = 0; z < Z; ++z) N(z) = std::exp(log_Pi(z) - top);
  return N / sum(N);
}

inline Eigen::VectorXd N_Z(const double &T, const double &N_e, const Eigen::VectorXd &I_Z,
                           const std::vector<Eigen::VectorXd> &g_ZK,
                           const std::vector<Eigen::VectorXd> &E_ZK) {
  const Eigen::VectorXd Pi = Pi_Z(T, N_e, I_Z, g_ZK, E_ZK);
  const double s = sum(Pi);
  if (!std::isfinite(s)) return N_Z_scaled(T, N_e, I_Z, g_ZK, E_ZK);
  Eigen::VectorXd N(Pi.size());
  for (Eigen::Index z = 0; z < Pi.size(); ++z) N(z) = Pi(z) / s;
  return N;
}

inline std::vector<Eigen::VectorXd> n_ZK(const std::vector<Eigen::VectorXd> &n_ZK, const double &T,
                                         const double &N_e, const Eigen::VectorXd &I_Z,
                                         const std::vector<Eigen::VectorXd> &g_ZK,
                                         const std::vector<Eigen::VectorXd> &E_ZK) {
  const Eigen::VectorXd N = N_Z(T, N_e, I_Z, g_ZK, E_ZK);
  std::vector<Eigen::VectorXd> n;
  n.reserve(n_ZK.size());
  for (std::size_t z = 0; z < n_ZK.size(); ++z)
    n.push_back(N(static_cast<Eigen::Index>(z)) * n_ZK[z]);
  return n;
}

}  // namespace detail

// Partition function U (unit 1) of every stage at temperature T in K.
inline Eigen::VectorXd Sigma_Z(const double &T, const std::vector<Eigen::VectorXd> &g_ZK,
                               const std::vector<Eigen::VectorXd> &E_ZK) {
  boltzmann_distribution::detail::check_stage_axis("population.saha_ionization_equation.Sigma_Z",
                                                   g_ZK, E_ZK);
  return detail::Sigma_Z(T, g_ZK, E_ZK);
}

// Saha ratio Phi_z = N_z / (N_e N_(z+1)) in cm3 of every stage z to the next,
// one entry per entry of I_Z (ionization energies in eV); the last entry, and
// the entry of a stage without terms, is 0.
inline Eigen::VectorXd Phi_Z(const double &T, const Eigen::VectorXd &I_Z,
                             const std::vector<Eigen::VectorXd> &g_ZK,
                             const std::vector<Eigen::VectorXd> &E_ZK) {
  detail::check_stages("population.saha_ionization_equation.Phi_Z", I_Z, g_ZK, E_ZK);
  return detail::Phi_Z(T, I_Z, g_ZK, E_ZK);
}

// Pi_z = N_z / N_(Z-1) (unit 1) at temperature T in K and electron density
// N_e in cm-3; the last entry is 1.
inline Eigen::VectorXd Pi_Z(const double &T, const double &N_e, const Eigen::VectorXd &I_Z,
                            const std::vector<Eigen::VectorXd> &g_ZK,
                            const std::vector<Eigen::VectorXd> &E_ZK) {
  detail::check_stages("population.saha_ionization_equation.Pi_Z", I_Z, g_ZK, E_ZK);
  return detail::Pi_Z(T, N_e, I_Z, g_ZK, E_ZK);
}

// Sum of Pi_Z over the stages, in rising order.
inline double Sigma_Pi(const double &T, const double &N_e, const Eigen::VectorXd &I_Z,
                       const std::vector<Eigen::VectorXd> &g_ZK,
                       const std::vector<Eigen::VectorXd> &E_ZK) {
  detail::check_stages("population.saha_ionization_equation.Sigma_Pi", I_Z, g_ZK, E_ZK);
  return detail::sum(detail::Pi_Z(T, N_e, I_Z, g_ZK, E_ZK));
}

// Fraction N_z (unit 1) of the element in every stage; the fractions add up
// to 1.
inline Eigen::VectorXd N_Z(const double &T, const double &N_e, const Eigen::VectorXd &I_Z,
                           const std::vector<Eigen::VectorXd> &g_ZK,
                           const std::vector<Eigen::VectorXd> &E_ZK) {
  detail::check_stages("population.saha_ionization_equation.N_Z", I_Z, g_ZK, E_ZK);
  return detail::N_Z(T, N_e, I_Z, g_ZK, E_ZK);
}

// The term populations n_ZK of every stage, each multiplied by the fraction
// N_z of its stage.
inline std::vector<Eigen::VectorXd> n_ZK(const std::vector<Eigen::VectorXd> &n_ZK, const double &T,
                                         const double &N_e, const Eigen::VectorXd &I_Z,
                                         const std::vector<Eigen::VectorXd> &g_ZK,
                                         const std::vector<Eigen::VectorXd> &E_ZK) {
  const char *function = "population.saha_ionization_equation.n_ZK";
  detail::check_stages(function, I_Z, g_ZK, E_ZK);
  detail::check_populations(function, "n_ZK", n_ZK, I_Z);
  return detail::n_ZK(n_ZK, T, N_e, I_Z, g_ZK, E_ZK);
}

// n_ZK at every spatial point (point x stage), with temperatures T_X in K and
// electron densities N_e_X in cm-3; the same I_Z, g_ZK and E_ZK at every point.
inline std::vector<std::vector<Eigen::VectorXd>> n_XZK(
    const std::vector<std::vector<Eigen::VectorXd>> &n_XZK, const Eigen::VectorXd &T_X,
    const Eigen::VectorXd &N_e_X, const Eigen::VectorXd &I_Z,
    const std::vector<Eigen::VectorXd> &g_ZK, const std::vector<Eigen::VectorXd> &E_ZK) {
  using ovinta::detail::count;
  const char *function = "population.saha_ionization_equation.n_XZK";
  detail::check_stages(function, I_Z, g_ZK, E_ZK);
  const Eigen::Index X = T_X.size();
  ovinta::detail::require_at_least(function, "N_e_X", N_e_X.size(), X);
  ovinta::detail::require_at_least(function, "n_XZK", count(n_XZK.size()), X);
  for (Eigen::Index x = 0; x < X; ++x)
    detail::check_populations(function, "n_XZK[" + std::to_string(x) + "]",
                              n_XZK[static_cast<std::size_t>(x)], I_Z);
  std::vector<std::vector<Eigen::VectorXd>> n;
  n.reserve(static_cast<std::size_t>(X));
  for (Eigen::Index x = 0; x < X; ++x)
    n.push_back(detail::n_ZK(n_XZK[static_cast<std::size_t>(x)], T_X(x), N_e_X(x), I_Z, g_ZK, E_ZK));
  return n;
}

}  // namespace ovinta::population::saha_ionization_equation
