#pragma once
// Doppler (thermal) line width nu sqrt(2 k T / (m c^2)).

#include <cmath>

#include <Eigen/Core>

namespace ovinta::optics::doppler_line_width {

// Delta_nu_D(i) = sqrt((2k T_X(i)) / (m_i * 938270000)) * nu_ij in s-1, with
// 2k = 0.00017234666524 eV K-1 and 938270000 eV as the rest energy of one Da
// (m_i in Da); the product m_i * 938270000 is formed once.
inline Eigen::VectorXd Delta_nu_D_X(const Eigen::VectorXd &T_X, const double &m_i,
                                    const double &nu_ij) {
  const double mc_2 = m_i * 938270000.0;
  const Eigen::Index n = T_X.size();
  Eigen::VectorXd Delta_nu_D(n);
  for (Eigen::Index i = 0; i < n; ++i)
    Delta_nu_D(i) = std::sqrt((0.00017234666524 * T_X(i)) / mc_2) * nu_ij;
  return Delta_nu_D;
}

}  // namespace ovinta::optics::doppler_line_width
