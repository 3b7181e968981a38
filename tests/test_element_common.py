"""What every ion of ovinta.element has in common: getters, shapes, write flags,
the shared temperature grid, placeholders of one-term ions, STRUCTURE,
docstrings, re-import, and the generated data files.

Each ion is one row of IONS; an ion whose submodule was not built is skipped.
"""

import importlib
import json
import math
import operator
import pathlib
import re
import subprocess
import sys
from dataclasses import dataclass

import numpy as np
import pytest

import ovinta
from conftest import registered_doc
from element_checks import without_radiative_rates

ROOT = pathlib.Path(__file__).resolve().parent.parent


@dataclass(frozen=True)
class Ion:
    name: str
    text: str
    K: int
    n_K: bool  # has principal quantum numbers
    sigma: bool  # has photoionization cross sections
    nested: tuple = ()  # nested submodules holding f_KK in place of f_KK itself
    sigma_empty: bool = False  # K cross-section tables, all of the fixed width 0
    no_period: tuple = ()  # getters whose first docstring paragraph ends without "."
    doc_lines: int = 0  # lines of the submodule docstring, where they are fixed
    cooling_year: int = 0  # year under which the docstrings cite the cooling tables

    @property
    def fixed_empty(self):
        """The getters whose tables are typed with the fixed width 0."""
        if self.K == 1:
            return ["f_vs_T_KK"] + ["sigma_vs_nu_K"] * self.sigma
        return ["sigma_vs_nu_K"] * self.sigma_empty


IONS = [
    Ion("c_i", "C I", 158, n_K=False, sigma=True,
        no_period=("sigma_vs_nu_K",), doc_lines=4, cooling_year=2011),
    Ion("c_ii", "C II", 77, n_K=False, sigma=True, doc_lines=4, cooling_year=2011),
    Ion("c_iii", "C III", 1, n_K=False, sigma=True, doc_lines=2, cooling_year=2011),
    Ion("fe_i", "Fe I", 239, n_K=True, sigma=True, cooling_year=2012),
    Ion("fe_ii", "Fe II", 89, n_K=True, sigma=True,
        sigma_empty=True, doc_lines=3, cooling_year=2012),
    Ion("fe_iii", "Fe III", 1, n_K=True, sigma=True, doc_lines=2, cooling_year=2012),
    Ion("h_i", "H I", 19, n_K=True, sigma=False,
        nested=("oscillator_strengths_doppler", "oscillator_strengths_stark")),
    Ion("h_ii", "H II", 1, n_K=True, sigma=False),
    Ion("mg_i", "Mg I", 70, n_K=False, sigma=True, doc_lines=5, cooling_year=2012),
    Ion("mg_ii", "Mg II", 43, n_K=False, sigma=True, doc_lines=5, cooling_year=2012),
    Ion("mg_iii", "Mg III", 1, n_K=False, sigma=True, doc_lines=2, cooling_year=2012),
    Ion("n_i", "N I", 59, n_K=True, sigma=True, doc_lines=4, cooling_year=2011),
    Ion("n_ii", "N II", 1, n_K=True, sigma=True,
        no_period=("n_K",), doc_lines=3, cooling_year=2011),
    Ion("o_i", "O I", 51, n_K=True, sigma=True, doc_lines=5, cooling_year=2011),
    Ion("o_ii", "O II", 1, n_K=True, sigma=True,
        no_period=("n_K",), doc_lines=5, cooling_year=2011),
]

BODIES = {
    "Lambda_vs_T": "- Axis 0: Bivariate data (row).\n  - 0: Temperature in K.\n"
                   "  - 1: Cooling efficiency in erg s-1 cm3.\n- Axis 1: Bivariate pair index (column).\n",
    "f_vs_T_KK": "- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n"
                 "- Axis 2: Bivariate data (row).\n  - Row 0: Temperature in K.\n"
                 "  - Row 1: Effective collision strength in 1.\n- Axis 3: Bivariate pair index (column).\n",
    "E_K": "- Axis 0: Term.\n  - Energy in eV.\n",
    "f_KK": "- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n"
            "  - Oscillator strength in 1.\n",
    "sigma_vs_nu_K": "- Axis 0: Initial term (i-index).\n- Axis 1: Bivariate data (row)\n"
                     "  - Row 0: Frequency in s-1.\n  - Row 1: Cross section in cm2.\n"
                     "- Axis 2: Bivariate pair index (column).\n",
    "n_K": "- Axis 0: Term.\n  - Principal quantum number in 1.\n",
    "g_K": "- Axis 0: Term.\n  - Statistical weight in 1.\n",
}
WORDS = {
    "Lambda_vs_T": "cooling efficiency", "f_vs_T_KK": "effective collision strengths",
    "E_K": "energies", "f_KK": "oscillator strengths",
    "sigma_vs_nu_K": "photoionization cross sections", "n_K": "principal quantum numbers",
    "g_K": "statistical weights",
}
COOLING_URL = "https://doi.org/10.1088/0067-0049/199/1/20"
# The web addresses the docstrings give, the same for every ion.
ADDRESSES = {"NIST": "https://physics.nist.gov/asd",
             "TOPBASE": "https://cdsweb.u-strasbg.fr/topbase/topbase.html",
             "cooling": COOLING_URL}
SCALAR_DOCS = {
    "i": "State of ionization in 1.", "Z": "Atomic number in 1.",
    "M": "Mass number in 1 (mass in Da).", "I": "Ionization energy in eV.",
    "A_H_sun": "Element solar abundance relative to H.",
}


def submodule(ion):
    module = getattr(ovinta.element, ion.name, None)
    if module is None:
        pytest.skip(f"element.{ion.name} was not built")
    return module


@pytest.fixture(params=IONS, ids=lambda ion: ion.name)
def ion(request):
    return request.param


@pytest.fixture
def m(ion):
    return submodule(ion)


def f_KK_getters(ion, m):
    if ion.nested:
        return [getattr(m, name).f_KK for name in ion.nested]
    return [m.f_KK]


def array_getters(ion, m):
    """Every array-valued getter but Lambda_vs_T, with its name."""
    getters = [("E_K", m.E_K), ("g_K", m.g_K)] + [("f_KK", f) for f in f_KK_getters(ion, m)]
    if ion.n_K:
        getters.append(("n_K", m.n_K))
    return getters


def all_arrays(value):
    if isinstance(value, list):
        for item in value:
            yield from all_arrays(item)
    else:
        yield value


# --- names and order ---------------------------------------------------------


def test_names_in_registration_order(ion, m):
    expected = ["Lambda_vs_T", "f_vs_T_KK", "E_K", "i", "Z", "M", "I", "A_H_sun"]
    expected += list(ion.nested) or ["f_KK"]
    expected += ["sigma_vs_nu_K"] * ion.sigma + ["n_K"] * ion.n_K + ["g_K", "STRUCTURE"]
    assert [name for name in vars(m) if not name.startswith("__")] == expected


def test_missing_getters_are_absent(ion, m):
    assert hasattr(m, "sigma_vs_nu_K") == ion.sigma
    assert hasattr(m, "n_K") == ion.n_K
    assert hasattr(m, "f_KK") == (not ion.nested)


def test_only_nested_oscillator_strength_submodules(ion, m):
    modules = [name for name, value in vars(m).items() if type(value) is type(ovinta)]
    assert modules == list(ion.nested)
    for name in ion.nested:
        nested = getattr(m, name)
        assert nested.__doc__ is None
        assert [k for k in vars(nested) if not k.startswith("__")] == ["f_KK"]
        assert nested.__name__ == f"{m.__name__}.{name}"
        assert sys.modules[nested.__name__] is nested
        assert nested.__file__ == ovinta.__file__


def test_getters_take_no_arguments(ion, m):
    with pytest.raises(TypeError):
        m.E_K(0)
    with pytest.raises(TypeError):
        m.Lambda_vs_T(T=1)


# --- shapes, types and write flags --------------------------------------------


def test_shapes(ion, m):
    K = ion.K
    assert m.E_K().shape == (K,) and m.g_K().shape == (K,)
    if ion.n_K:
        assert m.n_K().shape == (K,)
    for f_KK in f_KK_getters(ion, m):
        assert f_KK().shape == ((K, K) if K > 1 else (0, 0))
    tables = m.f_vs_T_KK()
    assert type(tables) is list and len(tables) == K
    assert all(type(row) is list and len(row) == K for row in tables)
    if ion.sigma:
        assert len(m.sigma_vs_nu_K()) == (K if K > 1 else 1)


def test_every_array_is_float64_and_read_only(ion, m):
    results = [getter() for _, getter in array_getters(ion, m)] + [m.f_vs_T_KK()]
    if ion.sigma:
        results.append(m.sigma_vs_nu_K())
    for result in results:
        for array in all_arrays(result):
            assert isinstance(array, np.ndarray) and array.dtype == np.float64
            assert not array.flags.writeable
            if array.size:
                with pytest.raises(ValueError, match="read-only"):
                    array.flat[0] = 1.0


def test_tables_are_bivariate(ion, m):
    """Each f_vs_T_KK entry is 2 x N, 2 x 0 where there is no data; the filled
    ones of one ion share N and have rising temperatures."""
    widths = set()
    for row in m.f_vs_T_KK():
        for table in row:
            assert table.ndim == 2 and table.shape[0] == 2
            if table.shape[1]:
                widths.add(table.shape[1])
                assert np.all(np.diff(table[0]) > 0)
                assert np.all(table[1] >= 0)
    assert len(widths) <= 1


def test_writing_read_only_results_fails_and_copies_are_independent(ion, m):
    E = m.E_K()
    with pytest.raises(ValueError, match="read-only"):
        E[0] = 5.0
    if ion.K > 1:
        with pytest.raises(ValueError, match="read-only"):
            f_KK_getters(ion, m)[0]()[0, 0] = 1.0
    assert m.E_K()[0] == 0.0


def test_Lambda_vs_T_is_writable_and_rebuilt(ion, m):
    table = m.Lambda_vs_T()
    assert table.shape == (2, 189) and table.dtype == np.float64
    assert table.flags.writeable
    original = table.copy()
    table[:] = -1.0
    assert np.array_equal(m.Lambda_vs_T(), original)


def test_each_call_returns_new_objects(ion, m):
    getters = [getter for _, getter in array_getters(ion, m)] + [m.Lambda_vs_T, m.f_vs_T_KK]
    if ion.sigma:
        getters.append(m.sigma_vs_nu_K)
    for getter in getters:
        a, b = getter(), getter()
        assert a is not b
        for x, y in zip(all_arrays(a), all_arrays(b)):
            assert x is not y and np.array_equal(x, y)
        if isinstance(a, list):
            assert all(p is not q for p, q in zip(a, b))


def test_first_energy_is_zero(ion, m):
    assert m.E_K()[0] == 0.0
    assert np.all(m.g_K() > 0)


def test_scalars_are_floats(ion, m):
    for name in SCALAR_DOCS:
        assert type(getattr(m, name)()) is float


def test_oscillator_strengths_stand_above_no_diagonal(ion, m):
    for f_KK in f_KK_getters(ion, m):
        f = f_KK()
        assert np.all(f >= 0) and np.all(np.diag(f) == 0)


# Stated smallest and largest values (the positive ones) and the getters that
# hold them. Where estimates would reach such a value they stay one unit of
# their last digit inside it, so one entry holds it alone.
EXTREMES = [
    ("c_i", "f_vs_T_KK", 8.23e-15, 652.0), ("c_i", "f_KK", 5.5e-07, 2.13),
    ("c_ii", "f_vs_T_KK", 0.00168, 1390.0), ("c_ii", "f_KK", 1.23e-07, 3.32),
    ("c_ii", "sigma_vs_nu_K", None, 3.11e-14),
    ("fe_ii", "f_KK", 0.0001011, 1.885),
    ("mg_i", "f_vs_T_KK", 3.1e-06, 936.0), ("mg_i", "f_KK", 2.24e-09, 3.9),
    ("mg_ii", "f_vs_T_KK", 0.311, 3010.0), ("mg_ii", "f_KK", 1.725e-07, 3.89),
    ("n_i", "f_KK", 1.22e-06, 2.49), ("n_i", "sigma_vs_nu_K", 2.97e-23, 4.6e-15),
    ("o_i", "f_vs_T_KK", 4.219e-05, 164.7), ("o_i", "f_KK", 1.161e-11, 3.203),
    ("o_i", "sigma_vs_nu_K", 3.607e-29, 2.177e-14),
]


@pytest.mark.parametrize("name, getter, smallest, largest", EXTREMES, ids=lambda x: str(x))
def test_a_stated_extreme_is_held_once(name, getter, smallest, largest):
    m = submodule(next(ion for ion in IONS if ion.name == name))
    result = getattr(m, getter)()
    if getter == "f_KK":  # the forbidden and intercombination lines lie outside the bounds
        values = without_radiative_rates(result, name).ravel()
    else:  # row 1 of every table
        values = np.concatenate([table[1] for table in all_arrays(result)])
    values = values[values > 0]
    assert values.max() == largest and np.count_nonzero(values == largest) == 1
    if smallest is not None:
        assert values.min() == smallest and np.count_nonzero(values == smallest) == 1


# --- one-term placeholders ----------------------------------------------------


def test_one_term_placeholders(ion, m):
    if ion.K != 1:
        pytest.skip("not a one-term ion")
    assert m.E_K().tolist() == [0.0]
    assert m.f_KK().shape == (0, 0)
    tables = m.f_vs_T_KK()
    assert len(tables) == 1 and len(tables[0]) == 1 and tables[0][0].shape == (2, 0)
    if ion.sigma:
        sigma = m.sigma_vs_nu_K()
        assert len(sigma) == 1 and sigma[0].shape == (2, 0)


def test_fixed_width_empty_tables(ion, m):
    """Tables typed with the fixed width 0 are all 2 x 0, and the signature the
    binding library renders shows that width; run-time-width tables do not."""
    for name in ("f_vs_T_KK", "sigma_vs_nu_K"):
        if not hasattr(m, name):
            continue
        signature = getattr(m, name).__doc__.splitlines()[0]
        if name in ion.fixed_empty:
            assert '"[2, 0]"' in signature, signature
            assert all(a.shape == (2, 0) for a in all_arrays(getattr(m, name)()))
        else:
            assert '"[2, 0]"' not in signature, signature


def test_signatures_show_the_return_types(ion, m):
    """The signature the binding library renders names each getter's C++
    type: the fixed 2 x 189 cooling table, vectors, square matrices, and lists
    of 2-row tables (of fixed width 0 where the ion holds no such data)."""
    def shown(function):
        signature = function.__doc__.splitlines()[0]
        returned = signature.partition(" -> ")[2]
        return returned.count("list["), re.findall(r'"\[([^\]]*)\]"', returned), returned

    tables = [("f_vs_T_KK", 2)] + [("sigma_vs_nu_K", 1)] * ion.sigma
    expected = {"Lambda_vs_T": (0, ["2, 189"]), "E_K": (0, ["m, 1"]), "g_K": (0, ["m, 1"])}
    expected.update({name: (depth, ["2, 0" if name in ion.fixed_empty else "2, n"])
                     for name, depth in tables})
    if ion.n_K:
        expected["n_K"] = (0, ["m, 1"])
    for name, (depth, shapes) in expected.items():
        assert shown(getattr(m, name))[:2] == (depth, shapes), name
    for f_KK in f_KK_getters(ion, m):
        assert shown(f_KK)[:2] == (0, ["m, n"])
    for name in SCALAR_DOCS:
        assert shown(getattr(m, name))[2] == "float"


# --- the shared temperature grid ----------------------------------------------


def built_ions():
    return [ion for ion in IONS if hasattr(ovinta.element, ion.name)]


def test_every_ion_has_a_row_here():
    # A new ion is one data module; its row here is what runs these checks on it.
    built = {name for name in vars(ovinta.element) if not name.startswith("__")}
    generated = {path.stem for path in (ROOT / "include" / "ovinta" / "element").glob("*_i*.hpp")}
    rows = {ion.name for ion in IONS}
    assert built <= rows and generated <= rows
    assert [ion.name for ion in IONS] == sorted(rows)  # the module's order


def test_temperature_grid():
    ions = built_ions()
    if not ions:
        pytest.skip("no ion was built")
    rows = [getattr(ovinta.element, ion.name).Lambda_vs_T()[0] for ion in ions]
    T = rows[0]
    for row in rows[1:]:
        assert np.array_equal(row, T)  # identical for every ion
    assert T[0] == 10000.0 and T[188] == 1e8
    assert T[122] == 5.00e6 and T[123] == 5.01e6
    assert math.log10(T[123] / T[122]) < 0.001
    assert np.all(np.diff(T) > 0)
    # Points 123 + m follow 10^(6.7 + 0.02 m) to three significant digits.
    for k in range(66):
        exact = 10 ** (6.7 + 0.02 * k)
        assert T[123 + k] == float(f"{exact:.2e}")
    # Every point is a decimal of three significant digits.
    assert all(float(f"{t:.2e}") == t for t in T)
    # The first 123 points step by 0.020 to 0.025 dex (rounded to three digits).
    steps = np.diff(np.log10(T[:123]))
    assert np.all((steps > 0.015) & (steps < 0.03))


def test_cooling_efficiencies_are_positive(ion, m):
    assert np.all(m.Lambda_vs_T()[1] > 0)


# --- STRUCTURE ------------------------------------------------------------------


def test_structure(ion, m):
    S = m.STRUCTURE
    members = list(S.__members__.values())
    assert len(members) == ion.K
    assert [int(member) for member in members] == list(range(ion.K))
    assert [operator.index(member) for member in members] == list(range(ion.K))
    assert [member.value for member in members] == list(range(ion.K))
    assert [member.name for member in members] == list(S.__members__)
    first = members[0]
    assert int(first) == 0
    assert m.E_K()[first] == 0.0  # the index protocol selects the term
    for name in S.__members__:
        assert not hasattr(m, name)  # members are not exported
    assert first == members[0] and hash(first) == hash(members[0])
    assert first != 0 and not (first == 0)
    with pytest.raises(TypeError):
        first + 1
    with pytest.raises(TypeError):
        first < members[-1]
    with pytest.raises(TypeError):
        first | members[-1]
    assert [S(k) for k in range(ion.K)] == members  # the class gives the member of a value


def test_structures_of_different_ions_never_compare_equal():
    ions = built_ions()
    if len(ions) < 2:
        pytest.skip("needs two ions")
    a = getattr(ovinta.element, ions[0].name).STRUCTURE
    b = getattr(ovinta.element, ions[1].name).STRUCTURE
    assert a is not b
    first_a, first_b = list(a.__members__.values())[0], list(b.__members__.values())[0]
    assert int(first_a) == int(first_b) == 0 and first_a != first_b


# --- docstrings -----------------------------------------------------------------


def test_docstrings(ion, m):
    assert m.__doc__.startswith(f"{ion.text} data by ") and m.__doc__.endswith(".\n")
    if ion.doc_lines:
        assert m.__doc__.count("\n") == ion.doc_lines
    if ion.cooling_year:
        # One citation of the cooling tables, directly followed by their address.
        citation = f"Gnat & Ferland ({ion.cooling_year})"
        assert citation in m.__doc__
        assert registered_doc(m.Lambda_vs_T).partition("\n\n")[0] == (
            f"{ion.text} cooling efficiency by {citation}({COOLING_URL}).")
    getters = [("Lambda_vs_T", m.Lambda_vs_T), ("f_vs_T_KK", m.f_vs_T_KK)]
    getters += array_getters(ion, m)
    if ion.sigma:
        getters.append(("sigma_vs_nu_K", m.sigma_vs_nu_K))
    for name, getter in getters:
        doc = registered_doc(getter)
        first, blank, body = doc.partition("\n\n")
        assert blank and body == BODIES[name], name
        assert first.startswith(f"{ion.text} {WORDS[name]}"), name
        assert first.endswith(".") != (name in ion.no_period), name
    assert registered_doc(m.E_K).endswith("- Axis 0: Term.\n  - Energy in eV.\n")
    for name, text in SCALAR_DOCS.items():
        assert registered_doc(getattr(m, name)) == text


def test_every_web_address_is_one_of_the_project_s(ion, m):
    docs = [m.__doc__] + [function.__doc__ for name, function in vars(m).items()
                          if callable(function) and not name.startswith("__")
                          and name != "STRUCTURE"]
    text = "\n".join(docs)
    assert set(re.findall(r"\((https?://[^)\s]*)\)", text)) <= set(ADDRESSES.values())
    for database in ("NIST", "TOPBASE"):
        for address in re.findall(database + r"\s\((https?://[^)]*)\)", text):
            assert address == ADDRESSES[database]


# --- re-import ------------------------------------------------------------------


def test_reimport_after_removal_from_sys_modules():
    ions = built_ions()
    if not ions:
        pytest.skip("no ion was built")
    old = {name: module for name, module in sys.modules.items()
           if name == "ovinta" or name.startswith("ovinta.")}
    structures = {ion.name: getattr(ovinta.element, ion.name).STRUCTURE for ion in ions}
    try:
        for name in old:
            del sys.modules[name]
        fresh = importlib.import_module("ovinta")
        assert fresh is not old["ovinta"]
        for ion in ions:
            m = getattr(fresh.element, ion.name)
            assert m is not old[f"ovinta.element.{ion.name}"]
            # The binding library keeps one type per enumeration: the same class.
            assert m.STRUCTURE is structures[ion.name]
            assert len(m.STRUCTURE.__members__) == ion.K
            assert m.E_K()[list(m.STRUCTURE.__members__.values())[-1]] == m.E_K()[-1]
            assert m.Lambda_vs_T().shape == (2, 189)
            # Getters are registered once, not as overloads of the first import's.
            assert "Overloaded" not in m.E_K.__doc__
            for name in ion.nested:
                nested = getattr(m, name)
                assert sys.modules[nested.__name__] is nested
                assert nested.f_KK().shape == (ion.K, ion.K)
    finally:
        for name in [n for n in sys.modules if n == "ovinta" or n.startswith("ovinta.")]:
            del sys.modules[name]
        sys.modules.update(old)


# --- generated data files -------------------------------------------------------


PROVENANCE = ROOT / "provenance" / "elements.json"
DATA = ROOT.parent / "shared" / "data"
ORIGINS = {"given", "published", "approximation", "mixed"}


def origins(record):
    if isinstance(record, dict):
        if "origin" in record:
            yield record
        for value in record.values():
            yield from origins(value)
    elif isinstance(record, list):
        for value in record:
            yield from origins(value)


def test_provenance_covers_every_getter(ion, m):
    record = json.loads(PROVENANCE.read_text())
    entry = record["ions"][ion.name]
    assert entry["K"] == ion.K and entry["text"] == ion.text
    expected = {"Lambda_vs_T", "f_vs_T_KK", "E_K", "scalars", "g_K", "STRUCTURE"}
    expected |= {f"{name}.f_KK" for name in ion.nested} or {"f_KK"}
    expected |= {"sigma_vs_nu_K"} if ion.sigma else set()
    expected |= {"n_K"} if ion.n_K else set()
    assert set(entry["getters"]) == expected
    assert entry["getters"]["STRUCTURE"]["labels"] == list(m.STRUCTURE.__members__)
    for part in origins(entry):
        assert part["origin"] in ORIGINS
        if part["origin"] == "published":
            keys = [part["source"]] if "source" in part else [
                key for joined in part["pairs per source"] for key in joined.split("+")]
            assert keys and all(key in record["sources"] for key in keys)
        if part["origin"] == "approximation":
            assert part.get("formula")


def not_met_in(record):
    if isinstance(record, dict):
        for key, value in record.items():
            if key == "stated but not met":
                yield value
            else:
                yield from not_met_in(value)
    elif isinstance(record, list):
        for value in record:
            yield from not_met_in(value)


def test_every_statistic_not_met_is_gathered_in_one_place():
    """The top-level "stated but not met" holds, per ion and getter, every
    such entry of the getters' own records, and nothing else."""
    record = json.loads(PROVENANCE.read_text())
    gathered = {}
    for name, entry in record["ions"].items():
        for getter, getter_record in entry["getters"].items():
            for found in not_met_in(getter_record):
                gathered.setdefault(name, {}).setdefault(getter, {}).update(found)
    assert record["stated but not met"] == gathered
    # the strong lines change the stated pair counts of these ions
    assert {name for name, getters in gathered.items()
            if "pair count" in getters.get("f_KK", {})} == {"c_i", "c_ii", "fe_i", "fe_ii",
                                                            "mg_i", "mg_ii"}


def test_generated_files_are_up_to_date():
    """Running the generator again on the shared data reproduces the files."""
    if not DATA.is_dir():
        pytest.skip("the shared data folder is not beside the repository")
    result = subprocess.run([sys.executable, str(ROOT / "tools" / "generate_elements.py"),
                             "--check", "--data", str(DATA)], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr


# --- forbidden and intercombination lines -----------------------------------------
#
# Term-averaged radiative rates, sum over upper levels u and lower levels l of
# g_u A_ul / g of the upper term, of the published line lists (NIST dumps of the
# Cloudy code, CMFGEN, CHIANTI, Tayal & Zatsarinny 2018): the decays of the
# metastable terms behind [O I] 557.7 nm, C II] 232.5 nm, [C I] 872.7/982.4 nm,
# [N I] 520/346.6/1040 nm and [Fe II]. The oscillator strengths must give them
# back through the spontaneous-emission rate with the ion's own energies and weights.
REFERENCE_RATES = [
    ("o_i", (1, 2), 1.26, 1.1),  # 1S - 1D
    ("c_ii", (0, 1), 127.7, 1.5), ("c_ii", (0, 2), 9.89, 1.5), ("c_ii", (0, 3), 44.3, 1.5),
    ("c_i", (3, 4), 0.599, 1.5), ("c_i", (1, 3), 7.3e-5, 1.5), ("c_i", (2, 3), 2.2e-4, 1.5),
    ("c_i", (1, 4), 2.3e-3, 1.5),
    ("n_i", (0, 1), 1.27e-5, 1.5), ("n_i", (0, 2), 5.2e-3, 1.5), ("n_i", (1, 2), 0.088, 1.5),
    ("fe_ii", (0, 1), 2.2e-5, 2.0), ("fe_ii", (0, 2), 5.6e-3, 2.0), ("fe_ii", (1, 2), 4.5e-3, 2.0),
]


@pytest.mark.parametrize("name, pair, reference, factor", REFERENCE_RATES,
                         ids=lambda x: str(x))
def test_forbidden_lines_decay_at_their_published_rates(name, pair, reference, factor):
    m = getattr(ovinta.element, name, None)
    if m is None:
        pytest.skip(f"{name} was not built")
    R = ovinta.transition.spontaneous_emission.R_KK(m.f_KK(), m.g_K(), m.E_K())
    i, j = pair
    assert 1 / factor <= R[j, i] / reference <= factor, R[j, i]
