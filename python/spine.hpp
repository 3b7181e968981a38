#pragma once
// Module initialisation shared by the extension module and its test companion:
// the interpreter version check, readying the binding library, the execution
// slot's translation of failures into ImportError, and submodule registration.

#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

#include <pybind11/pybind11.h>

namespace ovinta::python {

namespace py = pybind11;

// Major and minor version of the interpreter headers the module is built
// against, e.g. "3.11".
inline constexpr const char build_version[] =
    PYBIND11_TOSTRING(PY_MAJOR_VERSION) "." PYBIND11_TOSTRING(PY_MINOR_VERSION);

// True when the interpreter's version text begins with `build` and the next
// character is not a decimal digit ("3.11.7 (main, ...)" matches "3.11";
// "3.110" and "3.1" do not).
inline bool version_matches(const char *build, const char *runtime) {
  const std::size_t length = std::strlen(build);
  if (std::strncmp(runtime, build, length) != 0) return false;
  const char next = runtime[length];
  return !(next >= '0' && next <= '9');
}

// Sets ImportError and returns false unless `runtime` is a version text of the
// interpreter the module was built for.
inline bool check_version(const char *runtime) {
  if (version_matches(build_version, runtime)) return true;
  PyErr_Format(PyExc_ImportError,
               "Python version mismatch: module was compiled for Python %s, but the "
               "interpreter version is incompatible: %s.",
               build_version, runtime);
  return false;
}

// Readies the binding library's shared state: drops its cached pointer to the
// shared internals and looks them up again, creating them if this interpreter
// has none yet. Returns false with ImportError set on failure; nothing escapes
// as a C++ exception (it would end the process from the import entry).
inline bool ready_binding_library() {
  try {
    py::detail::ensure_internals();
    return true;
  } catch (py::error_already_set &e) {
    py::raise_from(e, PyExc_ImportError, "initialization failed");
  } catch (const std::exception &e) {
    py::set_error(PyExc_ImportError, e.what());
  } catch (...) {
    py::set_error(PyExc_ImportError, "initialization failed");
  }
  return false;
}

// Body of an execution slot: runs `body` on the fresh module and turns its
// failures into ImportError. A Python error becomes "initialization failed"
// with that error as cause; another standard exception becomes ImportError
// with its message. Returns 0 on success and -1 with an error set.
template <void (*body)(py::module_ &)>
int exec_module(PyObject *module) {
  try {
    auto m = py::reinterpret_borrow<py::module_>(module);
    body(m);
    return 0;
  } catch (py::error_already_set &e) {
    py::raise_from(e, PyExc_ImportError, "initialization failed");
  } catch (const std::exception &e) {
    py::set_error(PyExc_ImportError, e.what());
  } catch (...) {
    py::set_error(PyExc_ImportError, "initialization failed");
  }
  return -1;
}

// Creates the submodule `<parent>.<name>` without docstring, registers it in
// sys.modules under its full name, copies the parent's __file__ and sets it as
// attribute of the parent.
//
// The submodule is a new module object every time the body runs. After the
// top-level module was removed from sys.modules and imported again, the old
// submodules are still there; reusing them would add every function a second
// time (as an overload of the first).
inline py::module_ add_submodule(py::module_ &parent, const char *name) {
  const char *parent_name = PyModule_GetName(parent.ptr());
  if (parent_name == nullptr) throw py::error_already_set();
  const std::string full_name = std::string(parent_name) + '.' + name;

  auto submodule = py::reinterpret_steal<py::module_>(PyModule_New(full_name.c_str()));
  if (!submodule) throw py::error_already_set();
  if (PyDict_SetItemString(PyImport_GetModuleDict(), full_name.c_str(), submodule.ptr()) != 0)
    throw py::error_already_set();

  auto file = py::reinterpret_steal<py::object>(PyModule_GetFilenameObject(parent.ptr()));
  if (file) {
    submodule.attr("__file__") = file;
  } else if (PyErr_ExceptionMatches(PyExc_SystemError) != 0) {
    PyErr_Clear();  // the parent has no file name
  } else {
    throw py::error_already_set();
  }
  parent.attr(name) = submodule;
  return submodule;
}

// Sets the Python type the binding library already made for `Enum` as
// attribute `name` of `m` and returns true, or returns false if the type has
// not been registered yet in this process. The library keeps one Python type
// per C++ type and refuses to register it twice, which a second import of the
// module would otherwise attempt.
template <typename Enum>
bool reuse_registered_type(py::module_ &m, const char *name) {
  const auto *info = py::detail::get_type_info(typeid(Enum));
  if (info == nullptr) return false;
  m.attr(name) = py::handle(reinterpret_cast<PyObject *>(info->type));
  return true;
}

}  // namespace ovinta::python
