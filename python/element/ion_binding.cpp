// The registration of the ion data getters, compiled once for every ion: the
// conversions of their results to numpy arrays and lists are instantiated here.

#include "element/ion_binding.hpp"

#include <string>

#include <pybind11/eigen.h>
#include <pybind11/stl.h>

#include "eigen_casters.hpp"

namespace ovinta::python::ion {

namespace {

// Getter is deduced as the exact function pointer type, so the constness of its return type
// reaches the casters and decides whether the numpy array is writable.
template <typename Getter>
void def(py::module_ &m, const char *name, Getter getter, const char *first, const char *body) {
  const std::string doc = std::string(first) + "\n\n" + body;
  // The binding library copies the docstring while registering, so the local string may end with
  // this call.
  m.def(name, getter, doc.c_str());
}

}  // namespace

// The return type is not const, so the array is writable. Its fixed 2 x 189 type matches neither
// caster specialization in eigen_casters.hpp and takes the general Eigen conversion.
void def_getter(py::module_ &m, const char *name, Eigen::Matrix<double, 2, 189> (*getter)(),
                const char *first, const char *body) {
  def(m, name, getter, first, body);
}

void def_getter(py::module_ &m, const char *name, const Eigen::VectorXd (*getter)(),
                const char *first, const char *body) {
  def(m, name, getter, first, body);
}

void def_getter(py::module_ &m, const char *name, const Eigen::MatrixXd (*getter)(),
                const char *first, const char *body) {
  def(m, name, getter, first, body);
}

// Each table reaches its caster as a const rvalue and is copied by new_array into its own array
// with the writeable flag cleared.
void def_getter(py::module_ &m, const char *name, const std::vector<Table> (*getter)(),
                const char *first, const char *body) {
  def(m, name, getter, first, body);
}

// Tables with no columns have a type of their own, so they need this overload and arrive with
// shape (2, 0).
void def_getter(py::module_ &m, const char *name, const std::vector<Empty> (*getter)(),
                const char *first, const char *body) {
  def(m, name, getter, first, body);
}

void def_getter(py::module_ &m, const char *name,
                const std::vector<std::vector<Table>> (*getter)(), const char *first,
                const char *body) {
  def(m, name, getter, first, body);
}

void def_getter(py::module_ &m, const char *name,
                const std::vector<std::vector<Empty>> (*getter)(), const char *first,
                const char *body) {
  def(m, name, getter, first, body);
}

// All five parameters have the same type, so the compiler cannot catch swapped arguments; keep the
// order i, Z, M, I, A_H_sun.
void def_scalars(py::module_ &m, double (*i)(), double (*Z)(), double (*M)(), double (*I)(),
                 double (*A_H_sun)()) {
  m.def("i", i, "State of ionization in 1.");
  m.def("Z", Z, "Atomic number in 1.");
  m.def("M", M, "Mass number in 1 (mass in Da).");
  m.def("I", I, "Ionization energy in eV.");
  m.def("A_H_sun", A_H_sun, "Element solar abundance relative to H.");
}

}  // namespace ovinta::python::ion
