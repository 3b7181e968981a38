// Companion module of the tests of numerical kernels that the module reaches
// only inside larger computations: the power of ten of the collisional-
// ionization integrand, over arrays (the library's own form), one value at a
// time, and the flags of the arguments it leaves to std::pow.

#include <cstddef>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "ovinta/math/exp10.hpp"

namespace py = pybind11;
using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

PYBIND11_MODULE(_ovinta_kernel_test, m) {
  namespace e = ovinta::math::exp10_detail;
  m.def("exp10_into", [](const Array &x) {
    Array out(x.size());
    e::exp10_into(x.data(), static_cast<std::ptrdiff_t>(x.size()), out.mutable_data());
    return out;
  });
  m.def("exp10", [](const Array &x) {
    Array out(x.size());
    for (py::ssize_t i = 0; i < x.size(); ++i) out.mutable_data()[i] = e::exp10(x.data()[i]);
    return out;
  });
  m.def("left_to_pow", [](const Array &x) {
    py::array_t<bool> out(x.size());
    for (py::ssize_t i = 0; i < x.size(); ++i) {
      bool hard;
      e::table_value(x.data()[i], hard);
      out.mutable_data()[i] = hard;
    }
    return out;
  });
  m.attr("band") = e::band;
}
