// Calls a few functions of an installed ovinta and checks their results;
// prints "ok" and exits with 0 when every check holds.

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <ovinta/element/h_i.hpp>
#include <ovinta/math/interp1d_linear.hpp>
#include <ovinta/math/trapezoid.hpp>
#include <ovinta/population/balance_equation.hpp>
#include <ovinta/population/boltzmann_distribution.hpp>

namespace {

int failures = 0;

void check(bool condition, const char *what) {
  if (!condition) {
    std::printf("FAILED: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  namespace be = ovinta::population::balance_equation;

  Eigen::VectorXd x_Y(3), y_Y(3);
  x_Y << 1.0, 2.0, 4.0;
  y_Y << 10.0, 20.0, 40.0;
  check(ovinta::math::interp1d_linear::f(x_Y, y_Y, 3.0) == 30.0, "interp1d_linear::f");

  // Trapezoids (1 + 2) / 2 and (2 + 4) / 2 on unit spacing.
  Eigen::VectorXd x(3), y(3);
  x << 0.0, 1.0, 2.0;
  y << 1.0, 2.0, 4.0;
  check(ovinta::math::trapezoid::F(y, x) == 4.5, "trapezoid::F");

  // Hydrogen in LTE: the ground term holds the most, and the populations add up to 1.
  const Eigen::VectorXd n_K = ovinta::population::boltzmann_distribution::n_K(
      1.0e4, ovinta::element::h_i::g_K(), ovinta::element::h_i::E_K());
  check(n_K.size() == ovinta::element::h_i::E_K().size(), "boltzmann n_K size");
  check(std::abs(n_K.sum() - 1.0) < 1e-12, "boltzmann n_K sums to 1");
  check(n_K.maxCoeff() == n_K(0), "boltzmann n_K ground term");

  // A two-level atom: one implicit step conserves the total.
  Eigen::MatrixXd up = Eigen::MatrixXd::Zero(2, 2), down = Eigen::MatrixXd::Zero(2, 2);
  up(0, 1) = 3.0;
  down(1, 0) = 1.0;
  Eigen::VectorXd p(2);
  p << 1.0, 0.0;
  const std::vector<Eigen::VectorXd> n = be::n_t_plus_Delta_t_ZK({p}, {up}, {down}, {}, {}, 0.5);
  check(n.size() == 1 && n[0].size() == 2, "balance equation shape");
  // (I - Q dt)^-1 (1, 0) with Q = [[-3, 1], [3, -1]], dt = 0.5: (0.5, 0.5)
  check(std::abs(n[0](0) - 0.5) < 1e-14 && std::abs(n[0](1) - 0.5) < 1e-14, "balance equation step");

  // Broken preconditions throw std::invalid_argument naming function and argument.
  try {
    be::P_KK(Eigen::MatrixXd::Zero(2, 2), -1.0);
    check(false, "negative Delta_t throws");
  } catch (const std::invalid_argument &error) {
    check(std::string(error.what()).find("P_KK: Delta_t") != std::string::npos, error.what());
  }

  if (failures == 0) std::printf("ok\n");
  return failures == 0 ? 0 : 1;
}
