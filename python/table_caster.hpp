#pragma once
// Conversion of bivariate tables (Eigen::Matrix2Xd) between numpy and C++.
//
// The ion data sets hold tens of thousands of small tables (a collision
// strength table per pair of terms), which travel as lists of lists of
// tables in both directions. The binding library's general Eigen conversion
// builds a second numpy array over the new table and copies through numpy's
// assignment machinery for every table (and, on the way out, a capsule and
// an array view per table), which costs more than the physics. This caster
// keeps its rules and results and takes a direct path where it can:
//
// - from Python: an exact numpy.ndarray of native-order float64 with two
//   rows is copied straight from its buffer (any strides); every other
//   argument goes through the binding library's own conversion, so what is
//   accepted, converted or rejected (TypeError) is unchanged;
// - to Python: a table returned by value becomes one new float64 array that
//   owns a copy of the data, writable unless the table was const (the
//   read-only data getters); the other return policies are those of the
//   binding library.
//
// Every binding source that converts Matrix2Xd includes this header (before
// any use), so that the whole module has one caster for the type.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include <Eigen/Core>
#include <pybind11/eigen.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace pybind11::detail {

template <>
struct type_caster<Eigen::Matrix2Xd> {
  using Type = Eigen::Matrix2Xd;
  // The same table type under other storage options: converted by the
  // binding library's general Eigen caster, which serves as the fallback.
  using Equivalent = Eigen::Matrix<double, 2, Eigen::Dynamic, Eigen::ColMajor | Eigen::DontAlign>;
  using props = EigenProps<Type>;

  bool load(handle src, bool convert) {
    if (load_direct(src)) return true;
    make_caster<Equivalent> general;
    if (!general.load(src, convert)) return false;
    value = cast_op<Equivalent &>(general);
    return true;
  }

  // Returned by value: a new array owning a copy, read-only for const.
  static handle cast(Type &&src, return_value_policy, handle) { return new_array(src, true); }
  static handle cast(const Type &&src, return_value_policy, handle) {
    return new_array(src, false);
  }
  // References and pointers: the binding library's behaviour.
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

  // An exact ndarray of native float64 with two rows, copied entry by entry
  // from its buffer; false (nothing loaded) for anything else.
  bool load_direct(handle src) {
    auto &api = npy_api::get();
    if (Py_TYPE(src.ptr()) != api.PyArray_Type_) return false;
    const PyArray_Proxy *a = array_proxy(src.ptr());
    const PyArrayDescr_Proxy *d = array_descriptor_proxy(a->descr);
    if (d->type_num != npy_api::NPY_DOUBLE_ || !native_order(d->byteorder)) return false;
    if (a->nd != 2 || a->dimensions[0] != 2) return false;
    const Py_intptr_t n = a->dimensions[1];
    const Py_intptr_t s0 = a->strides[0], s1 = a->strides[1];
    const char *data = a->data;
    value.resize(2, static_cast<Eigen::Index>(n));
    double *out = value.data();
    if (s0 == static_cast<Py_intptr_t>(sizeof(double)) &&
        s1 == static_cast<Py_intptr_t>(2 * sizeof(double))) {
      if (n > 0) std::memcpy(out, data, static_cast<std::size_t>(n) * 2 * sizeof(double));
      return true;
    }
    for (Py_intptr_t c = 0; c < n; ++c)
      for (Py_intptr_t r = 0; r < 2; ++r)
        std::memcpy(out + 2 * c + r, data + r * s0 + c * s1, sizeof(double));
    return true;
  }

  // A new Fortran-ordered float64 array of the table's shape owning a copy
  // of its data.
  static handle new_array(const Type &src, bool writeable) {
    array_t<double, array::f_style> a({static_cast<ssize_t>(2), static_cast<ssize_t>(src.cols())});
    if (src.size() > 0)
      std::memcpy(a.mutable_data(), src.data(), static_cast<std::size_t>(src.size()) * sizeof(double));
    if (!writeable) array_proxy(a.ptr())->flags &= ~npy_api::NPY_ARRAY_WRITEABLE_;
    return a.release();
  }

  template <typename CType>
  static handle cast_impl(CType *src, return_value_policy policy, handle parent) {
    switch (policy) {
      case return_value_policy::take_ownership:
      case return_value_policy::automatic:
        return eigen_encapsulate<props>(src);
      case return_value_policy::move:
        return new_array(*src, !std::is_const<CType>::value);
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

}  // namespace pybind11::detail
