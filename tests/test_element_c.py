"""Carbon: element.c_i (158 terms), element.c_ii (77 terms) and element.c_iii
(one term): the fixed values and telling entries, the shapes and pair sets of
the tables, the order of the cross-section tables, the exact docstrings, and
LTE and NLTE populations of the whole element from the shipped data."""

import re

import numpy as np
import pytest

import ovinta
from conftest import first_paragraph
from element_checks import (
    K_EV, assert_boltzmann, check_estimates_obey_selection_rules, assert_rates_valid, balance_step, excitation_and_photo_rates, lotz_vs_v,
    maxwell_vs_v, radiative_rate_pairs, recombination_rates, stage_data,
    without_radiative_rates,
)

c_i = getattr(ovinta.element, "c_i", None)
c_ii = getattr(ovinta.element, "c_ii", None)
c_iii = getattr(ovinta.element, "c_iii", None)
pytestmark = pytest.mark.skipif(None in (c_i, c_ii, c_iii), reason="carbon was not built")

NIST_URL = "https://physics.nist.gov/asd"
TOPBASE_URL = "https://cdsweb.u-strasbg.fr/topbase/topbase.html"
COOLING = "Gnat & Ferland (2011)(https://doi.org/10.1088/0067-0049/199/1/20)"

T_A = [1000, 2500, 5000, 10000, 20000, 30000, 40000, 50000, 100000, 200000, 500000]
T_B = [1000, 1780, 3160, 5620, 10000, 17780, 31622, 56230, 100000, 177830, 316230]

C_II_E = [
    0, 5.3304620585741, 5.3333570259424, 5.336665560077599, 9.289123151340899,
    11.962418732582499, 13.714701123937798, 13.7196639251406, 14.447541434884599,
    16.3313380581141, 17.6080186675344, 18.0447451733808, 18.6539290210245, 19.4934695578315,
    20.148559316601098, 20.149386450134898, 20.700050600262248, 20.70298692430724,
    20.70857007566039, 20.84347555502317, 20.843558268376547, 20.91857927989221,
    20.92089525378685, 20.94943136070295, 21.491203825341948, 21.73165154361761,
    21.732561390504788, 22.04004828169494, 22.04240561226627, 22.129420060022028,
    22.186492273854228, 22.201049824049107, 22.47272183322572, 22.526320086215957,
    22.52809842331363, 22.53120017406538, 22.53570805182459, 22.566890986048847,
    22.569331029973558, 22.687114845186677, 22.82119319101566, 22.858538270066727,
    22.86759538226184, 22.869745929449717, 22.89757897286209, 23.02677723084165,
    23.11284047503354, 23.11486695219135, 23.11763784952958, 23.15237745794918,
    23.22760525284829, 23.26342013486183, 23.26958227968864, 23.3710715642859,
    23.37992189309756, 23.38409891744325, 23.452792357425338, 23.51114662823493,
    23.526407241933537, 23.531370043136338, 23.583148602352217, 23.599070922877868,
    23.6551919331462, 23.695804189655778, 23.706474212241798, 23.71003088643714,
    23.75783920469078, 23.82740113488336, 23.835176190101077, 23.943323899645428,
    24.241439367897623, 24.26903667825286, 24.270678538317455, 24.273147531915846,
    24.2766090857548, 24.369971783382475, 24.371864678474576,
]
C_II_G = [
    6, 2, 4, 6, 10, 2, 2, 4, 2, 6, 4, 10, 8, 2, 2, 4, 2, 4, 6, 4, 6, 2, 4, 14, 2, 2, 4, 2, 4,
    10, 14, 18, 2, 2, 4, 6, 8, 2, 4, 6, 10, 14, 18, 22, 4, 2, 2, 4, 6, 6, 10, 14, 66, 2, 4, 6,
    6, 10, 14, 96, 242, 2, 6, 10, 14, 130, 6, 10, 14, 288, 338, 4, 6, 8, 10, 12, 8,
]


def filled(tables):
    return {(i, j) for i, row in enumerate(tables) for j, t in enumerate(row) if t.shape[1]}


def nonzero_pairs(f):
    return {(int(i), int(j)) for i, j in zip(*np.nonzero(f))}


def block_b_pairs():
    twelve = [39, 40, 41, 42, 43, 44, 45, 49, 50, 51, 53, 55]
    rows = {i: twelve for i in (0, 1, 2, 6, 7, 8, 10, 12, 13, 15, 16, 17, 18, 21, 26, 27, 28)}
    rows.update({i: [38, 46, 47, 48, 58] for i in (3, 4, 9, 11, 19, 20, 22, 33, 34)})
    rows[14] = list(range(39, 46)) + list(range(49, 56))
    rows.update({i: list(range(39, 46)) + [49, 50, 51, 53, 55, 56, 57] for i in (29, 35)})
    rows.update({i: list(range(39, 46)) + list(range(49, 58)) for i in (36, 37)})
    return {(i, j) for i, js in rows.items() for j in js}


@pytest.fixture(scope="module")
def c_i_tables():
    return c_i.f_vs_T_KK()


@pytest.fixture(scope="module")
def c_i_sigma():
    return c_i.sigma_vs_nu_K()


@pytest.fixture(scope="module")
def c_ii_sigma():
    return c_ii.sigma_vs_nu_K()


# --- STRUCTURE and scalars --------------------------------------------------------


LABELS_C_I = """
LS_He_2s2_2p2_3P0 LS_He_2s2_2p2_3P1 LS_He_2s2_2p2_3P2 LS_He_2s2_2p2_1D2 LS_He_2s2_2p2_1S0
LS_He_2s_2p3_5So2 LS_He_2s2_2p_3s_3Po0 LS_He_2s2_2p_3s_3Po1 LS_He_2s2_2p_3s_3Po2
LS_He_2s2_2p_3s_1Po1 LS_He_2s_2p3_3Do LS_He_2s2_2p_3p_1P1 LS_He_2s2_2p_3p_3D1
LS_He_2s2_2p_3p_3D2 LS_He_2s2_2p_3p_3D3 LS_He_2s2_2p_3p_3S1 LS_He_2s2_2p_3p_3P0
LS_He_2s2_2p_3p_3P1 LS_He_2s2_2p_3p_3P2 LS_He_2s2_2p_3p_1D2 LS_He_2s2_2p_3p_1S0 LS_He_2s_2p3_3Po
LS_He_2s2_2p_3d_1Do2 LS_He_2s2_2p_4s_3Po0 LS_He_2s2_2p_4s_3Po1 LS_He_2s2_2p_4s_3Po2
LS_He_2s2_2p_3d_3Fo2 LS_He_2s2_2p_3d_3Fo3 LS_He_2s2_2p_3d_3Fo4 LS_He_2s2_2p_3d_3Do1
LS_He_2s2_2p_3d_3Do2 LS_He_2s2_2p_3d_3Do3 LS_He_2s2_2p_4s_1Po1 LS_He_2s2_2p_3d_1Fo3
LS_He_2s2_2p_3d_1Po1 LS_He_2s2_2p_3d_3Po2 LS_He_2s2_2p_3d_3Po1 LS_He_2s2_2p_3d_3Po0
LS_He_2s2_2p_4p_1P1 LS_He_2s2_2p_4p_3D1 LS_He_2s2_2p_4p_3D2 LS_He_2s2_2p_4p_3D3
LS_He_2s2_2p_4p_3S1 LS_He_2s2_2p_4p_3P0 LS_He_2s2_2p_4p_3P1 LS_He_2s2_2p_4p_3P2
LS_He_2s2_2p_4p_1D2 LS_He_2s2_2p_4p_1S0 LS_He_2s2_2p_4d_1Do2 LS_He_2s2_2p_5s_3Po0
LS_He_2s2_2p_5s_3Po2 LS_He_2s2_2p_5s_3Po1 LS_He_2s2_2p_4d_3Fo3 LS_He_2s2_2p_4d_3Fo2
LS_He_2s2_2p_4d_3Fo4 LS_He_2s2_2p_4d_3Do1 LS_He_2s2_2p_4d_3Do2 LS_He_2s2_2p_4d_3Do3
LS_He_2s2_2p_5s_1Po1 _10f57 LS_He_2s2_2p_4d_1Fo3 _3f579 LS_He_2s2_2p_4d_1Po1 _3124f3
LS_He_2s2_2p_4d_3Po2 LS_He_2s2_2p_4d_3Po1 LS_He_2s2_2p_4d_3Po0 LS_He_2s2_2p_5p_1P1
LS_He_2s2_2p_5p_3D1 LS_He_2s2_2p_5p_3D2 LS_He_2s2_2p_5p_3S1 LS_He_2s2_2p_5p_3D3
LS_He_2s2_2p_5p_3P LS_He_2s2_2p_5p_1D2 LS_He_2s2_2p_5p_1S0 LS_He_2s2_2p_5d_1Do2
LS_He_2s2_2p_5d_3Fo2 LS_He_2s2_2p_6s_3Po0 LS_He_2s2_2p_5d_3Fo3 LS_He_2s2_2p_6s_3Po1
LS_He_2s2_2p_5d_3Do1 LS_He_2s2_2p_5d_3Fo4 LS_He_2s2_2p_6s_3Po2 LS_He_2s2_2p_5d_3Do2
LS_He_2s2_2p_5d_3Do3 LS_He_2s2_2p_6s_1Po1 _335f7 LS_He_2s2_2p_5d_1Po1 _315f3 LS_He_2s2_2p_5d_3Po
LS_He_2s2_2p_6p_1P1 LS_He_2s2_2p_6p_3D1 LS_He_2s2_2p_6p_3S1 LS_He_2s2_2p_6p_3D2
LS_He_2s2_2p_6p_3D3 LS_He_2s2_2p_6p_3P LS_He_2s2_2p_6p_1D2 LS_He_2s2_2p_6p_1S0
LS_He_2s2_2p_6d_1Do2 LS_He_2s2_2p_6d_3Fo2 LS_He_2s2_2p_7s_3Po0 LS_He_2s2_2p_6d_3Fo3
LS_He_2s2_2p_7s_3Po1 LS_He_2s2_2p_6d_3Do1 LS_He_2s2_2p_7s_3Po2 LS_He_2s2_2p_6d_3Fo4
LS_He_2s2_2p_6d_3Do2 LS_He_2s2_2p_6d_3Do3 LS_He_2s2_2p_7s_1Po1 LS_He_2s2_2p_6d_1Fo3 _336f7
LS_He_2s2_2p_6d_1Po1 LS_He_2s2_2p_6d_3Po LS_He_2s2_2p_7p_1P1 LS_He_2s2_2p_7p_3S1
LS_He_2s2_2p_7p_3D LS_He_2s2_2p_7p_3P LS_He_2s2_2p_7p_1D2 LS_He_2s2_2p_7p_1S0
LS_He_2s2_2p_7d_1Do2 LS_He_2s2_2p_7d_3Fo2 LS_He_2s2_2p_8s_3Po0 LS_He_2s2_2p_7d_3Fo3
LS_He_2s2_2p_8s_3Po1 LS_He_2s2_2p_7d_3Do1 _127f5 LS_He_2s2_2p_8s_3Po2 LS_He_2s2_2p_7d_3Fo4
LS_He_2s2_2p_7d_3Do2 LS_He_2s2_2p_7d_3Do3 LS_He_2s2_2p_8s_1Po1 LS_He_2s2_2p_7d_1Fo3 _337f7 _37f5
LS_He_2s2_2p_7d_3Po2 LS_He_2s2_2p_7d_1Po1 _227f3 LS_He_2s2_2p_7d_3Po1 LS_He_2s2_2p_7d_3Po0
LS_He_2s2_2p_8p_1P1 LS_He_2s2_2p_8p_3S1 LS_He_2s2_2p_8p_3D LS_He_2s2_2p_8p_3P2
LS_He_2s2_2p_8p_1D2 LS_He_2s2_2p_8p_1S0 LS_He_2s2_2p_8d_1Do2 LS_He_2s2_2p_9s_3Po0
LS_He_2s2_2p_9s_3Po1 LS_He_2s2_2p_8d_3Fo LS_He_2s2_2p_8d_3Do LS_He_2s2_2p_9s_1Po1
LS_He_2s2_2p_8d_1Fo3 LS_He_2s2_2p_8d_1Po1 LS_He_2s2_2p_8d_3Po _SL3 _SL1 _SL3o _SL1o
""".split()

LABELS_C_II = """
LS_He_2s2_2p_2Po LS_He_2s_2p2_4P2 LS_He_2s_2p2_4P4 LS_He_2s_2p2_4P6 LS_He_2s_2p2_2D
LS_He_2s_2p2_2S LS_He_2s_2p2_2P2 LS_He_2s_2p2_2P4 LS_He_2s2_3s_2S LS_He_2s2_3p_2Po
LS_He_2p3_4So4 LS_He_2s2_3d_2D LS_He_2p3_2Do LS_He_2s2_4s_2S LS_He_2s2_4p_2Po2 LS_He_2s2_4p_2Po4
LS_He_2s_2p_3Po_3s_4Po2 LS_He_2s_2p_3Po_3s_4Po4 LS_He_2s_2p_3Po_3s_4Po6 LS_He_2s2_4d_2D4
LS_He_2s2_4d_2D6 LS_He_2p3_2Po2 LS_He_2p3_2Po4 LS_He_2s2_4f_2Fo LS_He_2s2_5s_2S
LS_He_2s2_5p_2Po2 LS_He_2s2_5p_2Po4 LS_He_2s_2p_3Po_3s_2Po2 LS_He_2s_2p_3Po_3s_2Po4
LS_He_2s2_5d_2D LS_He_2s2_5f_2Fo LS_He_2s2_5g_2G LS_He_2s2_6s_2S LS_He_2s_2p_3Po_3p_4D2
LS_He_2s_2p_3Po_3p_4D4 LS_He_2s_2p_3Po_3p_4D6 LS_He_2s_2p_3Po_3p_4D8 LS_He_2s_2p_3Po_3p_2P2
LS_He_2s_2p_3Po_3p_2P4 LS_He_2s2_6p_2Po LS_He_2s2_6d_2D LS_He_2s2_6f_2Fo LS_He_2s2_6g_2G
LS_He_2s2_6h_2Ho LS_He_2s_2p_3Po_3p_4S LS_He_2s2_7s_2S LS_He_2s_2p_3Po_3p_4P2
LS_He_2s_2p_3Po_3p_4P4 LS_He_2s_2p_3Po_3p_4P6 LS_He_2s2_7p_2Po LS_He_2s2_7d_2D LS_He_2s2_7f_2Fo
LS_He_2s2_7g_He_2s2_7i LS_He_2s2_8s_2S LS_He_2s_2p_3Po_3p_2D4 LS_He_2s_2p_3Po_3p_2D6
LS_He_2s2_8p_2Po LS_He_2s2_8d_2D LS_He_2s2_8f_2Fo LS_He_2s2_8g_He_2s2_8k
LS_He_2s2_11d_He_2s2_11k LS_He_2s2_9s_2S LS_He_2s2_9p_2Po LS_He_2s2_9d_2D LS_He_2s2_9f_2Fo
LS_He_2s2_9g_He_2s2_9l LS_He_2s2_10p_2Po LS_He_2s2_10d_2D LS_He_2s2_10f_2Fo
LS_He_2s2_12d_He_2s2_12k LS_He_2s2_13f_He_2s2_13k LS_He_2s_2p_3Po_3d_4Fo4
LS_He_2s_2p_3Po_3d_4Fo6 LS_He_2s_2p_3Po_3d_4Fo8 LS_He_2s_2p_3Po_3d_4Fo10
LS_He_2s_2p_3Po_3d_4Do2_4Do4_4Do6 LS_He_2s_2p_3Po_3d_4Do8
""".split()


@pytest.mark.parametrize("module, labels", [("c_i", LABELS_C_I), ("c_ii", LABELS_C_II)])
def test_labels_in_value_order(module, labels):
    assert list(getattr(ovinta.element, module).STRUCTURE.__members__) == labels


@pytest.mark.parametrize("module, K, members", [
    ("c_i", 158, {"LS_He_2s2_2p2_3P0": 0, "_10f57": 59, "_37f5": 133, "_SL1o": 157,
                  "LS_He_2s2_2p_3d_3Fo4": 28, "LS_He_2s2_2p_3d_3Do1": 29}),
    ("c_ii", 77, {"LS_He_2s2_2p_2Po": 0, "LS_He_2p3_2Do": 12, "LS_He_2s2_11d_He_2s2_11k": 60,
                  "LS_He_2s_2p_3Po_3d_4Do8": 76}),
    ("c_iii", 1, {"LS_He_2s2_1S": 0}),
])
def test_structure_members(module, K, members):
    S = getattr(ovinta.element, module).STRUCTURE
    assert len(S.__members__) == K
    for name, value in members.items():
        assert int(getattr(S, name)) == value


def test_c_i_labels_outside_the_ls_form():
    others = [name for name in c_i.STRUCTURE.__members__ if name.startswith("_")]
    assert others == ["_10f57", "_3f579", "_3124f3", "_335f7", "_315f3", "_336f7", "_127f5",
                      "_337f7", "_37f5", "_227f3", "_SL3", "_SL1", "_SL3o", "_SL1o"]


@pytest.mark.parametrize("module, values", [
    ("c_i", (0, 6, 12, 11.2601823623863, 0.000316228)),
    ("c_ii", (1, 6, 12, 24.3793473419881, 0.000316228)),
    ("c_iii", (2, 6, 12, 47.8881366396517, 0.000316228)),
])
def test_scalars(module, values):
    m = getattr(ovinta.element, module)
    assert (m.i(), m.Z(), m.M(), m.I(), m.A_H_sun()) == values


# --- energies and weights ---------------------------------------------------------


C_I_GIVEN_E = {
    0: 0.0, 1: 0.0020678338344999997, 2: 0.0053763679697, 3: 1.2638600396464,
    4: 2.684048317181, 5: 4.1828142804266, 6: 7.48026482627368, 81: 10.70836022531163,
    82: 10.70836022531163, 133: 10.989631119147989, 134: 10.989449149770552,
    153: 11.055040839000892, 154: 11.105144452810828, 155: 11.108903774721949,
    156: 11.127241325166294, 157: 11.132084192006694,
}


def test_c_i_energies():
    E = c_i.E_K()
    for k, value in C_I_GIVEN_E.items():
        assert E[k] == value, k
    assert E[134] < E[133] and E[81] == E[82]
    steps = np.diff(E)
    rising = np.ones(157, bool)
    rising[[81, 133]] = False
    assert np.all(steps[rising] > 0)
    assert np.all(E < c_i.I())


def c_i_weight(label):
    """g from the label: 2J + 1 for a closing J, (2S+1)(2L+1) for a whole term."""
    m = re.fullmatch(r".*_(\d)([SPDFGHIKL])o?(\d?)", label)
    S, L, J = int(m[1]), "SPDFGHIKL".index(m[2]), m[3]
    return 2 * int(J) + 1 if J else S * (2 * L + 1)


def test_c_i_weights():
    g = c_i.g_K()
    others = {"_10f57": 28, "_3f579": 48, "_3124f3": 8, "_335f7": 48, "_315f3": 8,
              "_336f7": 28, "_127f5": 28, "_337f7": 16, "_37f5": 12, "_227f3": 8,
              "_SL3": 84, "_SL1": 27, "_SL3o": 66, "_SL1o": 48}
    for k, label in enumerate(c_i.STRUCTURE.__members__):
        assert g[k] == (others[label] if label in others else c_i_weight(label)), label
    assert (g[154], g[63], g[10]) == (84, 8, 15)


def test_c_ii_energies_and_weights():
    assert c_ii.E_K().tolist() == C_II_E
    assert c_ii.g_K().tolist() == C_II_G
    assert np.all(np.diff(c_ii.E_K()) > 0) and c_ii.E_K()[-1] < c_ii.I()
    assert c_ii.g_K()[12] == 8 and c_ii.g_K()[60] == 242


# --- cooling ----------------------------------------------------------------------


@pytest.mark.parametrize("module, first, top, T_top, last", [
    ("c_i", 6.6e-21, 3.24e-18, 1890000, 1.24e-18),
    ("c_ii", 1.6e-21, 2.71e-18, 1540000, 1.19e-18),
    ("c_iii", 5.33e-22, 1.67e-18, 1020000, 5.75e-19),
])
def test_cooling_efficiency(module, first, top, T_top, last):
    T, Lambda = getattr(ovinta.element, module).Lambda_vs_T()
    assert Lambda[0] == first and Lambda[-1] == last and T[-1] == 1e8
    assert Lambda.max() == top
    assert T[np.argmax(Lambda)] == T_top  # the first point of the largest value


# --- collision strengths ----------------------------------------------------------


def test_c_i_collision_pairs_and_grids(c_i_tables):
    tables = c_i_tables
    assert len(tables) == 158 and all(len(row) == 158 for row in tables)
    block_a = {(i, j) for i in range(38) for j in range(i + 1, 38)} - {(28, 29)} | {(29, 28)}
    block_b = block_b_pairs()
    assert len(block_a) == 703 and len(block_b) == 323
    assert filled(tables) == block_a | block_b
    for pairs, grid in ((block_a, T_A), (block_b, T_B)):
        for i, j in pairs:
            assert tables[i][j].shape == (2, 11)
            assert tables[i][j][0].tolist() == grid
    values_a = np.concatenate([tables[i][j][1] for i, j in block_a])
    values_b = np.concatenate([tables[i][j][1] for i, j in block_b])
    assert (values_a.min(), values_a.max()) == (3.4e-07, 340)
    assert (values_b.min(), values_b.max()) == (8.23e-15, 652)
    assert tables[4][5][1][0] == 3.4e-07  # the smallest, at 1000 K


@pytest.mark.parametrize("pair, shape", [
    ((0, 1), (2, 11)), ((0, 39), (2, 11)), ((29, 28), (2, 11)), ((28, 29), (2, 0)),
    ((0, 38), (2, 0)), ((37, 38), (2, 0)), ((1, 0), (2, 0)), ((157, 157), (2, 0)),
    ((5, 39), (2, 0)), ((23, 40), (2, 0)), ((38, 59), (2, 0)),
])
def test_c_i_collision_shapes(c_i_tables, pair, shape):
    i, j = pair
    assert c_i_tables[i][j].shape == shape


@pytest.mark.parametrize("pair, columns", [
    ((0, 1), dict(enumerate([0.0357, 0.17, 0.319, 0.424, 0.473, 0.488, 0.495, 0.5, 0.506,
                             0.488, 0.4]))),
    ((29, 28), dict(enumerate([0.492, 1, 1.36, 1.5, 1.37, 1.23, 1.13, 1.07, 0.945, 0.933,
                               1.07]))),
    ((36, 37), {9: 0.976, 10: 0.692}),
    ((0, 39), {0: 1.68e-14, 9: 0.0189, 10: 0.0155}),
    ((37, 57), {0: 1.09e-09, 9: 10.2, 10: 8.26}),
])
def test_c_i_collision_telling_values(c_i_tables, pair, columns):
    row = c_i_tables[pair[0]][pair[1]][1]
    for c, value in columns.items():
        assert row[c] == value, c


def test_c_ii_collisions():
    tables = c_ii.f_vs_T_KK()
    expected = {(i, j) for i in range(24) for j in range(i + 1, 24)} - {(5, 10), (8, 10), (10, 13)}
    assert len(expected) == 273 and filled(tables) == expected
    for i, j in expected:
        assert tables[i][j][0].tolist() == T_B
    for i, j in [(5, 10), (23, 24), (1, 0), (76, 76)]:
        assert tables[i][j].shape == (2, 0)
    assert tables[0][1][1].tolist() == [0.229, 0.23, 0.231, 0.229, 0.228, 0.228, 0.221, 0.205,
                                        0.181, 0.154, 0.126]
    assert tables[0][2][1][:2].tolist() == [0.51, 0.512]
    assert tables[0][2][1][-2:].tolist() == [0.344, 0.285]
    assert (tables[22][23][1][0], tables[22][23][1][-1]) == (2.67, 0.691)
    values = np.concatenate([tables[i][j][1] for i, j in expected])
    assert values.min() == tables[10][21][1].min() == 0.00168
    assert values.max() == tables[20][23][1].max() == 1390


# --- oscillator strengths ---------------------------------------------------------


C_I_F = {(0, 21): 0.058, (0, 29): 0.0923, (11, 157): 0.02345, (14, 76): 7.41e-06,
         (22, 155): 0.0004748, (26, 154): 0.0001458, (29, 154): 0.0006636,
         (30, 154): 0.0005641, (32, 67): 0.00371, (32, 113): 0.00137, (32, 155): 0.005356,
         (34, 155): 0.0005259, (85, 144): 0.0132, (2, 124): 5.5e-07, (97, 108): 2.13}
C_II_F = {(0, 6): 0.463, (0, 8): 0.328, (5, 49): 0.000555, (9, 13): 0.147, (12, 50): 0.00045,
          (17, 34): 0.0335, (18, 34): 0.00139, (19, 41): 0.171, (22, 40): 0.00869,
          (37, 39): 0.000253, (38, 75): 9.37e-05, (7, 10): 1.23e-07, (61, 62): 3.32}


# The strong lines the pair sets leave out (spin-allowed E1 multiplets of
# f >= 0.01 from a metastable term), with their NIST multiplet values
# (levels/derived/f_multiplets_C_*.csv, column f_NIST): three digits.
STRONG_LINES = {"c_i": {(1, 6): 0.047663}, "c_ii": {(2, 18): 0.036996, (3, 18): 0.057445}}


@pytest.mark.parametrize("module, pair, published",
                         [(m, p, v) for m, lines in STRONG_LINES.items() for p, v in lines.items()])
def test_strong_lines_hold_their_published_values(module, pair, published):
    value = getattr(ovinta.element, module).f_KK()[pair]
    unit = 10.0 ** (np.floor(np.log10(published)) - 2)  # of the third significant digit
    assert abs(value - published) <= 0.5 * unit * (1 + 1e-9)
    assert float(f"{value:.3g}") == value


@pytest.mark.parametrize("module, charge, csv_name, counts", [
    ("c_i", 0, "f_multiplets_C_I.csv", [0, 0]),
    ("c_ii", 1, "f_multiplets_C_II.csv", [36, 40]),
])
def test_estimates_obey_the_selection_rules(module, charge, csv_name, counts):
    m = getattr(ovinta.element, module)
    assert check_estimates_obey_selection_rules(m, module, charge, csv_name=csv_name) == counts


@pytest.mark.parametrize("module, count, rows, columns, given, bounds", [
    ("c_i", 1073, set(range(68)) - {5} | {73, 74, 85, 87, 90, 96, 97, 108}, 135, C_I_F,
     (5.5e-07, 2.13)),
    ("c_ii", 612, set(range(60)) | {61, 62, 63, 64, 67}, set(range(4, 77)) - {18, 60, 69, 70},
     C_II_F, (1.23e-07, 3.32)),
])
def test_oscillator_strengths(module, count, rows, columns, given, bounds):
    """The stated structure holds for every pair but the strong lines and the
    forbidden and intercombination lines, which come on top of it."""
    m = getattr(ovinta.element, module)
    f, E = without_radiative_rates(m.f_KK(), module), m.E_K()
    assert (f[f > 0].min(), f.max()) == bounds
    assert np.count_nonzero(f == bounds[0]) == 1 and np.count_nonzero(f == bounds[1]) == 1
    strong = set(STRONG_LINES[module])
    assert strong <= nonzero_pairs(f)
    for p in strong:
        f[p] = 0.0
    pairs = nonzero_pairs(f)
    assert len(pairs) == count
    assert {i for i, _ in pairs} == rows
    used = {j for _, j in pairs}
    if isinstance(columns, int):
        assert len(used) == columns and min(used) >= 7
    else:
        assert used == columns
    assert all(i < j and E[j] > E[i] for i, j in pairs)  # above the diagonal, upward lines
    assert not np.any(np.tril(f))
    for (i, j), value in given.items():
        assert f[i, j] == value, (i, j)


def test_oscillator_strength_edges():
    f = c_i.f_KK()
    assert f[29, 0] == 0 and not f[:, 0].any() and not f[157].any()
    # Term 5 (2s 2p3 5So2) has no E1 line of its own spin; it decays by its
    # intercombination lines only.
    assert {(5, j) for j in np.nonzero(f[5])[0]} <= radiative_rate_pairs("c_i")
    assert set(np.nonzero(c_ii.f_KK()[:, 18])[0]) == {2, 3}  # the strong lines only


# --- cross sections ---------------------------------------------------------------


C_I_EMPTY = {50, 51, 59, 61, 63, 86, 88, 110, 125, 132, 133, 136, 154, 155, 156, 157}
C_II_EMPTY = {0, 31, 42, 43, 52, 59, 60, 65, *range(67, 77)}
C_I_GROUPS = [(0, 1, 2), (6, 7, 8), (12, 13, 14), (16, 17, 18), (23, 24, 25), (26, 27, 28),
              (29, 30, 31), (35, 36, 37), (39, 40, 41), (43, 44, 45), (52, 53, 54),
              (55, 56, 57), (64, 65, 66), (68, 69, 71), (76, 78, 81), (77, 79, 82),
              (80, 83, 84), (91, 93, 94), (99, 101, 105), (100, 102, 104), (103, 106, 107),
              (120, 122, 127), (121, 123, 126), (124, 128, 129), (134, 137, 138), (146, 147)]
C_II_GROUPS = [(1, 2, 3), (6, 7), (14, 15), (16, 17, 18), (19, 20), (21, 22), (25, 26), (27, 28),
               (33, 34, 35, 36), (37, 38), (46, 47, 48), (54, 55)]


def rises(nu):
    """Columns c where the frequency rises from column c - 1 to column c."""
    return [int(c) + 1 for c in np.nonzero(np.diff(nu) > 0)[0]]


@pytest.mark.parametrize("module, empty, groups, columns, zeros, nu_span, sigma_max, shapes", [
    ("c_i", C_I_EMPTY, C_I_GROUPS, 168209, 1010, (5.13527e13, 3.28978e17), 4.06e-14,
     (77, 63, 2)),
    ("c_ii", C_II_EMPTY, C_II_GROUPS, 27919, 200, (1.41197e14, 7.50143e16), 3.11e-14,
     (39, 10, 10)),
])
def test_cross_section_tables(module, empty, groups, columns, zeros, nu_span, sigma_max, shapes):
    m = getattr(ovinta.element, module)
    sigma = m.sigma_vs_nu_K()
    K = len(m.E_K())
    assert len(sigma) == K
    assert {k for k, t in enumerate(sigma) if t.shape == (2, 0)} == empty
    assert sum(t.shape[1] for t in sigma) == columns
    for group in groups:
        for k in group[1:]:
            assert np.array_equal(sigma[k], sigma[group[0]]) and sigma[k] is not sigma[group[0]]
    tables = [t for t in sigma if t.shape[1]]
    both = np.concatenate(tables, axis=1)
    assert int(np.sum(both[1] == 0)) == zeros
    assert (both[0].min(), both[0].max()) == nu_span
    assert both[1].min() == 0 and both[1].max() == sigma_max
    strict = sum(bool(np.all(np.diff(t[0]) < 0)) for t in tables)
    rising = sum(bool(np.any(np.diff(t[0]) > 0)) for t in tables)
    assert (strict, len(tables) - strict - rising, rising) == shapes


def test_c_i_cross_section_details(c_i_sigma):
    sigma = c_i_sigma
    counts = {k: t.shape[1] for k, t in enumerate(sigma) if t.shape[1]}
    assert counts[0] == 555 and max(counts.values()) == counts[152] == 1381
    assert min(counts.values()) == counts[5] == 129
    assert (counts[49], counts[98], counts[135]) == (1257, 1282, 1367)
    assert sigma[0][0, 0] == 3.28978e17 == sigma[0][0].max()
    assert sigma[0][:, 0].tolist() == [3.28978e17, 1.73e-20]
    assert sigma[0][:, -1].tolist() == [2.76836e15, 1.78e-17]
    assert sigma[152][:, 0].tolist() == [2.52071e16, 9.72e-23]
    assert sigma[152][:, -1].tolist() == [5.13527e13, 6.59e-17]
    assert sigma[153][:, 0].tolist() == [2.52075e16, 1.1e-22]
    assert sigma[153][:, -1].tolist() == [5.14399e13, 9.01e-17]
    # The two rises: term 5 at its last column, term 152 from column 759 to 760.
    assert rises(sigma[5][0]) == [128]
    assert (sigma[5][0, -2], sigma[5][0, -1]) == (3.02514e15, 2.44693e16)
    assert sigma[5][0, -2] == sigma[5][0].min()
    assert rises(sigma[152][0]) == [760]
    assert (sigma[152][0, 759], sigma[152][0, 760]) == (2.2566e15, 3.25494e15)
    # The one cross section no source holds lies between its neighbours' values.
    s = sigma[152][1, 758:761]
    assert min(s[0], s[2]) <= s[1] <= max(s[0], s[2])
    for k, t in enumerate(sigma):
        if t.shape[1] and k not in (5, 152):
            assert t[0, 0] == t[0].max() and not rises(t[0]), k


def test_c_ii_cross_section_details(c_ii_sigma):
    sigma = c_ii_sigma
    counts = {k: t.shape[1] for k, t in enumerate(sigma) if t.shape[1]}
    assert max(counts.values()) == counts[12] == 1071 and min(counts.values()) == counts[44] == 68
    assert sigma[1][:, 0].tolist() == [5.11324e16, 2.65e-20]
    assert sigma[1][:, -1].tolist() == [6.04396e15, 9.76e-18]
    assert sigma[44][:, 0].tolist() == [5.25475e16, 1.52e-21]
    assert sigma[44][:, -1].tolist() == [1.78541e15, 4.48e-18]
    assert sigma[66][:, 0].tolist() == [5.23565e16, 2.11e-23]
    assert sigma[66][:, -1].tolist() == [1.41197e14, 1.52e-17]
    with_rise = {k for k, t in enumerate(sigma) if t.shape[1] and rises(t[0])}
    assert with_rise == {32, 49, 50, 54, 55, 56, 57, 62, 63, 66}
    assert (sigma[49][0, 74], sigma[49][0, 75]) == (4.55448e15, 5.84545e15)
    for k in (49, 50, 56, 57, 62, 63, 66):
        assert len(rises(sigma[k][0])) == 1, k
    for k in (54, 55):
        assert rises(sigma[k][0]) == [81, 635]
        assert (sigma[k][0, 80], sigma[k][0, 81]) == (4.47782e15, 5.64503e15)
        assert (sigma[k][0, -2], sigma[k][0, -1]) == (2.82173e14, 3.19861e16)
    assert rises(sigma[32][0]) == [536]
    assert (sigma[32][0, -2], sigma[32][0, -1]) == (6.30647e14, 7.00102e16)
    for k, first, last in ((32, 6.69644e16, 7.00102e16), (54, 3.17602e16, 3.19861e16),
                           (55, 3.17602e16, 3.19861e16)):
        assert sigma[k][0, 0] == first and sigma[k][0, -1] == last == sigma[k][0].max()
    for k, t in enumerate(sigma):
        if t.shape[1] and k not in (32, 54, 55):
            assert t[0, 0] == t[0].max(), k


# --- C III placeholders -----------------------------------------------------------


def test_c_iii_placeholders():
    assert c_iii.E_K().shape == (1,) and c_iii.E_K().tolist() == [0.0]
    assert c_iii.g_K().shape == (1,) and c_iii.g_K().tolist() == [1.0]
    assert c_iii.f_KK().shape == (0, 0)
    tables = c_iii.f_vs_T_KK()
    assert len(tables) == 1 and len(tables[0]) == 1 and tables[0][0].shape == (2, 0)
    sigma = c_iii.sigma_vs_nu_K()
    assert len(sigma) == 1 and sigma[0].shape == (2, 0)
    assert c_iii.Lambda_vs_T().shape == (2, 189)


# --- docstrings -------------------------------------------------------------------


def test_c_i_docstrings():
    doc = c_i.__doc__
    assert doc.startswith("C I data by ") and doc.endswith(").\n")
    assert f"NIST\n({NIST_URL}), TOPBASE\n({TOPBASE_URL}), Gnat & Ferland (2011)\n(" in doc
    assert first_paragraph(c_i.Lambda_vs_T) == f"C I cooling efficiency by {COOLING}."
    collisions = first_paragraph(c_i.f_vs_T_KK)
    assert collisions.startswith("C I effective collision strengths by ")
    assert collisions.count(",\n") == 1 and collisions.endswith(".")
    sigma = first_paragraph(c_i.sigma_vs_nu_K)
    assert sigma.startswith("C I photoionization cross sections by ")
    assert sigma.endswith(f", TOPBASE\n({TOPBASE_URL})")  # no final period
    for getter, words in ((c_i.E_K, "energies"), (c_i.f_KK, "oscillator strengths"),
                          (c_i.g_K, "statistical weights")):
        first = first_paragraph(getter)
        assert first.startswith(f"C I {words} by ") and first.endswith(".") and "\n" not in first


def test_c_ii_docstrings():
    doc = c_ii.__doc__
    assert doc.startswith("C II data by ") and doc.endswith(").\n")
    assert f"NIST\n({NIST_URL}), TOPBASE\n({TOPBASE_URL}), Gnat & Ferland (2011)\n(" in doc
    assert first_paragraph(c_ii.Lambda_vs_T) == f"C II cooling efficiency by {COOLING}."
    sigma = first_paragraph(c_ii.sigma_vs_nu_K)
    assert sigma.startswith("C II photoionization cross sections by ")
    assert sigma.endswith(f", TOPBASE\n({TOPBASE_URL}).")
    for getter, words in ((c_ii.f_vs_T_KK, "effective collision strengths"),
                          (c_ii.E_K, "energies"), (c_ii.f_KK, "oscillator strengths"),
                          (c_ii.g_K, "statistical weights")):
        first = first_paragraph(getter)
        assert first.startswith(f"C II {words} by ") and first.endswith(".") and "\n" not in first


def test_c_iii_docstrings():
    assert c_iii.__doc__ == (f"C III data by NIST ({NIST_URL}),\nGnat & Ferland (2011) "
                             "(https://doi.org/10.1088/0067-0049/199/1/20).\n")
    expected = {
        c_iii.Lambda_vs_T: f"C III cooling efficiency by {COOLING}.",
        c_iii.f_vs_T_KK: "C III effective collision strengths.",
        c_iii.E_K: f"C III energies from NIST ({NIST_URL}).",
        c_iii.f_KK: "C III oscillator strengths.",
        c_iii.sigma_vs_nu_K: "C III photoionization cross sections.",
        c_iii.g_K: "C III statistical weights by ?.",
    }
    for getter, first in expected.items():
        assert first_paragraph(getter) == first, getter.__name__


# --- populations of the element ---------------------------------------------------


IONS = (c_i, c_ii, c_iii)


@pytest.mark.parametrize("T, N_e", [(5000.0, 1e10), (12000.0, 1e12), (30000.0, 1e9)])
def test_lte_populations_add_up_to_one(T, N_e):
    p = ovinta.population
    g_ZK, E_ZK, I_Z = stage_data(IONS)
    n_b = p.boltzmann_distribution.n_ZK(T, g_ZK, E_ZK)
    assert_boltzmann(n_b, g_ZK, E_ZK, T * K_EV, rtol=1e-12)  # g exp(-E / kT) over its sum
    n_ZK = p.saha_ionization_equation.n_ZK(n_b, T, N_e, I_Z, g_ZK, E_ZK)
    N_Z = p.saha_ionization_equation.N_Z(T, N_e, I_Z, g_ZK, E_ZK)
    assert [len(n) for n in n_ZK] == [158, 77, 1]
    assert all(np.all(n >= 0) and np.all(np.isfinite(n)) for n in n_ZK)
    np.testing.assert_allclose([n.sum() for n in n_ZK], N_Z, rtol=1e-12, atol=1e-300)
    assert sum(float(n.sum()) for n in n_ZK) == pytest.approx(1.0, rel=1e-12)


@pytest.mark.parametrize("T", [6000.0, 15000.0])
def test_nlte_step_with_every_process(T):
    t, p = ovinta.transition, ovinta.population
    N_e, Delta_t = 1e11, 100.0
    g_ZK, E_ZK, I_Z = stage_data(IONS)
    F = ovinta.spectrum.sun_travin.F_lambda_vs_lambda()
    A, C, D, P, photo = excitation_and_photo_rates(IONS, T, N_e, F)
    # C I's terms 81 = 82 and 134 below 133 join no line: their photoexcitation is 0.
    assert P[0][81, 82] == 0.0 and P[0][133, 134] == 0.0
    # Lotz-type cross sections from just above threshold (taken as the threshold) to 100 chi.
    u = np.geomspace(1.01, 100.0, 60)
    tables = [[lotz_vs_v(I - e, u) for e in E] for I, E in zip(I_Z[:2], E_ZK[:2])] + [[]]
    collisional = t.collisional_ionization.R_ZK(
        tables, maxwell_vs_v(T, np.geomspace(1.0, 8000.0, 400)),
        [np.array([s[0, 0] for s in stage]) for stage in tables[:2]], N_e)
    radiative, three_body = recombination_rates(IONS, T, photo, collisional)
    rates = (A, C, D, P, photo, collisional, radiative, three_body)
    assert_rates_valid(dict(zip("A C D P photo collisional radiative three_body".split(), rates)))
    assert [len(r) for r in photo] == [158, 77, 0]
    assert photo[0].max() > 0 and photo[1].max() > 0 and collisional[0].max() > 0
    n_ZK = p.saha_ionization_equation.n_ZK(p.boltzmann_distribution.n_ZK(T, g_ZK, E_ZK),
                                           T, N_e, I_Z, g_ZK, E_ZK)
    n_ZK = [1e3 * n for n in n_ZK]  # cm-3
    n_next = balance_step(n_ZK, rates, N_e, Delta_t)
    assert [len(n) for n in n_next] == [158, 77, 1]
    assert all(np.all(np.isfinite(n)) for n in n_next)
    scale = max(float(n.max()) for n in n_next)
    assert min(float(n.min()) for n in n_next) >= -1e-9 * scale
    total = sum(float(n.sum()) for n in n_ZK)
    assert sum(float(n.sum()) for n in n_next) == pytest.approx(total, rel=1e-9)


# --- estimated collision strengths ------------------------------------------------


def van_regemorter(g_i, f, dE, T, ion):
    """Y = (8 pi / sqrt 3) g_i f (Ry / dE) P(dE / kT), P = 0.276 e^y E1(y), at least
    0.2 for ions (scipy's E1 as the independent oracle)."""
    from scipy.special import exp1

    y = dE / (T * K_EV)
    P = 0.276 * np.exp(y) * exp1(y)
    if ion:
        P = np.maximum(P, 0.2)
    return 8 * np.pi / np.sqrt(3) * g_i * f * (13.605693122994 / dE) * P


@pytest.mark.parametrize("module, pairs, fixed, bounds, ion", [
    ("c_i", block_b_pairs(), {(0, 39), (37, 57)}, (8.23e-15, 652), False),
    ("c_ii", {(i, j) for i in range(24) for j in range(i + 1, 24)} - {(5, 10), (8, 10), (10, 13)},
     {(0, 1), (0, 2), (22, 23)}, (0.00168, 1390), True),
])
def test_collision_estimates_follow_van_regemorter(module, pairs, fixed, bounds, ion):
    """Where no table is published: van Regemorter's value from the ion's own
    oscillator strength, 1 where f = 0, clipped to one unit of the third digit
    inside the stated bounds (the stated extremes placed in one column each)."""
    pytest.importorskip("scipy")
    m = getattr(ovinta.element, module)
    # The forbidden and intercombination lines keep the collision strength
    # they have without their radiative rates: 1, or the estimate they replaced.
    tables, f, g, E = m.f_vs_T_KK(), without_radiative_rates(m.f_KK(), module), m.g_K(), m.E_K()
    checked = 0
    for i, j in sorted(pairs - fixed):
        T, Y = tables[i][j]
        if f[i, j] == 0:
            assert np.count_nonzero(Y != 1) <= 1, (i, j)  # 1, but for a placed extreme
            continue
        unit = [10 ** (np.floor(np.log10(b)) - 2) for b in bounds]
        expected = np.clip(van_regemorter(g[i], f[i, j], E[j] - E[i], T, ion),
                           bounds[0] + unit[0], bounds[1] - unit[1])
        inside = ~np.isin(Y, bounds)
        np.testing.assert_allclose(Y[inside], expected[inside], rtol=5e-3, err_msg=str((i, j)))
        checked += int(inside.sum())
    assert checked > 100


def c_ii_steady_state(A):
    """Collision-only steady state of C II at 1e4 K and N_e = 1e8 cm-3:
    collisional excitation and de-excitation plus the spontaneous emission A,
    one long implicit step of the balance equation from LTE-like start values."""
    T, N_e = 1e4, 1e8
    t = ovinta.transition
    g, E = c_ii.g_K(), c_ii.E_K()
    C = t.collisional_excitation.R_KK(T, N_e, g, E, c_ii.f_vs_T_KK())
    D = t.collisional_deexcitation.R_KK(T, C, g, E)
    n0 = g * np.exp(-E / (K_EV * T))
    n0 = n0 / n0.sum()
    be = ovinta.population.balance_equation
    n = be.n_t_plus_Delta_t_ZK([n0], [C], [D + A], [np.zeros(0)], [np.zeros(0)], 1e12)[0]
    # steady: one more step changes nothing
    again = be.n_t_plus_Delta_t_ZK([n], [C], [D + A], [np.zeros(0)], [np.zeros(0)], 1e12)[0]
    np.testing.assert_allclose(again, n, rtol=1e-9, atol=1e-300)
    return n


def test_c_ii_4p_term_decays():
    """C II 2s 2p2 4P(1/2) (term 1) decays by C II] 232.5 nm at its published rate;
    without that decay its collision-dominated population at N_e = 1e8 cm-3
    stands at least five times higher."""
    A = ovinta.transition.spontaneous_emission.R_KK(c_ii.f_KK(), c_ii.g_K(), c_ii.E_K())
    assert A[1, 0] == pytest.approx(127.7, rel=0.01)
    with_decays = c_ii_steady_state(A)
    without = A.copy()
    without[1, :] = 0.0  # every decay of term 1
    assert c_ii_steady_state(without)[1] >= 5 * with_decays[1]
