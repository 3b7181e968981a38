// Bindings of the transition leaves: the rates of the eight transition
// processes, each leaf with its docstring and one function per shape.

#include <pybind11/eigen.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "eigen_casters.hpp"

#include "ovinta/transition/collisional_deexcitation.hpp"
#include "ovinta/transition/collisional_excitation.hpp"
#include "ovinta/transition/collisional_ionization.hpp"
#include "ovinta/transition/photoexcitation_lorentz.hpp"
#include "ovinta/transition/photoionization.hpp"
#include "ovinta/transition/radiative_recombination.hpp"
#include "ovinta/transition/spontaneous_emission.hpp"
#include "ovinta/transition/three_body_recombination.hpp"

#include "binders.hpp"
#include "threads.hpp"

namespace py = pybind11;

namespace ovinta::python {

// Exposes the transition rates to Python, from a single transition up to arrays over terms,
// elements and spatial points. The Python caller carries data between the leaves: excitation rates
// feed deexcitation, spontaneous emission rates feed photoexcitation, photoionization rates feed
// radiative recombination and collisional ionization rates feed three-body recombination, so the
// feeding leaf has to be called first. The array functions run under on_threads, which releases
// the interpreter lock, while the single-transition functions keep it. Each binder needs a module
// of its own, because names such as R_KK and R_ZK recur.
void bind_collisional_deexcitation(py::module_ &m) {
  // Assigning doc() replaces the docstring the module had. A second m.def under a name already
  // present does not replace the first but adds an overload, and pybind11 then picks between them
  // by the arguments, so two leaves sharing one module would mix their R_KK functions.
  m.doc() = "Collisional deexcitation transitions rates from LTE (using Boltzmann\n"
            "distribution).\n";
  // LTE ties the downward rate to the upward one: n_i R_ij = n_j R_ji with Boltzmann populations
  // gives R_ji = R_ij (g_i / g_j) exp(E_ij / kT). With g_i 1, g_j 3, E_ij 1 eV and T 11605 K, kT
  // is 1 eV and the factor is 2.718 / 3 = 0.906. Python callers must use the name R_x_z_ji as it
  // is spelled here.
  m.def("R_x_z_ji", &ovinta::transition::collisional_deexcitation::R_x_z_ji,
        "Collisional deexcitation transitions rates from LTE (using Boltzmann\n"
        "distribution).\n"
        "\n"
        ":param T: Temperature in K.\n"
        ":param R_ij: Collisional excitation rate in s-1.\n"
        ":param g_i: Statistical weight of term i in 1.\n"
        ":param g_j: Statistical weight of term j in 1.\n"
        ":param E_ij: Energy differenece between terms i and j in eV.\n"
        ":return: Transition rate in s-1.\n",
        py::arg("T"), py::arg("R_ij"), py::arg("g_i"), py::arg("g_j"), py::arg("E_ij"));
  // T has to be the temperature at which the excitation rates were computed, or the balance
  // between upward and downward rates no longer holds. The argument R_KK and the function share a
  // name but not a content: upward rates go in, downward rates come out.
  m.def("R_KK", &ovinta::transition::collisional_deexcitation::R_KK,
        "Collisional deexcitation transitions rates from LTE (using Boltzmann\n"
        "distribution).\n"
        "\n"
        ":param T: Temperature in K.\n"
        ":param R_KK: Collisional excitation rate in s-1.\n"
        ":param g_K: Statistical weights in 1.\n"
        "Must be sorted in ascending order over energies!\n"
        ":param E_K: Energies in eV.\n"
        "Must be sorted in ascending order!\n"
        ":return: Transitions rates in s-1.\n",
        py::arg("T"), py::arg("R_KK"), py::arg("g_K"), py::arg("E_K"), py::call_guard<on_threads>());
  // The guard is destroyed before the result is converted, and its members go in reverse order:
  // the lock is taken back first, then the thread count scope ends. An exception from the library
  // unwinds the same way, so the lock is held again when pybind11 turns it into a Python
  // exception. The guard suits only functions that touch no Python object, so a leaf taking a
  // Python callback must not get it.
  m.def("R_ZKK", &ovinta::transition::collisional_deexcitation::R_ZKK,
        "Collisional deexcitation transitions rates from LTE (using Boltzmann\n"
        "distribution).\n"
        "\n"
        ":param T: Temperature in K.\n"
        ":param R_ZKK: Collisional excitation rates in s-1.\n"
        ":param g_ZK: Statistical weights in 1.\n"
        "Must be sorted in ascending order over energies per element!\n"
        ":param E_ZK: Energies in eV.\n"
        "Must be sorted in ascending order per element!\n"
        ":return: Transitions rates in s-1.\n",
        py::arg("T"), py::arg("R_ZKK"), py::arg("g_ZK"), py::arg("E_ZK"), py::call_guard<on_threads>());
  // T_X and R_XZKK describe the same points in the same order. The weights and energies have no X
  // axis and are shared by all points.
  m.def("R_XZKK", &ovinta::transition::collisional_deexcitation::R_XZKK,
        "Collisional deexcitation transitions rates from LTE (using Boltzmann\n"
        "distribution).\n"
        "\n"
        ":param T_X: Temperatures in K.\n"
        ":param R_XZKK: Collisional excitation rates in s-1.\n"
        ":param g_ZK: Statistical weights in 1.\n"
        "Must be sorted in ascending order over energies per element!\n"
        ":param E_ZK: Energies in eV.\n"
        "Must be sorted in ascending order per element!\n"
        ":return: Transitions rates in s-1.\n",
        py::arg("T_X"), py::arg("R_XZKK"), py::arg("g_ZK"), py::arg("E_ZK"), py::call_guard<on_threads>());
}

void bind_collisional_excitation(py::module_ &m) {
  m.doc() = "Collisional excitation transitions rates using Regemorter formula.\n";
  // The returned rate is in s-1 and already includes N_e, unlike the recombination leaves, whose
  // results are per unit electron density; it must not be multiplied by N_e again. The table
  // f_vs_T belongs to one pair of terms, and the weight asked for is that of the starting term i
  // alone, while deexcitation needs both weights.
  m.def("R_ij", &ovinta::transition::collisional_excitation::R_ij,
        "Collisional excitation transitions rate using Regemorter formula.\n"
        "\n"
        ":param T: Temperature in K.\n"
        ":param N_e: Electron number density in cm-3.\n"
        ":param g_i: Statistical weight of term i in 1.\n"
        ":param E_ij: Energy differenece between terms i and j in eV.\n"
        ":param f_vs_T: Effective collision strengths.\n"
        "Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:\n"
        "Effective collision strength in 1.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over energies!\n"
        ":return: Transitions rate in s-1.\n",
        py::arg("T"), py::arg("N_e"), py::arg("g_i"), py::arg("E_ij"), py::arg("f_vs_T"));
  // f_vs_T_KK holds a whole two-row table for each pair of terms rather than one number. The axes
  // 0 and 1 in the docstring are those of a single table, inside the two K indices.
  m.def("R_KK", &ovinta::transition::collisional_excitation::R_KK,
        "Collisional excitation transitions rates using Regemorter formula.\n"
        "\n"
        ":param T: Temperature in K.\n"
        ":param N_e: Electron number density in cm-3.\n"
        ":param g_K: Statistical weights in 1.\n"
        "Axis 0: Term.\n"
        "Must be sorted in ascending order over energies!\n"
        ":param E_K: Energies in eV.\n"
        "Axis 0: Term.\n"
        "Must be sorted in ascending order!\n"
        ":param f_vs_T_KK: Effective collision strengths.\n"
        "Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:\n"
        "Effective collision strength in 1.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over energies!\n"
        ":return: Transitions rates in s-1.\n",
        py::arg("T"), py::arg("N_e"), py::arg("g_K"), py::arg("E_K"), py::arg("f_vs_T_KK"), py::call_guard<on_threads>());
  // The ascending order applies within each element and starts afresh at the next one: 0, 2, 5 for
  // one element followed by 0, 1, 9 for another is valid. The weights and both K axes of the
  // tables must follow the same order.
  m.def("R_ZKK", &ovinta::transition::collisional_excitation::R_ZKK,
        "Collisional excitation transitions rates using Regemorter formula.\n"
        "\n"
        ":param T: Temperature in K.\n"
        ":param N_e: Electron number density in cm-3.\n"
        ":param g_ZK: Statistical weights in 1.\n"
        "Must be sorted in ascending order over energies per element!\n"
        ":param E_ZK: Energies in eV.\n"
        "Must be sorted in ascending order per element!\n"
        ":param f_vs_T_ZKK: Effective collision strengths.\n"
        "Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:\n"
        "Effective collision strength in 1.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over energies!\n"
        ":return: Transitions rates in s-1.\n",
        py::arg("T"), py::arg("N_e"), py::arg("g_ZK"), py::arg("E_ZK"), py::arg("f_vs_T_ZKK"), py::call_guard<on_threads>());
  // T_X and N_e_X are paired point by point. The collision strength tables have no X axis because
  // they already span temperature, so one set serves points of different T_X.
  m.def("R_XZKK", &ovinta::transition::collisional_excitation::R_XZKK,
        "Collisional excitation transitions rates using Regemorter formula.\n"
        "\n"
        ":param T_X: Temperature in K.\n"
        ":param N_e_X: Electron number densities in cm-3.\n"
        ":param g_ZK: Statistical weights in 1.\n"
        "Must be sorted in ascending order over energies per element!\n"
        ":param E_ZK: Energies in eV.\n"
        "Must be sorted in ascending order per element!\n"
        ":param f_vs_T_ZKK: Effective collision strengths.\n"
        "Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:\n"
        "Effective collision strength in 1.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over energies!\n"
        ":return: Transitions rates in s-1.\n",
        py::arg("T_X"), py::arg("N_e_X"), py::arg("g_ZK"), py::arg("E_ZK"), py::arg("f_vs_T_ZKK"), py::call_guard<on_threads>());
}

void bind_collisional_ionization(py::module_ &m) {
  m.doc() = "Collisional ionization transition.\n";
  // The factor 1e5 is the number of centimetres in a kilometre: velocities are in km s-1 while
  // sigma and N_e use cm. If f is normalized to 1 and lies around 1000 km s-1, above the
  // threshold, a constant sigma of 1e-16 cm2 with N_e 1e10 cm-3 gives about 1e10 * 1e5 * 1e-16 *
  // 1000 = 100 s-1. The threshold keyword is v_ij here, although the function is R_ik.
  m.def("R_ik", &ovinta::transition::collisional_ionization::R_ik,
        "Collisional ionization transition rate.\n"
        "\n"
        ":param sigma_vs_v: Collisional ionization cross section.\n"
        "Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross\n"
        "section in cm2.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over velocities.\n"
        ":param f_vs_v: Velocities distribution.\n"
        "Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities\n"
        "distribution in km-1 s.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over velocities.\n"
        ":param v_ij: Threshold (ionization) speed of the term, where the integral\n"
        "starts, in km s-1.\n"
        ":param N_e: Electrons number density in cm-3.\n"
        ":return: Transition rates in s-1.\n"
        "N_e 1e5 times the exact integral of sigma v f over the velocity from v_ij\n"
        "up to the highest velocity both tables reach, each table read log-log (a\n"
        "power law between neighbouring columns); outside its table a quantity is\n"
        "0, and a table of fewer than two columns gives 0.\n",
        py::arg("sigma_vs_v"), py::arg("f_vs_v"), py::arg("v_ij"), py::arg("N_e"));
  // Reading a table log-log differs from linear interpolation, which matters when choosing its
  // columns. Between sigma 1e-16 at 100 km s-1 and 1.6e-15 at 400 km s-1 the power is 2, so sigma
  // at 200 km s-1 is 4e-16, where a straight line would give 6e-16. Each term brings its own table
  // and threshold, while f_vs_v is shared.
  m.def("R_K", &ovinta::transition::collisional_ionization::R_K,
        "Collisional ionization transition rates.\n"
        "\n"
        ":param sigma_vs_v_K: Collisional ionization cross section.\n"
        "Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross\n"
        "section in cm2.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over velocities.\n"
        ":param f_vs_v: Velocities distribution.\n"
        "Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities\n"
        "distribution in km-1 s.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over velocities.\n"
        ":param v_K: Threshold (ionization) speeds of the terms, where the integrals\n"
        "start, in km s-1.\n"
        ":param N_e: Electrons number density in cm-3.\n"
        ":return: Transition rates in s-1.\n"
        "N_e 1e5 times the exact integral of sigma v f over the velocity from v_K\n"
        "up to the highest velocity both tables reach, each table read log-log (a\n"
        "power law between neighbouring columns); outside its table a quantity is\n"
        "0, and a table of fewer than two columns gives 0.\n",
        py::arg("sigma_vs_v_K"), py::arg("f_vs_v"), py::arg("v_K"), py::arg("N_e"), py::call_guard<on_threads>());
  // The table that ends first sets the upper limit: with sigma known to 3000 km s-1, f to 5000 and
  // a threshold of 800, the integral runs from 800 to 3000. A cross section table that starts
  // above its threshold adds nothing below its first column, so a table cut short at either end
  // lowers the rate without an error.
  m.def("R_ZK", &ovinta::transition::collisional_ionization::R_ZK,
        "Collisional ionization transition rate.\n"
        "\n"
        ":param sigma_vs_v_ZK: Collisional ionization cross section.\n"
        "Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross\n"
        "section in cm2.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over velocities.\n"
        ":param f_vs_v: Velocities distribution.\n"
        "Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities\n"
        "distribution in km-1 s.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over velocities.\n"
        ":param v_ZK: Threshold (ionization) speeds of the terms per element,\n"
        "where the integrals start, in km s-1.\n"
        ":param N_e: Electrons number density in cm-3.\n"
        ":return: Transition rates in s-1.\n"
        "N_e 1e5 times the exact integral of sigma v f over the velocity from v_ZK\n"
        "up to the highest velocity both tables reach, each table read log-log (a\n"
        "power law between neighbouring columns); outside its table a quantity is\n"
        "0, and a table of fewer than two columns gives 0.\n",
        py::arg("sigma_vs_v_ZK"), py::arg("f_vs_v"), py::arg("v_ZK"), py::arg("N_e"), py::call_guard<on_threads>());
  // N_e_X is the only input with an X axis and it merely scales the result: a point at 2e10 cm-3
  // gets twice the rate of one at 1e10. One velocity distribution therefore applies to all points,
  // and points with different distributions need separate calls.
  m.def("R_XZK", &ovinta::transition::collisional_ionization::R_XZK,
        "Collisional ionization transition rate.\n"
        "\n"
        ":param sigma_vs_v_ZK: Collisional ionization cross section.\n"
        "Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross\n"
        "section in cm2.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over velocities.\n"
        ":param f_vs_v: Velocities distribution.\n"
        "Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities\n"
        "distribution in km-1 s.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over velocities.\n"
        ":param v_ZK: Threshold (ionization) speeds of the terms per element,\n"
        "where the integrals start, in km s-1.\n"
        ":param N_e_X: Electrons number densities in cm-3.\n"
        ":return: Transition rates in s-1.\n"
        "N_e_X 1e5 times the exact integral of sigma v f over the velocity from\n"
        "v_ZK up to the highest velocity both tables reach, each table read log-log\n"
        "(a power law between neighbouring columns); outside its table a quantity\n"
        "is 0, and a table of fewer than two columns gives 0.\n",
        py::arg("sigma_vs_v_ZK"), py::arg("f_vs_v"), py::arg("v_ZK"), py::arg("N_e_X"), py::call_guard<on_threads>());
}

void bind_photoexcitation_lorentz(py::module_ &m) {
  m.doc() = "Photoexcitation transitions rates using Lorentz line\n"
            "shape.\n";
  // The line position is given as an energy but the spectrum runs over wavelength in nm, related
  // by lambda = 1239.84 / E_ij, so a 2 eV transition sits near 620 nm. When choosing a spectrum,
  // check that it covers the lines of interest. A_ji is the downward rate of the same pair of
  // terms, as returned by R_ji of spontaneous_emission.
  m.def("R_ij", &ovinta::transition::photoexcitation_lorentz::R_ij,
        "Photoexcitation transition rate using Lorentz line shape.\n"
        "\n"
        ":param g_i: Statistical weight term i in 1.\n"
        ":param g_j: Statistical weight of term j in 1.\n"
        ":param E_ij: Energies differenece between terms i and j in eV.\n"
        ":param A_ji: Spontaneous emission rate for j->i transition in s-1.\n"
        ":param F_lambda_vs_lambda: Spectrum.\n"
        "Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n"
        "irradiance in W m-2 nm-1.\n"
        "Axis 1: Bivariate pair index (column).\n"
        ":param tau: Optical depth in 1.\n"
        ":return: Transition rate in s-1.\n",
        py::arg("g_i"), py::arg("g_j"), py::arg("E_ij"), py::arg("A_ji"), py::arg("F_lambda_vs_lambda"), py::arg("tau"));
  // A_KK is the matrix that R_KK of spontaneous_emission returns, and it must come from the same
  // g_K and E_K in the same term order. One tau applies to all the lines of the call.
  m.def("R_KK", &ovinta::transition::photoexcitation_lorentz::R_KK,
        "Photoexcitation transition rates using Lorentz line shape.\n"
        "\n"
        ":param g_K: Statistical weights in 1.\n"
        "Must be sorted in ascending order over energies!\n"
        ":param E_K: Energies in eV.\n"
        "Must be sorted in ascending order!\n"
        ":param A_KK: Spontaneous emission rates in s-1.\n"
        "Must be sorted in ascending order over energies for both axes.\n"
        ":param F_lambda_vs_lambda: Spectrum.\n"
        "Axis 0: Bivariate data (row).\n"
        "Row 0: Wavelength in nm. Row 1: Spectral irradiance in W m-2 nm-1.\n"
        "Axis 1: Bivariate pair index (column).\n"
        ":param tau: Optical depth in 1.\n"
        ":return: Transition rate in s-1.\n",
        py::arg("g_K"), py::arg("E_K"), py::arg("A_KK"), py::arg("F_lambda_vs_lambda"), py::arg("tau"), py::call_guard<on_threads>());
  // Neither the spectrum nor tau has a Z axis, so the elements share the same radiation field and
  // optical depth. An element that needs its own tau needs its own call.
  m.def("R_ZKK", &ovinta::transition::photoexcitation_lorentz::R_ZKK,
        "Photoexcitation transition rates using Lorentz line shape.\n"
        "\n"
        ":param g_ZK: Statistical weights in 1.\n"
        "Must be sorted in ascending order over energies per element!\n"
        ":param E_ZK: Energies in eV.\n"
        "Must be sorted in ascending order per element!\n"
        ":param A_ZKK: Spontaneous emission rates in s-1.\n"
        "Must be sorted in ascending order over energies for both axes for each\n"
        "element.\n"
        ":param F_lambda_vs_lambda: Spectrum.\n"
        "Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n"
        "irradiance in W m-2 nm-1.\n"
        "Axis 1: Bivariate pair index (column).\n"
        ":param tau: Optical depth in 1.\n"
        ":return: Transition rate in s-1.\n",
        py::arg("g_ZK"), py::arg("E_ZK"), py::arg("A_ZKK"), py::arg("F_lambda_vs_lambda"), py::arg("tau"), py::call_guard<on_threads>());
  // Differences between points can come only from tau_X, since x_X contributes just its shape and
  // the spectrum is common to all points. Both must cover the same points.
  m.def("R_XZKK", &ovinta::transition::photoexcitation_lorentz::R_XZKK,
        "Photoexcitation transition rates using Lorentz line shape.\n"
        "\n"
        ":param x_X: Any vector with shape corresponding to spatial points.\n"
        ":param g_ZK: Statistical weights in 1.\n"
        "Must be sorted in ascending order over energies per element!\n"
        ":param E_ZK: Energies in eV.\n"
        "Must be sorted in ascending order per element!\n"
        ":param A_ZKK: Spontaneous emission rates in s-1.\n"
        "Must be sorted in ascending order over energies for both axes for each\n"
        "element.\n"
        ":param F_lambda_vs_lambda: Spectrum.\n"
        "Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n"
        "irradiance in W m-2 nm-1.\n"
        "Axis 1: Bivariate pair index (column).\n"
        ":param tau_X: Optical depth in 1.\n"
        ":return: Transition rate in s-1.\n",
        py::arg("x_X"), py::arg("g_ZK"), py::arg("E_ZK"), py::arg("A_ZKK"), py::arg("F_lambda_vs_lambda"), py::arg("tau_X"), py::call_guard<on_threads>());
}

void bind_photoionization(py::module_ &m) {
  m.doc() = "Photoionization transition.\n";
  // The cross section runs over frequency and the spectrum over wavelength, which increase in
  // opposite directions: nu = c / lambda puts 100 nm at 2.998e15 s-1 and 50 nm at 5.996e15 s-1.
  // Each table is passed in its own unit, without conversion by the caller. Unlike collisional
  // ionization, no threshold is passed, so the cross section table itself has to show where
  // absorption starts.
  m.def("R_ik", &ovinta::transition::photoionization::R_ik,
        "Photoionization transition rate.\n"
        "\n"
        ":param sigma_vs_nu: Photoionization cross section.\n"
        "Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section\n"
        "in cm2.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over energies of the source element.\n"
        ":param F_lambda_vs_lambda: Spectrum.\n"
        "Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n"
        "irradiance in W m-2 nm-1.\n"
        "Axis 1: Bivariate pair index (column).\n"
        ":param tau: Optical depth in 1.\n"
        ":return: Transition rate in s-1.\n",
        py::arg("sigma_vs_nu"), py::arg("F_lambda_vs_lambda"), py::arg("tau"));
  // Each term has its own cross section table, while the spectrum and tau are common to the terms.
  m.def("R_K", &ovinta::transition::photoionization::R_K,
        "Photoionization transition rates.\n"
        "\n"
        ":param sigma_vs_nu_K: Photoionization cross sections.\n"
        "Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section\n"
        "in cm2.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over energies of the source element.\n"
        ":param F_lambda_vs_lambda: Spectrum.\n"
        "Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n"
        "irradiance in W m-2 nm-1.\n"
        "Axis 1: Bivariate pair index (column).\n"
        ":param tau: Optical depth in 1.\n"
        ":return: Transition rate in s-1.\n",
        py::arg("sigma_vs_nu_K"), py::arg("F_lambda_vs_lambda"), py::arg("tau"), py::call_guard<on_threads>());
  // The result is what R_ZK of radiative_recombination takes as its first argument, so its element
  // and term order must match the weights and energies used there.
  m.def("R_ZK", &ovinta::transition::photoionization::R_ZK,
        "Photoionization transition rates.\n"
        "\n"
        ":param sigma_vs_nu_ZK: Photoionization cross sections.\n"
        "Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section\n"
        "in cm2.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over energies of the source element.\n"
        ":param F_lambda_vs_lambda: Spectrum.\n"
        "Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n"
        "irradiance in W m-2 nm-1.\n"
        "Axis 1: Bivariate pair index (column).\n"
        ":param tau: Optical depth in 1.\n"
        ":return: Transition rate in s-1.\n",
        py::arg("sigma_vs_nu_ZK"), py::arg("F_lambda_vs_lambda"), py::arg("tau"), py::call_guard<on_threads>());
  // As in photoexcitation, x_X gives the shape and tau_X is the input that varies between points.
  // The result feeds R_XZK of radiative_recombination.
  m.def("R_XZK", &ovinta::transition::photoionization::R_XZK,
        "Photoionization transition rates.\n"
        "\n"
        ":param x_X: Any vector with shape corresponding to spatial points.\n"
        ":param sigma_vs_nu_ZK: Photoionization cross sections in cm2.\n"
        "Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section\n"
        "in cm2.\n"
        "Axis 1: Bivariate pair index (column).\n"
        "Must be sorted in ascending order over energies of the source element.\n"
        ":param F_lambda_vs_lambda: Spectrum.\n"
        "Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n"
        "irradiance in W m-2 nm-1.\n"
        "Axis 1: Bivariate pair index (column).\n"
        ":param tau_X: Optical depth in 1.\n"
        ":return: Transition rate in s-1.\n",
        py::arg("x_X"), py::arg("sigma_vs_nu_ZK"), py::arg("F_lambda_vs_lambda"), py::arg("tau_X"), py::call_guard<on_threads>());
}

void bind_radiative_recombination(py::module_ &m) {
  m.doc() = "Radiative recombination transition.\n";
  // The result is per unit electron density and must be multiplied by N_e to compare with the
  // other rates: 1e-13 cm3 s-1 at 1e10 cm-3 is 1e-3 s-1. I_Z and E_ZK need the same zero of
  // energy, since their difference is what it takes to ionize a term: 13.6 eV with a term at 10.2
  // eV leaves 3.4 eV.
  m.def("R_ZK", &ovinta::transition::radiative_recombination::R_ZK,
        "Radiative recombination transition rates calculation using LTE.\n"
        "\n"
        ":param R_ZK: Photoionization rates in s-1.\n"
        ":param T: Temperature in K.\n"
        ":param I_Z: Ionization energies in eV.\n"
        ":param g_ZK: Statistical weights in 1.\n"
        ":param E_ZK: Energies in eV.\n"
        ":return: Transition rates per unit electron density in cm3 s-1.\n",
        py::arg("R_ZK"), py::arg("T"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"), py::call_guard<on_threads>());
  // Photoionization rates are computed without a temperature, so T_X first enters here. Its points
  // must line up with the X axis of R_XZK.
  m.def("R_XZK", &ovinta::transition::radiative_recombination::R_XZK,
        "Radiative recombination transition rates calculation using LTE.\n"
        "\n"
        ":param R_XZK: Photoionization rates in s-1.\n"
        ":param T_X: Temperatures in K.\n"
        ":param I_Z: Ionization energies in eV.\n"
        ":param g_ZK: Statistical weights in 1.\n"
        ":param E_ZK: Energies in eV.\n"
        ":return: Transition rates per unit electron density in cm3 s-1.\n",
        py::arg("R_XZK"), py::arg("T_X"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"), py::call_guard<on_threads>());
}

void bind_spontaneous_emission(py::module_ &m) {
  m.doc() = "Spontaneous emission transitions rates using oscillator strengths.\n";
  // The strength belongs to the upward transition i to j and the result to the downward one, so
  // swapping g_i and g_j changes the rate. For a check, the standard relation A_ji = 4.34e7 E_ij^2
  // (g_i / g_j) f_ij, with f_ij 0.4162, weights 2 and 8 and 10.2 eV, gives about 4.7e8 s-1.
  m.def("R_ji", &ovinta::transition::spontaneous_emission::R_ji,
        "Spontaneous emission transitions rates using oscillator strengths.\n"
        "\n"
        ":param f_ij: Oscillator strengths in 1.\n"
        ":param g_i: Statistical weight of term i in 1.\n"
        ":param g_j: Statistical weight of term j in 1.\n"
        ":param E_ij: Energy differenece between terms i and j in eV.\n"
        ":return: Transitions rate in s-1.\n",
        py::arg("f_ij"), py::arg("g_i"), py::arg("g_j"), py::arg("E_ij"));
  // No temperature, density or spectrum is taken, so one result can be reused for any plasma
  // conditions, including as A_KK of photoexcitation_lorentz.
  m.def("R_KK", &ovinta::transition::spontaneous_emission::R_KK,
        "Spontaneous emission transitions rates using oscillator strengths.\n"
        "\n"
        ":param f_KK: Oscillator strengths in 1.\n"
        "Must be sorted in ascending order over energies!\n"
        ":param g_K: Statistical weights in 1.\n"
        "Must be sorted in ascending order over energies!\n"
        ":param E_K: Energies in eV.\n"
        "Must be sorted in ascending order!\n"
        ":return: Transitions rates in s-1.\n",
        py::arg("f_KK"), py::arg("g_K"), py::arg("E_K"), py::call_guard<on_threads>());
  // Its result serves as A_ZKK for photoexcitation, which likewise expects the terms of each
  // element in ascending energy on both K axes.
  m.def("R_ZKK", &ovinta::transition::spontaneous_emission::R_ZKK,
        "Spontaneous emission transitions rates using oscillator strengths.\n"
        "\n"
        ":param f_ZKK: Oscillator strengths in 1.\n"
        "Must be sorted in ascending order over energies per element!\n"
        ":param g_ZK: Statistical weights in 1.\n"
        "Must be sorted in ascending order over energies per element!\n"
        ":param E_ZK: Energies in eV.\n"
        "Must be sorted in ascending order per element!\n"
        ":return: Transitions rates in s-1.\n",
        py::arg("f_ZKK"), py::arg("g_ZK"), py::arg("E_ZK"), py::call_guard<on_threads>());
  // x_X is the only argument with an X axis and its values are free, so the physical inputs are
  // the same at each point. What the call adds over R_ZKK is the X axis that matches the other
  // R_XZKK arrays.
  m.def("R_XZKK", &ovinta::transition::spontaneous_emission::R_XZKK,
        "Spontaneous emission transitions rates using oscillator strengths.\n"
        "\n"
        ":param x_X: Any vector with shape corresponding to spatial points.\n"
        ":param f_ZKK: Oscillator strengths in 1.\n"
        "Must be sorted in ascending order over energies per element!\n"
        ":param g_ZK: Statistical weights in 1.\n"
        "Must be sorted in ascending order over energies per element!\n"
        ":param E_ZK: Energies in eV.\n"
        "Must be sorted in ascending order per element!\n"
        ":return: Transitions rates in s-1.\n",
        py::arg("x_X"), py::arg("f_ZKK"), py::arg("g_ZK"), py::arg("E_ZK"), py::call_guard<on_threads>());
}

void bind_three_body_recombination(py::module_ &m) {
  m.doc() = "Three-body recombination transition.\n";
  // The collisional ionization rates passed in already contain one factor of N_e, and the result
  // still has to be multiplied by N_e to give s-1. Under the LTE balance the final rate thus grows
  // as N_e squared, and doubling the density quadruples it. T should be the temperature of the
  // velocity distribution behind those ionization rates, because the balance assumes one
  // temperature for both directions.
  m.def("R_ZK", &ovinta::transition::three_body_recombination::R_ZK,
        "Three-body recombination transition rates calculation using LTE.\n"
        "\n"
        ":param R_ZK: Collisional ionization rates in s-1.\n"
        ":param T: Temperature in K.\n"
        ":param I_Z: Ionization energies in eV.\n"
        ":param g_ZK: Statistical weights in 1.\n"
        ":param E_ZK: Energies in eV.\n"
        ":return: Transition rates per unit electron density in cm3 s-1.\n",
        py::arg("R_ZK"), py::arg("T"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"), py::call_guard<on_threads>());
  // The keywords and their order are the same as for R_XZK of radiative_recombination, so only the
  // origin of the rates tells the two calls apart. Photoionization rates passed here by mistake
  // would not be noticed by the binding.
  m.def("R_XZK", &ovinta::transition::three_body_recombination::R_XZK,
        "Three-body recombination transition rates calculation using LTE.\n"
        "\n"
        ":param R_XZK: Collisional ionization rates in s-1.\n"
        ":param T_X: Temperatures in K.\n"
        ":param I_Z: Ionization energies in eV.\n"
        ":param g_ZK: Statistical weights in 1.\n"
        ":param E_ZK: Energies in eV.\n"
        ":return: Transition rates per unit electron density in cm3 s-1.\n",
        py::arg("R_XZK"), py::arg("T_X"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"), py::call_guard<on_threads>());
}

}  // namespace ovinta::python
