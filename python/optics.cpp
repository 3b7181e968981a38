// Bindings of the optics leaves: absorption coefficient, Doppler and natural
// line widths, optical depth.

#include <pybind11/eigen.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "eigen_casters.hpp"

#include "binders.hpp"
#include "ovinta/optics/absorption_coefficient.hpp"
#include "ovinta/optics/doppler_line_width.hpp"
#include "ovinta/optics/natural_line_width.hpp"
#include "ovinta/optics/optical_depth.hpp"

namespace py = pybind11;

namespace ovinta::python {

void bind_absorption_coefficient(py::module_ &m) {
  namespace leaf = ovinta::optics::absorption_coefficient;
  // add_submodule creates modules without a docstring, so each optics binder sets its own.
  m.doc() = "Absorption coefficient.\n";
  // The weight of level j, the upper level of the emission rate A_ji, comes before that of level
  // i. Both are plain numbers, so exchanging them by position goes unnoticed.
  m.def("alpha_nu_E", &leaf::alpha_nu_E,
        "Absorption coefficients.\n\n:param n: Element number density in cm-3.\n:param g_j: "
        "Statistical weight of level j in 1.\n:param g_i: Statistical weight of level i in "
        "1.\n:param nu_ij: Frequency in s-1.\n:param A_ji: Spontaneous emission rate in "
        "s-1.\n:param H_E: Voigt function in s.\n:return: Absorption coefficients in au-1.\n",
        py::arg("n"), py::arg("g_j"), py::arg("g_i"), py::arg("nu_ij"), py::arg("A_ji"),
        py::arg("H_E"));
  // The suffix tells the shape: this form takes one density per position and its result runs over
  // X and E, while alpha_nu_E takes a single density. The other five arguments are the same in
  // both.
  m.def("alpha_nu_XE", &leaf::alpha_nu_XE,
        "Absorption coefficients.\n\n:param n_X: Element number densities in cm-3.\n:param g_j: "
        "Statistical weight of level j in 1.\n:param g_i: Statistical weight of level i in "
        "1.\n:param nu_ij: Frequency in s-1.\n:param A_ji: Spontaneous emission rate in "
        "s-1.\n:param H_E: Voigt function in s.\n:return: Absorption coefficients in au-1.\n",
        py::arg("n_X"), py::arg("g_j"), py::arg("g_i"), py::arg("nu_ij"), py::arg("A_ji"),
        py::arg("H_E"));
}

void bind_doppler_line_width(py::module_ &m) {
  m.doc() = "Doppler line width.\n";
  // The mass is in Da here, unlike the eV s2 km-2 of the Maxwell-Boltzmann binding, so the same
  // number cannot be passed to both. T_X is an array, while mass and frequency are shared by all
  // temperatures.
  m.def("Delta_nu_D_X", &ovinta::optics::doppler_line_width::Delta_nu_D_X,
        "Doppler line widths.\n\n:param T_X: Temperatures in K.\n:param m_i: Mass in Da.\n:param "
        "nu_ij: Line center frequency in s-1.\n:return: Line width in s-1.\n",
        py::arg("T_X"), py::arg("m_i"), py::arg("nu_ij"));
}

void bind_natural_line_width(py::module_ &m) {
  m.doc() = "Natural line width.\n";
  // A_ji has the same name and unit as in the absorption coefficient bindings, so one value serves
  // both calls.
  m.def("Delta_nu_L", &ovinta::optics::natural_line_width::Delta_nu_L,
        "Natural (Lorentz) line width.\n\n:param A_ji: Spontaneous emission rate in s-1.\n:return: "
        "Line width in s-1.\n",
        py::arg("A_ji"));
}

void bind_optical_depth(py::module_ &m) {
  namespace leaf = ovinta::optics::optical_depth;
  m.doc() = "Optical depth.\n";
  // Coordinates in au cancel the au-1 of the absorption coefficients: a constant 0.5 au-1 over 2
  // au gives an optical depth of 1. alpha_nu_X needs one value for each coordinate, so the output
  // of alpha_nu_E, which runs over E at one density, does not fit here.
  m.def("tau", &leaf::tau,
        "Optical depth.\n\n:param x_X: Coordinates (positive, over single axis in ascending order) "
        "in au.\n:param alpha_nu_X: Absorption coefficients in au-1.\n:return: Optical depth in 1.\n",
        py::arg("x_X"), py::arg("alpha_nu_X"));
  // This is the counterpart of alpha_nu_XE, whose result can be passed on as alpha_nu_XE when n_X
  // was sampled at the points of x_X.
  m.def("tau_E", &leaf::tau_E,
        "Optical depth.\n\n:param x_X: Coordinates (positive, over single axis in ascending order) "
        "in au.\n:param alpha_nu_XE: Absorption coefficients in au-1.\n:return: Optical depth in "
        "1.\n",
        py::arg("x_X"), py::arg("alpha_nu_XE"));
}

}  // namespace ovinta::python
