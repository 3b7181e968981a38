#pragma once
// Conversion of matrices (Eigen::MatrixXd) and bivariate tables
// (Eigen::Matrix2Xd) between numpy and C++.
//
// The ion data sets hold tens of thousands of small tables (a collision
// strength table per pair of terms), which travel as lists of lists of
// tables in both directions, and the point forms take and return hundreds
// of term-by-term matrices. The binding library's general Eigen conversion
// builds a second numpy array over each new matrix and copies through
// numpy's assignment machinery (and, on the way out, makes a capsule and an
// array view per matrix), which for small tables costs more than the
// physics. These casters keep its rules and results and take a direct path
// where they can:
//
// - from Python: an exact numpy.ndarray of native-order float64 with two
//   dimensions (two rows for a table) is copied straight from its buffer
//   (any strides; a C-ordered matrix by a blocked transposition); every other
//   argument goes through the binding library's own conversion, so what is
//   accepted, converted or rejected (TypeError) is unchanged;
// - to Python: a table returned by value becomes one new float64 array that
//   owns a copy of the data, writable unless the table was const (the
//   read-only data getters); matrices, and every other return policy, are
//   returned as the binding library does.
//
// Every binding source that converts these types includes this header
// (before any use), so that the whole module has one caster per type.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <Eigen/Core>
#include <pybind11/eigen.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace pybind11::detail {

// Caster of the plain matrix type `Type`; `Equivalent` is the same matrix
// type under other storage options, converted by the binding library's
// general Eigen caster, which serves as the fallback. `CopyOut`: a value
// returned by value is copied into an array that owns its data (small
// tables), instead of being moved into a capsule (large matrices).
template <typename Type, typename Equivalent, bool CopyOut>
struct direct_matrix_caster {
  using props = EigenProps<Type>;

  bool load(handle src, bool convert) {
    if (load_direct(src)) return true;
    make_caster<Equivalent> general;
    if (!general.load(src, convert)) return false;
    value = cast_op<Equivalent &>(general);
    return true;
  }

  static handle cast(Type &&src, return_value_policy, handle parent) {
    return cast_impl(&src, return_value_policy::move, parent);
  }
  static handle cast(const Type &&src, return_value_policy, handle parent) {
    return cast_impl(&src, return_value_policy::move, parent);
  }
  static handle cast(Type &src, return_value_policy policy, handle parent) {
    if (policy == return_value_policy::automatic ||
        policy == return_value_policy::automatic_reference)
      policy = return_value_policy::copy;
    return cast_impl(&src, policy, parent);
  }
  static handle cast(const Type &src, return_value_policy policy, handle parent) {
    if (policy == return_value_policy::automatic ||
        policy == return_value_policy::automatic_reference)
      policy = return_value_policy::copy;
    return cast_impl(&src, policy, parent);
  }
  static handle cast(Type *src, return_value_policy policy, handle parent) {
    return cast_impl(src, policy, parent);
  }
  static handle cast(const Type *src, return_value_policy policy, handle parent) {
    return cast_impl(src, policy, parent);
  }

  static constexpr auto name = make_caster<Equivalent>::name;

  // NOLINTNEXTLINE(google-explicit-constructor)
  operator Type *() { return &value; }
  // NOLINTNEXTLINE(google-explicit-constructor)
  operator Type &() { return value; }
  // NOLINTNEXTLINE(google-explicit-constructor)
  operator Type &&() && { return std::move(value); }
  template <typename T>
  using cast_op_type = movable_cast_op_type<T>;

 private:
  static bool native_order(char byteorder) {
    if (byteorder == '=') return true;
    const std::uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return byteorder == (first == 1 ? '<' : '>');
  }

  // An exact ndarray of native float64 with two dimensions (and the rows
  // the type fixes), copied entry by entry from its buffer; false (nothing
  // loaded) for anything else.
  bool load_direct(handle src) {
    auto &api = npy_api::get();
    if (Py_TYPE(src.ptr()) != api.PyArray_Type_) return false;
    const PyArray_Proxy *a = array_proxy(src.ptr());
    const PyArrayDescr_Proxy *d = array_descriptor_proxy(a->descr);
    if (d->type_num != npy_api::NPY_DOUBLE_ || !native_order(d->byteorder)) return false;
    if (a->nd != 2) return false;
    const Py_intptr_t rows = a->dimensions[0], cols = a->dimensions[1];
    if (Type::RowsAtCompileTime != Eigen::Dynamic && rows != Type::RowsAtCompileTime) return false;
    const Py_intptr_t s0 = a->strides[0], s1 = a->strides[1];
    const char *data = a->data;
    value.resize(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(cols));
    double *out = value.data();
    const auto size = static_cast<Py_intptr_t>(sizeof(double));
    if (rows == 0 || cols == 0) return true;
    if (s0 == size && s1 == rows * size) {  // Fortran order: the same layout
      std::memcpy(out, data, static_cast<std::size_t>(rows * cols) * sizeof(double));
      return true;
    }
    // Any other strides, in tiles so that both sides are read and written
    // along short runs (a C-ordered matrix is transposed).
    const Py_intptr_t tile = 32;
    for (Py_intptr_t r0 = 0; r0 < rows; r0 += tile)
      for (Py_intptr_t c0 = 0; c0 < cols; c0 += tile) {
        const Py_intptr_t r1 = std::min(rows, r0 + tile), c1 = std::min(cols, c0 + tile);
        for (Py_intptr_t c = c0; c < c1; ++c)
          for (Py_intptr_t r = r0; r < r1; ++r)
            std::memcpy(out + c * rows + r, data + r * s0 + c * s1, sizeof(double));
      }
    return true;
  }

  // A new Fortran-ordered float64 array of the matrix's shape owning a copy
  // of its data.
  static handle new_array(const Type &src, bool writeable) {
    auto &api = npy_api::get();
    PyObject *descr = api.PyArray_DescrFromType_(npy_api::NPY_DOUBLE_);  // stolen below
    if (descr == nullptr) throw error_already_set();
    const Py_intptr_t shape[2] = {static_cast<Py_intptr_t>(src.rows()),
                                  static_cast<Py_intptr_t>(src.cols())};
    PyObject *a = api.PyArray_NewFromDescr_(api.PyArray_Type_, descr, 2, shape, nullptr, nullptr,
                                            npy_api::NPY_ARRAY_F_CONTIGUOUS_, nullptr);
    if (a == nullptr) throw error_already_set();
    if (src.size() > 0)
      std::memcpy(array_proxy(a)->data, src.data(), static_cast<std::size_t>(src.size()) * sizeof(double));
    if (!writeable) array_proxy(a)->flags &= ~npy_api::NPY_ARRAY_WRITEABLE_;
    return a;
  }

  template <typename CType>
  static handle cast_impl(CType *src, return_value_policy policy, handle parent) {
    switch (policy) {
      case return_value_policy::take_ownership:
      case return_value_policy::automatic:
        return eigen_encapsulate<props>(src);
      case return_value_policy::move:
        if (CopyOut) return new_array(*src, !std::is_const<CType>::value);
        return eigen_encapsulate<props>(new CType(std::move(*src)));
      case return_value_policy::copy:
        return eigen_array_cast<props>(*src);
      case return_value_policy::reference:
      case return_value_policy::automatic_reference:
        return eigen_ref_array<props>(*src);
      case return_value_policy::reference_internal:
        return eigen_ref_array<props>(*src, parent);
      default:
        throw cast_error("unhandled return_value_policy: should not happen!");
    }
  }

  Type value;
};

template <>
struct type_caster<Eigen::Matrix2Xd>
    : direct_matrix_caster<
          Eigen::Matrix2Xd,
          Eigen::Matrix<double, 2, Eigen::Dynamic, Eigen::ColMajor | Eigen::DontAlign>, true> {};

template <>
struct type_caster<Eigen::MatrixXd>
    : direct_matrix_caster<
          Eigen::MatrixXd,
          Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor | Eigen::DontAlign>,
          false> {};

}  // namespace pybind11::detail
