"""Nitrogen: element.n_i (59 terms) and element.n_ii (its continuum): the fixed
values, shapes, orders and quirks of the tables, the collision tables stored
as effective collision strengths that give back the rate coefficients they
were transformed from, the exact docstring pieces, and the data run through
LTE and one NLTE step."""

import numpy as np
import pytest

import ovinta
from conftest import first_paragraph, significant
from element_checks import (
    check_estimates_obey_selection_rules, check_lte_against_oracle, check_nlte_step,
    without_radiative_rates,
)

n_i = getattr(ovinta.element, "n_i", None)
n_ii = getattr(ovinta.element, "n_ii", None)
pytestmark = pytest.mark.skipif(n_i is None or n_ii is None, reason="nitrogen was not built")

NIST = "NIST\n(https://physics.nist.gov/asd)"

E_K = [0, 2.383961805281622, 3.5756023424710524, 10.332297414556326, 10.686544069132044,
       10.927031077820594, 11.602633587212447, 11.758386347961348, 11.84171310411402,
       11.99557545115908, 12.005824214703246, 12.124905017431468, 12.356714278663533,
       12.856402481861776, 12.91866094742739, 12.98939653920956, 13.019245514022055,
       13.03497689087413, 13.201564770133135, 13.244405324662461, 13.268039962481593,
       13.294203147530059, 13.321559431352144, 13.34256105497594, 13.623905730960292,
       13.648320686560306, 13.67881805135418, 13.693833420058047, 13.726694980647016,
       13.769797405654852, 13.79212037510752, 13.82440782230693, 13.871921267765966,
       13.924814927400758, 13.980186100125517, 13.999505375487256, 13.999879239846976,
       14.051211147289727, 14.115605685220327, 14.150945189008702, 14.156096758660219,
       14.19810417052518, 14.238618680793905, 14.242124081004372, 14.254623516265376,
       14.257166381176274, 14.288814458285552, 14.308196790172653, 14.31678889622249,
       14.321557722235744, 14.353019702570037, 14.357005187629325, 14.366601611629461,
       14.376678356211478, 14.39771558379847, 14.408254915219288, 14.431205583907852,
       14.440842338939362, 14.4543854678428]
G_K = [4, 10, 6, 12, 6, 12, 2, 20, 12, 4, 10, 6, 10, 12, 6, 60, 20, 10, 2, 20, 12, 10, 4, 6, 12,
       6, 90, 136, 14, 2, 38, 4, 10, 6, 52, 218, 138, 42, 14, 270, 330, 46, 176, 164, 330, 214, 8,
       276, 548, 374, 280, 374, 450, 86, 252, 114, 266, 212, 76]
N_K = [1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4,
       4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 11, 12, 13]
COLUMNS = [114, 236, 282, 397, 582, 329, 441, 240, 220, 368, 483, 543, 491, 404, 550, 461, 300,
           429, 578, 278, 284, 567, 367, 620, 427, 568, 308, 513, 422, 614, 376, 420, 666]
F_GROUND = {3: 0.369, 4: 2.46e-05, 5: 0.263, 13: 0.0267, 14: 6.35e-05, 15: 0.124, 16: 0.00803,
            17: 0.000305, 24: 0.011, 25: 0.0002, 26: 0.0665, 34: 0.00723, 35: 0.0355, 39: 0.026,
            44: 0.0171, 48: 0.012, 51: 0.00102, 53: 0.00783, 55: 0.00695, 57: 0.0114}
T_COLLISIONS = list(range(5000, 47001, 3000))
PAIRS = [(i, j) for i in range(24) for j in range(i + 1, 24)]


# --- N I terms and scalars ----------------------------------------------------------


LABELS_N_I = """
LS_He_2s2_2p3_4So LS_He_2s2_2p3_2Do LS_He_2s2_2p3_2Po LS_He_2s2_2p2_3P_3s_4P
LS_He_2s2_2p2_3P_3s_2P LS_He_2s_2p4_4P LS_He_2s2_2p2_3P_3p_2So LS_He_2s2_2p2_3P_3p_4Do
LS_He_2s2_2p2_3P_3p_4Po LS_He_2s2_2p2_3P_3p_4So LS_He_2s2_2p2_3P_3p_2Do LS_He_2s2_2p2_3P_3p_2Po
LS_He_2s2_2p2_1D_3s_2D LS_He_2s2_2p2_3P_4s_4P LS_He_2s2_2p2_3P_4s_2P LS_He_2s2_2p2_3P_3d_2P
LS_He_2s2_2p2_3P_3d_4D LS_He_2s2_2p2_3P_3d_2D LS_He_2s2_2p2_3P_4p_2So LS_He_2s2_2p2_3P_4p_4Do
LS_He_2s2_2p2_3P_4p_4Po LS_He_2s2_2p2_3P_4p_2Do LS_He_2s2_2p2_3P_4p_4So LS_He_2s2_2p2_3P_4p_2Po
LS_He_2s2_2p2_3P_5s_4P LS_He_2s2_2p2_3P_5s_2P LS_He_2s2_2p2_3P_4d_4F LS_He_2s2_2p2_3P_4f_D
LS_He_2s2_2p2_1D_3p_2Fo LS_He_2s2_2p2_3P_5p_2So LS_He_2s2_2p2_3P_5p_4Do LS_He_2s2_2p2_3P_5p_4So
LS_He_2s2_2p2_3P_5p_2Do LS_He_2s2_2p2_1D_3p_2Po LS_He_2s2_2p2_3P_6s_4P LS_He_2s2_2p2_3P_5d_2F
LS_He_2s2_2p2_3P2_5f LS_He_2s2_2p2_3P_6p_4Do _k2o LS_He_2s2_2p2_3P_7s_4P LS_He_2s2_2p2_3Po_6f
LS_He_2s2_2p2_3P_7p_4Do _k1e _k3o LS_He_2s2_2p2_3P_8s_4P _k4o _k5o _k6o LS_He_2s2_2p2_3P_9s_4P
_k7o _k8o LS_He_2s2_2p2_3P_10s_4P _k9o LS_He_2s2_2p2_3P_10s_2P _k10o LS_He_2s2_2p2_3P_11s_2P
_k11o LS_He_2s2_2p2_3P_12s_2P _k12o
""".split()


def test_n_i_terms():
    E = n_i.E_K()
    assert E.tolist() == E_K
    assert np.all(np.diff(E) > 0) and E[58] == 14.4543854678428 < n_i.I() == 14.534134552992018
    assert n_i.g_K().tolist() == G_K
    n = n_i.n_K()
    assert n.tolist() == N_K
    assert n[3] == 1 and n[58] == 13  # not the 3s and the labels' numbers
    members = list(n_i.STRUCTURE.__members__)
    assert len(members) == 59
    assert members[0] == "LS_He_2s2_2p3_4So" and members[-1] == "_k12o"
    assert members == LABELS_N_I
    assert int(n_i.STRUCTURE._k1e) == 42 and int(n_i.STRUCTURE._k2o) == 38
    for irregular in ("LS_He_2s2_2p2_3P_4f_D", "LS_He_2s2_2p2_3P2_5f", "LS_He_2s2_2p2_3Po_6f"):
        assert irregular in members


@pytest.mark.parametrize("m, values", [
    ("n_i", (0, 7, 14, 14.534134552992018, 7.24436e-05)),
    ("n_ii", (1, 7, 14, 29.569395818476977, 7.24436e-05)),
])
def test_scalars(m, values):
    m = getattr(ovinta.element, m)
    assert (m.i(), m.Z(), m.M(), m.I(), m.A_H_sun()) == values


# --- N I collisions: effective collision strengths from rate coefficients --------------


def test_n_i_collision_pairs_and_grid():
    tables = n_i.f_vs_T_KK()
    filled = {(i, j) for i in range(59) for j in range(59) if tables[i][j].shape[1]}
    assert filled == set(PAIRS) and len(filled) == 276
    assert max(filled) == (22, 23)
    for cell in ((0, 0), (1, 0), (0, 24), (23, 24)):
        assert tables[cell[0]][cell[1]].shape == (2, 0), cell
    for i, j in PAIRS:
        assert tables[i][j].shape == (2, 15)
        assert tables[i][j][0].tolist() == T_COLLISIONS
        assert np.all(tables[i][j][1] > 0)


def rate_coefficients():
    """Rate coefficients in cm3 s-1 (N_e = 1) at each grid temperature."""
    g, E, Y = n_i.g_K(), n_i.E_K(), n_i.f_vs_T_KK()
    return {T: ovinta.transition.collisional_excitation.R_KK(float(T), 1.0, g, E, Y)
            for T in T_COLLISIONS}


def test_n_i_collision_strengths_give_back_the_rate_coefficients():
    R = rate_coefficients()
    assert significant(R[5000][0, 1], 4) == 4.142e-11
    assert significant(R[47000][0, 1], 4) == 7.353e-09
    q = np.array([[significant(R[T][i, j], 4) for T in T_COLLISIONS] for i, j in PAIRS])
    assert q.min() == 4.274e-24 and q.max() == 4.328e-06
    assert significant(R[47000][14, 15], 4) == 4.328e-06
    assert np.count_nonzero(q == 4.328e-06) == 1  # that cell alone holds the largest
    assert np.all(q > 0)
    # (0, 1) rises over the grid, as an excitation rate coefficient must here
    assert np.all(np.diff([R[T][0, 1] for T in T_COLLISIONS]) > 0)


def test_n_i_collision_strengths_are_dimensionless_sizes():
    """Effective collision strengths, not rate coefficients: the (0, 1) value
    is of order 0.1-1 (a rate coefficient would be about 1e-11)."""
    Y = n_i.f_vs_T_KK()[0][1][1]
    assert np.all((Y > 0.05) & (Y < 5))


# --- N I oscillator strengths ----------------------------------------------------------


def test_n_i_oscillator_strengths():
    """The stated structure holds for every pair but the forbidden and
    intercombination lines, which come on top of it."""
    assert n_i.f_KK().shape == (59, 59)
    f = without_radiative_rates(n_i.f_KK(), "n_i")
    rows, columns = np.nonzero(f)
    assert len(rows) == 743 and np.all(rows < columns)
    assert (rows.min(), rows.max(), columns.min(), columns.max()) == (0, 55, 3, 58)
    assert {int(j): f[0, j] for j in np.nonzero(f[0])[0]} == F_GROUND
    assert f[0, 3] == 0.369 and f[3, 0] == 0
    assert f[rows, columns].min() == 1.22e-06 and f[rows, columns].max() == 2.49 == f[52, 57]


def test_n_i_estimates_obey_the_selection_rules():
    """No hydrogenic estimate between terms of known, different spin keeps its
    Kramers value: it is scaled by the published ratio (about 3e-3)."""
    assert check_estimates_obey_selection_rules(
        n_i, "n_i", 0, csv_name="f_multiplets_N_I.csv") == [0, 49]
    f = n_i.f_KK()
    assert f[(f > 0)].max() == 2.49


# --- N I photoionization cross sections ------------------------------------------------


def test_n_i_cross_sections():
    sigma = n_i.sigma_vs_nu_K()
    assert len(sigma) == 59
    assert [table.shape for table in sigma] == [(2, n) for n in COLUMNS] + [(2, 0)] * 26
    assert sigma[32].shape == (2, 666) and sigma[33].shape == (2, 0)
    assert sigma[0][0, 0] == 3.52137e15
    threshold = (n_i.I() - n_i.E_K()[:33]) * 1.602176634e-19 / 6.62607015e-34
    for k, table in enumerate(sigma[:33]):
        assert np.all(np.diff(table[0]) > 0), k
        assert abs(table[0, 0] / threshold[k] - 1) <= 0.007, k
    last = [table[0, -1] for table in sigma[:33]]
    assert min(last) == 5.41668e15 and max(last) == 6.56295e15
    values = np.concatenate([table[1] for table in sigma[:33]])
    assert values.min() == 2.97e-23 and values.max() == 4.6e-15


# --- cooling -----------------------------------------------------------------------


def test_cooling():
    T, L = n_i.Lambda_vs_T()
    assert L[0] == 2.88e-21 and L[-1] == 3.51e-18
    assert L.max() == 3.63e-18 and T[np.argmax(L)] == 4.75e6
    T, L = n_ii.Lambda_vs_T()
    assert L[0] == 9.82e-21 and L[-1] == 1.39e-18
    assert L.max() == 3.09e-18 and T[np.argmax(L)] == 2.09e6


# --- N II placeholders ---------------------------------------------------------------


def test_n_ii_single_term():
    assert n_ii.E_K().tolist() == [0.0]
    assert n_ii.g_K().tolist() == [9.0] and n_ii.n_K().tolist() == [2.0]
    assert n_ii.f_KK().shape == (0, 0)
    tables = n_ii.f_vs_T_KK()
    assert len(tables) == 1 and len(tables[0]) == 1 and tables[0][0].shape == (2, 0)
    sigma = n_ii.sigma_vs_nu_K()
    assert len(sigma) == 1 and sigma[0].shape == (2, 0)
    assert list(n_ii.STRUCTURE.__members__) == ["LS_He_2s2_2p2_3P"]
    assert int(n_ii.STRUCTURE.LS_He_2s2_2p2_3P) == 0


# --- docstrings ------------------------------------------------------------------------


def test_n_i_docstrings():
    assert n_i.__doc__.startswith("N I data by ") and n_i.__doc__.endswith(".\n")
    flat = n_i.__doc__.replace("\n", " ")
    assert "NIST (https://physics.nist.gov/asd)" in flat and "TOPBASE (" in flat
    assert first_paragraph(n_i.f_vs_T_KK).startswith("N I effective collision strengths by ")
    assert first_paragraph(n_i.f_vs_T_KK).endswith(
        " (transformed\nfrom collision rate coefficients).")
    assert ", TOPBASE\n(" in first_paragraph(n_i.sigma_vs_nu_K)
    assert first_paragraph(n_i.sigma_vs_nu_K).endswith(").")
    for getter, words in ((n_i.E_K, "energies"), (n_i.f_KK, "oscillator strengths"),
                          (n_i.n_K, "principal quantum numbers"), (n_i.g_K, "statistical weights")):
        doc = first_paragraph(getter)
        assert doc.startswith(f"N I {words} by ") and doc.endswith("."), words


def test_n_ii_docstrings():
    assert n_ii.__doc__.startswith("N II data by ")
    assert ",\nNIST (https://physics.nist.gov/asd), " in n_ii.__doc__
    assert n_ii.__doc__.endswith(".\n")
    assert first_paragraph(n_ii.f_vs_T_KK) == "N II effective collision strengths."
    assert first_paragraph(n_ii.f_KK) == "N II oscillator strengths."
    assert first_paragraph(n_ii.sigma_vs_nu_K) == "N II photoionization cross sections."
    assert first_paragraph(n_ii.E_K) == f"N II energies from {NIST}."
    assert first_paragraph(n_ii.n_K) == f"N II principal quantum numbers from {NIST}"
    assert first_paragraph(n_ii.g_K) == f"N II statistical weights from {NIST}."
    assert first_paragraph(n_ii.Lambda_vs_T).startswith("N II cooling efficiency by ")


# --- physics with the nitrogen data -----------------------------------------------------


@pytest.mark.parametrize("T, N_e", [(8000.0, 1e12), (1.5e4, 1e10)])
def test_lte_populations(T, N_e):
    check_lte_against_oracle([n_i, n_ii], T, N_e)


def test_nlte_step():
    check_nlte_step([n_i, n_ii], [59, 1])
