#pragma once
// Binders of the leaf submodules: each takes its leaf, sets the leaf's
// docstring where it has one and registers the leaf's functions.

#include <pybind11/pybind11.h>

namespace ovinta::python {

// element: generated from the data modules of tools/element_data
#include "element/binders.inc"

// math
void bind_cauchy_lorentz_distribution(pybind11::module_ &m);
void bind_interp1d_linear(pybind11::module_ &m);
void bind_interp1d_log10x(pybind11::module_ &m);
void bind_interp1d_log10xy(pybind11::module_ &m);
void bind_interp1d_log10y(pybind11::module_ &m);
void bind_interp1d_nearest(pybind11::module_ &m);
void bind_maxwell_boltzmann_distribution(pybind11::module_ &m);
void bind_normal_distribution(pybind11::module_ &m);
void bind_trapezoid(pybind11::module_ &m);
void bind_voigt_function_tasitsiomi(pybind11::module_ &m);
void bind_voigt_function(pybind11::module_ &m);
void bind_voigt_profile(pybind11::module_ &m);

// optics
void bind_absorption_coefficient(pybind11::module_ &m);
void bind_doppler_line_width(pybind11::module_ &m);
void bind_natural_line_width(pybind11::module_ &m);
void bind_optical_depth(pybind11::module_ &m);

// population
void bind_balance_equation(pybind11::module_ &m);
void bind_boltzmann_distribution(pybind11::module_ &m);
void bind_saha_ionization_equation(pybind11::module_ &m);

// spectrum: generated with the spectra
#include "spectrum/binders.inc"

// thermodynamics
void bind_cooling_function(pybind11::module_ &m);
void bind_cooling_rate_approximation(pybind11::module_ &m);
void bind_cooling_rate(pybind11::module_ &m);
void bind_heating_rate(pybind11::module_ &m);

// transition
void bind_collisional_deexcitation(pybind11::module_ &m);
void bind_collisional_excitation(pybind11::module_ &m);
void bind_collisional_ionization(pybind11::module_ &m);
void bind_photoexcitation_lorentz(pybind11::module_ &m);
void bind_photoionization(pybind11::module_ &m);
void bind_radiative_recombination(pybind11::module_ &m);
void bind_spontaneous_emission(pybind11::module_ &m);
void bind_three_body_recombination(pybind11::module_ &m);

}  // namespace ovinta::python
