#pragma once
// Call guard of the bound functions that may spread their work over threads
// (ovinta/parallel.hpp): it reads OVINTA_NUM_THREADS (unset: the CPUs the
// process may run on, from its affinity mask and cgroup CPU quota) while the
// interpreter lock is still held, then releases the lock for the library
// call. The
// arguments are converted before and the result after, under the lock; the
// library touches no Python object.

#include <pybind11/pybind11.h>

#include "ovinta/parallel.hpp"

namespace ovinta::python {

struct on_threads {
  ovinta::parallel::ThreadCountScope count;  // constructed first: reads the environment
  pybind11::gil_scoped_release release;
};

}  // namespace ovinta::python
