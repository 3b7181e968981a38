"""Neutral iron, element.fe_i (239 terms): the term structure, the level data,
the stated counts, structure rules, telling entries and extremes of every
table, the exact docstrings, and an LTE population."""

import json
import pathlib
import re

import numpy as np
import pytest

import ovinta
from conftest import registered_doc
from element_checks import PROVENANCE, check_estimates_obey_selection_rules

fe_i = getattr(ovinta.element, "fe_i", None)
pytestmark = pytest.mark.skipif(fe_i is None, reason="Fe I was not built")

K = 239
I = 7.852419912103682
RY_HZ = 3.2898e15  # 1 Ry in s-1 as the cross-section grids take it

NIST = "NIST\n(https://physics.nist.gov/asd)"
TERM_DATA = "NIST ASD (2013) (other terms and lines estimated)"
COLLISION_DATA = ("Bautista et al. (2017) (lowest term at 3000-10000 K; van Regemorter "
                  "estimates elsewhere)")
COOLING = "Gnat & Ferland (2012)"
COOLING_URL = "(https://doi.org/10.1088/0067-0049/199/1/20)"


@pytest.fixture(scope="module")
def labels():
    return list(fe_i.STRUCTURE.__members__)


@pytest.fixture(scope="module")
def E():
    return fe_i.E_K()


@pytest.fixture(scope="module")
def f():
    return fe_i.f_KK()


@pytest.fixture(scope="module")
def Y():
    return fe_i.f_vs_T_KK()


@pytest.fixture(scope="module")
def sigma():
    return fe_i.sigma_vs_nu_K()


def significant_digits(x):
    """Digits of the shortest decimal that reads back to x."""
    mantissa = repr(float(x)).split("e")[0].replace("-", "").replace(".", "").strip("0")
    return len(mantissa)


def odd(label):
    """Parity of a term as its label writes it: the trailing o of LS labels
    (LS_Ar_3d7_4F_5p_3F is odd without it), the last orbital of the _s6D and
    _4F groups, and the parities the lines of the other codes show."""
    codes = {"_4p27D": False, "_58906e": True, "_61724e": True, "_62192e": True,
             "_58831e": False, "_62079e": False}
    if label in codes:
        return codes[label]
    if label == "LS_Ar_3d7_4F_5p_3F":
        return True
    if label.startswith(("_s6D", "_4F")):
        return label[-1] in "fh"
    return label.endswith("o")


# --- STRUCTURE ---------------------------------------------------------------------


@pytest.mark.parametrize("label, value", [
    ("LS_Ar_3d6_4s2_a5D", 0), ("LS_Ar_3d6_5D_4s_4p_3Po_z7Do", 6), ("LS_Ar_3d8_c3F", 28),
    ("LS_Ar_3d8_3P", 43), ("LS_Ar_3d7_4F_5p_3Fo", 118), ("LS_Ar_3d7_4F_5p_3F", 131),
    ("_s6D44f", 158), ("_58831e", 231), ("_62377e", 237), ("LS_Ar_3d6_3G_4s_4p_1Po_3Ho", 238),
])
def test_structure_members(label, value):
    member = getattr(fe_i.STRUCTURE, label)
    assert int(member) == value and fe_i.STRUCTURE(value) == member
    assert not hasattr(fe_i, label)


def test_structure_labels(labels):
    assert len(labels) == K == len(set(labels)) == len({l.lower() for l in labels})
    assert [int(fe_i.STRUCTURE.__members__[l]) for l in labels] == list(range(K))
    assert labels[0] == "LS_Ar_3d6_4s2_a5D" and labels[-1] == "LS_Ar_3d6_3G_4s_4p_1Po_3Ho"
    ls = [l for l in labels if l.startswith("LS_Ar_")]
    assert len(ls) == 205 and all(6 <= len(l) <= 28 for l in labels)
    underscored = [k for k, l in enumerate(labels) if l.startswith("_")]
    assert underscored == [158, 169, 174, 178, 179, 194, 202, 203, 204, 205, 208, 209, 210, 211,
                           213, 214, 215, 216, 218, 220, 223, *range(225, 238)]
    single_p = [l for l in ls if any(t in ("4p", "5p", "6p") for t in l.split("_"))]
    # the final o marks the 124 odd terms of one p electron; one of them goes without it
    assert len(single_p) == 125 and sum(l.endswith("o") for l in single_p) == 124
    assert [l for l in single_p if not l.endswith("o")] == ["LS_Ar_3d7_4F_5p_3F"]
    assert not any(l.endswith("o") for l in ls if l not in single_p)


def configuration(label):
    """The orbitals of an LS label outside the argon core, e.g. '3d6 4s 4p'."""
    return " ".join(t for t in label.split("_")[2:-1] if re.fullmatch(r"\d[spd]\d?", t))


def test_terms_per_configuration(labels):
    counts = {}
    for label in labels:
        if label.startswith("LS_"):
            counts[configuration(label)] = counts.get(configuration(label), 0) + 1
    assert counts == {
        "3d6 4s2": 9, "3d7 4s": 13, "3d8": 2, "3d6 4s 4p": 64, "3d7 4p": 34, "3d5 4s2 4p": 2,
        "3d6 4s 5s": 4, "3d7 5s": 2, "3d6 4s 4d": 21, "3d7 4d": 10, "3d6 4s 5p": 12,
        "3d7 5p": 7, "3d6 4s 5d": 9, "3d7 5d": 3, "3d6 4s 6s": 2, "3d7 6s": 2,
        "3d6 4s 6p": 6, "3d6 4s 7s": 2, "3d6 4p2": 1}
    pair_terms = [l.split("_4s_4p_")[1][:3] for l in labels if "_4s_4p_" in l]
    assert (pair_terms.count("3Po"), pair_terms.count("1Po")) == (51, 13)
    ls = [l for l in labels if l.startswith("LS_")]
    assert min(map(len, ls)) == 12 and max(map(len, ls)) == 28


def test_term_letters_follow_rising_energy(labels):
    """a, b, ... upwards on even terms, z, y, ... downwards on odd ones, within each
    multiplicity, L and parity; 65 LS terms carry no letter."""
    groups, bare = {}, 0
    for label in labels:
        if not label.startswith("LS_"):
            continue
        last = label.split("_")[-1]
        letter = last[0] if last[0].islower() else ""
        bare += not letter
        if letter:
            groups.setdefault(last[len(letter):], []).append(letter)
    assert bare == 65
    for term, letters in groups.items():
        order = "zyxwvutsrn" if term.endswith("o") else "abcdefghi"
        ranks = [order.index(c) for c in letters]
        assert ranks == sorted(set(ranks)), (term, letters)
    assert groups["5D"] == list("aefghi") and groups["7Do"] == ["z", "n"]


def test_labels_outside_ls(labels):
    forms = {"_s6D": 0, "_4F": 0, "_4p27D": 0, "digits": 0}
    for label in labels:
        if label.startswith("_s6D"):
            forms["_s6D"] += 1
        elif label.startswith("_4F"):
            forms["_4F"] += 1
        elif label == "_4p27D":
            forms["_4p27D"] += 1
        elif label.startswith("_"):
            assert label[1:-1].isdigit() and len(label) == 7 and label.endswith("e")
            forms["digits"] += 1
    assert forms == {"_s6D": 23, "_4F": 4, "_4p27D": 1, "digits": 6}


# --- level data and scalars -------------------------------------------------------

TELLING_ROWS = [  # index, E_K, g_K, n_K
    (0, 0.0, 25, 4), (1, 0.8749302721841667, 35, 4), (6, 2.3831131507120795, 35, 4),
    (28, 4.074451350736755, 21, 3), (47, 5.309508326119021, 35, 5),
    (67, 5.839636280799154, 44, 5), (118, 6.5556349950108395, 21, 4),
    (131, 6.6423201609067934, 21, 5), (132, 6.642342369442176, 25, 5),
    (158, 6.987973971027197, 140, 4), (185, 7.175514382310077, 35, 7),
    (224, 7.481658719976174, 394, 6), (231, 7.638486558925793, 2160, 6),
    (238, 7.76547608087337, 441, 4),
]


@pytest.mark.parametrize("k, E_k, g_k, n_k", TELLING_ROWS)
def test_telling_rows(k, E_k, g_k, n_k, E):
    assert E[k] == E_k and fe_i.g_K()[k] == g_k and fe_i.n_K()[k] == n_k


def test_energies_rise_strictly_below_I(E):
    assert E.shape == (K,) and E[0] == 0.0
    assert np.all(np.diff(E) > 0)
    assert E[132] - E[131] == pytest.approx(0.0000222, abs=5e-8)
    assert np.argmax(np.diff(E)) == 0  # the largest step is the first one
    assert E[-1] < fe_i.I()


def test_statistical_weights(labels):
    g = fe_i.g_K()
    assert np.all(g > 0) and np.all(g == np.round(g))
    assert list(np.flatnonzero(g == 3)) == [19, 59, 69, 111, 129]
    assert g.max() == 2160 and np.argmax(g) == 231
    # the term symbol of an LS label gives its weight for 166 of the 205 LS labels
    by_symbol = 0
    for k, label in enumerate(labels):
        last = label.split("_")[-1].lstrip("abcdefghinrstuvwxyz")
        if label.startswith("LS_") and g[k] == int(last[0]) * (2 * "SPDFGHI".index(last[1]) + 1):
            by_symbol += 1
    assert by_symbol == 166


def test_principal_quantum_numbers():
    n = fe_i.n_K()
    assert n.shape == (K,) and np.all(n == np.round(n))
    counts = {int(v): int(c) for v, c in zip(*np.unique(n, return_counts=True))}
    assert counts == {3: 2, 4: 163, 5: 44, 6: 28, 7: 2}
    assert list(np.flatnonzero(n == 3)) == [28, 43] and list(np.flatnonzero(n == 7)) == [185, 192]
    assert n[118] == 4 and n[224] == 6 and n[153] == 5


def test_scalars():
    assert (fe_i.i(), fe_i.Z(), fe_i.M(), fe_i.I(), fe_i.A_H_sun()) == (
        0.0, 26.0, 55.845, I, 3.01995e-05)


def test_level_vectors_are_independent_copies(E):
    first, second = fe_i.E_K(), fe_i.E_K()
    assert np.array_equal(first, second) and not np.shares_memory(first, second)
    with pytest.raises(ValueError):
        first[1] = 0.0


def test_lte_population_of_fe_i():
    """Boltzmann fractions against the closed form: they add up to 1 at every
    temperature and the ground term holds almost everything when it is cold."""
    g, E = fe_i.g_K(), fe_i.E_K()
    k_B = 8.617333262e-5  # eV/K
    for T in (1e3, 5e3, 1e4, 1e5):
        n = ovinta.population.boltzmann_distribution.n_K(T, g, E)
        assert n.shape == (K,) and np.all(n > 0)
        assert n.sum() == pytest.approx(1.0, rel=1e-12)
        w = g * np.exp(-(E - E[0]) / (k_B * T))
        np.testing.assert_allclose(n, w / w.sum(), rtol=1e-6)
    cold = ovinta.population.boltzmann_distribution.n_K(1e3, g, E)
    assert cold[0] > 0.99


# --- cooling ----------------------------------------------------------------------


def test_cooling_efficiency():
    Lambda = fe_i.Lambda_vs_T()
    given = {0: 2.18e-20, 46: 2.36e-18, 91: 4.96e-18, 122: 3.13e-18, 123: 3.13e-18,
             138: 2.27e-18, 188: 9.92e-19}
    assert {k: Lambda[1, k] for k in given} == given
    assert Lambda[0, 122] == 5.00e6 and Lambda[0, 123] == 5.01e6
    assert list(np.flatnonzero(Lambda[1] == Lambda[1].max())) == [84, 85, 86]
    assert Lambda[1].max() == 5.03e-18 and Lambda[1].min() == Lambda[1, 0]
    peak = 84
    assert np.all(np.diff(Lambda[1, :peak + 1]) >= 0) and np.all(np.diff(Lambda[1, peak:]) <= 0)
    assert all(significant_digits(v) <= 3 for v in Lambda[1])


# --- oscillator strengths ---------------------------------------------------------

F_ROW_COUNTS = [
    85, 84, 87, 85, 87, 70, 49, 93, 80, 78, 44, 81, 47, 76, 63, 63, 63, 82, 59, 54,
    59, 38, 20, 55, 71, 44, 48, 51, 79, 61, 59, 42, 34, 47, 44, 64, 60, 45, 48, 65,
    29, 61, 35, 67, 45, 29, 7, 28, 6, 51, 47, 45, 50, 71, 41,
]
F_TELLING = {
    (0, 10): 0.0001315, (0, 15): 0.02288, (0, 18): 0.04545, (0, 23): 0.02675,
    (0, 26): 0.0003533, (0, 27): 0.000648, (0, 30): 0.05852, (0, 31): 0.004752,
    (46, 67): 0.0005772, (46, 122): 0.000121, (46, 123): 0.0004071, (46, 124): 0.0002977,
    (46, 127): 0.00118, (46, 134): 0.0005442, (46, 137): 0.001184, (48, 67): 0.0004637,
    (48, 123): 0.0001204, (48, 124): 0.0006732, (48, 127): 0.001683, (48, 134): 0.0001106,
    (48, 137): 0.0003491, (47, 86): 0.7105, (7, 221): 0.659, (53, 100): 0.6043,
    (12, 233): 0.521, (5, 198): 0.506, (10, 186): 0.0001,
}
NEVER_UPPER = [*range(10), 11, 12, 13, 14, 16, 17, 19, 20, 21, 22, 24, 25, 32, 211, 215, 220, 237]


# The strong lines the row counts leave out (spin-allowed E1 multiplets of f
# >= 0.05, or >= 0.01 from the ground term): a5D - y5Do at 302 nm and two
# lines of the 4d terms 84 and 86, with their NIST multiplet values
# (levels/derived/f_multiplets_Fe_I.csv): stored to four digits.
STRONG_LINES = {(0, 29): 0.13283, (84, 139): 0.1739, (86, 139): 0.16637}


def without_strong_lines(f):
    f = f.copy()
    for p in STRONG_LINES:
        f[p] = 0.0
    return f


@pytest.mark.parametrize("pair, published", sorted(STRONG_LINES.items()))
def test_strong_lines_hold_their_published_values(pair, published, f):
    unit = 10.0 ** (np.floor(np.log10(published)) - 3)
    assert abs(f[pair] - published) <= 0.5 * unit * (1 + 1e-9)
    assert significant_digits(f[pair]) <= 4


def test_estimates_obey_the_selection_rules(f):
    """The estimates are spread over [1e-4, 0.5] before the rules: a
    spin-changing one is at most the published factor times 0.5."""
    assert check_estimates_obey_selection_rules(
        fe_i, "fe_i", 0, csv_name="f_multiplets_Fe_I.csv", ceiling=0.5, odd=odd) == [35, 1076]


def test_oscillator_strength_counts(f):
    assert f.shape == (K, K)
    assert np.count_nonzero(f) == 3076 + len(STRONG_LINES)
    f = without_strong_lines(f)
    assert np.count_nonzero(f) == 3076
    assert [int(c) for c in np.count_nonzero(f, axis=1)[:55]] == F_ROW_COUNTS
    assert not f[55:].any() and not f[:, :10].any()
    assert not np.tril(f).any()  # the diagonal and below
    assert f[47, 86] == 0.7105 and f[86, 47] == 0


def test_oscillator_strength_upper_terms(f):
    upper = set(np.flatnonzero(f.any(axis=0)))
    assert len(upper) == 212 and min(upper) == 10
    assert sorted(set(range(K)) - upper) == NEVER_UPPER
    for k in (211, 215, 220, 237):
        assert not f[k].any() and not f[:, k].any()


@pytest.mark.parametrize("pair, value", sorted(F_TELLING.items()))
def test_oscillator_strength_telling_entries(pair, value, f):
    assert f[pair] == value


@pytest.mark.parametrize("row, through", [(0, 31), (46, K - 1), (48, K - 1)])
def test_telling_rows_list_every_entry_up_to_their_last(row, through, f):
    """Rows 46 and 48 are complete; the ground term's lines up to term 31 are
    exactly the listed ones (no other line of a5D reaches an odd term below 32)
    and the strong line a5D - y5Do."""
    assert {(row, int(j)) for j in np.flatnonzero(f[row, :through + 1])} == {
        p for p in F_TELLING if p[0] == row} | {p for p in STRONG_LINES if p[0] == row}


def test_oscillator_strength_values_and_extremes(f):
    values = f[f != 0]
    assert values.min() == 0.0001 and values.max() == 0.7105
    assert list(zip(*np.nonzero(f == 0.0001))) == [(10, 186)]
    assert sorted(values)[-5:] == [0.506, 0.521, 0.6043, 0.659, 0.7105]
    assert all(significant_digits(v) <= 4 for v in values)
    # The estimates were spread over the stated decades (1167, 1210, 618, 81
    # values); the selection rules only lower estimates and the strong lines
    # come on top, so above each decade's lower bound there are at most the
    # stated values plus the strong lines there.
    stated = {1e-3: 1210 + 618 + 81, 1e-2: 618 + 81, 0.1: 81}
    for low, most in stated.items():
        strong = sum(1 for v in STRONG_LINES.values() if v >= low)
        assert int((values >= low).sum()) <= most + strong
    record = json.loads(PROVENANCE.read_text())["ions"]["fe_i"]["getters"]["f_KK"]
    decades = [(1e-4, 1e-3), (1e-3, 1e-2), (1e-2, 0.1), (0.1, 1.0)]
    counts = ", ".join(str(int(((values >= a) & (values < b)).sum())) for a, b in decades)
    assert record["stated but not met"]["values per decade"].startswith(
        f"{counts}, stated 1167, 1210, 618, 81:")


def test_every_line_joins_even_and_odd_terms(f, labels):
    for i, j in zip(*np.nonzero(f)):
        assert odd(labels[i]) != odd(labels[j]), (labels[i], labels[j])
    # the odd term written without o pairs with even lower terms only
    assert all(not odd(labels[i]) for i in np.flatnonzero(f[:, 131]))


# --- effective collision strengths ------------------------------------------------

T_COLLISIONS = [3000.0, 5000.0, 8000.0, 10000.0, 15000.0, 20000.0]
COLLISION_EMPTY = [(35, 36), (35, 37), (36, 37), (42, 43)]
MULTIPLICITY = {1: [14, 19, 20, 21, 22, 25, 32],
                3: [2, 4, 5, 7, 8, 9, 11, 13, 16, 17, 24, 26, 27, 28, 31, 34, 35, 37, 38, 43],
                5: [0, 1, 3, 15, 18, 23, 29, 30, 33, 36, 39, 41, 42, 44, 45],
                7: [6, 10, 12, 40]}
MULT = {k: m for m, terms in MULTIPLICITY.items() for k in terms}
COLLISION_TELLING = {
    (0, 1): [5.41, 6.387, 6.837, 6.963, 7.114, 7.159],
    (0, 2): [2.264, 2.69, 3.098, 3.292, 3.613, 3.78],
    (1, 2): [27.34, 31.1, 32.73, 32.72, 31.39, 29.52],
    (3, 18): [3.117, 2.616, 2.203, 2.045, 1.829, 1.729],
    (0, 30): [3.449, 6.617, 11.96, 15.73, 25.39, 34.66],
    (29, 30): [25.61, 33.62, 41.36, 44.97, 51.21, 55.21],
    (0, 40): [0.669, 0.9864, 1.415, 1.66, 2.124, 2.412],
    (44, 45): [0.002595, 0.007707, 0.02028, 0.03019, 0.05537, 0.07856],
    (0, 14): [0.0] * 6,
    (38, 40): [0.0] * 6,
}


def filled_pairs(Y):
    return {(i, j) for i, row in enumerate(Y) for j, t in enumerate(row) if t.shape[1]}


def test_collision_strength_structure(Y):
    assert len(Y) == K and all(len(row) == K for row in Y)
    filled = filled_pairs(Y)
    expected = {(i, j) for i in range(46) for j in range(i + 1, 46)} - set(COLLISION_EMPTY)
    assert filled == expected and len(filled) == 1031
    for i, j in filled:
        assert Y[i][j].shape == (2, 6) and list(Y[i][j][0]) == T_COLLISIONS
    assert all(t.shape == (2, 0) for row in Y for t in row if t.shape[1] == 0)
    assert Y[1][0].shape == (2, 0) and Y[45][44].shape == (2, 0) and Y[0][46].shape == (2, 0)


def test_all_zero_tables_follow_the_multiplicity_rule(Y):
    """Each term with its own multiplicity: all-zero exactly where the two differ by 4 or more."""
    filled = filled_pairs(Y)
    zero = {p for p in filled if not Y[p[0]][p[1]][1].any()}
    assert len(zero) == 213
    assert zero == {(i, j) for i, j in filled if abs(MULT[i] - MULT[j]) >= 4}
    # 100 of the 627 pairs without the ten terms whose placement may differ, 113 of the 404 with
    ten = {5, 6, 9, 10, 11, 12, 22, 23, 42, 43}
    with_ten = {p for p in filled if ten & set(p)}
    assert (len(filled - with_ten), len(zero - with_ten)) == (627, 100)
    assert (len(with_ten), len(zero & with_ten)) == (404, 113)
    for i, j in filled - zero:
        assert np.all(Y[i][j][1] > 0)
    # pairs the stored placement would leave all-zero although they have a line
    for i, j in [(5, 34), (9, 26), (9, 31), (9, 38)]:
        assert np.all(Y[i][j][1] > 0)
    for i, j in [(2, 5), (2, 9), (2, 11), (2, 6), (2, 10), (2, 12)]:
        assert (Y[i][j][1] > 0).all() == (abs(MULT[i] - MULT[j]) < 4)


@pytest.mark.parametrize("pair, row", sorted(COLLISION_TELLING.items()))
def test_collision_strength_telling_tables(pair, row, Y):
    assert list(Y[pair[0]][pair[1]][1]) == row


def test_collision_strength_values(Y, f):
    valued = [Y[i][j][1] for i, j in filled_pairs(Y) if Y[i][j][1].any()]
    values = np.concatenate(valued)
    assert len(valued) == 818
    assert values.min() == 6.267e-08 and values.max() == 55.21
    assert np.count_nonzero(values == 6.267e-08) == 1 and np.count_nonzero(values == 55.21) == 1
    assert list(zip(*np.nonzero(np.array([[t[1].max() if t.shape[1] else 0 for t in row]
                                          for row in Y]) == 55.21))) == [(29, 30)]
    assert all(significant_digits(v) <= 4 for v in values)
    # a pair with a line never has an all-zero table; 97 pairs carry both,
    # and the strong lines that have a table
    both = [(i, j) for i, j in filled_pairs(Y) if f[i, j]]
    assert len(both) == 97 + len(STRONG_LINES.keys() & filled_pairs(Y))
    assert all(Y[i][j][1].all() for i, j in both)


# --- photoionization cross sections -----------------------------------------------

# term: (family, N, first frequency, last frequency); f fine, c coarse grid
SIGMA_TABLES = {
    0: ("f", 1165, 1.9157e+15, 3.86588e+15), 1: ("f", 1294, 1.70756e+15, 3.86697e+15),
    2: ("f", 1338, 1.61276e+15, 3.86593e+15), 3: ("f", 1481, 1.39321e+15, 3.86581e+15),
    4: ("f", 1451, 1.41938e+15, 3.86697e+15), 5: ("f", 1463, 1.39888e+15, 3.86588e+15),
    6: ("f", 1497, 1.33439e+15, 3.8662e+15), 7: ("f", 1487, 1.35592e+15, 3.86667e+15),
    8: ("f", 1507, 1.32343e+15, 3.86709e+15), 9: ("f", 1519, 1.30056e+15, 3.8656e+15),
    10: ("f", 1545, 1.2441e+15, 3.86638e+15), 11: ("f", 1543, 1.26242e+15, 3.86562e+15),
    12: ("f", 1578, 1.20553e+15, 3.86663e+15), 13: ("f", 1547, 1.24877e+15, 3.8648e+15),
    14: ("f", 1297, 1.66693e+15, 3.86549e+15), 15: ("f", 1612, 1.14733e+15, 3.86633e+15),
    16: ("f", 1582, 1.19622e+15, 3.86554e+15), 17: ("f", 1580, 1.19314e+15, 3.86576e+15),
    18: ("f", 1630, 1.11618e+15, 3.86577e+15), 19: ("f", 1348, 1.58038e+15, 3.86546e+15),
    20: ("f", 1368, 1.54645e+15, 3.86706e+15), 21: ("f", 1371, 1.54155e+15, 3.86709e+15),
    22: ("f", 1379, 1.52681e+15, 3.86617e+15), 23: ("f", 1668, 1.04732e+15, 3.86666e+15),
    24: ("f", 1630, 1.10378e+15, 3.86588e+15), 25: ("f", 1386, 1.51232e+15, 3.8655e+15),
    26: ("f", 1670, 1.03741e+15, 3.86596e+15), 27: ("f", 1676, 1.02638e+15, 3.86612e+15),
    28: ("f", 1679, 9.82067e+14, 3.86523e+15), 29: ("f", 1737, 9.24857e+14, 3.86625e+15),
    30: ("f", 1747, 9.09318e+14, 3.86683e+15), 31: ("f", 1676, 1.02709e+15, 3.8665e+15),
    32: ("f", 1470, 1.36514e+15, 3.86636e+15), 33: ("f", 1764, 8.78239e+14, 3.86536e+15),
    34: ("f", 1693, 9.90228e+14, 3.86483e+15), 35: ("f", 1763, 8.74026e+14, 3.86674e+15),
    36: ("f", 1798, 8.21073e+14, 3.86609e+15), 37: ("f", 1757, 8.87554e+14, 3.86513e+15),
    38: ("c", 796, 7.11824e+14, 3.32721e+15), 39: ("c", 831, 5.95829e+14, 3.32636e+15),
    40: ("c", 801, 6.95187e+14, 3.32702e+15), 41: ("c", 831, 5.96586e+14, 3.32712e+15),
    42: ("c", 857, 5.09205e+14, 3.32527e+15), 44: ("c", 868, 4.73629e+14, 3.32588e+15),
    45: ("c", 853, 5.21985e+14, 3.32489e+15), 46: ("c", 854, 5.19764e+14, 3.32596e+15),
    48: ("c", 852, 5.25144e+14, 3.32476e+15), 49: ("c", 874, 4.53791e+14, 3.32578e+15),
    52: ("c", 927, 2.79476e+14, 3.32583e+15), 53: ("c", 846, 5.44972e+14, 3.32485e+15),
    57: ("c", 865, 4.83482e+14, 3.32587e+15), 58: ("c", 872, 4.59966e+14, 3.32538e+15),
    59: ("c", 878, 4.40458e+14, 3.32561e+15), 60: ("c", 888, 4.08023e+14, 3.32607e+15),
    61: ("c", 882, 4.29301e+14, 3.32761e+15), 62: ("c", 884, 4.20554e+14, 3.32544e+15),
    63: ("c", 891, 3.96556e+14, 3.32448e+15), 67: ("c", 876, 4.47372e+14, 3.32594e+15),
    68: ("c", 889, 4.06138e+14, 3.32748e+15), 69: ("c", 893, 3.91805e+14, 3.3263e+15),
    70: ("c", 863, 4.91294e+14, 3.3271e+15), 71: ("c", 879, 4.37878e+14, 3.32632e+15),
    74: ("c", 911, 3.33498e+14, 3.32721e+15), 75: ("f", 2031, 4.01364e+14, 3.8655e+15),
    79: ("c", 873, 4.5851e+14, 3.32721e+15), 84: ("c", 881, 4.32294e+14, 3.32732e+15),
    85: ("c", 907, 3.4557e+14, 3.32613e+15), 86: ("c", 885, 4.19003e+14, 3.32718e+15),
    87: ("c", 888, 4.07971e+14, 3.32602e+15), 88: ("c", 910, 3.37214e+14, 3.32764e+15),
    90: ("c", 899, 3.71682e+14, 3.32592e+15), 91: ("c", 760, 8.29403e+14, 3.32636e+15),
    92: ("c", 898, 3.75342e+14, 3.32629e+15), 93: ("c", 901, 3.66168e+14, 3.32698e+15),
    94: ("c", 897, 3.78443e+14, 3.3261e+15), 95: ("c", 899, 3.70884e+14, 3.32512e+15),
    97: ("c", 902, 3.6161e+14, 3.32572e+15), 99: ("c", 903, 3.58252e+14, 3.32565e+15),
    100: ("c", 908, 3.41225e+14, 3.32507e+15), 101: ("c", 919, 3.0707e+14, 3.3271e+15),
    102: ("c", 901, 3.65919e+14, 3.32674e+15), 103: ("c", 898, 3.74119e+14, 3.32507e+15),
    104: ("c", 891, 3.99462e+14, 3.32738e+15), 106: ("c", 764, 8.16111e+14, 3.32623e+15),
    109: ("c", 905, 3.5348e+14, 3.32746e+15), 110: ("c", 913, 3.26546e+14, 3.32684e+15),
    112: ("c", 899, 3.72058e+14, 3.3263e+15), 113: ("c", 911, 3.31032e+14, 3.32475e+15),
    114: ("c", 949, 2.06844e+14, 3.32557e+15), 116: ("c", 947, 2.14255e+14, 3.3264e+15),
    117: ("c", 760, 8.28921e+14, 3.32588e+15), 118: ("c", 910, 3.34291e+14, 3.32472e+15),
    119: ("c", 789, 7.3373e+14, 3.32609e+15), 121: ("c", 933, 2.61607e+14, 3.3277e+15),
    122: ("c", 929, 2.73244e+14, 3.32618e+15), 124: ("c", 929, 2.7472e+14, 3.32765e+15),
    125: ("c", 910, 3.36323e+14, 3.32675e+15), 126: ("c", 933, 2.61439e+14, 3.32753e+15),
    127: ("c", 929, 2.72671e+14, 3.3256e+15), 128: ("c", 787, 7.396e+14, 3.32538e+15),
    129: ("c", 949, 2.0621e+14, 3.32494e+15), 131: ("c", 930, 2.68904e+14, 3.32512e+15),
    132: ("c", 929, 2.74772e+14, 3.3277e+15), 133: ("c", 910, 3.34934e+14, 3.32536e+15),
    134: ("c", 951, 2.01857e+14, 3.32716e+15), 137: ("c", 910, 3.36088e+14, 3.32651e+15),
    138: ("c", 914, 3.21647e+14, 3.32523e+15), 139: ("c", 926, 2.8361e+14, 3.32667e+15),
    141: ("c", 795, 7.14545e+14, 3.32664e+15), 143: ("c", 920, 3.036e+14, 3.32692e+15),
    144: ("f", 1992, 4.74138e+14, 3.86656e+15), 145: ("c", 920, 3.02539e+14, 3.32586e+15),
    146: ("c", 926, 2.84267e+14, 3.32733e+15), 147: ("c", 805, 6.81679e+14, 3.32668e+15),
    148: ("c", 815, 6.48512e+14, 3.32641e+15), 149: ("c", 826, 6.13245e+14, 3.32733e+15),
    151: ("c", 946, 2.1585e+14, 3.32471e+15), 156: ("c", 939, 2.41887e+14, 3.32772e+15),
}
SIGMA_EMPTY = [43, 47, 50, 51, 54, 55, 56, 64, 65, 66, 72, 73, 76, 77, 78, 80, 81, 82, 83, 89,
               96, 98, 105, 107, 108, 111, 115, 120, 123, 130, 135, 136, 140, 142, 150, 152,
               153, 154, 155, *range(157, K)]
SIGMA_COLUMNS = [  # term, column, frequency, cross section
    (0, 0, 1.9157e15, 1.26782e-19), (0, 1, 1.91734e15, 5.63316e-20),
    (0, -1, 3.86588e15, 2.14926e-17), (1, 0, 1.70756e15, 2.61933e-18),
    (1, -1, 3.86697e15, 1.04168e-17), (75, 0, 4.01364e14, 6.33289e-19),
    (75, 1, 4.03009e14, 1.49363e-18), (75, -1, 3.8655e15, 2.58335e-17),
    (102, 0, 3.65919e14, 3.269e-17), (102, 1, 3.69209e14, 3.23e-17),
    (102, -1, 3.32674e15, 5.118e-18), (117, 0, 8.28921e14, 1.667e-17),
    (117, -1, 3.32588e15, 8.034e-18), (156, -1, 3.32772e15, 2.525e-18),
]
SIGMA_EXTREMES = {  # family: (largest, term, frequency), (smallest, term, frequency)
    "all": ((1.007e-14, 68, 9.48955e14), (8.981e-26, 48, 5.8107e14)),
    "f": ((6.96024e-15, 2, 3.43233e15), (4.85041e-21, 5, 1.58146e15)),
}


def test_cross_section_entries(sigma):
    assert len(sigma) == K
    assert sorted(k for k, t in enumerate(sigma) if t.shape[1]) == sorted(SIGMA_TABLES)
    assert [k for k, t in enumerate(sigma) if t.shape == (2, 0)] == SIGMA_EMPTY
    assert sum(1 for v in SIGMA_TABLES.values() if v[0] == "f") == 40
    frequency_rows = {tuple(t[0]) for t in sigma if t.shape[1]}
    assert len(frequency_rows) == 118


@pytest.mark.parametrize("k", sorted(SIGMA_TABLES))
def test_cross_section_table(k, sigma):
    family, N, first, last = SIGMA_TABLES[k]
    nu, s = sigma[k]
    assert sigma[k].shape == (2, N) and nu[0] == first and nu[-1] == last
    assert np.all(np.diff(nu) > 0) and np.all(s > 0)
    assert all(significant_digits(v) <= 6 for v in nu)
    steps = np.diff(nu) / RY_HZ
    if family == "c":
        assert all(significant_digits(v) <= 4 for v in s)
        assert np.all(np.abs(steps - 0.001) < 2e-5)
        assert last <= 3.32772e15 < last + 0.001 * RY_HZ
        assert 8.981e-26 <= s.min() and s.max() <= 1.007e-14
    else:
        assert all(significant_digits(v) <= 6 for v in s)
        assert steps.min() > 0.0005 - 2e-5 and steps.max() <= 0.003 + 2e-5
        assert (steps > 0.0005 + 2e-5).any()  # every fine table also has longer steps
        assert 4.85041e-21 <= s.min() and s.max() <= 6.96024e-15


def test_fine_steps_are_mostly_half_a_milli_rydberg(sigma):
    """0.0005 Ry in 92.8 % of all fine steps; the longer ones mostly 0.0007 Ry, the
    longest 0.003 Ry (to the precision of six-digit frequencies, 1e10 s-1)."""
    steps = np.concatenate([np.diff(sigma[k][0]) for k, v in SIGMA_TABLES.items()
                            if v[0] == "f"]) / RY_HZ
    tolerance = 2e10 / RY_HZ
    short = np.abs(steps - 0.0005) <= tolerance
    assert len(steps) == 62679 and round(short.mean() * 100, 1) == 92.8
    longer = steps[~short]
    assert np.all(longer > 0.0005)
    assert np.count_nonzero(np.abs(longer - 0.0007) <= tolerance) > len(longer) / 2
    assert steps.max() == pytest.approx(0.003, abs=tolerance)
    assert np.all(np.diff(sigma[0][0])[:1] / RY_HZ == pytest.approx(0.0005, abs=2e-5))


@pytest.mark.parametrize("k, column, frequency, value", SIGMA_COLUMNS)
def test_cross_section_telling_columns(k, column, frequency, value, sigma):
    assert sigma[k][0, column] == frequency and sigma[k][1, column] == value


@pytest.mark.parametrize("family", sorted(SIGMA_EXTREMES))
def test_cross_section_extremes(family, sigma):
    tables = {k: sigma[k] for k, v in SIGMA_TABLES.items() if family == "all" or v[0] == family}
    for (value, k, frequency), pick in zip(SIGMA_EXTREMES[family], (np.max, np.min)):
        assert pick([pick(t[1]) for t in tables.values()]) == value
        where = [(kk, t[0, c]) for kk, t in tables.items() for c in np.flatnonzero(t[1] == value)]
        assert where == [(k, frequency)]


VERNER_DATA = (pathlib.Path(__file__).resolve().parent.parent.parent / "shared" / "data"
               / "photoionization" / "raw" / "verner96" / "verner96_photo.dat")


@pytest.mark.parametrize("column", [2, 3, 100, 500, 1000, -3, -2])
def test_ground_term_follows_the_fit_of_verner_et_al(sigma, column):
    """Between its given columns the ground term's table is the fit of Verner
    et al. (1996) for Fe I (Z = N = 26), read from the shared data file and
    evaluated in mpmath at E = h nu, to six significant digits."""
    mpmath = pytest.importorskip("mpmath")
    if not VERNER_DATA.is_file():
        pytest.skip("the shared data folder is not beside the repository")
    line = next(v for v in VERNER_DATA.read_text().splitlines() if v.split()[:2] == ["26", "26"])
    E_th, E_max, E_0, sigma_0, y_a, P, y_w, y_0, y_1 = (mpmath.mpf(v) for v in line.split()[2:])
    nu, s = sigma[0][0, column], sigma[0][1, column]
    with mpmath.workdps(40):
        E = mpmath.mpf("6.62607015e-34") / mpmath.mpf("1.602176634e-19") * mpmath.mpf(repr(float(nu)))
        assert E_th <= E <= E_max
        x = E / E_0 - y_0
        y = mpmath.sqrt(x**2 + y_1**2)
        fit = sigma_0 * 1e-18 * ((x - 1)**2 + y_w**2) * y**(P / 2 - 5.5) * (1 + mpmath.sqrt(y / y_a))**-P
    unit = 10.0 ** (np.floor(np.log10(s)) - 5)  # of the sixth significant digit
    assert abs(s - float(fit)) <= 0.5 * unit * (1 + 1e-9)


def test_ground_term_near_8_eV_is_half_the_kramers_estimate(sigma):
    """At 8.05 eV (a measurement: 5.0e-18 cm2) the table gives about 4.96e-18
    cm2, where Kramers' form from the first frequency gives 9.9e-18."""
    h = 4.135667696e-15  # eV s
    nu, s = sigma[0]
    at = np.interp(8.05 / h, nu[2:-1], s[2:-1])
    assert at == pytest.approx(4.96e-18, rel=2e-3)
    kramers = 7.91e-18 * np.sqrt(13.605693122994 / I) * (nu[0] / (8.05 / h))**3
    assert kramers == pytest.approx(9.9e-18, rel=5e-3)


def test_first_frequencies_are_their_own_data(sigma, E):
    h = 4.135667696e-15  # eV s
    assert sigma[0][0, 0] / (I / h) == pytest.approx(1.009, abs=5e-4)
    assert sigma[52][0, 0] / ((I - E[52]) / h) == pytest.approx(0.485, abs=5e-3)


# --- docstrings and the physics ---------------------------------------------------


def test_docstrings():
    assert fe_i.__doc__ == (f"Fe I data by {TERM_DATA}, {COLLISION_DATA}, {NIST}, "
                            f"Verner et al. (1996), {COOLING}\n{COOLING_URL}.\n")
    firsts = {
        "Lambda_vs_T": f"Fe I cooling efficiency by {COOLING}{COOLING_URL}.",
        "f_vs_T_KK": f"Fe I effective collision strengths by {COLLISION_DATA}.",
        "E_K": f"Fe I energies by {TERM_DATA}.",
        "f_KK": f"Fe I oscillator strengths by {TERM_DATA}.",
        "sigma_vs_nu_K": "Fe I photoionization cross sections by Verner et al. (1996) (analytic "
                         "fit, ground term), hydrogenic (Kramers) estimates (other terms),\n"
                         "estimated frequency grids (no published tables).",
        "n_K": f"Fe I principal quantum numbers by {TERM_DATA}.",
        "g_K": f"Fe I statistical weights by {TERM_DATA}.",
    }
    for name, first in firsts.items():
        assert registered_doc(getattr(fe_i, name)).partition("\n\n")[0] == first, name


def test_rates_from_the_fe_i_tables(E, f, Y, sigma):
    """The tables feed the transition rates: finite, non-negative, and zero
    exactly where no data stand."""
    t = ovinta.transition
    g = fe_i.g_K()
    A = t.spontaneous_emission.R_KK(f, g, E)
    assert np.all(np.isfinite(A)) and np.array_equal(A.T != 0, f != 0)
    C = t.collisional_excitation.R_KK(5000.0, 1e10, g, E, Y)
    assert np.all(np.isfinite(C)) and np.all(C >= 0)
