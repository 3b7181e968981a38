// Bindings of the math leaves: interpolation, distributions, trapezoidal
// integration and the Voigt function and profile. The math leaves carry no
// docstring of their own.

#include <pybind11/eigen.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "binders.hpp"
#include "threads.hpp"
#include "ovinta/math/cauchy_lorentz_distribution.hpp"
#include "ovinta/math/interp1d_linear.hpp"
#include "ovinta/math/interp1d_log10x.hpp"
#include "ovinta/math/interp1d_log10xy.hpp"
#include "ovinta/math/interp1d_log10y.hpp"
#include "ovinta/math/interp1d_nearest.hpp"
#include "ovinta/math/maxwell_boltzmann_distribution.hpp"
#include "ovinta/math/normal_distribution.hpp"
#include "ovinta/math/trapezoid.hpp"
#include "ovinta/math/voigt_function.hpp"
#include "ovinta/math/voigt_function_tasitsiomi.hpp"
#include "ovinta/math/voigt_profile.hpp"

namespace py = pybind11;

namespace ovinta::python {

namespace {

// An edit to this text changes the help of f in each of the four submodules bound through
// bind_linear_form, so its wording has to suit all of them.
constexpr const char *linear_f_doc =
    "Linear 1D interpolation.\n\n:param x_Y: x points.\n:param y_Y: y points.\n:param x: x point "
    "to interpolate.\n:return: Interpolated y.\n";
constexpr const char *linear_f_X_doc =
    "Linear 1D interpolation.\n\n:param x_Y: x points.\n:param y_Y: y points.\n:param x_X: x "
    "points to interpolate.\n:return: Interpolated y.\n";

// The four linear forms share their argument names and docstrings.
template <double (*f)(const Eigen::VectorXd &, const Eigen::VectorXd &, const double &),
          Eigen::VectorXd (*f_X)(const Eigen::VectorXd &, const Eigen::VectorXd &,
                                 const Eigen::VectorXd &)>
void bind_linear_form(py::module_ &m) {
  // Both functions come in as template arguments with their full signature spelled out, so a leaf
  // whose f or f_X takes or returns other types fails to compile instead of binding differently.
  // The py::arg names are part of the Python interface: renaming one breaks callers that pass it
  // by keyword.
  m.def("f", f, linear_f_doc, py::arg("x_Y"), py::arg("y_Y"), py::arg("x"));
  // The guard object exists only while f_X itself runs. pybind11 converts the arguments from
  // Python before it is built and converts the result after it is destroyed, so code under the
  // guard sees plain Eigen data. The single-point f is bound without it.
  m.def("f_X", f_X, linear_f_X_doc, py::arg("x_Y"), py::arg("y_Y"), py::arg("x_X"),
        py::call_guard<on_threads>());
}

}  // namespace

void bind_cauchy_lorentz_distribution(py::module_ &m) {
  // The order x_X, x_0, gamma mirrors the normal distribution's x_X, x_0, sigma, but the third
  // argument is a scale parameter here and a standard deviation there, so equal numbers do not
  // give curves of equal width.
  m.def("P_X", &ovinta::math::cauchy_lorentz_distribution::P_X,
        "Cauchy-Lorentz distribution.\n\n:param x_X: x points.\n:param x_0: Center.\n:param gamma: "
        "Scale parameter.\n:return: Distribution.\n",
        py::arg("x_X"), py::arg("x_0"), py::arg("gamma"));
}

void bind_interp1d_linear(py::module_ &m) {
  namespace leaf = ovinta::math::interp1d_linear;
  // The alias decides which pair gets bound; the other linear-form binders differ from this one in
  // that line alone. A wrong namespace there would still compile, because the signatures are the
  // same.
  bind_linear_form<&leaf::f, &leaf::f_X>(m);
}

void bind_interp1d_log10x(py::module_ &m) {
  namespace leaf = ovinta::math::interp1d_log10x;
  bind_linear_form<&leaf::f, &leaf::f_X>(m);
}

void bind_interp1d_log10xy(py::module_ &m) {
  namespace leaf = ovinta::math::interp1d_log10xy;
  bind_linear_form<&leaf::f, &leaf::f_X>(m);
}

void bind_interp1d_log10y(py::module_ &m) {
  namespace leaf = ovinta::math::interp1d_log10y;
  bind_linear_form<&leaf::f, &leaf::f_X>(m);
}

void bind_interp1d_nearest(py::module_ &m) {
  namespace leaf = ovinta::math::interp1d_nearest;
  // Bound directly and not through bind_linear_form, since that template would attach the linear
  // help text. The argument names are kept the same as there, so Python callers can switch the
  // interpolation method by switching the submodule.
  m.def("f", &leaf::f,
        "Nearest-neighbor 1D interpolation.\n\n:param x_Y: x points.\n:param y_Y: y points.\n:param "
        "x: x point to interpolate.\n:return: Interpolated y.\n",
        py::arg("x_Y"), py::arg("y_Y"), py::arg("x"));
  // This repeats the guard that bind_linear_form puts on its f_X. The two have to be kept in step
  // by hand.
  m.def("f_X", &leaf::f_X,
        "Nearest-neighbor 1D interpolation.\n\n:param x_Y: x points.\n:param y_Y: y points.\n:param "
        "x_X: x points to interpolate.\n:return: Interpolated y.\n",
        py::arg("x_Y"), py::arg("y_Y"), py::arg("x_X"), py::call_guard<on_threads>());
}

void bind_maxwell_boltzmann_distribution(py::module_ &m) {
  // The mass unit follows from the velocity unit: with the electron's 5.686e-6 eV s2 km-2 and v =
  // 1000 km s-1, m v^2 is 5.686e-6 * 1e6 = 5.686 eV. A caller who wants the distribution over
  // speed has to multiply the result by 4 pi v^2.
  m.def("P_v_X", &ovinta::math::maxwell_boltzmann_distribution::P_v_X,
        "Maxwell-Boltzmann velocity distribution.\n\n:param v_X: Velocities in km s-1.\n:param T_X: "
        "Temperatures in K.\n:param m: Mass in eV s2 km-2 (electron: 5.686e-6).\nAny units do whose "
        "product m v^2 is in eV; the result is then in the inverse cube\nof the velocity unit.\n"
        ":return: Distribution per unit volume of velocity space (no 4 pi v^2)\nin km-3 s3.\n",
        py::arg("v_X"), py::arg("T_X"), py::arg("m"));
}

void bind_normal_distribution(py::module_ &m) {
  m.def("P_X", &ovinta::math::normal_distribution::P_X,
        "Normal distribution.\n\n:param x_X: x points.\n:param x_0: Center.\n:param sigma: Standard "
        "deviation.\n:return: Distribution.\n",
        py::arg("x_X"), py::arg("x_0"), py::arg("sigma"));
}

void bind_trapezoid(py::module_ &m) {
  namespace leaf = ovinta::math::trapezoid;
  // The two integrals have separate names instead of being overloads, so the caller states whether
  // the second argument is one spacing or an array of points. For y = 1, 2, 3 and a spacing of 2
  // the trapezoidal rule gives 3 + 5 = 8.
  m.def("F_dx", &leaf::F_dx,
        "Trapezoidal integration.\n\n:param y_X: Input array.\n:param dx: Spacing between sample "
        "points.\n:return: Definite integral.\n",
        py::arg("y_X"), py::arg("dx"));
  // Here y comes before x, the reverse of the interpolation functions. Both are arrays, so
  // exchanging them by position raises no type error.
  m.def("F", &leaf::F,
        "Trapezoidal integration.\n\n:param y_X: Input array.\n:param x_X: Sample points "
        "corresponding to y values.\n:return: Definite integral.\n",
        py::arg("y_X"), py::arg("x_X"));
}

void bind_voigt_function_tasitsiomi(py::module_ &m) {
  // It has the same Python name and the same first two arguments as the binding in voigt_function,
  // and the two stay apart because each lives in its own submodule. This one has no Y argument.
  m.def("H_X", &ovinta::math::voigt_function_tasitsiomi::H_X,
        "Voigt function Tasitsiomi approximation.\n\n:param u_X: u points.\n:param a: Normalized "
        "scaled parameter.\n:return: Distribution.\n",
        py::arg("u_X"), py::arg("a"));
}

void bind_voigt_function(py::module_ &m) {
  // The default for Y is turned into a Python object when the function is registered, and it
  // applies whenever the caller leaves Y out. More points mean more work for each call.
  m.def("H_X", &ovinta::math::voigt_function::H_X,
        "Voigt function.\n\n:param u_X: u points.\n:param a: Normalized scaled parameter.\n:param Y: "
        "Number of integration points.\n:return: Distribution.\n",
        py::arg("u_X"), py::arg("a"), py::arg("Y") = 1000);
}

void bind_voigt_profile(py::module_ &m) {
  // H_E holds Voigt function values that are already evaluated, so one of the H_X functions has to
  // be called first.
  m.def("V_E", &ovinta::math::voigt_profile::V_E,
        "Voigt profile.\n\n:param H_E: Voigt function.\n:param sigma: Standard deviation.\n:return: "
        "Distribution.\n",
        py::arg("H_E"), py::arg("sigma"));
}

}  // namespace ovinta::python
