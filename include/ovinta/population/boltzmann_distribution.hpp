#pragma once
// LTE populations of the terms of one stage of ionization: the Boltzmann
// distribution n_i = g_i exp(-E_i / (T k)) / sum_m g_m exp(-E_m / (T k)).

#include <cmath>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "ovinta/check.hpp"
#include "ovinta/constants.hpp"

namespace ovinta::population::boltzmann_distribution {

namespace detail {

// Boltzmann constant in eV K-1, used in every exponent E / (T k).
using ovinta::constants::k;

// sum over m = 0 .. K - 1 of g_K(m) exp(-E_K(m) / (T k)), K = length of g_K,
// accumulated in rising m (the partition function of one stage).
inline double partition_function(const double &T, const Eigen::VectorXd &g_K,
                                 const Eigen::VectorXd &E_K) {
  double sum = 0.0;
  for (Eigen::Index m = 0; m < g_K.size(); ++m) sum += g_K(m) * std::exp(-E_K(m) / (T * k));
  return sum;
}

// E_K must hold at least one energy per statistical weight.
inline void check_term_axis(const char *function, const std::string &argument,
                            const Eigen::VectorXd &g_K, const Eigen::VectorXd &E_K) {
  ovinta::detail::require_at_least(function, argument.c_str(), E_K.size(), g_K.size());
}

// g_ZK and E_ZK must cover the same stages, each stage with energies for all
// of its weights.
inline void check_stage_axis(const char *function, const std::vector<Eigen::VectorXd> &g_ZK,
                             const std::vector<Eigen::VectorXd> &E_ZK) {
  using ovinta::detail::count;
  ovinta::detail::require_equal(function, "E_ZK", count(E_ZK.size()), count(g_ZK.size()));
  for (std::size_t z = 0; z < g_ZK.size(); ++z)
    check_term_axis(function, "E_ZK[" + std::to_string(z) + "]", g_ZK[z], E_ZK[z]);
}

inline Eigen::VectorXd n_K(const double &T, const Eigen::VectorXd &g_K,
                           const Eigen::VectorXd &E_K) {
  const double Z_B = partition_function(T, g_K, E_K);
  Eigen::VectorXd n(g_K.size());
  for (Eigen::Index i = 0; i < g_K.size(); ++i)
    n(i) = g_K(i) * std::exp(-E_K(i) / (T * k)) / Z_B;
  return n;
}

inline std::vector<Eigen::VectorXd> n_ZK(const double &T, const std::vector<Eigen::VectorXd> &g_ZK,
                                         const std::vector<Eigen::VectorXd> &E_ZK) {
  std::vector<Eigen::VectorXd> n;
  n.reserve(g_ZK.size());
  for (std::size_t z = 0; z < g_ZK.size(); ++z) n.push_back(n_K(T, g_ZK[z], E_ZK[z]));
  return n;
}

}  // namespace detail

// Populations (unit 1, adding up to 1) of the terms of one stage at
// temperature T in K, from statistical weights g_K and energies E_K in eV.
inline Eigen::VectorXd n_K(const double &T, const Eigen::VectorXd &g_K, const Eigen::VectorXd &E_K) {
  detail::check_term_axis("population.boltzmann_distribution.n_K", "E_K", g_K, E_K);
  return detail::n_K(T, g_K, E_K);
}

// n_K of every stage of one element at one temperature.
inline std::vector<Eigen::VectorXd> n_ZK(const double &T, const std::vector<Eigen::VectorXd> &g_ZK,
                                         const std::vector<Eigen::VectorXd> &E_ZK) {
  detail::check_stage_axis("population.boltzmann_distribution.n_ZK", g_ZK, E_ZK);
  return detail::n_ZK(T, g_ZK, E_ZK);
}

// n_ZK at every temperature of T_X (point x stage).
inline std::vector<std::vector<Eigen::VectorXd>> n_XZK(const Eigen::VectorXd &T_X,
                                                       const std::vector<Eigen::VectorXd> &g_ZK,
                                                       const std::vector<Eigen::VectorXd> &E_ZK) {
  detail::check_stage_axis("population.boltzmann_distribution.n_XZK", g_ZK, E_ZK);
  std::vector<std::vector<Eigen::VectorXd>> n;
  n.reserve(static_cast<std::size_t>(T_X.size()));
  for (Eigen::Index x = 0; x < T_X.size(); ++x) n.push_back(detail::n_ZK(T_X(x), g_ZK, E_ZK));
  return n;
}

}  // namespace ovinta::population::boltzmann_distribution
