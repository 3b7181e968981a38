"""The header-only install as a C++ user gets it: `cmake --install` into a
prefix, then a separate project that finds it with find_package(ovinta) and
links ovinta::ovinta builds and runs a program that checks a few results."""

import pathlib
import re
import subprocess

import pytest

from conftest import ROOT, cmake_tools_or_skip, cmeel_prefix, run_or_fail

CONSUMER = ROOT / "tests" / "cpp_consumer"


def _eigen_prefix_or_skip():
    prefix = cmeel_prefix()
    if prefix is not None:
        return [str(prefix)]
    if pathlib.Path("/usr/share/eigen3/cmake/Eigen3Config.cmake").exists():
        return []
    pytest.skip("needs Eigen 3.4's CMake package (pip install cmeel-eigen, or the test extra)")


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    """An install prefix holding the headers and the CMake package, configured
    with the Python extension off."""
    if not (ROOT / "CMakeLists.txt").is_file() or not CONSUMER.is_dir():
        pytest.skip("needs the source tree")
    cmake, generator = cmake_tools_or_skip()
    eigen = _eigen_prefix_or_skip()
    tmp = tmp_path_factory.mktemp("cpp_consumer")
    prefix = tmp / "prefix"
    configured = run_or_fail(
        [cmake, "-S", ROOT, "-B", tmp / "build", *generator, "-DOVINTA_PYTHON=OFF",
         f"-DCMAKE_INSTALL_PREFIX={prefix}", f"-DCMAKE_PREFIX_PATH={';'.join(eigen)}"],
        "configuring ovinta for headers only")
    run_or_fail([cmake, "--install", tmp / "build"], "installing ovinta")
    return cmake, generator, eigen, prefix, tmp, configured


def test_headers_only_configuration_needs_no_python(installed):
    *_, configured = installed
    assert not re.search(r"Found (Python|pybind11)", configured.stdout), configured.stdout


def test_install_holds_headers_config_and_version_files(installed):
    _, _, _, prefix, _, _ = installed
    config = prefix / "share" / "ovinta" / "cmake"
    assert sorted(p.name for p in config.iterdir()) == [
        "ovintaConfig.cmake", "ovintaConfigVersion.cmake", "ovintaTargets.cmake"]
    assert "find_dependency(Eigen3" in (config / "ovintaConfig.cmake").read_text()
    installed_headers = sorted(p.relative_to(prefix / "include") for p in (prefix / "include").rglob("*.hpp"))
    source_headers = sorted(p.relative_to(ROOT / "include") for p in (ROOT / "include").rglob("*.hpp"))
    assert installed_headers == source_headers
    assert not list(prefix.rglob("*.so")), "a headers-only install carries no module"


def test_version_matches_the_python_package(installed):
    _, _, _, prefix, _, _ = installed
    text = (prefix / "share" / "ovinta" / "cmake" / "ovintaConfigVersion.cmake").read_text()
    cmake_version = re.search(r'set\(PACKAGE_VERSION "([^"]+)"\)', text).group(1)
    python_version = re.search(r'^version = "([^"]+)"', (ROOT / "pyproject.toml").read_text(), re.M).group(1)
    assert cmake_version == python_version


def test_consumer_project_builds_and_runs(installed):
    cmake, generator, eigen, prefix, tmp, _ = installed
    build = tmp / "consumer"
    configured = run_or_fail(
        [cmake, "-S", CONSUMER, "-B", build, *generator, "-DCMAKE_BUILD_TYPE=Release",
         f"-DCMAKE_PREFIX_PATH={';'.join([str(prefix), *eigen])}"],
        "configuring the consumer")
    assert f"ovinta 0.1.0 from {prefix}" in configured.stdout
    run_or_fail([cmake, "--build", build], "building the consumer")
    result = subprocess.run([build / "consumer"], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0 and result.stdout == "ok\n", result.stdout + result.stderr


def test_consumer_asking_for_a_newer_version_is_refused(installed, tmp_path):
    cmake, generator, eigen, prefix, _, _ = installed
    project = tmp_path / "src"
    project.mkdir()
    (project / "CMakeLists.txt").write_text(
        "cmake_minimum_required(VERSION 3.18)\nproject(newer LANGUAGES CXX)\n"
        "find_package(ovinta 99 CONFIG REQUIRED)\n")
    result = subprocess.run(
        [cmake, "-S", project, "-B", tmp_path / "build", *generator,
         f"-DCMAKE_PREFIX_PATH={';'.join([str(prefix), *eigen])}"],
        capture_output=True, text=True, timeout=300)
    assert result.returncode != 0
    assert "ovintaConfigVersion.cmake" in result.stderr or "version: 0.1.0" in result.stderr
