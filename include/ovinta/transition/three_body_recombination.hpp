#pragma once
// Three-body recombination from the first term of stage z + 1 into each term i
// of stage z, from the ionization rates R_ZK (collisional-ionization rates) by
// the LTE balance: R_ik n_i* / (N_e n_(z+1),0*). Rates per unit electron
// density (cm3 s-1; multiply by N_e for s-1).

#include <vector>

#include <Eigen/Core>

#include "ovinta/transition/detail_recombination.hpp"

namespace ovinta::transition::three_body_recombination {

// Rates of the element's stages at temperature T in K; I_Z ionization
// energies in eV, g_ZK weights, E_ZK energies in eV. Z = length of I_Z; the
// highest stage gets an empty vector.
inline std::vector<Eigen::VectorXd> R_ZK(const std::vector<Eigen::VectorXd> &R_ZK, const double &T,
                                         const Eigen::VectorXd &I_Z,
                                         const std::vector<Eigen::VectorXd> &g_ZK,
                                         const std::vector<Eigen::VectorXd> &E_ZK) {
  return transition::detail::recombination::R_ZK("transition.three_body_recombination.R_ZK", R_ZK, T, I_Z, g_ZK,
                                                 E_ZK);
}

// R_ZK at every spatial point, with its temperature T_X(x) and its
// ionization rates R_XZK[x].
inline std::vector<std::vector<Eigen::VectorXd>> R_XZK(
    const std::vector<std::vector<Eigen::VectorXd>> &R_XZK, const Eigen::VectorXd &T_X,
    const Eigen::VectorXd &I_Z, const std::vector<Eigen::VectorXd> &g_ZK,
    const std::vector<Eigen::VectorXd> &E_ZK) {
  return transition::detail::recombination::R_XZK("transition.three_body_recombination.R_XZK", R_XZK, T_X, I_Z,
                                                  g_ZK, E_ZK);
}

}  // namespace ovinta::transition::three_body_recombination
