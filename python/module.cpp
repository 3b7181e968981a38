// The extension module `ovinta`: import entry, execution slot and the module
// body that builds the submodule tree.

#include <Python.h>

#include <pybind11/pybind11.h>

#include "binders.hpp"
#include "spine.hpp"

namespace ovinta::python {

namespace {

// Creates the leaf `name` on `group` and fills it at once, before the next
// submodule is created.
void leaf(py::module_ &group, const char *name, void (*binder)(py::module_ &)) {
  py::module_ submodule = add_submodule(group, name);
  binder(submodule);
}

}  // namespace

void bind_module(py::module_ &m) {
  m.doc() = "Statistical equilibrium (LTE and NLTE) calculation header-only library.";
  // Groups in a fixed order, each created just before its first leaf.
  {
    py::module_ element = add_submodule(m, "element");
#ifdef OVINTA_WITH_C_I
    leaf(element, "c_i", bind_c_i);
#endif
#ifdef OVINTA_WITH_C_II
    leaf(element, "c_ii", bind_c_ii);
#endif
#ifdef OVINTA_WITH_C_III
    leaf(element, "c_iii", bind_c_iii);
#endif
#ifdef OVINTA_WITH_FE_I
    leaf(element, "fe_i", bind_fe_i);
#endif
#ifdef OVINTA_WITH_FE_II
    leaf(element, "fe_ii", bind_fe_ii);
#endif
#ifdef OVINTA_WITH_FE_III
    leaf(element, "fe_iii", bind_fe_iii);
#endif
#ifdef OVINTA_WITH_H_I
    leaf(element, "h_i", bind_h_i);
#endif
#ifdef OVINTA_WITH_H_II
    leaf(element, "h_ii", bind_h_ii);
#endif
#ifdef OVINTA_WITH_MG_I
    leaf(element, "mg_i", bind_mg_i);
#endif
#ifdef OVINTA_WITH_MG_II
    leaf(element, "mg_ii", bind_mg_ii);
#endif
#ifdef OVINTA_WITH_MG_III
    leaf(element, "mg_iii", bind_mg_iii);
#endif
#ifdef OVINTA_WITH_N_I
    leaf(element, "n_i", bind_n_i);
#endif
#ifdef OVINTA_WITH_N_II
    leaf(element, "n_ii", bind_n_ii);
#endif
#ifdef OVINTA_WITH_O_I
    leaf(element, "o_i", bind_o_i);
#endif
#ifdef OVINTA_WITH_O_II
    leaf(element, "o_ii", bind_o_ii);
#endif
  }
  {
    py::module_ math = add_submodule(m, "math");
#ifdef OVINTA_WITH_MATH
    leaf(math, "cauchy_lorentz_distribution", bind_cauchy_lorentz_distribution);
    leaf(math, "interp1d_linear", bind_interp1d_linear);
    leaf(math, "interp1d_log10x", bind_interp1d_log10x);
    leaf(math, "interp1d_log10xy", bind_interp1d_log10xy);
    leaf(math, "interp1d_log10y", bind_interp1d_log10y);
    leaf(math, "interp1d_nearest", bind_interp1d_nearest);
    leaf(math, "maxwell_boltzmann_distribution", bind_maxwell_boltzmann_distribution);
    leaf(math, "normal_distribution", bind_normal_distribution);
    leaf(math, "trapezoid", bind_trapezoid);
    leaf(math, "voigt_function_tasitsiomi", bind_voigt_function_tasitsiomi);
    leaf(math, "voigt_function", bind_voigt_function);
    leaf(math, "voigt_profile", bind_voigt_profile);
#endif
  }
  {
    py::module_ optics = add_submodule(m, "optics");
#ifdef OVINTA_WITH_OPTICS
    leaf(optics, "absorption_coefficient", bind_absorption_coefficient);
    leaf(optics, "doppler_line_width", bind_doppler_line_width);
    leaf(optics, "natural_line_width", bind_natural_line_width);
    leaf(optics, "optical_depth", bind_optical_depth);
#endif
  }
  {
    py::module_ population = add_submodule(m, "population");
#ifdef OVINTA_WITH_POPULATION
    leaf(population, "balance_equation", bind_balance_equation);
    leaf(population, "boltzmann_distribution", bind_boltzmann_distribution);
    leaf(population, "saha_ionization_equation", bind_saha_ionization_equation);
#endif
  }
  {
    py::module_ spectrum = add_submodule(m, "spectrum");
#ifdef OVINTA_WITH_GJ_436_MARLUNE_2
    leaf(spectrum, "gj_436_marlune_2", bind_gj_436_marlune_2);
#endif
#ifdef OVINTA_WITH_GJ_436_MARLUNE
    leaf(spectrum, "gj_436_marlune", bind_gj_436_marlune);
#endif
#ifdef OVINTA_WITH_GJ_3470_TESSARON
    leaf(spectrum, "gj_3470_tessaron", bind_gj_3470_tessaron);
#endif
#ifdef OVINTA_WITH_HAT_P_11_QUILLAMORE
    leaf(spectrum, "hat_p_11_quillamore", bind_hat_p_11_quillamore);
#endif
#ifdef OVINTA_WITH_HD_73583_PEROK
    leaf(spectrum, "hd_73583_perok", bind_hd_73583_perok);
#endif
#ifdef OVINTA_WITH_HD_85512_MUSCLES
    leaf(spectrum, "hd_85512_muscles", bind_hd_85512_muscles);
#endif
#ifdef OVINTA_WITH_HD_189733_MARLUNE
    leaf(spectrum, "hd_189733_marlune", bind_hd_189733_marlune);
#endif
#ifdef OVINTA_WITH_HD_209458_MARLUNE
    leaf(spectrum, "hd_209458_marlune", bind_hd_209458_marlune);
#endif
#ifdef OVINTA_WITH_HD_209458_DUVO
    leaf(spectrum, "hd_209458_duvo", bind_hd_209458_duvo);
#endif
#ifdef OVINTA_WITH_KELT_9_MARLUNE
    leaf(spectrum, "kelt_9_marlune", bind_kelt_9_marlune);
#endif
#ifdef OVINTA_WITH_SUN_TRAVIN
    leaf(spectrum, "sun_travin", bind_sun_travin);
#endif
#ifdef OVINTA_WITH_SUN_ELVAROQ
    leaf(spectrum, "sun_elvaroq", bind_sun_elvaroq);
#endif
#ifdef OVINTA_WITH_WASP_80_DUVO_MARLUNE
    leaf(spectrum, "wasp_80_duvo_marlune", bind_wasp_80_duvo_marlune);
#endif
  }
  {
    py::module_ thermodynamics = add_submodule(m, "thermodynamics");
#ifdef OVINTA_WITH_THERMODYNAMICS
    leaf(thermodynamics, "cooling_function", bind_cooling_function);
    leaf(thermodynamics, "cooling_rate_approximation", bind_cooling_rate_approximation);
    leaf(thermodynamics, "cooling_rate", bind_cooling_rate);
    leaf(thermodynamics, "heating_rate", bind_heating_rate);
#endif
  }
  {
    py::module_ transition = add_submodule(m, "transition");
#ifdef OVINTA_WITH_TRANSITION
    leaf(transition, "collisional_deexcitation", bind_collisional_deexcitation);
    leaf(transition, "collisional_excitation", bind_collisional_excitation);
    leaf(transition, "collisional_ionization", bind_collisional_ionization);
    leaf(transition, "photoexcitation_lorentz", bind_photoexcitation_lorentz);
    leaf(transition, "photoionization", bind_photoionization);
    leaf(transition, "radiative_recombination", bind_radiative_recombination);
    leaf(transition, "spontaneous_emission", bind_spontaneous_emission);
    leaf(transition, "three_body_recombination", bind_three_body_recombination);
#endif
  }
}

}  // namespace ovinta::python

namespace {

PyModuleDef_Slot *execution_slots() {
  static PyModuleDef_Slot slots[] = {
      {Py_mod_exec, reinterpret_cast<void *>(&ovinta::python::exec_module<ovinta::python::bind_module>)},
      {0, nullptr},
  };
  return slots;
}

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "ovinta",  // m_name
    nullptr,   // m_doc: set by the module body
    0,         // m_size
    nullptr,   // m_methods
    nullptr,   // m_slots: the execution-slot table, filled on first use
    nullptr,   // m_traverse
    nullptr,   // m_clear
    nullptr,   // m_free
};

}  // namespace

extern "C" PYBIND11_EXPORT PyObject *PyInit_ovinta() {
  if (!ovinta::python::check_version(Py_GetVersion())) return nullptr;
  if (!ovinta::python::ready_binding_library()) return nullptr;
  module_definition.m_slots = execution_slots();
  return PyModuleDef_Init(&module_definition);
}
