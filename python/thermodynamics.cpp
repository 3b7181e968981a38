// Bindings of the thermodynamics leaves: cooling and heating rates, the
// cooling function and the tabulated cooling-rate approximation.

#include <pybind11/eigen.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "eigen_casters.hpp"

#include "binders.hpp"
#include "ovinta/thermodynamics/cooling_function.hpp"
#include "ovinta/thermodynamics/cooling_rate.hpp"
#include "ovinta/thermodynamics/cooling_rate_approximation.hpp"
#include "ovinta/thermodynamics/heating_rate.hpp"

namespace py = pybind11;

namespace ovinta::python {

// Exposes the cooling function, the cooling and heating rates and the table-based cooling rate to
// Python, one binder per leaf. Each binder sets the docstring of the module it is given and
// registers library functions by pointer, so pybind11 converts the arguments, makes the call and
// converts the result with no code in between. The binders share no state and may run in any
// order, but each needs a module of its own: L_X is registered by two of them, and a repeated name
// in one module becomes an overload. No call guard is passed here, so the interpreter lock stays
// held during the calls.
void bind_cooling_function(py::module_ &m) {
  namespace cf = ovinta::thermodynamics::cooling_function;
  m.doc() = "Cooling function.\n";
  // The inputs are matched by position alone: entry k of n_K, row and column k of R_KK and entry k
  // of E_K must belong to the same term. Sorting energies 0, 3, 1 into 0, 1, 3 swaps the last two
  // terms, and the same swap is then needed in n_K and on both axes of R_KK.
  m.def("Lambda", &cf::Lambda,
        "Cooling function.\n\n:param n_K: Electrons population in 1.\nMust be sorted over "
        "energies!\n:param R_KK: Transitions rates in s-1.\nMust be sorted over energies!\n:param E_K: "
        "Energies of element z in eV.\nMust be sorted!\n:return: Cooling rate in erg s-1 cm-3.\n",
        py::arg("n_K"), py::arg("R_KK"), py::arg("E_K"));
  // The docstring asks only a shape of x_X and leaves its values free. E_K has no X axis, so one
  // list of energies serves all points while n_XK and R_XKK vary from point to point.
  m.def("Lambda_X", &cf::Lambda_X,
        "Cooling function.\n\n:param x_X: Any array with coordinates shape.\n:param n_XK: Electrons "
        "population in 1.\nMust be sorted over energies!\n:param R_XKK: Transitions rates in "
        "s-1.\nMust be sorted over energies!\n:param E_K: Energies of element z in eV.\nMust be "
        "sorted!\n:return: Cooling rates in erg s-1 cm-3.\n",
        py::arg("x_X"), py::arg("n_XK"), py::arg("R_XKK"), py::arg("E_K"));
  m.def("Lambda_ZX", &cf::Lambda_ZX,
        "Cooling function.\n\n:param x_X: Any array with coordinates shape.\n:param n_XZK: Electrons "
        "population in 1.\nMust be sorted over energies!\n:param R_XZKK: Transitions rates in "
        "s-1.\nMust be sorted over energies!\n:param E_ZK: Energies of elements in eV.\nMust be "
        "sorted!\n:return: Cooling rates in erg s-1 cm-3.\n",
        py::arg("x_X"), py::arg("n_XZK"), py::arg("R_XZKK"), py::arg("E_ZK"));
}

void bind_cooling_rate_approximation(py::module_ &m) {
  namespace cra = ovinta::thermodynamics::cooling_rate_approximation;
  m.doc() = "Cooling rate approximation.\n";
  // The table has two rows, temperatures then efficiencies, so data stored as one pair per row
  // must be transposed first. The units show how the inputs combine: an efficiency of 1e-22 erg
  // s-1 cm3 with N_e_X at 1e10 and N_A_X at 1e8 cm-3 corresponds to 1e-4 erg s-1 cm-3.
  m.def("L_X", &cra::L_X,
        "Cooling rate approximation.\n\n:param Lambda_vs_T: Cooling efficiency.\nAxis 0: Bivariate "
        "data (row).\n  0: Temperature in K.\n  1: Cooling efficiency in erg s-1 cm3.\nAxis 1: "
        "Bivariate pair index (column).\n:param T_X: Temperatures in K.\n:param N_e_X: Electron "
        "number densities in cm-3.\n:param N_A_X: Element number densities in cm-3.\n:return: "
        "Cooling rates in erg s-1 cm-3.\n",
        py::arg("Lambda_vs_T"), py::arg("T_X"), py::arg("N_e_X"), py::arg("N_A_X"));
}

void bind_cooling_rate(py::module_ &m) {
  namespace cr = ovinta::thermodynamics::cooling_rate;
  m.doc() = "Cooling rate.\n";
  m.def("L", &cr::L,
        "Cooling rate.\n\n:param n_K: Electrons population in 1.\nMust be sorted over "
        "energies!\n:param R_KK: Transitions rates in s-1.\nMust be sorted over energies!\n:param E_K: "
        "Energies of element z in eV.\nMust be sorted!\n:return: Cooling rate in erg s-1 cm-3.\n",
        py::arg("n_K"), py::arg("R_KK"), py::arg("E_K"));
  m.def("L_X", &cr::L_X,
        "Cooling rate.\n\n:param x_X: Any array with coordinates shape.\n:param n_XK: Electrons "
        "population in 1.\nMust be sorted over energies!\n:param R_XKK: Transitions rates in "
        "s-1.\nMust be sorted over energies!\n:param E_K: Energies of element z in eV.\nMust be "
        "sorted!\n:return: Cooling rates in erg s-1 cm-3.\n",
        py::arg("x_X"), py::arg("n_XK"), py::arg("R_XKK"), py::arg("E_K"));
  m.def("L_ZX", &cr::L_ZX,
        "Cooling rate.\n\n:param x_X: Any array with coordinates shape.\n:param n_XZK: Electrons "
        "population in 1.\nMust be sorted over energies!\n:param R_XZKK: Transitions rates in "
        "s-1.\nMust be sorted over energies!\n:param E_ZK: Energies of elements in eV.\nMust be "
        "sorted!\n:return: Cooling rates in erg s-1 cm-3.\n",
        py::arg("x_X"), py::arg("n_XZK"), py::arg("R_XZKK"), py::arg("E_ZK"));
}

void bind_heating_rate(py::module_ &m) {
  namespace hr = ovinta::thermodynamics::heating_rate;
  m.doc() = "Heating rate.\n";
  // The keywords match those of the single-element Lambda and L, so one set of n_K, R_KK and E_K
  // can be passed to all three.
  m.def("H", &hr::H,
        "Heating rate.\n\n:param n_K: Electrons population in 1.\nMust be sorted over "
        "energies!\n:param R_KK: Transitions rates in s-1.\nMust be sorted over energies!\n:param E_K: "
        "Energies of element z in eV.\nMust be sorted!\n:return: Heating rate in erg s-1 cm-3.\n",
        py::arg("n_K"), py::arg("R_KK"), py::arg("E_K"));
  m.def("H_X", &hr::H_X,
        "Heating rate.\n\n:param x_X: Any array with coordinates shape.\n:param n_XK: Electrons "
        "population in 1.\nMust be sorted over energies!\n:param R_XKK: Transitions rates in "
        "s-1.\nMust be sorted over energies!\n:param E_K: Energies of element z in eV.\nMust be "
        "sorted!\n:return: Heating rates in erg s-1 cm-3.\n",
        py::arg("x_X"), py::arg("n_XK"), py::arg("R_XKK"), py::arg("E_K"));
  // The py::arg names are part of the Python interface, and renaming one breaks callers that pass
  // it by keyword. They must follow the C++ parameter order: pybind11 checks their number at
  // compile time, not their meaning.
  m.def("H_ZX", &hr::H_ZX,
        "Heating rate.\n\n:param x_X: Any array with coordinates shape.\n:param n_XZK: Electrons "
        "population in 1.\nMust be sorted over energies!\n:param R_XZKK: Transitions rates in "
        "s-1.\nMust be sorted over energies!\n:param E_ZK: Energies of elements in eV.\nMust be "
        "sorted!\n:return: Heating rates in erg s-1 cm-3.\n",
        py::arg("x_X"), py::arg("n_XZK"), py::arg("R_XZKK"), py::arg("E_ZK"));
}

}  // namespace ovinta::python
