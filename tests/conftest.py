"""Helpers shared by the test files, and the build of the C++ pieces that only
the tests need (the companion module of the import tests, the C++ consumer)."""

import importlib.machinery
import importlib.util
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
SUPPORT = ROOT / "tests" / "support"


# ---------------------------------------------------------------- docstrings

def doc_body(function):
    """The docstring a function was registered with: pybind11 puts its
    signature line and a blank line before it and a line break after it."""
    signature, _, rest = function.__doc__.partition("\n")
    assert signature.startswith(function.__name__ + "(")
    assert rest.startswith("\n") and rest.endswith("\n")
    return rest[1:-1]


def registered_doc(function):
    """The docstring a getter without arguments was registered with: pybind11
    puts the signature line `name()` and a blank line before it and a line
    break after it."""
    signature, _, rest = function.__doc__.partition("\n\n")
    assert signature.startswith(function.__name__ + "()") and rest.endswith("\n")
    return rest[:-1]


def first_paragraph(function):
    """The first paragraph of the docstring a getter was registered with."""
    return registered_doc(function).partition("\n\n")[0]


def user_doc(function):
    """The docstring as registered, without the generated signature line."""
    doc = function.__doc__
    assert doc.endswith("\n")
    return doc.split("\n\n", 1)[1][:-1]


def argument_names(function):
    """Argument names in the generated signature line."""
    signature = function.__doc__.split("\n", 1)[0]
    assert signature.startswith(function.__name__ + "(")
    return re.findall(r"(?:\(|, )(\w+): ", signature)


# ---------------------------------------------------------------- arrays

# A bivariate table with no columns (no data), as the one-term ions hold.
EMPTY = np.zeros((2, 0))


def significant(x, digits):
    """x rounded to `digits` significant digits."""
    return float(f"{x:.{digits - 1}e}")


# ---------------------------------------------------------------- C++ builds

def find_tool(name):
    """A build tool of the running environment (a venv's bin/, where pip puts
    cmake and ninja even when the venv is not activated), else from PATH."""
    local = pathlib.Path(sys.executable).parent / name
    if local.is_file() and os.access(local, os.X_OK):
        return str(local)
    return shutil.which(name)


def find_compiler():
    return os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++") or shutil.which("clang++")


def cmeel_prefix():
    """Install prefix of the cmeel-eigen wheel (Eigen's CMake package), if any."""
    prefix = pathlib.Path(sysconfig.get_paths()["purelib"]) / "cmeel.prefix"
    return prefix if (prefix / "include" / "eigen3" / "Eigen" / "Dense").exists() else None


def cmake_tools_or_skip():
    """(cmake, generator arguments), or skip with the reason."""
    cmake = find_tool("cmake")
    if cmake is None:
        pytest.skip("needs CMake (pip install cmake, or the test extra)")
    if find_compiler() is None:
        pytest.skip("needs a C++ compiler (c++, g++ or clang++ on PATH, or CXX)")
    ninja = find_tool("ninja")
    return cmake, (["-G", "Ninja", f"-DCMAKE_MAKE_PROGRAM={ninja}"] if ninja else [])


def run_or_fail(command, what, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=900, **kwargs)
    if result.returncode:
        pytest.fail(f"{what} failed ({' '.join(map(str, command))}):\n{result.stdout}\n{result.stderr}")
    return result


def _load_extension(name, path):
    loader = importlib.machinery.ExtensionFileLoader(name, str(path))
    found = importlib.util.spec_from_file_location(name, str(path), loader=loader)
    module = importlib.util.module_from_spec(found)
    sys.modules[name] = module
    loader.exec_module(module)
    return module


@pytest.fixture(scope="session")
def spine(tmp_path_factory):
    """The companion module `_ovinta_spine_test`: from a development build
    configured with OVINTA_TEST_MODULES=ON when it is on the path, else built
    here from tests/support into a temporary folder (never installed)."""
    try:
        import _ovinta_spine_test
        return _ovinta_spine_test
    except ImportError:
        pass
    if not (SUPPORT / "spine_test.cpp").is_file():
        pytest.skip("needs the source tree (tests/support)")
    try:
        import pybind11
    except ImportError:
        pytest.skip("needs pybind11 to build the companion module (pip install '.[test]')")
    cmake, generator = cmake_tools_or_skip()
    build = tmp_path_factory.mktemp("spine_build")
    run_or_fail([cmake, "-S", SUPPORT, "-B", build, *generator,
                 f"-DPython_EXECUTABLE={sys.executable}", f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"],
                "configuring the companion module")
    run_or_fail([cmake, "--build", build], "building the companion module")
    built = [p for suffix in importlib.machinery.EXTENSION_SUFFIXES
             for p in build.rglob(f"_ovinta_spine_test{suffix}")]
    assert built, f"no _ovinta_spine_test module in {build}"
    return _load_extension("_ovinta_spine_test", built[0])
