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
  // By the time the binder runs, the submodule is already in sys.modules under its full name, such
  // as ovinta.math.trapezoid, and is an attribute of its group. If the binder throws, the
  // exception passes through bind_module to exec_module, and the later leaves are never created.
  py::module_ submodule = add_submodule(group, name);
  // The local handle goes away on return; sys.modules and the group's attribute keep the module
  // alive.
  binder(submodule);
}

}  // namespace

// exec_module calls this once for each fresh module object. It may throw, because the caller turns
// exceptions into ImportError.
void bind_module(py::module_ &m) {
  m.doc() = "Statistical equilibrium (LTE and NLTE) calculation header-only library.";
  // Groups in a fixed order, each created just before its first leaf.
  {
    // The lines of the .inc file are expanded inside this block, so they can use the variable
    // `element` and the helper `leaf` directly.
    py::module_ element = add_submodule(m, "element");
#include "element/leaves.inc"
  }
  {
    // The group is created outside the #ifdef. Without the macro ovinta.math still exists but is
    // empty, and the binders are not referenced, so their source need not be linked.
    py::module_ math = add_submodule(m, "math");
#ifdef OVINTA_WITH_MATH
    // Name and binder are paired by hand. All binders have the same type, so a mismatched pair
    // would compile and put functions under the wrong submodule.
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
#include "spectrum/leaves.inc"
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
  // The table is static because the interpreter reads it through m_slots after this function has
  // returned. The zero entry marks its end.
  static PyModuleDef_Slot slots[] = {
      {Py_mod_exec, reinterpret_cast<void *>(&ovinta::python::exec_module<ovinta::python::bind_module>)},
      {0, nullptr},
  };
  return slots;
}

// The object is static and writable: PyInit_ovinta fills in m_slots, and the interpreter keeps
// using the definition after import. Multi-phase initialisation rejects a negative m_size, so 0
// stands for no per-module state.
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
  // The version check comes first, so that nothing touches pybind11's internals under an
  // interpreter with another binary interface. Both checks leave ImportError set when they fail,
  // as a null return requires.
  if (!ovinta::python::check_version(Py_GetVersion())) return nullptr;
  if (!ovinta::python::ready_binding_library()) return nullptr;
  module_definition.m_slots = execution_slots();
  // This returns the definition, not a module. The import machinery then creates the module and
  // runs the execution slot, which leads to bind_module, so m_slots must be set before this call.
  return PyModuleDef_Init(&module_definition);
}
