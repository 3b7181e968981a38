// Companion module of the tests of module initialisation. It exposes the
// version comparison for arbitrary version texts, and carries two more import
// entries whose module bodies fail on purpose, so the tests can watch the
// execution slot turn those failures into ImportError. Load those with
// importlib under the names _ovinta_spine_fail_python and
// _ovinta_spine_fail_std from this module's file.

#include <Python.h>

#include <stdexcept>

#include <pybind11/pybind11.h>

#include "spine.hpp"

namespace py = pybind11;
using namespace ovinta::python;

namespace {

void body_ok(py::module_ &m) {
  m.attr("build_version") = build_version;
  m.def("version_matches", [](const std::string &build, const std::string &runtime) {
    return version_matches(build.c_str(), runtime.c_str());
  });
  // Raises the ImportError that the import entry raises for `runtime`.
  m.def("check_version", [](const std::string &runtime) {
    if (!check_version(runtime.c_str())) throw py::error_already_set();
  });
  py::module_ group = add_submodule(m, "group");
  add_submodule(group, "leaf");
}

// A binder that raises a Python error.
void body_python_error(py::module_ &m) {
  add_submodule(m, "created_before_failure");
  PyErr_SetString(PyExc_ZeroDivisionError, "binder failed on purpose");
  throw py::error_already_set();
}

// A binder that throws a standard exception.
void body_std_error(py::module_ &) { throw std::runtime_error("standard failure on purpose"); }

template <void (*body)(py::module_ &)>
PyObject *init(PyModuleDef &definition) {
  if (!check_version(Py_GetVersion())) return nullptr;
  if (!ready_binding_library()) return nullptr;
  static PyModuleDef_Slot slots[] = {
      {Py_mod_exec, reinterpret_cast<void *>(&exec_module<body>)},
      {0, nullptr},
  };
  definition.m_slots = slots;
  return PyModuleDef_Init(&definition);
}

PyModuleDef def_ok = {PyModuleDef_HEAD_INIT, "_ovinta_spine_test", nullptr, 0, nullptr,
                      nullptr, nullptr, nullptr, nullptr};
PyModuleDef def_python = {PyModuleDef_HEAD_INIT, "_ovinta_spine_fail_python", nullptr, 0,
                          nullptr, nullptr, nullptr, nullptr, nullptr};
PyModuleDef def_std = {PyModuleDef_HEAD_INIT, "_ovinta_spine_fail_std", nullptr, 0,
                       nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" PYBIND11_EXPORT PyObject *PyInit__ovinta_spine_test() { return init<body_ok>(def_ok); }
extern "C" PYBIND11_EXPORT PyObject *PyInit__ovinta_spine_fail_python() {
  return init<body_python_error>(def_python);
}
extern "C" PYBIND11_EXPORT PyObject *PyInit__ovinta_spine_fail_std() {
  return init<body_std_error>(def_std);
}
