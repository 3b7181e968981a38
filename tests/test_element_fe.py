"""Iron: element.fe_ii (89 LS terms) and element.fe_iii (the ground term of
Fe III): the term list and its label rules, the fixed level data and scalars,
the structure of the collision-strength and oscillator-strength tables with
their telling entries and extremes, the empty tables, the cooling rows, the
exact docstrings, and Fe II + Fe III put through LTE and one NLTE step."""

import csv
import json
import pathlib
import re

import numpy as np
import pytest
from scipy import constants

import ovinta
from conftest import registered_doc
from element_checks import (
    radiative_rate_pairs, without_radiative_rates, assert_rates_valid, check_estimates_obey_selection_rules, excitation_and_photo_rates, lotz_vs_v, maxwell_vs_v, recombination_rates,
    stage_data, threshold_speed,
)

fe_ii = getattr(ovinta.element, "fe_ii", None)
fe_iii = getattr(ovinta.element, "fe_iii", None)
pytestmark = pytest.mark.skipif(fe_ii is None or fe_iii is None, reason="iron was not built")

NIST_URL = "https://physics.nist.gov/asd"
COOLING = "Gnat & Ferland (2012)"
COOLING_URL = "(https://doi.org/10.1088/0067-0049/199/1/20)"
TERM_DATA = ("Hillier & Miller (1998) (CMFGEN energies and collision data), Kurucz (gfall) "
             "and Tayal & Zatsarinny (2018) (multiplet oscillator strengths; Kramers estimates "
             "elsewhere)")
SECOND, THIRD = "Zhang & Pradhan (1995)", "Tayal & Zatsarinny (2018)"

LABELS = """
LS_Ar_3d6_5D_4s_a6D LS_Ar_3d7_a4F LS_Ar_3d6_5D_4s_a4D LS_Ar_3d7_a4P LS_Ar_3d7_a2G
LS_Ar_3d7_a2P LS_Ar_3d7_a2H LS_Ar_3d7_a2D2 LS_Ar_3d6_3P2_4s_b4P LS_Ar_3d6_3H_4s_a4H
LS_Ar_3d6_3F2_4s_b4F LS_Ar_3d5_4s2_a6S LS_Ar_3d6_3G_4s_a4G LS_Ar_3d6_3P2_4s_b2P LS_Ar_3d6_3H_4s_b2H
LS_Ar_3d6_3F2_4s_a2F LS_Ar_3d6_3G_4s_b2G LS_Ar_3d6_3D_4s_b4D LS_Ar_3d7_b2F LS_Ar_3d6_1I_4s_a2I
LS_Ar_3d6_1G2_4s_c2G LS_Ar_3d6_3D_4s_b2D LS_Ar_3d6_1S2_4s_a2S LS_Ar_3d6_1D2_4s_c2D LS_Ar_3d6_5D_4p_z6Do
LS_Ar_3d6_5D_4p_z6Fo LS_Ar_3d6_5D_4p_z6Po LS_Ar_3d6_5D_4p_z4Fo LS_Ar_3d6_5D_4p_z4Do LS_Ar_3d6_1F_4s_c2F
LS_Ar_3d6_5D_4p_z4Po LS_Ar_3d7_d2D1 LS_Ar_3d6_3P1_4s_c4P LS_Ar_3d6_3F1_4s_c4F LS_Ar_3d5_6S_4s_4p_3Po_z8Po
LS_Ar_3d5_4s2_b4G LS_Ar_3d6_3P1_4s_c2P LS_Ar_3d6_3F1_4s_d2F LS_Ar_3d5_4s2_d4P LS_Ar_3d6_1G1_4s_d2G
LS_Ar_3d6_3P2_4p_z4So LS_Ar_3d5_4s2_c4D LS_Ar_3d6_3P2_4p_y4Po LS_Ar_3d6_3H_4p_z4Go LS_Ar_3d6_3H_4p_z4Ho
LS_Ar_3d6_3H_4p_z4Io LS_Ar_3d6_3P2_4p_z2Do LS_Ar_3d5_6S_4s_4p_3Po_y6Po LS_Ar_3d6_3F2_4p_y4Fo LS_Ar_3d6_3H_4p_z2Go
LS_Ar_3d6_3P2_4p_y4Do LS_Ar_3d6_3H_4p_z2Io LS_Ar_3d6_3F2_4p_x4Do LS_Ar_3d6_3F2_4p_y4Go LS_Ar_3d6_3F2_4p_z2Fo
LS_Ar_3d6_3P2_4p_z2Po LS_Ar_3d6_3F2_4p_y2Go LS_Ar_3d6_3H_4p_z2Ho LS_Ar_3d6_3G_4p_x4Go LS_Ar_3d6_3P2_4p_z2So
LS_Ar_3d6_3G_4p_x4Fo LS_Ar_3d6_3G_4p_y4Ho LS_Ar_3d6_3F2_4p_y2Do LS_Ar_3d6_3G_4p_y2Ho LS_Ar_3d5_6S_4s_4p_3Po_x4Po
LS_Ar_3d6_3G_4p_y2Fo LS_Ar_3d6_3G_4p_x2Go LS_Ar_3d6_1I_4p_z2Ko LS_Ar_3d6_3D_4p_w4Po LS_Ar_3d6_1G2_4p_x2Ho
LS_Ar_3d6_3D_4p_w4Fo LS_Ar_3d6_3D_4p_w4Do LS_Ar_3d6_1G2_4p_x2Fo LS_Ar_3d6_1G2_4p_w2Go LS_Ar_3d6_3D_4p_y2Po
LS_Ar_3d5_4s2_4F LS_Ar_3d6_1I_4p_w2Ho LS_Ar_3d6_1I_4p_y2Io LS_Ar_3d6_3D_4p_x2Do LS_Ar_3d6_3D_4p_w2Fo
LS_Ar_3d6_1S2_4p_x2Po LS_Ar_3d5_4s2_2H LS_Ar_3d6_1D2_4p_v2Fo LS_Ar_3d6_5D_5s_e6D LS_Ar_3d6_3G_5s_e2G
LS_Ar_3d6_1D2_4p_w2Do LS_Ar_3d6_1D2_4p_w2Po LS_Ar_3d5_6S_4s_4p_1Po_x6Po LS_Ar_3d6_5D_5s_e4D
""".split()
K = 89

# --- term list and labels --------------------------------------------------------


def term(label):
    """(2S+1, L, odd) of a label's last token."""
    m = re.fullmatch(r"[a-z]?([2468])([SPDFGHIK])(o?)[12]?", label.rsplit("_", 1)[1])
    assert m, label
    return int(m[1]), "SPDFGHIK".index(m[2]), m[3] == "o"


def configuration(label):
    return " ".join(t for t in label.split("_")[2:] if re.fullmatch(r"[345][spd]\d?", t))


def test_structure_lists_the_terms_in_value_order():
    S = fe_ii.STRUCTURE
    assert list(S.__members__) == LABELS
    assert [int(v) for v in S.__members__.values()] == list(range(K))
    assert int(S.LS_Ar_3d6_5D_4s_a6D) == 0 and int(S.LS_Ar_3d7_a4F) == 1
    assert int(S.LS_Ar_3d6_3G_5s_e2G) == 84 and int(S.LS_Ar_3d6_5D_5s_e4D) == 88
    assert S(1) == S.LS_Ar_3d7_a4F
    assert not hasattr(fe_ii, "LS_Ar_3d7_a4F")


def test_label_grammar():
    grammar = re.compile(
        r"LS_Ar_(3d7|3d6_(5D|3H|3G|3D|1I|1F|3P[12]|3F[12]|1G[12]|1S2|1D2)_(4s|4p|5s)"
        r"|3d5_4s2|3d5_6S_4s_4p_[31]Po)_[a-ev-z]?[2468][SPDFGHIK]o?[12]?")
    for label in LABELS:
        assert grammar.fullmatch(label), label
        assert 13 <= len(label) <= 27
    assert len({label.rsplit("_", 1)[1] for label in LABELS}) == K
    counts = {}
    for label in LABELS:
        counts[configuration(label)] = counts.get(configuration(label), 0) + 1
    assert counts == {"3d6 4s": 22, "3d7": 8, "3d5 4s2": 6, "3d6 4p": 46, "3d5 4s 4p": 4,
                      "3d6 5s": 3}
    # Odd parity marks exactly the terms with a 4p electron.
    assert [term(label)[2] for label in LABELS] == ["4p" in label for label in LABELS]
    assert sum(term(label)[2] for label in LABELS) == 50


# --- level data and scalars --------------------------------------------------------

E_GIVEN = {
    0: 0.0, 1: 0.24799283037098357, 11: 2.8394013646328498, 24: 4.747789494955757,
    34: 6.478814968059164, 42: 7.488847990953922, 43: 7.488969993150158,
    45: 7.571311963573481, 83: 9.653295985002964, 84: 9.669105815368018,
    88: 9.843762091664924,
}


def test_energies():
    E = fe_ii.E_K()
    assert E.shape == (K,) and not E.flags.writeable
    for k, value in E_GIVEN.items():
        assert E[k] == value, k
    assert np.all(np.diff(E) > 0)
    assert E[43] - E[42] == pytest.approx(0.000122, abs=5e-7)
    assert np.min(np.diff(E)) == E[43] - E[42]  # the closest neighbours
    assert E.max() < fe_ii.I()


@pytest.mark.parametrize("label, g", [
    ("LS_Ar_3d5_4s2_4F", 28), ("LS_Ar_3d5_4s2_2H", 22), ("LS_Ar_3d6_1S2_4s_a2S", 2),
    ("LS_Ar_3d6_3P2_4p_z2So", 2), ("LS_Ar_3d6_3H_4p_z4Io", 52), ("LS_Ar_3d6_5D_4s_a6D", 30),
    ("LS_Ar_3d5_6S_4s_4p_3Po_z8Po", 24), ("LS_Ar_3d6_1I_4p_z2Ko", 30),
])
def test_weight_of_a_term(label, g):
    assert fe_ii.g_K()[int(getattr(fe_ii.STRUCTURE, label))] == g


def test_weights_follow_the_labels():
    g = fe_ii.g_K()
    expected = [m * (2 * L + 1) for m, L, _ in map(term, LABELS)]
    assert g.tolist() == expected
    assert g.min() == 2 and g.max() == 52


def test_principal_quantum_numbers():
    n = fe_ii.n_K()
    three_d7 = [k for k, label in enumerate(LABELS) if configuration(label) == "3d7"]
    assert three_d7 == [1, 3, 4, 5, 6, 7, 18, 31]
    assert n[three_d7].tolist() == [3.0] * 8
    assert n[84] == 4.0 and n[83] == 5.0 and n[88] == 5.0
    assert np.flatnonzero(n == 5).tolist() == [83, 88]
    assert (n == 4).sum() == 79


def test_scalars():
    assert (fe_ii.i(), fe_ii.Z(), fe_ii.M(), fe_ii.I(), fe_ii.A_H_sun()) == (
        1.0, 26.0, 55.845, 16.1350762267808, 3.01995e-05)
    assert (fe_iii.i(), fe_iii.Z(), fe_iii.M(), fe_iii.I(), fe_iii.A_H_sun()) == (
        2.0, 26.0, 55.845, 30.59894486405585, 3.01995e-05)
    assert fe_iii.I() > fe_ii.I()


# --- effective collision strengths ------------------------------------------------

GRID_A = [1000, 2000, 3000, 5000, 7000, 9000, 10000, 12000, 15000, 17000, 20000]
GRID_B = [1000, 3000, 5000, 7000, 10000, 12000, 15000, 17000, 20000, 25000, 35000]
SET_A = list(range(18)) + [24, 25, 26, 27, 28]
SET_B = [0, 1, 2, 3, 8, 9, 10, 12, 17, 24, 25, 26, 27, 28, 30, 32, 33, 40, 42, 43, 44, 45, 48,
         50, 52, 53, 58, 60, 61, 68, 70, 71]
SEXTETS, DOUBLETS = {0, 11, 24, 25, 26}, {4, 5, 6, 7, 13, 14, 15, 16}
COLLISION_ROWS = {
    (0, 1): [1.79, 1.75, 1.73, 1.68, 1.64, 1.62, 1.61, 1.6, 1.59, 1.59, 1.57],
    (0, 2): [10.4, 9.57, 8.78, 7.68, 7.0, 6.59, 6.45, 6.23, 5.98, 5.84, 5.66],
    (0, 24): [16.1, 15.8, 15.5, 15.1, 14.9, 14.7, 14.7, 14.8, 14.8, 14.9, 15.0],
    (27, 28): [6.72, 6.76, 6.78, 6.82, 6.85, 6.87, 6.87, 6.87, 6.87, 6.86, 6.82],
    (0, 30): [0.655, 0.661, 0.658, 0.653, 0.648, 0.644, 0.638, 0.634, 0.628, 0.618, 0.608],
    (32, 33): [0.638, 0.682, 0.802, 0.963, 1.21, 1.35, 1.51, 1.6, 1.69, 1.78, 1.82],
    (70, 71): [9.19, 9.06, 9.05, 9.04, 9.0, 8.97, 8.92, 8.89, 8.84, 8.78, 8.73],
}


@pytest.fixture(scope="module")
def collisions():
    return fe_ii.f_vs_T_KK()


def grid_pairs():
    a = {(i, j) for i in SET_A for j in SET_A
         if i < j and not ({i, j} & SEXTETS and {i, j} & DOUBLETS)}
    b = {(i, j) for i in SET_B for j in SET_B if i < j} - a
    return a, b


def test_collision_pairs_and_grids(collisions):
    a, b = grid_pairs()
    assert len(a) == 213 and len(b) == 405
    filled = {}
    for i in range(K):
        for j in range(K):
            table = collisions[i][j]
            assert table.shape[0] == 2 and table.shape[1] in (0, 11)
            if table.shape[1]:
                filled[(i, j)] = table[0].tolist()
    assert set(filled) == a | b
    assert all(filled[p] == GRID_A for p in a)
    assert all(filled[p] == GRID_B for p in b)


@pytest.mark.parametrize("pair, why", [
    ((1, 0), "below the diagonal"), ((28, 27), "below the diagonal"),
    ((33, 32), "below the diagonal"), ((0, 4), "sextet with doublet in set A"),
    ((4, 30), "set-A-only doublet with set-B-only term"), ((11, 30), "a6S is in set A only"),
    ((5, 5), "diagonal"),
])
def test_empty_collision_entries(collisions, pair, why):
    assert collisions[pair[0]][pair[1]].shape == (2, 0), why


def test_terms_without_collision_tables(collisions):
    empty = [18, *range(72, K)]
    for k in empty:
        assert all(collisions[k][j].shape == (2, 0) for j in range(K))
        assert all(collisions[i][k].shape == (2, 0) for i in range(K))


def provenance():
    return json.loads((pathlib.Path(__file__).resolve().parent.parent / "provenance"
                       / "elements.json").read_text())


# The fine-structure collision strengths of Zhang & Pradhan as CMFGEN copies them
# (levels named by their CMFGEN group and [2J/2]), and the term of each group.
DATA = pathlib.Path(__file__).resolve().parent.parent.parent / "shared" / "data"
FINE_STRUCTURE = DATA / "collisions" / "raw" / "fe_ii" / "FE_II_27oct22_fe2_col.dat"
TERM_GROUPS = DATA / "levels" / "derived" / "E_terms_Fe_II.csv"


@pytest.fixture(scope="module")
def fine_structure():
    """(term of each level, weight of each level, {T in K: {(level, level): Y}})."""
    if not FINE_STRUCTURE.is_file() or not TERM_GROUPS.is_file():
        pytest.skip("the shared data folder is not beside the repository")
    groups = {r["CMFGEN_groups"]: int(r["index"])
              for r in csv.DictReader(TERM_GROUPS.read_text().splitlines())}
    lines = FINE_STRUCTURE.read_text().splitlines()
    head = next(k for k, line in enumerate(lines) if line.split()[:1] == ["Transition\\T"])
    temperatures = [round(float(t) * 1e4) for t in lines[head].split()[1:]]
    term, g, Y = {}, {}, {T: {} for T in temperatures}
    for line in lines[head + 1:]:
        m = re.fullmatch(r"(\S+)\s*-(\S+)\s+(.+)", line.strip())  # "lower -upper values"
        if not m:
            continue
        a, b, values = m[1], m[2], m[3].split()
        for level in (a, b):
            name, two_J = re.fullmatch(r"(.+)\[(\d+)/2\]", level).groups()
            g[level] = int(two_J) + 1
            if name in groups:
                term[level] = groups[name]
        for T, v in zip(temperatures, values):
            Y[T][(a, b)] = float(v)
    return term, g, Y


def sum_and_average(fine_structure, pair, T, over):
    """The plain sum of Y over every level pair of the two terms, and the LS
    average over the levels of term `over` (summed over the other's)."""
    term, g, Y = fine_structure
    G = sum(w for level, w in g.items() if term.get(level) == over)
    total = average = 0.0
    for (a, b), value in Y[T].items():
        if {term.get(a), term.get(b)} == set(pair) and term.get(a) != term.get(b):
            total += value
            average += g[a if term[a] == over else b] / G * value
    return total, average


def assert_rounded_to_3_digits(stored, exact):
    unit = 10.0 ** (np.floor(np.log10(exact)) - 2)
    assert abs(stored - exact) <= 0.5 * unit * (1 + 1e-9), (stored, exact)


def ratio(fine_structure, pair, T):
    """Sum over average of a pair at T: the file's temperature, its 3000 K ratio
    below 3000 K, linear in log T between two of its temperatures (9000 K)."""
    over = pair[1] if pair in {(32, 33), (70, 71)} else pair[0]
    term, _, _ = fine_structure
    if sum(1 for level in term if term[level] == over) == 1:
        return 1.0  # one level (a6S): its average is the sum
    if T == 35000:
        T = 30000  # the given rows' "35000 K" is the source's 30000 K
    temperatures = sorted(fine_structure[2])

    def at(t):
        total, average = sum_and_average(fine_structure, pair, t, over)
        return total / average

    if T < temperatures[0]:
        return at(temperatures[0])
    if T in temperatures:
        return at(T)
    hi = next(t for t in temperatures if t > T)
    lo = temperatures[temperatures.index(hi) - 1]
    w = (np.log(T) - np.log(lo)) / (np.log(hi) - np.log(lo))
    return (1 - w) * at(lo) + w * at(hi)


@pytest.mark.parametrize("pair", sorted(COLLISION_ROWS))
def test_given_collision_rows_become_level_sums(collisions, fine_structure, pair):
    """The given rows are LS averages over one term's levels; the tables hold
    the sums over all level pairs: the given value times the source's
    sum/average ratio of the same pair and temperature (grid B at 1000 K reads
    Cloudy's copy of the source, not checked here)."""
    i, j = pair
    grid = GRID_B if pair in {(0, 30), (32, 33), (70, 71)} else GRID_A
    assert collisions[i][j][0].tolist() == grid
    for T, given, stored in zip(grid, COLLISION_ROWS[pair], collisions[i][j][1]):
        if grid is GRID_B and T == 1000:
            continue
        assert_rounded_to_3_digits(stored, given * ratio(fine_structure, pair, T))
        assert stored > 2.5 * given  # 3.3-4.1 for the levels of these terms


@pytest.mark.parametrize("pair, T", [
    ((0, 30), 10000), ((0, 30), 20000), ((0, 32), 5000), ((0, 32), 25000), ((9, 45), 12000),
    ((42, 43), 7000), ((44, 45), 17000), ((60, 61), 10000),
])
def test_grid_b_holds_level_sums(collisions, fine_structure, pair, T):
    """a6D-z4P (given) and pairs that are not given: the plain sum over all
    level pairs from the source file, whichever term's levels an average
    would weight (near-degenerate pairs such as 42-43 included)."""
    stored = collisions[pair[0]][pair[1]][1][GRID_B.index(T)]
    total, _ = sum_and_average(fine_structure, pair, T, pair[0])
    assert_rounded_to_3_digits(stored, total)


def test_a6D_a4F_and_a6D_z4P_at_10000_K(collisions, fine_structure):
    """The two pairs the rate of the ground term leans on: about four times the
    given averages (1.61 and 0.648), near the source's own level sums."""
    a4F = collisions[0][1][1][GRID_A.index(10000)]
    z4P = collisions[0][30][1][GRID_B.index(10000)]
    assert (a4F, z4P) == (6.67, 2.65)
    assert z4P == pytest.approx(sum_and_average(fine_structure, (0, 30), 10000, 0)[0], rel=5e-3)
    assert 6 < a4F < 11  # level sums of the calculations: 8.6 (the source file) to 10.5


@pytest.mark.parametrize("grid, kind, pair, T, given, still", [
    ("A", "min", (9, 11), 1000, 2.26e-05, True), ("A", "max", (11, 26), 20000, 158.0, True),
    ("B", "min", (45, 68), 12000, 0.000563, False), ("B", "max", (9, 45), 35000, 40.5, True),
])
def test_collision_extremes(collisions, fine_structure, grid, kind, pair, T, given, still):
    """The stated extremes are LS averages too: stored as level sums; a6S has one
    level, so [11][26] keeps 158. Three of them stay the extremes of their grid,
    the grid-B minimum does not (recorded as stated but not met)."""
    table = collisions[pair[0]][pair[1]]
    stored = table[1][table[0].tolist().index(T)]
    assert_rounded_to_3_digits(stored, given * ratio(fine_structure, pair, T))
    if pair == (11, 26):
        assert stored == given
    pairs = grid_pairs()[0 if grid == "A" else 1]
    values = np.concatenate([collisions[i][j][1] for i, j in pairs])
    extreme = values.min() if kind == "min" else values.max()
    assert (extreme == stored and np.count_nonzero(values == extreme) == 1) == still
    not_met = provenance()["stated but not met"]["fe_ii"]["f_vs_T_KK"]
    assert (f"grid {grid} {kind}" in not_met) == (not still)


def test_collision_values_are_positive_with_three_digits(collisions):
    values = np.concatenate([t[1] for row in collisions for t in row if t.shape[1]])
    assert values.size == 618 * 11 and np.all(values > 0)
    assert all(float(f"{v:.2e}") == v for v in values)


# --- oscillator strengths ------------------------------------------------------------

ROW_COUNTS = {
    0: 5, 1: 22, 2: 12, 3: 17, 4: 10, 5: 27, 6: 24, 7: 30, 8: 29, 9: 16, 10: 28, 11: 6, 12: 28,
    13: 20, 14: 22, 15: 29, 16: 26, 17: 27, 18: 28, 19: 10, 20: 25, 21: 21, 22: 11, 23: 19,
    24: 2, 25: 2, 26: 2, 27: 5, 28: 4, 29: 16, 30: 4, 31: 15, 32: 9, 33: 11, 35: 11, 36: 10,
    37: 10, 38: 6, 39: 8, 41: 6, 42: 1, 43: 1, 46: 2, 47: 1, 48: 2, 49: 2, 50: 1, 52: 1, 54: 3,
    56: 2, 57: 1, 58: 2, 60: 2, 62: 1, 63: 1, 64: 1, 66: 2, 68: 1, 69: 1, 71: 1, 73: 1, 76: 1,
    83: 1,
}
F_GIVEN = {
    (0, 30): 0.0001915, (0, 46): 0.0001445, (0, 47): 0.0635, (0, 48): 0.0001164,
    (0, 87): 0.0198, (11, 24): 0.0001035, (11, 26): 0.02187, (11, 28): 0.0002195,
    (11, 47): 0.006169, (11, 64): 0.0008224, (11, 87): 1.885, (2, 24): 0.000597,
    (24, 83): 0.1532, (25, 83): 0.1681, (26, 83): 0.1649, (27, 88): 0.1648, (28, 88): 0.1805,
    (30, 88): 0.1619, (83, 87): 0.0006261, (6, 70): 0.0001011,
}
ZERO_COLUMNS = [*range(24), 29, 31, 32, 33, 34, 36, 37, 39]


@pytest.fixture(scope="module")
def f():
    return fe_ii.f_KK()


@pytest.fixture(scope="module")
def stated(f):
    """f_KK without the forbidden and intercombination lines of their radiative
    rates, which come on top of the stated structure."""
    return without_radiative_rates(f, "fe_ii")


def pairs_of(f):
    return {(int(i), int(j)) for i, j in zip(*np.nonzero(f))}


# The strong lines the row counts leave out (spin-allowed E1 multiplets of
# f >= 0.01 from the ground or a metastable term in the Kurucz lines): UV1,
# UV2 and UV3 of a6D, and three lines of the metastable a2G.
STRONG_LINES = {(0, 24), (0, 25), (0, 26), (4, 54), (4, 63), (4, 66)}
KURUCZ = pathlib.Path(__file__).resolve().parent.parent.parent / "shared" / "data" / "levels" \
    / "raw" / "kurucz" / "lines_simple_kur.txt"


def structure_pairs(f):
    """The pairs of the stated structure: every entry but the strong lines."""
    return pairs_of(f) - STRONG_LINES


@pytest.mark.parametrize("pair, upper_eV", [
    ((0, 24), (4.7, 4.9)),  # UV1 a6D - z6Do, 2586-2632 A
    ((0, 25), (5.20, 5.27)),  # UV2 a6D - z6Fo, 2344-2410 A
    ((0, 26), (5.28, 5.42)),  # UV3 a6D - z6Po, 2250-2300 A
])
def test_uv_multiplets_of_the_ground_term_hold_the_kurucz_values(f, pair, upper_eV):
    """sum of g_l f over the Kurucz lines from a6D (its five levels below
    0.13 eV) to the upper term's levels, over the weight 30 of a6D."""
    if not KURUCZ.exists():
        pytest.skip("the shared data folder is not beside the repository")
    gf = 0.0
    for line in KURUCZ.read_text().splitlines():
        fields = line.split()
        if fields[:3] == ["Line", "26", "2"] and float(fields[7]) < 0.13 \
                and upper_eV[0] <= float(fields[8]) <= upper_eV[1]:
            gf += int(fields[5]) * float(fields[4])
    assert f[pair] == float(f"{gf / 30:.4g}")


def test_strong_lines_of_the_metastable_a2g(f):
    assert all(0.01 <= f[p] < 0.1 for p in STRONG_LINES if p[0] == 4)


def test_estimates_obey_the_selection_rules(f):
    record = json.loads((pathlib.Path(__file__).resolve().parent.parent / "provenance"
                         / "elements.json").read_text())["ions"]["fe_ii"]["getters"]["f_KK"]
    factor = record["selection rules"]["intercombination factor"]["factor"]
    assert 0.01 < factor < 1
    assert check_estimates_obey_selection_rules(fe_ii, "fe_ii", 1, factor=factor) == [0, 9]


def test_oscillator_strength_counts(f, stated):
    assert f.shape == (K, K) and not f.flags.writeable
    f = stated
    assert STRONG_LINES <= pairs_of(f)
    pairs = structure_pairs(f)
    assert len(pairs) == 645
    rows = {i: sum(1 for p in pairs if p[0] == i) for i in range(K)}
    assert {i: c for i, c in rows.items() if c} == ROW_COUNTS
    odd = [term(label)[2] for label in LABELS]
    assert all(i < j and odd[i] != odd[j] for i, j in pairs)
    assert sum(1 for i, j in pairs if not odd[i]) == 595
    assert sum(1 for i, j in pairs if odd[i]) == 50
    assert {j for i, j in pairs if odd[i]} <= {35, 38, 41, 75, 81, 83, 84, 88}


def test_oscillator_strength_zero_rows_and_columns(stated):
    f = stated
    assert not f[34].any() and not f[:, 34].any()
    assert not f[:, ZERO_COLUMNS].any()
    assert not f[84:].any()
    assert np.all(np.tril(f) == 0)
    assert f[87, 11] == 0.0  # not symmetric
    # Every other term takes part in an entry; 57 terms are upper terms.
    used = {k for p in pairs_of(f) for k in p}
    assert used == set(range(K)) - {34}
    assert len({j for _, j in pairs_of(f)}) == 57
    assert {i for i, j in structure_pairs(f) if j == 24} == {2, 11}


@pytest.mark.parametrize("pair", sorted(F_GIVEN))
def test_telling_oscillator_strengths(f, pair):
    assert f[pair] == F_GIVEN[pair]


def test_complete_rows_and_extremes(stated):
    f = stated
    assert {p for p in structure_pairs(f) if p[0] == 0} == {p for p in F_GIVEN if p[0] == 0}
    assert {p for p in pairs_of(f) if p[0] == 11} == {p for p in F_GIVEN if p[0] == 11}
    assert {p for p in pairs_of(f) if p[0] == 83} == {(83, 87)}
    values = f[f > 0]
    assert values.max() == 1.885 and np.count_nonzero(values == 1.885) == 1
    assert np.count_nonzero(values > 1) == 1  # estimates stay below 1
    assert f[11, 87] == 1.885
    assert values.min() == 0.0001011 and np.count_nonzero(values == 0.0001011) == 1
    assert f[6, 70] == 0.0001011
    assert all(float(f"{v:.3e}") == v for v in values)  # four significant digits


# --- cross sections: K empty tables ---------------------------------------------------


def test_fe_ii_cross_sections_are_k_empty_tables():
    sigma = fe_ii.sigma_vs_nu_K()
    assert type(sigma) is list and len(sigma) == K == len(fe_ii.STRUCTURE.__members__)
    assert all(table.shape == (2, 0) and table.dtype == np.float64 for table in sigma)
    assert all(not table.flags.writeable for table in sigma)
    assert sigma[0] is not sigma[1] and fe_ii.sigma_vs_nu_K()[0] is not sigma[0]
    assert '"[2, 0]"' in fe_ii.sigma_vs_nu_K.__doc__.splitlines()[0]


# --- Fe III ----------------------------------------------------------------------------


def test_fe_iii_data_set():
    assert list(fe_iii.STRUCTURE.__members__) == ["LS_Ar_3d6_5D"]
    assert int(fe_iii.STRUCTURE.LS_Ar_3d6_5D) == 0 and not hasattr(fe_iii, "LS_Ar_3d6_5D")
    assert fe_iii.E_K().tolist() == [0.0]
    assert fe_iii.n_K().tolist() == [3.0]
    assert fe_iii.g_K().tolist() == [25.0]
    assert fe_iii.f_KK().shape == (0, 0)
    tables = fe_iii.f_vs_T_KK()
    assert len(tables) == 1 and len(tables[0]) == 1 and tables[0][0].shape == (2, 0)
    sigma = fe_iii.sigma_vs_nu_K()
    assert len(sigma) == 1 and sigma[0].shape == (2, 0)
    a, b = fe_iii.E_K(), fe_iii.E_K()
    assert a is not b and np.array_equal(a, b)


def test_fe_iii_spontaneous_emission_reads_nothing():
    R = ovinta.transition.spontaneous_emission.R_KK(fe_iii.f_KK(), fe_iii.g_K(), fe_iii.E_K())
    assert R.shape == (1, 1) and R[0, 0] == 0.0


# --- cooling ---------------------------------------------------------------------------

COOLING_TELLING = {  # point: (Fe II, Fe III)
    0: (1.22e-19, 1.22e-20), 46: (3.86e-18, 3.88e-19), 91: (4.26e-18, 2.77e-18),
    122: (3.5e-18, 3.68e-18), 123: (3.5e-18, 3.68e-18), 138: (3.05e-18, 3.55e-18),
    188: (1.33e-18, 2.48e-18),
}


@pytest.mark.parametrize("stage, peak, first, last", [
    (0, 4.72e-18, 64, 68), (1, 3.68e-18, 120, 125),
])
def test_cooling_rows(stage, peak, first, last):
    T, Lambda = (fe_ii, fe_iii)[stage].Lambda_vs_T()
    for point, values in COOLING_TELLING.items():
        assert Lambda[point] == values[stage], point
    assert T[0] == 1e4 and T[-1] == 1e8 and T[122] == 5.00e6 and T[123] == 5.01e6
    assert np.flatnonzero(Lambda == Lambda.max()).tolist() == list(range(first, last + 1))
    assert Lambda.max() == peak
    # Rises (or stays) to the maximum, falls (or stays) after it; smallest first.
    assert np.all(np.diff(Lambda[:first + 1]) >= 0) and np.all(np.diff(Lambda[last:]) <= 0)
    assert Lambda.min() == Lambda[0] > 0


def test_cooling_table_is_writable_and_rebuilt():
    table = fe_ii.Lambda_vs_T()
    table[1, 0] = -1.0
    assert fe_ii.Lambda_vs_T()[1, 0] == 1.22e-19


# --- docstrings ---------------------------------------------------------------------------


def test_fe_ii_docstrings():
    assert fe_ii.__doc__ == (
        f"Fe II data by {TERM_DATA}, {SECOND}, {THIRD}, IRON project, NIST\n({NIST_URL}), "
        f"{COOLING}\n{COOLING_URL}.\n")
    first = {
        fe_ii.Lambda_vs_T: f"Fe II cooling efficiency by {COOLING}{COOLING_URL}.",
        fe_ii.f_vs_T_KK: "Fe II effective collision strengths by Hillier & Miller (1998) (CMFGEN "
                         "copy of the fine-structure data), IRON project,\nZhang & Pradhan (1995) "
                         "(sums over the levels), Tayal & Zatsarinny (2018) (lowest terms; "
                         "estimates: its LS averages times the sum/average ratios).",
        fe_ii.E_K: f"Fe II energies by {TERM_DATA}.",
        fe_ii.f_KK: f"Fe II oscillator strengths by {TERM_DATA}; forbidden and intercombination "
                    "lines from the radiative rates of Tayal & Zatsarinny (2018) and CHIANTI.",
        fe_ii.sigma_vs_nu_K: "Fe II photoionization cross sections.",
        fe_ii.n_K: f"Fe II principal quantum numbers by {TERM_DATA}.",
        fe_ii.g_K: f"Fe II statistical weights by {TERM_DATA}.",
    }
    for getter, text in first.items():
        assert registered_doc(getter).partition("\n\n")[0] == text, getter.__name__
    assert registered_doc(fe_ii.f_vs_T_KK).endswith(
        "\n\n- Axis 0: Initial term (i-index).\n- Axis 1: Final term (j-index).\n"
        "- Axis 2: Bivariate data (row).\n  - Row 0: Temperature in K.\n"
        "  - Row 1: Effective collision strength in 1.\n- Axis 3: Bivariate pair index (column).\n")


def test_fe_iii_docstrings():
    assert fe_iii.__doc__ == f"Fe III data by NIST ({NIST_URL})\n{COOLING}{COOLING_URL}.\n"
    first = {
        fe_iii.Lambda_vs_T: f"Fe III cooling efficiency by {COOLING}{COOLING_URL}.",
        fe_iii.f_vs_T_KK: "Fe III effective collision strengths.",
        fe_iii.E_K: f"Fe III energies from NIST ({NIST_URL}).",
        fe_iii.f_KK: "Fe III oscillator strengths.",
        fe_iii.sigma_vs_nu_K: "Fe III photoionization cross sections.",
        fe_iii.n_K: f"Fe III principal quantum numbers from NIST\n({NIST_URL}).",
        fe_iii.g_K: f"Fe III statistical weights from NIST\n({NIST_URL}).",
    }
    for getter, text in first.items():
        assert registered_doc(getter).partition("\n\n")[0] == text, getter.__name__


# --- Fe II + Fe III through the physics ---------------------------------------------------

N_E = 1e10  # cm-3


def stages():
    return stage_data((fe_ii, fe_iii))


@pytest.mark.parametrize("T", [5e3, 1e4, 2e4])
def test_lte_populations(T):
    """Boltzmann within Fe II, then Saha between Fe II and Fe III, against the
    closed forms with CODATA constants; the fractions add up to 1."""
    p = ovinta.population
    g_ZK, E_ZK, I_Z = stages()
    boltzmann = p.boltzmann_distribution.n_ZK(T, g_ZK, E_ZK)
    kT = constants.k * T / constants.e  # eV
    w = g_ZK[0] * np.exp(-E_ZK[0] / kT)
    np.testing.assert_allclose(boltzmann[0], w / w.sum(), rtol=1e-8)
    assert boltzmann[1].tolist() == [1.0]
    n = p.saha_ionization_equation.n_ZK(boltzmann, T, N_E, I_Z, g_ZK, E_ZK)
    assert sum(float(x.sum()) for x in n) == pytest.approx(1.0, rel=1e-12)
    thermal = (2 * np.pi * constants.m_e * constants.k * T / constants.h ** 2) ** 1.5 * 1e-6
    ratio = 2 * 25.0 / w.sum() * thermal * np.exp(-I_Z[0] / kT) / N_E
    assert n[1].sum() / n[0].sum() == pytest.approx(ratio, rel=1e-6)
    np.testing.assert_allclose(n[0] / n[0].sum(), boltzmann[0], rtol=1e-10)


def lotz_cross_sections(I, E_K):
    """Collisional-ionization cross sections per term (Lotz form, one electron)
    against electron velocity in km s-1, from threshold to 2 keV."""
    return [lotz_vs_v(I - E, np.geomspace((I - E) * 1.0001, 2000.0, 60) / (I - E)) for E in E_K]


def maxwell(T):
    """Maxwell speed distribution of electrons in km-1 s against km s-1."""
    return maxwell_vs_v(T, np.geomspace(10.0, 3e4, 400))


@pytest.mark.parametrize("T", [8e3, 2e4])
def test_nlte_step_with_all_eight_processes(T):
    t, p = ovinta.transition, ovinta.population
    g_ZK, E_ZK, I_Z = stages()
    F = ovinta.spectrum.sun_travin.F_lambda_vs_lambda()
    A, C, D, P, photo = excitation_and_photo_rates((fe_ii, fe_iii), T, N_E, F)
    threshold = [threshold_speed(I_Z[0] - E_ZK[0]), np.zeros(0)]
    collisional = t.collisional_ionization.R_ZK(
        [lotz_cross_sections(I_Z[0], E_ZK[0]), []], maxwell(T), threshold, N_E)
    radiative, three_body = recombination_rates((fe_ii, fe_iii), T, photo, collisional)
    assert_rates_valid({"A": A, "C": C, "D": D, "P": P, "photo": photo,
                        "collisional": collisional, "radiative": radiative,
                        "three_body": three_body})
    # Fe II has no photoionization cross sections; electrons do ionize it.
    assert not photo[0].any() and collisional[0].all()
    assert A[0].any() and C[0].any() and P[0].any()
    R_ik = [photo[0] + collisional[0], np.zeros(0)]
    R_ki = [N_E * (radiative[0] + three_body[0]), np.zeros(0)]
    n0 = p.saha_ionization_equation.n_ZK(p.boltzmann_distribution.n_ZK(T, g_ZK, E_ZK),
                                         T, N_E, I_Z, g_ZK, E_ZK)
    n1 = p.balance_equation.n_t_plus_Delta_t_ZK(
        n0, [c + q for c, q in zip(C, P)], [d + a for d, a in zip(D, A)], R_ik, R_ki, 10.0)
    assert [len(x) for x in n1] == [K, 1]
    assert all(np.all(np.isfinite(x)) for x in n1)
    scale = max(float(np.abs(x).max()) for x in n1)
    assert min(float(x.min()) for x in n1) >= -1e-9 * scale
    assert sum(float(x.sum()) for x in n1) == pytest.approx(1.0, rel=1e-9)


def test_provenance_accounts_for_every_oscillator_strength(f):
    """Every entry of f_KK is recorded once: given, or an estimate with its
    formula (line-data multiplets with their source, else Kramers)."""
    parts = provenance()["ions"]["fe_ii"]["getters"]["f_KK"]["parts"]
    keys = [key for part in parts for key in part.get("entries", part.get("added", []))]
    rates = radiative_rate_pairs("fe_ii")
    assert len(keys) == len(set(keys)) == 645 + len(STRONG_LINES) + len(rates)
    assert {tuple(map(int, key.split(","))) for key in keys} == pairs_of(f)
    given = [part for part in parts if part["origin"] == "given"]
    assert [tuple(map(int, k.split(","))) for k in given[0]["entries"]] == sorted(F_GIVEN)
    assert all(part["formula"] for part in parts if part["origin"] == "approximation")


def test_statistics_not_met_are_recorded_in_one_place(f, collisions):
    """The pairs that carry both an oscillator strength and a collision table
    (stated 116) and the shifted collision bounds stand in the ion's one list
    of statistics not met."""
    both = sum(1 for i, j in pairs_of(f) if collisions[i][j].shape[1])
    not_met = provenance()["stated but not met"]["fe_ii"]
    key = "pairs with a collision table"
    assert (key in not_met["f_KK"]) == (both != 116)
    if both != 116:
        assert not_met["f_KK"][key].startswith(f"{both}, stated 116: ")
    assert "bounds" in not_met["f_vs_T_KK"] and "given rows" in not_met["f_vs_T_KK"]
