"""Hydrogen: element.h_i (principal levels n = 1 to 19) and element.h_ii (the
proton): the fixed values, the shapes of the tables, the two oscillator
strength sets of H I, and the exact docstrings."""

import math
import sys

import numpy as np
import pytest

import ovinta
from conftest import registered_doc

h_i = getattr(ovinta.element, "h_i", None)
h_ii = getattr(ovinta.element, "h_ii", None)
pytestmark = pytest.mark.skipif(h_i is None or h_ii is None, reason="hydrogen was not built")

NIST = "NIST\n(https://physics.nist.gov/asd)"
FIRST = "Hillier & Miller (1998) (hydrogenic levels and oscillator strengths; energies NIST)"
SECOND = "Przybilla & Butler (2004)"
COOLING = "Gnat & Ferland (2012)"
COOLING_URL = "(https://doi.org/10.1088/0067-0049/199/1/20)"

E_K = [0, 10.198830319537477, 12.087506215813217, 12.748539388262216, 13.05450241198387,
       13.220705128239013, 13.320919225857136, 13.385962029699083, 13.43055516026361,
       13.462452365859226, 13.486052690043485, 13.504002670645084, 13.517971980104596,
       13.529056198151366, 13.537998376064667, 13.545316899111853, 13.551382306575816,
       13.556465182786901, 13.560766816068242]

T_COLLISIONS = [2500, 5000, 7500, 10000, 15000, 20000, 25000, 30000, 40000, 50000, 60000, 80000]
COLLISION_ROWS = {
    (0, 1): [0.64, 0.698, 0.757, 0.809, 0.897, 0.978, 1.06, 1.15, 1.32, 1.51, 1.68, 2.02],
    (0, 6): [0.0503, 0.0672, 0.0786, 0.0874, 0.1, 0.11, 0.116, 0.121, 0.127, 0.131, 0.134, 0.136],
    (1, 2): [23.5, 27.8, 30.9, 33.8, 40.1, 47.1, 54.5, 62, 77.1, 91.4, 105, 129],
    (5, 6): [6810, 11700, 15000, 17300, 20300, 22100, 23300, 24100, 25200, 26000, 26900, 29000],
}

STARK = {
    0: (1, [0.416, 0.0791, 0.029]),
    1: (2, [0.641, 0.119, 0.0447, 0.0221, 0.0127, 0.00803, 0.00543, 0.00385]),
    2: (3, [0.843, 0.151, 0.0558, 0.0277, 0.016, 0.0102, 0.00698]),
    3: (4, [1.04, 0.179, 0.0654]),
}
STARK_PAIRS = {(i, j): f for i, (j0, fs) in STARK.items() for j, f in enumerate(fs, start=j0)}

DOPPLER_GIVEN = {(0, 1): 0.416, (3, 7): 0.0323, (3, 18): 0.0012, (1, 10): 0.00284}
DOPPLER_GIVEN.update(zip([(0, j) for j in range(4, 19)], [
    0.0139, 0.0078, 0.00482, 0.00318, 0.00222, 0.00161, 0.0012, 0.00092, 0.000723, 0.000577,
    0.000468, 0.000385, 0.000321, 0.00027, 0.000229]))
DOPPLER_GIVEN.update(zip([(n, n + 1) for n in range(4, 18)], [
    1.23, 1.09, 1.62, 1.81, 2, 1.66, 1.8, 1.94, 2.08, 2.23, 2.37, 2.51, 2.65, 2.8]))


def nonzero_pairs(f):
    return {(int(i), int(j)) for i, j in zip(*np.nonzero(f))}


# --- H I ------------------------------------------------------------------------


def test_h_i_levels():
    n = np.arange(1, 20)
    assert h_i.E_K().tolist() == E_K
    assert h_i.n_K().tolist() == n.tolist()
    assert h_i.g_K().tolist() == (2 * n**2).tolist()
    # Energies approach the ionization energy like a Rydberg series (NIST level
    # energies differ from the Bohr levels by fine structure, below 1e-5 eV).
    bohr = h_i.I() * (1 - 1 / n.astype(float) ** 2)
    assert np.max(np.abs(h_i.E_K() - bohr)) < 1e-5


def test_h_i_scalars():
    assert (h_i.i(), h_i.Z(), h_i.M(), h_i.I(), h_i.A_H_sun()) == (0, 1, 1, 13.598434599702, 1)


def test_h_i_structure():
    S = h_i.STRUCTURE
    assert list(S.__members__) == [f"LS_{n}" for n in range(1, 20)]
    assert int(S.LS_19) == 18 and int(S.LS_1) == 0
    assert h_i.n_K()[S.LS_7] == 7.0
    assert not hasattr(h_i, "LS_1")


def test_h_i_has_no_f_KK_and_no_cross_sections():
    assert not hasattr(h_i, "f_KK")
    assert not hasattr(h_i, "sigma_vs_nu_K")


def test_h_i_collision_strength_pairs():
    tables = h_i.f_vs_T_KK()
    filled = {(i, j) for i in range(19) for j in range(19) if tables[i][j].shape[1]}
    assert filled == {(i, j) for i in range(7) for j in range(i + 1, 7)}
    for i, j in filled:
        assert tables[i][j].shape == (2, 12)
        assert tables[i][j][0].tolist() == T_COLLISIONS
        assert np.all(tables[i][j][1] > 0)
    for i, j in [(0, 7), (1, 0), (18, 18), (6, 7), (0, 0)]:
        assert tables[i][j].shape == (2, 0)


@pytest.mark.parametrize("pair", sorted(COLLISION_ROWS))
def test_h_i_collision_strength_rows(pair):
    i, j = pair
    assert h_i.f_vs_T_KK()[i][j][1].tolist() == COLLISION_ROWS[pair]


def test_h_i_collision_strengths_are_smooth():
    """No table jumps by more than a factor 2 between neighbouring temperatures
    (a misplaced decimal point would)."""
    tables = h_i.f_vs_T_KK()
    for i in range(7):
        for j in range(i + 1, 7):
            ratios = tables[i][j][1][1:] / tables[i][j][1][:-1]
            assert np.all((ratios > 0.5) & (ratios < 2)), (i, j)


def test_stark_set():
    f = h_i.oscillator_strengths_stark.f_KK()
    assert f.shape == (19, 19) and not f.flags.writeable
    assert nonzero_pairs(f) == set(STARK_PAIRS)
    for (i, j), value in STARK_PAIRS.items():
        assert f[i, j] == value


def test_doppler_set():
    f = h_i.oscillator_strengths_doppler.f_KK()
    assert f.shape == (19, 19) and not f.flags.writeable
    upper = {(i, j) for i in range(19) for j in range(i + 1, 19)}
    expected = (upper - set(STARK_PAIRS)) | {(0, 1)}
    assert len(expected) == 151
    assert nonzero_pairs(f) == expected
    for (i, j), value in DOPPLER_GIVEN.items():
        assert f[i, j] == value, (i, j)


def test_the_two_sets_cover_every_pair_once_but_lyman_alpha():
    doppler = h_i.oscillator_strengths_doppler.f_KK()
    stark = h_i.oscillator_strengths_stark.f_KK()
    upper = {(i, j) for i in range(19) for j in range(i + 1, 19)}
    assert nonzero_pairs(doppler) | nonzero_pairs(stark) == upper
    assert nonzero_pairs(doppler) & nonzero_pairs(stark) == {(0, 1)}
    assert doppler[0, 1] == stark[0, 1] == 0.416
    assert doppler[0, 2] == 0 and stark[0, 2] == 0.0791
    assert doppler[1, 10] == 0.00284 and stark[1, 10] == 0


def kramers(n, m):
    """Semiclassical (Kramers) absorption oscillator strength n -> m of hydrogen."""
    return 32 / (3 * math.pi * math.sqrt(3)) / (n**5 * m**3) / (1 / n**2 - 1 / m**2) ** 3


def test_doppler_values_are_hydrogenic():
    """The entries not fixed one by one are exact hydrogenic values: below the
    Kramers value by a bound-bound Gaunt factor between 0.8 and 1."""
    f = h_i.oscillator_strengths_doppler.f_KK()
    for i, j in nonzero_pairs(f) - set(DOPPLER_GIVEN):
        assert 0.8 < f[i, j] / kramers(i + 1, j + 1) < 1.0, (i, j)
    # Along each series the strengths fall with the upper level.
    for i in range(19):
        row = [f[i, j] for j in range(i + 2, 19) if f[i, j] and f[i, j - 1]]
        assert all(a > b for a, b in zip(row, row[1:])), i


def test_h_i_cooling_efficiency():
    T, Lambda = h_i.Lambda_vs_T()
    assert Lambda[0] == 4.59e-24 and T[0] == 1e4
    assert Lambda[-1] == 3.1e-19 and T[-1] == 1e8
    peak = Lambda.max()
    assert peak == 1.1e-18
    assert T[Lambda == peak].tolist() == [t for t in T if 8.74e5 <= t <= 1.25e6]
    assert T[Lambda == peak][0] == 8.74e5 and T[Lambda == peak][-1] == 1.25e6


def test_h_i_nested_submodules():
    for name in ("oscillator_strengths_doppler", "oscillator_strengths_stark"):
        nested = getattr(h_i, name)
        assert nested.__doc__ is None
        assert sys.modules[f"{h_i.__name__}.{name}"] is nested
    __import__(f"{h_i.__name__}.oscillator_strengths_stark")


def test_h_i_docstrings():
    assert h_i.__doc__ == f"H I data by {FIRST}, {SECOND}, {NIST}.\n"
    first = {
        h_i.Lambda_vs_T: f"H I cooling efficiency by {COOLING}{COOLING_URL}.",
        h_i.f_vs_T_KK: f"H I effective collision strengths by {FIRST}, {SECOND}.",
        h_i.E_K: f"H I energies by {FIRST}.",
        h_i.oscillator_strengths_doppler.f_KK:
            f"H I oscillator strengths (Doppler profile) by {FIRST}.",
        h_i.oscillator_strengths_stark.f_KK:
            f"H I oscillator strengths (Stark profile) by {FIRST}.",
        h_i.n_K: f"H I principal quantum numbers by {FIRST}.",
        h_i.g_K: f"H I statistical weights by {FIRST}.",
    }
    for getter, text in first.items():
        assert registered_doc(getter).partition("\n\n")[0] == text
    assert registered_doc(h_i.oscillator_strengths_stark.f_KK) == (
        f"H I oscillator strengths (Stark profile) by {FIRST}.\n\n"
        "- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n"
        "  - Oscillator strength in 1.\n")


# --- H II -----------------------------------------------------------------------


def test_h_ii_values():
    assert h_ii.E_K().tolist() == [0.0]
    assert h_ii.n_K().tolist() == [1.0]
    assert h_ii.g_K().tolist() == [1.0]
    assert h_ii.f_KK().shape == (0, 0) and not h_ii.f_KK().flags.writeable
    tables = h_ii.f_vs_T_KK()
    assert len(tables) == 1 and len(tables[0]) == 1 and tables[0][0].shape == (2, 0)
    assert (h_ii.i(), h_ii.Z(), h_ii.M(), h_ii.I(), h_ii.A_H_sun()) == (1, 1, 1, 0, 1)
    assert h_i.I() == 13.598434599702 and h_ii.I() == 0.0


def test_h_ii_structure_and_names():
    assert list(h_ii.STRUCTURE.__members__) == ["LS_1"]
    assert int(h_ii.STRUCTURE.LS_1) == 0
    assert h_ii.STRUCTURE.LS_1 != h_i.STRUCTURE.LS_1
    assert hasattr(h_ii, "f_KK") and not hasattr(h_ii, "sigma_vs_nu_K")


def test_h_ii_cooling_efficiency():
    T, Lambda = h_ii.Lambda_vs_T()
    assert np.array_equal(T, h_i.Lambda_vs_T()[0])
    assert Lambda[0] == 6.26e-25 and Lambda[-1] == 1.37e-23
    assert np.all(np.diff(Lambda) >= 0)


def test_h_ii_docstrings():
    assert h_ii.__doc__ == f"H II data by {FIRST}, {NIST}.\n"
    first = {
        h_ii.Lambda_vs_T: f"H II cooling efficiency by {COOLING}\n{COOLING_URL}.",
        h_ii.f_vs_T_KK: "H II effective collision strengths.",
        h_ii.E_K: "H II energies from NIST (https://physics.nist.gov/asd).",
        h_ii.f_KK: "H II oscillator strengths.",
        h_ii.n_K: f"H II principal quantum numbers by {FIRST}.",
        h_ii.g_K: f"H II statistical weights by {FIRST}.",
    }
    for getter, text in first.items():
        assert registered_doc(getter).partition("\n\n")[0] == text
    assert registered_doc(h_ii.f_KK) == (
        "H II oscillator strengths.\n\n- Axis 0: Initial term (i-index).\n"
        "- Axis 1: Final term (j-index).\n  - Oscillator strength in 1.\n")
