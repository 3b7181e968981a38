#pragma once
// Line absorption coefficient over the nodes of a line-profile grid:
//   alpha = n (g_j / g_i) A_ji c^2 / (8 pi nu_ij^2) H_E
// in cm-1 for n in cm-3 and H_E in s, converted to au-1 by dividing by the
// length of one centimetre in au, 6.684587e-14.

#include <Eigen/Core>

namespace ovinta::optics::absorption_coefficient {

namespace impl {

// The factor s / d of alpha = (s / d) n H_E, in this order:
//   s = (((A_ji / 6.684587e-14) g_j) / g_i) c^2,  d = nu_ij^2 8 pi,
// with c^2 = 8.987551787368177e20 cm2 s-2 and 8 pi = 25.132741228718345.
struct LineFactor {
  double s, d;
  LineFactor(double g_j, double g_i, double nu_ij, double A_ji)
      : s((((A_ji / 6.684587e-14) * g_j) / g_i) * 8.987551787368177e20),
        d((nu_ij * nu_ij) * 25.132741228718345) {}
  double at(double n) const { return (s / d) * n; }
};

}  // namespace impl

// Absorption coefficients in au-1 at one number density n (cm-3).
inline Eigen::VectorXd alpha_nu_E(const double &n, const double &g_j, const double &g_i,
                                  const double &nu_ij, const double &A_ji,
                                  const Eigen::VectorXd &H_E) {
  const double p = impl::LineFactor(g_j, g_i, nu_ij, A_ji).at(n);
  const Eigen::Index E = H_E.size();
  Eigen::VectorXd alpha(E);
  for (Eigen::Index e = 0; e < E; ++e) alpha(e) = p * H_E(e);
  return alpha;
}

// Absorption coefficients in au-1, one row per number density of n_X and one
// column per node of H_E; row i equals alpha_nu_E(n_X(i), ...).
inline Eigen::MatrixXd alpha_nu_XE(const Eigen::VectorXd &n_X, const double &g_j,
                                   const double &g_i, const double &nu_ij,
                                   const double &A_ji, const Eigen::VectorXd &H_E) {
  const impl::LineFactor line(g_j, g_i, nu_ij, A_ji);
  const Eigen::Index X = n_X.size();
  const Eigen::Index E = H_E.size();
  Eigen::MatrixXd alpha(X, E);
  for (Eigen::Index i = 0; i < X; ++i) {
    const double p = line.at(n_X(i));
    for (Eigen::Index e = 0; e < E; ++e) alpha(i, e) = p * H_E(e);
  }
  return alpha;
}

}  // namespace ovinta::optics::absorption_coefficient
