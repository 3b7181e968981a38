"""Every header of the C++ library compiles on its own, from the in-tree include path."""

import concurrent.futures
import os
import pathlib
import shutil
import subprocess
import sysconfig

import pytest

INCLUDE = pathlib.Path(__file__).resolve().parent.parent / "include"
HEADERS = sorted(INCLUDE.rglob("*.hpp"))


def _eigen_include():
    prefix = pathlib.Path(sysconfig.get_paths()["purelib"]) / "cmeel.prefix" / "include" / "eigen3"
    if (prefix / "Eigen" / "Dense").exists():
        return prefix
    system = pathlib.Path("/usr/include/eigen3")
    return system if (system / "Eigen" / "Dense").exists() else None


def _compile(header, compiler, eigen):
    source = f'#include "{header.relative_to(INCLUDE).as_posix()}"\n'
    result = subprocess.run(
        [compiler, "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra", "-Werror",
         f"-I{INCLUDE}", "-isystem", str(eigen), "-x", "c++", "-"],
        input=source, capture_output=True, text=True, timeout=600,
    )
    return header, result


def test_each_header_compiles_standalone():
    compiler = os.environ.get("CXX") or shutil.which("c++") or shutil.which("g++")
    eigen = _eigen_include()
    if not INCLUDE.is_dir() or compiler is None or eigen is None:
        pytest.skip("needs the source tree, a C++ compiler and Eigen's headers")
    assert HEADERS
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = list(pool.map(lambda h: _compile(h, compiler, eigen), HEADERS))
    failures = [f"{h.relative_to(INCLUDE)}:\n{r.stderr}" for h, r in results if r.returncode]
    assert not failures, "\n".join(failures)
