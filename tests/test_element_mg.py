"""Magnesium: element.mg_i (70 terms), element.mg_ii (43 terms) and
element.mg_iii (one term): the fixed values, pair sets, grids, counts and
orders of the tables, the stated extremes, the docstrings, and one LTE and one
NLTE calculation of the whole element with its data."""

import importlib.util
import pathlib

import numpy as np
import scipy.constants as sc
import pytest

import ovinta
from conftest import first_paragraph, registered_doc, significant
from element_checks import (
    K_EV, assert_boltzmann, check_estimates_obey_selection_rules, assert_rates_valid, balance_step, excitation_and_photo_rates,
    lotz_vs_v, maxwell_vs_v, recombination_rates, stage_data, threshold_speed,
)

mg_i = getattr(ovinta.element, "mg_i", None)
mg_ii = getattr(ovinta.element, "mg_ii", None)
mg_iii = getattr(ovinta.element, "mg_iii", None)
pytestmark = pytest.mark.skipif(None in (mg_i, mg_ii, mg_iii), reason="magnesium was not built")

NIST_URL = "(https://physics.nist.gov/asd)"
TOPBASE_URL = "(https://cdsweb.u-strasbg.fr/topbase/topbase.html)"
COOLING = "Gnat & Ferland (2012) (https://doi.org/10.1088/0067-0049/199/1/20)"

MG_I_E = [
    0, 2.7087382531649298, 2.71121965376633, 2.7162651683225096, 4.345205407117554,
    5.107127733112762, 5.392985082394041, 5.7524614518511905, 5.931560675924905,
    5.94510085187321, 6.117380359960744, 6.430495894848403, 6.515248132389219,
    6.586956474102011, 6.718069546212318, 6.7254020849894545, 6.778107033763191,
    6.781820863329952, 6.928756999941854, 6.9653369804741585, 6.980399082124657,
    7.062198452949808, 7.068414361456314, 7.091454166040314, 7.092789986697401,
    7.098708127131739, 7.171963208552737, 7.172153449265511, 7.191268505231628,
    7.1929848073142635, 7.245003235254946, 7.249285305559428, 7.261448304173957,
    7.26203350114912, 7.265822599867459, 7.266832529912228, 7.3094522395083406,
    7.319156583693649, 7.3207062183692235, 7.353588912005443, 7.356531853118703,
    7.363753142435544, 7.3640529783415465, 7.3665765627531705, 7.367235374612842,
    7.367441744429525, 7.394545256065084, 7.399608140425473, 7.401730151506437,
    7.423308824702978, 7.425377072104245, 7.430027216831269, 7.43018313150239,
    7.4319486480302865, 7.432401503640042, 7.432580991616876, 7.432633101029506,
    7.450931776197764, 7.453812682295989, 7.45579490780974, 7.470714742492425,
    7.475388460525162, 7.475514598389066, 7.4767561258233, 7.477076640067647,
    7.477178377492304, 7.477218079901927, 7.477234209005836, 7.546273804371822,
    7.62456075264569]
MG_I_G = [1, 1, 3, 5, 3, 3, 1, 5, 9, 15, 3, 3, 1, 5, 15, 9, 28, 3, 3, 1, 5, 15, 9, 28, 3, 25, 9,
          3, 1, 5, 15, 9, 28, 3, 36, 44, 1, 5, 1, 15, 9, 30, 3, 36, 44, 52, 3, 5, 1, 15, 9, 28,
          3, 30, 44, 52, 60, 3, 5, 1, 15, 28, 3, 30, 44, 52, 60, 68, 211, 189]
MG_II_E = [
    0, 4.4294241435290695, 8.65355374396898, 8.862529031283549, 9.99421313222871,
    9.99801794648419, 11.503032903577648, 11.567532776543372, 11.628140986232568,
    12.082435808336879, 12.793071719568818, 12.820735200606759, 12.854205159051975,
    12.856161329859413, 13.094375787593814, 13.485750561781959, 13.50010132859339,
    13.520213080467736, 13.521416559759414, 13.521656428484217, 13.66205407451143,
    13.900405009278906, 13.90882109298532, 13.921761597121622, 13.922543238311063,
    13.922725207688499, 14.01234099040806, 14.168193626514325, 14.173569994484025,
    14.182350016945312, 14.182887653742283, 14.183011723772353, 14.243657154470569,
    14.351126614517202, 14.35477427340126, 14.360994317575436, 14.36142856268068,
    14.404381607090915, 14.484199993102616, 14.488761634541522, 14.489046995610684,
    14.489113166293388, 14.583505645170643]
MG_II_G = [2, 6, 2, 10, 2, 4, 2, 10, 14, 6, 2, 10, 14, 18, 6, 2, 10, 14, 18, 22, 6, 2, 10, 14,
           18, 22, 6, 2, 10, 14, 18, 48, 6, 2, 10, 14, 66, 6, 10, 14, 18, 48, 18]


def pairs(text):
    """'lower: uppers; ...' as a set of (lower, upper)."""
    out = set()
    for row in text.split(";"):
        lower, uppers = row.split(":")
        out |= {(int(lower), int(j)) for j in uppers.split()}
    return out


MG_I_COLLISION_PAIRS = pairs(
    "0: 4 5 6 7 8 9 10 11 12 13 14 15 17 18 19 20 21 22 24 26 27 28 29 30 31 33 36 38;"
    "1: 4 5 6 7 10 12 13 17 19 20 24 28 29 33 38; 2: 4 5 6 7 10 12 13 17 19 20 24 28 29 33 38;"
    "3: 4 5 6 7 10 12 13 17 19 20 24 28 29 33 38;"
    "4: 5 6 7 8 9 10 11 12 13 14 15 17 18 19 20 21 22 24 26 27 28 29 30 31 33 36 38;"
    "5: 6 7 10 12 13 17 19 20 24 28 29 33 38;"
    "6: 7 8 9 10 11 12 13 14 15 17 18 19 20 21 22 24 26 27 28 29 30 31 33 36 38;"
    "7: 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 24 26 27 28 29 30 31 32 33 36 38;"
    "8: 10 12 13 16 17 19 20 23 24 28 29 33 38; 9: 10 12 13 16 17 19 20 23 24 28 29 33 38;"
    "10: 11 12 13 14 15 16 17 18 19 20 21 22 23 24 26 27 28 29 30 31 32 33 36 38;"
    "11: 12 13 16 17 19 20 23 24 28 29 33 38;"
    "12: 13 14 15 16 17 18 19 20 21 22 23 24 26 27 28 29 30 31 32 33 36 38;"
    "13: 14 15 16 17 18 19 20 21 22 23 24 26 27 28 29 30 31 32 33 36 38;"
    "14: 17 19 20 23 24 28 29 33 38; 15: 16 17 19 20 23 24 28 29 33 38;"
    "17: 18 19 20 21 22 23 24 26 27 28 29 30 31 32 33 36 38")
MG_II_COLLISION_PAIRS = {(i, j) for i in range(10) for j in range(i + 1, 10)} - {(4, 5)}

MG_I_F_PAIRS = pairs(
    "0: 1 2 3 10 17 24 33 42 52 62 68; 1: 7 11 13 14 18 20 21 26 27 29 30 36 39 46 49 57 60 68;"
    "2: 7 11 13 14 18 20 21 26 27 29 30 36 39 46 49 57 60 68;"
    "3: 7 11 13 14 18 20 21 26 29 30 36 39 46 49 57 60 68; 4: 19 28 29 37 38 47 48 58 59 68;"
    "5: 8 15 22 31 40 50 68; 6: 10 17 24 33 42 52 62 68;"
    "7: 10 16 17 23 24 32 33 41 42 51 52 61 62 68; 8: 9 11 14 18 21 26 27 30 36 39 46 49 57 60 68;"
    "9: 15 16 22 23 31 32 40 41 50 51 61 68; 10: 12 13 19 20 28 29 37 38 47 48 58 59 68;"
    "11: 15 22 31 40 50 68; 12: 17 24 33 42 52 62 68; 13: 16 17 23 24 32 33 41 42 51 52 61 62 68;"
    "14: 15 16 22 23 31 32 40 41 50 51 61 68; 15: 18 21 26 27 30 36 39 46 49 57 60 68;"
    "16: 20 21 25 29 30 34 37 39 43 47 49 53 58 60 63 68; 17: 19 20 28 29 37 38 47 48 58 59 68;"
    "18: 22 31 40 50 68; 19: 24 33 42 52 62 68; 20: 23 24 32 33 41 42 51 52 61 62 68;"
    "21: 22 23 31 32 40 41 50 51 61 68; 22: 26 27 30 36 39 46 49 57 60 68;"
    "23: 25 29 30 34 37 39 43 47 49 53 58 60 68; 24: 28 29 37 38 47 48 58 59 68;"
    "25: 32 35 41 44 51 61 64 68; 26: 31 40 50 68; 27: 31 40 50 68; 28: 33 42 52 62 68;"
    "29: 32 33 41 42 51 52 61 62 68; 30: 31 32 40 41 50 51 61 68; 31: 36 39 46 49 57 60 68;"
    "32: 34 37 39 43 47 49 53 58 60 63 68; 33: 37 38 47 48 58 59 68; 34: 35 41 44 51 61 64 68;"
    "35: 43 45 53 63 65; 36: 40 50 68; 37: 41 42 51 52 61 62 68; 38: 42 52 62 68;"
    "39: 40 41 50 51 61 68; 40: 46 49 57 60 68; 41: 43 47 49 53 58 60 68; 42: 47 48 58 59 68;"
    "43: 51 54 61 64 68; 44: 53 55 63 65; 45: 54 56 64 66; 46: 50 68; 47: 51 52 61 62 68;"
    "48: 52 62 68; 49: 50 51 61 68; 50: 57 60 68; 51: 53 58 60 68; 52: 58 59 68; 53: 54 61 64 68;"
    "54: 63 65; 55: 66; 56: 67; 57: 68; 58: 61 62 68; 59: 62 68; 60: 61 68; 61: 63 68; 62: 68;"
    "63: 64 68; 64: 65 68; 65: 66 68; 66: 67 68; 67: 68")
MG_II_F_PAIRS = pairs(
    "0: 4 5 9 14 20 26 32 37; 1: 6 7 10 11 15 16 21 22 27 28 33 34 38; 2: 4 5 9 14 20 26 32 37;"
    "3: 4 5 9 12 14 17 20 23 26 29 32 35 37 39; 4: 6 7 10 11 15 16 21 22 27 28 33 34 38;"
    "5: 6 7 10 11 15 16 21 22 27 28 33 34 38; 6: 9 14 20 26 32 37;"
    "7: 8 9 12 14 17 20 23 26 29 32 35 37 39; 8: 11 16 22 28 34 38;"
    "9: 10 11 15 16 21 22 27 28 33 34 38; 10: 14 20 26 32 37;"
    "11: 12 14 17 20 23 26 29 32 35 37 39; 12: 16 22 28 34 38;"
    "14: 15 16 21 22 27 28 33 34 38; 15: 20 26 32 37; 16: 17 20 23 26 29 32 35 37 39;"
    "17: 22 28 34 38; 20: 21 22 27 28 33 34 38; 21: 26 32 37; 22: 23 26 29 32 35 37 39;"
    "23: 28 34 38; 26: 27 28 33 34 38; 27: 32 37; 28: 29 32 35 37 39; 29: 34 38; 32: 33 34 38;"
    "33: 37; 34: 35 37 39; 35: 38; 37: 38; 38: 39")

MG_I_SIGMA_N = dict(zip(
    [*range(0, 26), *range(27, 35), *range(36, 44), *range(46, 54), 58, 60, 61, 63],
    [743, 742, 742, 742, 701, 1026, 944, 740, 1003, 1062, 803, 1379, 891, 796, 933, 962, 1190,
     796, 1320, 939, 909, 979, 941, 1195, 812, 1109, 1248, 931, 889, 967, 924, 1264, 743, 1171,
     1161, 852, 906, 975, 939, 1230, 748, 1168, 1168, 860, 934, 973, 940, 1184, 753, 1129, 865,
     964, 1139, 1629]))
MG_II_SIGMA_N = dict(zip(
    [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 20, 21, 22, 23, 26, 27, 28, 29,
     32, 33, 34, 35, 37, 38, 39],
    [27, 28, 28, 30, 27, 27, 27, 29, 26, 26, 28, 26, 24, 28, 28, 25, 22, 26, 27, 24, 23, 27,
     27, 23, 15, 28, 27, 24, 13, 28, 24, 11]))


def filled(tables):
    return {(i, j): t for i, row in enumerate(tables) for j, t in enumerate(row) if t.shape[1]}


# --- levels, scalars, STRUCTURE ------------------------------------------------


@pytest.mark.parametrize("name, E, g", [("mg_i", MG_I_E, MG_I_G), ("mg_ii", MG_II_E, MG_II_G),
                                        ("mg_iii", [0], [1])])
def test_energies_and_weights_are_stored_as_given(name, E, g):
    m = getattr(ovinta.element, name)
    assert m.E_K().tolist() == E and m.g_K().tolist() == g
    assert np.all(np.diff(m.E_K()) > 0)


def test_weights_that_differ_from_their_labels():
    # Merged groups and terms without multiplicity keep the given weights.
    S, g = mg_i.STRUCTURE, mg_i.g_K()
    assert g[S.LS_Ne_3s_2S_10d_Ne_3s_2S_15f] == 211 and g[S.LS_Ne_3s_2S_16p_Ne_3s_2S_59p] == 189
    assert g[S.LS_Ne_3s_2S_5g] == 25 and g[S.LS_Ne_3s_2S_4f] == 28
    assert mg_ii.g_K()[:4].tolist() == [2, 6, 2, 10]


@pytest.mark.parametrize("name, i, I", [("mg_i", 0.0, 7.6451952529134),
                                        ("mg_ii", 1.0, 15.03327604684507),
                                        ("mg_iii", 2.0, 65.099544777729)])
def test_scalars(name, i, I):
    m = getattr(ovinta.element, name)
    assert (m.i(), m.Z(), m.M(), m.I(), m.A_H_sun()) == (i, 12.0, 24.304, I, 3.46737e-05)


LABELS_MG_I = """
LS_Ne_3s2_1S LS_Ne_3s_2S_3p_3Po0 LS_Ne_3s_2S_3p_3Po1 LS_Ne_3s_2S_3p_3Po2 LS_Ne_3s_2S_3p_1Po
LS_Ne_3s_2S_4s_3S LS_Ne_3s_2S_4s_1S LS_Ne_3s_2S_3d_1D LS_Ne_3s_2S_4p_3Po LS_Ne_3s_2S_3d_3D
LS_Ne_3s_2S_4p_1Po LS_Ne_3s_2S_5s_3S LS_Ne_3s_2S_5s_1S LS_Ne_3s_2S_4d_1D LS_Ne_3s_2S_4d_3D
LS_Ne_3s_2S_5p_3Po LS_Ne_3s_2S_4f LS_Ne_3s_2S_5p_1Po LS_Ne_3s_2S_6s_3S LS_Ne_3s_2S_6s_1S
LS_Ne_3s_2S_5d_1D LS_Ne_3s_2S_5d_3D LS_Ne_3s_2S_6p_3Po LS_Ne_3s_2S_5f LS_Ne_3s_2S_6p_1Po
LS_Ne_3s_2S_5g LS_Ne_3p2_3P LS_Ne_3s_2S_7s_3S LS_Ne_3s_2S_7s_1S LS_Ne_3s_2S_6d_1D
LS_Ne_3s_2S_6d_3D LS_Ne_3s_2S_7p_3Po LS_Ne_3s_2S_6f LS_Ne_3s_2S_7p_1Po LS_Ne_3s_2S_6g
LS_Ne_3s_2S_6h_Ho LS_Ne_3s_2S_8s_3S LS_Ne_3s_2S_7d_1D LS_Ne_3s_2S_8s_1S LS_Ne_3s_2S_7d_3D
LS_Ne_3s_2S_8p_3Po LS_Ne_3s_2S_7f LS_Ne_3s_2S_8p_1Po LS_Ne_3s_2S_7g LS_Ne_3s_2S_7h_Ho
LS_Ne_3s_2S_7i_I LS_Ne_3s_2S_9s_3S LS_Ne_3s_2S_8d_1D LS_Ne_3s_2S_9s_1S LS_Ne_3s_2S_8d_3D
LS_Ne_3s_2S_9p_3Po LS_Ne_3s_2S_8f LS_Ne_3s_2S_9p_1Po LS_Ne_3s_2S_8g LS_Ne_3s_2S_8h_Ho
LS_Ne_3s_2S_8i LS_Ne_3s_2S_8k LS_Ne_3s_2S_10s_3S LS_Ne_3s_2S_9d_1D LS_Ne_3s_2S_10s_1S
LS_Ne_3s_2S_9d_3D LS_Ne_3s_2S_9f LS_Ne_3s_2S_10p_1Po LS_Ne_3s_2S_9g LS_Ne_3s_2S_9h_Ho
LS_Ne_3s_2S_9i_I LS_Ne_3s_2S_9k_Ko LS_Ne_3s_2S_9l_L LS_Ne_3s_2S_10d_Ne_3s_2S_15f
LS_Ne_3s_2S_16p_Ne_3s_2S_59p
""".split()

LABELS_MG_II = """
LS_Ne_3s_2S LS_Ne_3p_2Po LS_Ne_4s_2S LS_Ne_3d_2D LS_Ne_4p_2Po2 LS_Ne_4p_2Po4 LS_Ne_5s_2S
LS_Ne_4d_2D LS_Ne_4f_2Fo LS_Ne_5p_2Po LS_Ne_6s_2S LS_Ne_5d_2D LS_Ne_5f_2Fo LS_Ne_5g_2G
LS_Ne_6p_2Po LS_Ne_7s_2S LS_Ne_6d_2D LS_Ne_6f_2Fo LS_Ne_6g_2G LS_Ne_6h_2Ho LS_Ne_7p_2Po
LS_Ne_8s_2S LS_Ne_7d_2D LS_Ne_7f_2Fo LS_Ne_7g_2G LS_Ne_7h_Ne_7i LS_Ne_8p_2Po LS_Ne_9s_2S
LS_Ne_8d_2D LS_Ne_8f_2Fo LS_Ne_8g_2G LS_Ne_8h_Ne_8i LS_Ne_9p_2Po LS_Ne_10s_2S LS_Ne_9d_2D
LS_Ne_9f_2Fo LS_Ne_9g_Ne_9i LS_Ne_10p_2Po LS_Ne_10d_2D LS_Ne_10f_2Fo LS_Ne_10g_2G
LS_Ne_10h_Ne_10i LS_Ne_11g_2G
""".split()


@pytest.mark.parametrize("name, labels", [("mg_i", LABELS_MG_I), ("mg_ii", LABELS_MG_II)])
def test_labels_in_value_order(name, labels):
    assert list(getattr(ovinta.element, name).STRUCTURE.__members__) == labels


@pytest.mark.parametrize("name, K, first, last, others", [
    ("mg_i", 70, "LS_Ne_3s2_1S", "LS_Ne_3s_2S_16p_Ne_3s_2S_59p",
     {1: "LS_Ne_3s_2S_3p_3Po0", 3: "LS_Ne_3s_2S_3p_3Po2", 26: "LS_Ne_3p2_3P",
      35: "LS_Ne_3s_2S_6h_Ho", 45: "LS_Ne_3s_2S_7i_I", 68: "LS_Ne_3s_2S_10d_Ne_3s_2S_15f"}),
    ("mg_ii", 43, "LS_Ne_3s_2S", "LS_Ne_11g_2G",
     {4: "LS_Ne_4p_2Po2", 5: "LS_Ne_4p_2Po4", 25: "LS_Ne_7h_Ne_7i", 36: "LS_Ne_9g_Ne_9i"}),
    ("mg_iii", 1, "LS_Ne_1S", "LS_Ne_1S", {}),
])
def test_structure(name, K, first, last, others):
    names = list(getattr(ovinta.element, name).STRUCTURE.__members__)
    assert len(names) == K and names[0] == first and names[-1] == last
    assert all(names[k] == label for k, label in others.items())
    assert all("_Ne_" in label for label in names)


def test_structure_selects_terms():
    assert mg_i.E_K()[mg_i.STRUCTURE.LS_Ne_3s2_1S] == 0.0
    assert mg_ii.g_K()[mg_ii.STRUCTURE.LS_Ne_4p_2Po4] == 4.0


def test_mg_iii_placeholders():
    assert mg_iii.E_K().tolist() == [0.0] and mg_iii.g_K().tolist() == [1.0]
    assert mg_iii.f_KK().shape == (0, 0)
    tables = mg_iii.f_vs_T_KK()
    assert len(tables) == 1 and len(tables[0]) == 1 and tables[0][0].shape == (2, 0)
    sigma = mg_iii.sigma_vs_nu_K()
    assert len(sigma) == 1 and sigma[0].shape == (2, 0)
    assert not hasattr(mg_iii, "n_K")


# --- cooling efficiencies ------------------------------------------------------


@pytest.mark.parametrize("name, first, largest, T_largest, last", [
    ("mg_i", 9.12e-21, 5.05e-17, 1e8, 5.05e-17),
    ("mg_ii", 3.11e-20, 1.41e-18, 1.78e5, 6.05e-19),
    ("mg_iii", 1.99e-24, 2.85e-18, 1.26e7, 2.09e-18),
])
def test_cooling_efficiency(name, first, largest, T_largest, last):
    T, Lambda = getattr(ovinta.element, name).Lambda_vs_T()
    assert Lambda[0] == first and Lambda[-1] == last
    assert Lambda.max() == largest and T[np.argmax(Lambda)] == T_largest


# --- collision strengths -------------------------------------------------------


@pytest.mark.parametrize("name, pair_set, T, low, high", [
    ("mg_i", MG_I_COLLISION_PAIRS, [500, 1000, 2000, 4000, 6000, 8000, 10000, 15000, 20000],
     3.1e-06, 936),
    ("mg_ii", MG_II_COLLISION_PAIRS, [1000, 3000, 5000, 10000, 20000, 30000], 0.311, 3010),
])
def test_collision_strength_pairs_grid_and_extremes(name, pair_set, T, low, high):
    tables = filled(getattr(ovinta.element, name).f_vs_T_KK())
    assert set(tables) == pair_set and len(pair_set) == {"mg_i": 305, "mg_ii": 44}[name]
    assert all(t[0].tolist() == T for t in tables.values())
    values = np.concatenate([t[1] for t in tables.values()])
    assert values.min() == low and values.max() == high


def test_collision_strength_telling_entries():
    a, b = mg_i.f_vs_T_KK(), mg_ii.f_vs_T_KK()
    assert a[0][4].shape == (2, 9) and a[0][4][0, 0] == 500 and a[0][4][0, -1] == 20000
    assert a[0][4][1].tolist() == [0.0163, 0.0374, 0.0964, 0.296, 0.598, 0.992, 1.47, 3.06, 5.21]
    assert a[0][1].shape == (2, 0) and a[4][0].shape == (2, 0) and a[4][4].shape == (2, 0)
    assert not any(a[i][j].size for i in range(70) for j in range(i + 1))
    assert b[0][1][1].tolist() == [15.1, 15.5, 15.9, 16.9, 18.6, 20.2]
    assert b[4][5].shape == (2, 0) and b[4][6].shape == (2, 6)
    # The stated extremes stand where the published tables have them.
    assert a[17][26][1, 0] == 3.1e-06 and a[13][16][1, -1] == 936
    assert b[7][8][1, -1] == 3010


def test_collision_strengths_of_fine_structure_levels():
    """Each J level of an LS term in the source carries the term's value, so
    the levels of one term hold equal tables (a split by g would not)."""
    a, b = mg_i.f_vs_T_KK(), mg_ii.f_vs_T_KK()
    for j in (4, 5, 6, 7, 38):
        assert np.array_equal(a[1][j], a[2][j]) and np.array_equal(a[2][j], a[3][j])
    for i in range(4):
        assert np.array_equal(b[i][4], b[i][5])
    for j in (6, 7, 8):
        assert np.array_equal(b[4][j], b[5][j])


def test_collision_strengths_are_three_digit_values():
    for m in (mg_i, mg_ii):
        for t in filled(m.f_vs_T_KK()).values():
            assert all(significant(v, 3) == v for v in t[1])


# --- oscillator strengths ------------------------------------------------------


# The strong lines the pair lists leave out, with their NIST multiplet values
# (levels/derived/f_multiplets_Mg_*.csv, column f_NIST): stored to four digits.
STRONG_LINES = {
    "mg_i": {(0, 4): 1.7974, (1, 5): 0.13578, (2, 5): 0.13526, (3, 5): 0.13567,
             (1, 9): 0.59325, (2, 9): 0.59277, (3, 9): 0.59312, (4, 6): 0.1553,
             (4, 7): 0.24625, (4, 13): 0.10621, (4, 20): 0.1211},
    "mg_ii": {(0, 1): 0.91243, (1, 2): 0.14849, (1, 3): 0.93733, (3, 8): 0.98169},
}


@pytest.mark.parametrize("name, pair_set, count, low, high, at", [
    ("mg_i", MG_I_F_PAIRS, 461, 2.24e-09, 3.9, (59, 62)),
    ("mg_ii", MG_II_F_PAIRS, 196, 1.725e-07, 3.89, (33, 37)),
])
def test_oscillator_strength_pairs_and_extremes(name, pair_set, count, low, high, at):
    f = getattr(ovinta.element, name).f_KK()
    nonzero = {(int(i), int(j)) for i, j in zip(*np.nonzero(f))}
    assert len(pair_set) == count and not pair_set & set(STRONG_LINES[name])
    assert nonzero == pair_set | set(STRONG_LINES[name])
    values = f[f != 0]
    assert values.min() == low and values.max() == high
    assert np.count_nonzero(f == high) == 1 and f[at] == high
    assert np.count_nonzero(f == low) == 1
    assert np.all(values == [significant(v, 4) for v in values])


@pytest.mark.parametrize("name, pair, published",
                         [(n, p, v) for n, lines in STRONG_LINES.items() for p, v in lines.items()])
def test_strong_lines_hold_their_published_values(name, pair, published):
    f = getattr(ovinta.element, name).f_KK()
    unit = 10.0 ** (np.floor(np.log10(published)) - 3)  # of the fourth significant digit
    assert abs(f[pair] - published) <= 0.5 * unit * (1 + 1e-9) and significant(f[pair], 4) == f[pair]
    assert f[pair[::-1]] == 0.0


def test_oscillator_strength_telling_entries():
    f = mg_i.f_KK()
    assert f[53, 68] == 0.01544 and f[63, 68] == 0.1156


@pytest.mark.parametrize("pair", [(0, 3), (1, 7), (1, 13), (1, 20), (1, 29)])
def test_forbidden_mg_i_estimates_take_the_smallest_estimate(pair):
    """1S0 - 3P2 and 3P0 - nd 1D2: J changes by 2, E1 forbids them; they hold
    one unit of the fourth digit above the stated smallest value 2.24e-09."""
    assert mg_i.f_KK()[pair] == 2.241e-09


@pytest.mark.parametrize("m, name, charge, csv_name, counts", [
    (mg_i, "mg_i", 0, "f_multiplets_Mg_I.csv", [5, 8]),
    (mg_ii, "mg_ii", 1, "f_multiplets_Mg_II.csv", [0, 0]),
])
def test_estimates_obey_the_selection_rules(m, name, charge, csv_name, counts):
    assert check_estimates_obey_selection_rules(m, name, charge, csv_name=csv_name) == counts


# --- photoionization cross sections --------------------------------------------


@pytest.mark.parametrize("name, counts, K", [("mg_i", MG_I_SIGMA_N, 70),
                                             ("mg_ii", MG_II_SIGMA_N, 43)])
def test_cross_section_terms_and_counts(name, counts, K):
    sigma = getattr(ovinta.element, name).sigma_vs_nu_K()
    assert len(sigma) == K
    assert {k: t.shape[1] for k, t in enumerate(sigma) if t.shape[1]} == counts
    assert all(t.shape == (2, 0) for k, t in enumerate(sigma) if k not in counts)


def test_mg_i_cross_section_order_and_zero_intervals():
    sigma = mg_i.sigma_vs_nu_K()
    assert sigma[26].shape == (2, 0) and sigma[63].shape == (2, 1629)
    for k, t in enumerate(sigma):
        if not t.size:
            continue
        nu, s = t
        if k in (61, 63):
            # The last column is the top point of the neighbouring source table.
            assert nu[-1] > nu[0]
            nu, s = nu[:-1], s[:-1]
        steps = np.diff(nu)
        assert np.all(steps <= 0), k
        if k <= 22:
            assert np.all(steps < 0) and np.all(s > 0), k
            continue
        # Zero intervals (a, v), (a, 0), (b, 0), (b, v) with a > b.
        zeros = np.flatnonzero(s == 0)
        assert len(zeros) % 2 == 0
        starts = zeros[::2]
        assert np.all(zeros[1::2] == starts + 1)
        assert len(starts) == (7 if k <= 38 else 6), k
        for z in starts:
            assert nu[z - 1] == nu[z] > nu[z + 1] == nu[z + 2], (k, z)
            assert s[z - 1] > 0 and s[z + 2] > 0
        # Apart from the interval bounds, one repeated column (value and all)
        # in the tables of terms 49 to 63 only.
        repeats = [c for c in np.flatnonzero(steps == 0) if s[c] == s[c + 1] != 0]
        assert len(repeats) == (1 if k >= 49 else 0), k
    assert sigma[61][:, -1].tolist() == sigma[51][:, 0].tolist()


def test_mg_i_cross_section_telling_values():
    sigma = [t for t in mg_i.sigma_vs_nu_K() if t.size]
    first = [t[0, 0] for t in sigma]
    assert 1.33e16 <= min(first) and max(first) <= 3.71e16
    assert significant(min(t[0].min() for t in sigma), 3) == 4.07e13
    t0 = mg_i.sigma_vs_nu_K()[0]
    assert [significant(t0[0, 0], 4), t0[1, 0]] == [3.706e16, 2.678e-21]
    assert [significant(t0[0, -1], 4), t0[1, -1]] == [1.836e15, 2.934e-18]


def test_mg_ii_cross_sections():
    sigma = mg_ii.sigma_vs_nu_K()
    t0 = sigma[0]
    assert t0.shape == (2, 27) and t0[0, 0] > t0[0, -1]
    assert [significant(t0[0, 0], 4), significant(t0[1, 0], 3)] == [9.515e15, 1.57e-19]
    assert [significant(t0[0, -1], 4), significant(t0[1, -1], 3)] == [3.567e15, 1.95e-19]
    tables = [t for t in sigma if t.size]
    assert all(np.all(np.diff(t[0]) < 0) for t in tables)
    first, last = [t[0, 0] for t in tables], [t[0, -1] for t in tables]
    assert 1.32e15 <= significant(min(first), 3) and significant(max(first), 3) <= 1.07e16
    assert 1.05e14 <= significant(min(last), 3) and significant(max(last), 3) <= 3.57e15
    values = np.concatenate([t[1] for t in tables])
    assert significant(values.min(), 2) == 7.8e-23 and significant(values.max(), 3) == 5.46e-17


def test_cross_sections_are_written_without_conversion_noise():
    """Cross sections are TOPbase's four-digit values in Mb times 1e-18."""
    for m in (mg_i, mg_ii):
        for t in m.sigma_vs_nu_K():
            assert all(significant(v, 4) == v for v in t[1])


# --- docstrings ------------------------------------------------------------------


def test_mg_iii_docstrings():
    assert mg_iii.__doc__ == f"Mg III data by NIST {NIST_URL},\n{COOLING}.\n"
    assert first_paragraph(mg_iii.f_vs_T_KK) == "Mg III effective collision strengths."
    assert first_paragraph(mg_iii.E_K) == f"Mg III energies from NIST {NIST_URL}."
    assert registered_doc(mg_iii.f_KK) == (
        "Mg III oscillator strengths.\n\n- Axis 0: Initial term (i-index).\n"
        "- Axis 1: Final term (j-index).\n  - Oscillator strength in 1.\n")
    assert first_paragraph(mg_iii.sigma_vs_nu_K) == "Mg III photoionization cross sections."
    assert first_paragraph(mg_iii.g_K) == f"Mg III statistical weights from NIST\n{NIST_URL}."


@pytest.mark.parametrize("m, text", [(mg_i, "Mg I"), (mg_ii, "Mg II")])
def test_mg_i_and_mg_ii_docstrings(m, text):
    doc = m.__doc__
    assert doc.startswith(f"{text} data by ") and doc.endswith(f"{COOLING}.\n")
    assert doc.count("\n") == 5
    assert f"NIST {NIST_URL}," in doc and f"TOPBASE {TOPBASE_URL}," in doc
    assert first_paragraph(m.Lambda_vs_T) == (
        f"{text} cooling efficiency by Gnat & Ferland (2012)"
        "(https://doi.org/10.1088/0067-0049/199/1/20).")
    # Energies and weights name the one NIST compilation they come from.
    assert first_paragraph(m.E_K) == f"{text} energies by Kramida et al. (2018) (NIST ASD)."
    assert first_paragraph(m.g_K) == (
        f"{text} statistical weights by Kramida et al. (2018) (NIST ASD).")
    assert first_paragraph(m.sigma_vs_nu_K) == (
        f"{text} photoionization cross sections by Seaton (1987) (Opacity Project), "
        f"TOPBASE\n{TOPBASE_URL}.")
    assert first_paragraph(m.f_KK).startswith(f"{text} oscillator strengths by ")
    assert f"TOPBASE{' ' if m is mg_i else chr(10)}{TOPBASE_URL}" in first_paragraph(m.f_KK)
    assert first_paragraph(m.f_vs_T_KK).startswith(f"{text} effective collision strengths by ")


def test_docstrings_name_the_estimates():
    """Where a getter holds estimates its docstring names them, and no source
    is credited for them."""
    assert first_paragraph(mg_i.f_KK).endswith(
        "Kramers (1923) (hydrogenic estimates where neither gives a value).")
    assert "Kramers (1923) (estimated oscillator strengths)" in mg_i.__doc__
    assert first_paragraph(mg_ii.f_vs_T_KK) == (
        "Mg II effective collision strengths by Sigut & Pradhan (1995) (as corrected in the RH "
        "code),\nvan Regemorter (1962) (estimates for the pairs with 5p).")
    assert "van Regemorter (1962) (estimated collision strengths)" in mg_ii.__doc__
    assert first_paragraph(mg_ii.f_KK).endswith(
        "Kramida et al. (2018) (NIST ASD) (3s-3p, 3p-4s, 3p-3d, 3d-4f).")


# --- the element in LTE and NLTE ----------------------------------------------------

IONS = (mg_i, mg_ii, mg_iii)
N_E = 1e10  # cm-3


@pytest.mark.parametrize("T", [5e3, 1e4, 2e4])
def test_lte_populations_of_the_element(T):
    g_ZK, E_ZK, I_Z = stage_data(IONS)
    p = ovinta.population
    boltzmann = p.boltzmann_distribution.n_ZK(T, g_ZK, E_ZK)
    # Within one stage, n_k is proportional to g_k exp(-E_k / kT).
    assert_boltzmann(boltzmann, g_ZK, E_ZK, T * K_EV, rtol=1e-12)
    n_ZK = p.saha_ionization_equation.n_ZK(boltzmann, T, N_E, I_Z, g_ZK, E_ZK)
    assert [len(n) for n in n_ZK] == [70, 43, 1]
    assert all(np.all(n >= 0) for n in n_ZK)
    assert sum(float(n.sum()) for n in n_ZK) == pytest.approx(1.0, rel=1e-12)


def electron_impact_ionization(I_Z, E_ZK):
    """Lotz-like cross sections against electron velocity (km s-1) from each
    term's threshold to 30 times its speed, and the threshold velocities."""
    u = np.geomspace(1.0, 30.0, 40) ** 2
    sigma_ZK = [[lotz_vs_v(chi, u) for chi in I - E] for I, E in zip(I_Z, E_ZK)]
    v_ZK = [threshold_speed(I - E) for I, E in zip(I_Z, E_ZK)]
    return sigma_ZK, v_ZK


def maxwell_speeds(T):
    """Maxwell-Boltzmann distribution of electron speeds in km-1 s, up to eight
    times the most probable speed's scale."""
    a = sc.m_e / (2 * sc.k * T)  # s2 m-2
    return maxwell_vs_v(T, np.linspace(1.0, 8.0 / np.sqrt(a) / 1e3, 4000))


def test_nlte_step_with_all_eight_processes():
    t, p = ovinta.transition, ovinta.population
    T, Delta_t = 1e4, 100.0
    g_ZK, E_ZK, I_Z = stage_data(IONS)
    F = ovinta.spectrum.sun_travin.F_lambda_vs_lambda()
    A, C, D, P, photo = excitation_and_photo_rates(IONS, T, N_E, F)
    sigma_v, v_ZK = electron_impact_ionization(I_Z, E_ZK)
    collisional = t.collisional_ionization.R_ZK(sigma_v, maxwell_speeds(T), v_ZK, N_E)
    radiative, three_body = recombination_rates(IONS, T, photo, collisional)
    rates = (A, C, D, P, photo, collisional, radiative, three_body)
    assert_rates_valid(dict(zip("A C D P photo collisional radiative three_body".split(), rates)))
    # Every process is active somewhere in the element.
    assert all(sum(float(np.sum(r)) for r in process) > 0 for process in rates)
    n_ZK = p.saha_ionization_equation.n_ZK(p.boltzmann_distribution.n_ZK(T, g_ZK, E_ZK),
                                           T, N_E, I_Z, g_ZK, E_ZK)
    n_ZK = [1e3 * n for n in n_ZK]  # cm-3
    n_next = balance_step(n_ZK, rates, N_E, Delta_t)
    assert [len(n) for n in n_next] == [70, 43, 1]
    assert all(np.all(np.isfinite(n)) for n in n_next)
    scale = max(float(n.max()) for n in n_next)
    assert min(float(n.min()) for n in n_next) >= -1e-12 * scale
    assert sum(float(n.sum()) for n in n_next) == pytest.approx(1e3, rel=1e-9)


def example_rates(T, N_e, spectrum, distance):
    """The rates of all eight processes as the worked example builds them
    (examples/nlte_populations.py, following the README's conventions)."""
    if not all(hasattr(ovinta, m) for m in ("population", "transition", "spectrum")):
        pytest.skip("population, transition or spectrum not built")
    path = pathlib.Path(__file__).resolve().parent.parent / "examples" / "nlte_populations.py"
    spec = importlib.util.spec_from_file_location("nlte_populations_example", path)
    example = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(example)
    _, data = example.element_data("magnesium")
    F = getattr(ovinta.spectrum, spectrum).F_lambda_vs_lambda()
    F[1] /= distance**2
    return data, example.rates(data, T, N_e, F)


def direct_steady_state(sizes, R_ij, R_ji, R_ik, R_ki):
    """The steady state of the rate equations by a dense linear solve (numpy):
    the oracle for the stepped one."""
    offsets = np.concatenate([[0], np.cumsum(sizes)])
    W = np.zeros((offsets[-1], offsets[-1]))  # W[a, b]: rate from a to b
    for z, K in enumerate(sizes):
        s = slice(offsets[z], offsets[z] + K)
        W[s, s] += R_ij[z] + R_ji[z]
        if z + 1 < len(sizes):
            W[s, offsets[z + 1]] += R_ik[z]
            W[offsets[z + 1], s] += R_ki[z]
    np.fill_diagonal(W, 0.0)
    M = W.T - np.diag(W.sum(axis=1))
    M[0, :] = 1.0
    n = np.linalg.solve(M, np.eye(len(M))[0])
    return [n[offsets[z]:offsets[z + 1]] for z in range(len(sizes))]


def test_mg_ii_resonance_lines_empty_3p_at_steady_state():
    """With h and k (3s - 3p) in f_KK, 3p decays in nanoseconds: at 1e4 K and
    1e8 cm-3, 0.05 au from the quiet Sun, n(3p) / n(3s) is about 2e-9 (it was
    2e-2 while the pair list left the lines out)."""
    data, R = example_rates(1e4, 1e8, "sun_travin", 0.05)
    n = [np.zeros(len(g)) for g in data["g_ZK"]]
    n[0][0] = 1.0
    for dt in list(np.diff(np.geomspace(1e-9, 1e7, 65))) + [1e7] * 400:
        n = ovinta.population.balance_equation.n_t_plus_Delta_t_ZK(n, *R, dt)
    oracle = direct_steady_state([len(g) for g in data["g_ZK"]], *R)
    assert n[1][1] / n[1][0] < 1e-6
    assert n[1][1] / n[1][0] == pytest.approx(oracle[1][1] / oracle[1][0], rel=1e-3)
    np.testing.assert_allclose([x.sum() for x in n], [x.sum() for x in oracle], rtol=1e-3)
    # Mg I: the 3s3p 1P term above the ground term, now that 285.2 nm is present
    assert n[0][4] / n[0][0] < 1e-8
