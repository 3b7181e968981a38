"""Import of the extension module: version check, execution slot, submodule tree."""

import importlib
import importlib.machinery
import importlib.util
import os
import subprocess
import sys

import pytest

import ovinta

GROUPS = ["element", "math", "optics", "population", "spectrum", "thermodynamics", "transition"]
MODULE_DOC = "Statistical equilibrium (LTE and NLTE) calculation header-only library."


def _ovinta_submodules():
    return {name: mod for name, mod in sys.modules.items() if name.startswith("ovinta.")}


# ---------------------------------------------------------------- version check

# The companion module is built for the running interpreter (checked below),
# so the version texts can be formed before it is built.
MAJOR, MINOR = sys.version_info[:2]
BUILD = f"{MAJOR}.{MINOR}"


@pytest.mark.parametrize(
    "runtime",
    [
        BUILD,
        f"{BUILD}.0 (main, Jan  1 2026, 00:00:00) [GCC 12.2.0]",
        f"{BUILD}.20 (default) [Clang]",
        f"{BUILD}+ (heads/main)",
    ],
)
def test_version_text_of_the_build_is_accepted(spine, runtime):
    assert spine.version_matches(BUILD, runtime)
    spine.check_version(runtime)  # raises nothing


@pytest.mark.parametrize(
    "runtime",
    [
        f"{BUILD}0",
        f"{BUILD}0.0 (main)",
        f"{BUILD}1",
        f"{MAJOR}.{MINOR + 1}.1 (main)",
        f"{MAJOR}.{MINOR - 1}.9 (main)",
        "2.7.18 (default, Apr 20 2020) [GCC 9.3.0]",
        f"{MAJOR}.",
        "",
    ],
)
def test_other_interpreter_versions_are_rejected_with_the_whole_text(spine, runtime):
    assert not spine.version_matches(BUILD, runtime)
    with pytest.raises(ImportError) as info:
        spine.check_version(runtime)
    assert str(info.value) == (
        f"Python version mismatch: module was compiled for Python {BUILD}, "
        f"but the interpreter version is incompatible: {runtime}."
    )


def test_build_version_is_the_running_interpreter(spine):
    assert spine.build_version == BUILD


# ---------------------------------------------------------------- the tree

def test_module_docstring():
    assert ovinta.__doc__ == MODULE_DOC


@pytest.mark.parametrize("group", GROUPS)
def test_groups_exist_without_docstring(group):
    module = getattr(ovinta, group)
    assert module.__doc__ is None
    assert module.__name__ == f"ovinta.{group}"
    assert sys.modules[f"ovinta.{group}"] is module


def test_groups_are_created_in_order():
    names = [name for name in vars(ovinta) if name in GROUPS]
    assert names == GROUPS


def test_every_submodule_shares_the_file_of_the_module():
    submodules = _ovinta_submodules()
    assert submodules
    for name, module in submodules.items():
        assert module.__file__ == ovinta.__file__, name


def test_every_registered_submodule_is_an_attribute_of_its_parent():
    for name, module in _ovinta_submodules().items():
        parent_name, _, leaf = name.rpartition(".")
        assert getattr(sys.modules[parent_name], leaf) is module


def test_submodules_import_by_full_name():
    for name, module in _ovinta_submodules().items():
        assert importlib.import_module(name) is module


# ---------------------------------------------------------------- fresh interpreters

def _run(code):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(
        [os.path.dirname(ovinta.__file__)] + [p for p in sys.path if p]
    )
    return subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True, env=env, timeout=120
    )


def test_import_does_not_load_numpy():
    result = _run("import sys, ovinta; print('numpy' in sys.modules)")
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "False"


def test_import_after_removal_from_sys_modules_gives_a_working_module():
    code = """
import sys
import ovinta
first = ovinta
names = sorted(n for n in sys.modules if n.startswith('ovinta'))
del sys.modules['ovinta']
import ovinta
assert ovinta is not first
assert ovinta.__doc__ == first.__doc__
assert sorted(n for n in sys.modules if n.startswith('ovinta')) == names
for name in names[1:]:
    module = sys.modules[name]
    assert module.__file__ == ovinta.__file__
    for attr, value in vars(module).items():
        doc = getattr(value, '__doc__', None) or ''
        # a function registered twice would show pybind11's overload listing
        assert 'Overloaded function' not in doc, (name, attr)
# and once more with every submodule removed as well
for name in list(sys.modules):
    if name == 'ovinta' or name.startswith('ovinta.'):
        del sys.modules[name]
import ovinta
assert sorted(n for n in sys.modules if n.startswith('ovinta')) == names
print('ok')
"""
    result = _run(code)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "ok"


# ---------------------------------------------------------------- failing bodies

def _load_companion(spine, name):
    path = spine.__file__
    loader = importlib.machinery.ExtensionFileLoader(name, path)
    spec = importlib.util.spec_from_file_location(name, path, loader=loader)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_binder_raising_a_python_error_fails_the_import_with_its_cause(spine):
    with pytest.raises(ImportError) as info:
        _load_companion(spine, "_ovinta_spine_fail_python")
    error = info.value
    assert str(error) == "initialization failed"
    assert isinstance(error.__cause__, ZeroDivisionError)
    assert str(error.__cause__) == "binder failed on purpose"
    assert error.__context__ is error.__cause__
    # submodules created before the failure stay registered
    assert "_ovinta_spine_fail_python.created_before_failure" in sys.modules


def test_binder_raising_a_standard_exception_fails_the_import_with_its_message(spine):
    with pytest.raises(ImportError) as info:
        _load_companion(spine, "_ovinta_spine_fail_std")
    assert str(info.value) == "standard failure on purpose"
    assert info.value.__cause__ is None


def test_companion_module_builds_its_tree_with_the_same_registration(spine):
    assert spine.group.__doc__ is None
    assert spine.group.leaf.__file__ == spine.__file__
    assert sys.modules["_ovinta_spine_test.group.leaf"] is spine.group.leaf
