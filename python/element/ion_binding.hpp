#pragma once
// How every ion binder fills its submodule element.<ion>: the docstring bodies
// shared by all ions, the registration of one getter, of the five scalars and
// of the term enumeration STRUCTURE. The binding sources python/element/<ion>.cpp
// are written by tools/generate_elements.py and call only these helpers.
//
// Results: every array getter but Lambda_vs_T returns a const value, which the
// binding library hands to Python as read-only numpy arrays (also inside
// lists); Lambda_vs_T returns a non-const table and arrives writable.
//
// The getters of every ion have one of a few types, and each type is registered
// by one function compiled once (element/ion_binding.cpp): the conversions to
// numpy are instantiated there, not in every ion's binding source, which then
// holds little more than the ion's data.

#include <initializer_list>
#include <utility>
#include <vector>

#include <Eigen/Core>
#include <pybind11/pybind11.h>

#include "spine.hpp"

namespace ovinta::python::ion {

// Docstring bodies, after the first paragraph and a blank line; the same for
// every ion.
namespace body {
inline constexpr const char Lambda_vs_T[] =
    "- Axis 0: Bivariate data (row).\n"
    "  - 0: Temperature in K.\n"
    "  - 1: Cooling efficiency in erg s-1 cm3.\n"
    "- Axis 1: Bivariate pair index (column).\n";
inline constexpr const char f_vs_T_KK[] =
    "- Axis 0: Initial term (i-index).\n"
    "- Axis 1: Final term (j-index).\n"
    "- Axis 2: Bivariate data (row).\n"
    "  - Row 0: Temperature in K.\n"
    "  - Row 1: Effective collision strength in 1.\n"
    "- Axis 3: Bivariate pair index (column).\n";
inline constexpr const char E_K[] =
    "- Axis 0: Term.\n"
    "  - Energy in eV.\n";
inline constexpr const char f_KK[] =
    "- Axis 0: Initial term (i-index).\n"
    "- Axis 1: Final term (j-index).\n"
    "  - Oscillator strength in 1.\n";
inline constexpr const char sigma_vs_nu_K[] =
    "- Axis 0: Initial term (i-index).\n"
    "- Axis 1: Bivariate data (row)\n"
    "  - Row 0: Frequency in s-1.\n"
    "  - Row 1: Cross section in cm2.\n"
    "- Axis 2: Bivariate pair index (column).\n";
inline constexpr const char n_K[] =
    "- Axis 0: Term.\n"
    "  - Principal quantum number in 1.\n";
inline constexpr const char g_K[] =
    "- Axis 0: Term.\n"
    "  - Statistical weight in 1.\n";
}  // namespace body

// Registers `getter` (no arguments) as `name` in `m`, with the docstring
// `first` + blank line + `body`; one overload per type of getter.
using Table = Eigen::Matrix2Xd;
using Empty = Eigen::Matrix<double, 2, 0>;
void def_getter(py::module_ &m, const char *name, Eigen::Matrix<double, 2, 189> (*getter)(),
                const char *first, const char *body);
void def_getter(py::module_ &m, const char *name, const Eigen::VectorXd (*getter)(),
                const char *first, const char *body);
void def_getter(py::module_ &m, const char *name, const Eigen::MatrixXd (*getter)(),
                const char *first, const char *body);
void def_getter(py::module_ &m, const char *name, const std::vector<Table> (*getter)(),
                const char *first, const char *body);
void def_getter(py::module_ &m, const char *name, const std::vector<Empty> (*getter)(),
                const char *first, const char *body);
void def_getter(py::module_ &m, const char *name,
                const std::vector<std::vector<Table>> (*getter)(), const char *first,
                const char *body);
void def_getter(py::module_ &m, const char *name,
                const std::vector<std::vector<Empty>> (*getter)(), const char *first,
                const char *body);

// Registers the scalar getters i, Z, M, I and A_H_sun, in this order, each with
// its one-sentence docstring (no line break).
void def_scalars(py::module_ &m, double (*i)(), double (*Z)(), double (*M)(), double (*I)(),
                 double (*A_H_sun)());

// Registers the term enumeration as "STRUCTURE": scoped and not arithmetic, one
// member per (label, enumerator) in value order, members not exported into
// `m`. A member converts to its term index by int() and the index protocol and
// equals only members of its own enumeration.
//
// The binding library keeps one Python type per C++ enumeration for the life
// of the process and refuses to register it twice; when the module is
// imported again, the type made by the first import is reused.
template <typename Enum>
void def_structure(py::module_ &m,
                   std::initializer_list<std::pair<const char *, Enum>> members) {
  if (reuse_registered_type<Enum>(m, "STRUCTURE")) return;
  py::enum_<Enum> structure(m, "STRUCTURE");
  for (const auto &member : members) structure.value(member.first, member.second);
}

}  // namespace ovinta::python::ion
