"""Magnesium: Mg I (70 terms), Mg II (43 terms) and Mg III (the closed-shell
ion, one term, the continuum of Mg II).

Given in full: the energies and weights of Mg I and Mg II (NIST level energies,
statistical-weight means per term), the scalars, the pair sets of the
collision strengths and oscillator strengths, the column count of every
cross-section table; given as single entries: the Mg I (0, 4) and Mg II (0, 1)
collision-strength rows, four oscillator strengths, the stated extremes of
every table and the stated points of the cooling rows.

Published, on those pairs, grids and counts:
- cooling efficiencies: Gnat & Ferland (2012);
- Mg I collision strengths: the CMFGEN Mg I collision data (Merle et al. 2015),
  the LS value of 3s3p 3Po copied to each of its three J levels;
- Mg II collision strengths: Sigut & Pradhan (1995) as copied into the RH
  model atom, with the three known corrections of that copy; the 4p 2Po value is
  copied to both J levels (a split by g would fall below the stated minimum);
- oscillator strengths: the Opacity Project values of CMFGEN (Mg I: Butler,
  Mendoza & Zeippen 1993; Mg II: Seaton 1987 via TOPbase), then NIST;
- photoionization cross sections: TOPbase (Opacity Project), rebuilt per term
  from the raw files, converted exactly in decimal (nu = E[Ry] x 3.2897774e15,
  sigma = sigma[Mb] x 1e-18), from high to low frequency.

Approximations where nothing published covers a value (each clipped into the
stated bounds of its table): Kramers' hydrogenic oscillator strength with
effective principal quantum numbers, made to obey the E1 selection rules (a
forbidden pair takes the smallest value the table may hold, a spin-changing
one is scaled by the published ratio of spin-changing to spin-allowed values),
and van Regemorter's collision strength (Y = 1 where the pair has no
oscillator strength).

The pair lists leave out the strongest lines of both ions (Mg II h and k, Mg I
285.2 nm, ...): every spin-allowed E1 multiplet of NIST f >= 0.05, or >= 0.01
from the ground or a metastable term, that a list leaves at 0 is added with
its NIST value, and the pair counts grow accordingly ("stated but not met").
"""

from __future__ import annotations

import csv
import io
import json
import math
import re
from decimal import Decimal

from approximations import (
    SELECTION_RULES_TEXT, STRONG_LINES_TEXT, TermData, effective_n, intercombination_factor,
    kramers_f, missing_strong_lines, orbital_parity, read_topbase, selection_rule_estimate,
    term_data, van_regemorter,
)
from generate_elements import (
    COOLING, NIST_URL, TOPBASE_URL, Block, Collisions, Cooling, CrossSections, DataError, Ion,
    Matrix, Vector, above, below, cited, cooling_doc, cooling_column, data, from_nist,
    one_term_ion, pair_key, round_sig, same, scalars, source,
)


# ---------------------------------------------------------------------------
# Sources

NIST_ASD = source(
    "kramida_2018", "Kramida et al. (2018)",
    "A. Kramida, Yu. Ralchenko, J. Reader & NIST ASD Team 2018, NIST Atomic Spectra Database: "
    "Mg I (2017-10-09) and Mg II (2014-09-16) levels and transition probabilities, as dumped "
    "for the Stout database of the Cloudy code; multiplet oscillator strengths derived per "
    "term pair as described in levels/README.md",
    files=("levels/derived/f_multiplets_Mg_I.csv", "levels/derived/f_multiplets_Mg_II.csv"),
    url=NIST_URL)

OP_MG_I = source(
    "butler_mendoza_zeippen_1993", "Butler et al. (1993)",
    "K. Butler, C. Mendoza & C. J. Zeippen 1993, J. Phys. B 26, 4409: Opacity Project "
    "oscillator strengths of the magnesium isoelectronic sequence, with hydrogenic "
    "additions, as distributed in the CMFGEN atomic data (MG/I/19apr23/osc_data); "
    "multiplet values per term pair as described in levels/README.md",
    files=("levels/derived/f_multiplets_Mg_I.csv",))

OP_MG_II = source(
    "seaton_1987", "Seaton (1987)",
    "M. J. Seaton 1987, J. Phys. B 20, 6363 and the Opacity Project team: Mg II oscillator "
    "strengths retrieved from TOPbase, with hydrogenic additions and NIST modifications, as "
    "distributed in the CMFGEN atomic data (MG/II/19apr23/osc_data); multiplet values per term "
    "pair as described in levels/README.md",
    files=("levels/derived/f_multiplets_Mg_II.csv",))

TOPBASE = source(
    "topbase_op", "Seaton (1987)",
    "Opacity Project photoionization cross sections (M. J. Seaton 1987, J. Phys. B 20, 6363), "
    "TOPbase files p12.12 (Mg I) and p12.11 (Mg II) (W. Cunto, C. Mendoza, F. Ochsenbein & "
    "C. J. Zeippen 1993, A&A 275, L5), term map and per-term operations of "
    "photoionization/derived/mapping.csv",
    files=("photoionization/raw/topbase/p12.12.dat", "photoionization/raw/topbase/p12.11.dat",
           "photoionization/derived/mapping.csv"),
    url=TOPBASE_URL)

MERLE = source(
    "merle_2015", "Merle et al. (2015)",
    "T. Merle, F. Thevenin & O. Zatsarinny 2015, A&A 577, A113: effective collision strengths "
    "between Mg I and electrons, as distributed in the CMFGEN atomic data "
    "(MG/I/19apr23/col_data); the attribution follows that data set's bibliography",
    files=("collisions/raw/mg_i/MG_I_19apr23_col_data", "collisions/derived/mg_i_upsilon.json"))

SIGUT = source(
    "sigut_pradhan_1995", "Sigut & Pradhan (1995)",
    "T. A. A. Sigut & A. K. Pradhan 1995, J. Phys. B 28, 4879: effective collision strengths "
    "of Mg II, as copied into the Mg II model atom of the RH code, with the three known "
    "corrections of that copy (collisions/README.md)",
    files=("collisions/raw/mg_ii/MgII.atom", "collisions/derived/mg_ii_upsilon_corrected.json"))

MG_I_LINES, MG_II_LINES = NIST_ASD.files

# Docstring citations: what each source gave is said in parentheses.
NIST_CITE = f"{NIST_ASD.citation} (NIST ASD)"
OP_I_CITE = f"{OP_MG_I.citation} (Opacity Project, via CMFGEN)"
OP_II_CITE = f"{OP_MG_II.citation} (Opacity Project, via CMFGEN)"
MERLE_CITE = f"{MERLE.citation} (via CMFGEN)"
SIGUT_CITE = f"{SIGUT.citation} (as corrected in the RH code)"
TOPBASE_CITE = f"TOPBASE\n({TOPBASE_URL})"
# The estimates, named where they stand.
KRAMERS_CITE = "Kramers (1923) (hydrogenic estimates where neither gives a value)"
REGEMORTER_CITE = "van Regemorter (1962) (estimates for the pairs with 5p)"
NIST_LINES_CITE = f"{NIST_CITE} (3s-3p, 3p-4s, 3p-3d, 3d-4f)"
ESTIMATED_F = "Kramers (1923) (estimated oscillator strengths)"
ESTIMATED_Y = "van Regemorter (1962) (estimated collision strengths)"

# ---------------------------------------------------------------------------
# Units of the TOPbase tables

RY_TO_HZ = Decimal("3.2897774e15")  # photon energy in Ry to frequency in s-1 (TOPbase tables)
MB_TO_CM2 = Decimal("1e-18")

# ---------------------------------------------------------------------------
# Mg I: terms, energies (eV) and weights

MG_I_LABELS = """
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

MG_I_E = """
    0 2.7087382531649298 2.71121965376633 2.7162651683225096
    4.345205407117554 5.107127733112762 5.392985082394041 5.7524614518511905
    5.931560675924905 5.94510085187321 6.117380359960744 6.430495894848403
    6.515248132389219 6.586956474102011 6.718069546212318 6.7254020849894545
    6.778107033763191 6.781820863329952 6.928756999941854 6.9653369804741585
    6.980399082124657 7.062198452949808 7.068414361456314 7.091454166040314
    7.092789986697401 7.098708127131739 7.171963208552737 7.172153449265511
    7.191268505231628 7.1929848073142635 7.245003235254946 7.249285305559428
    7.261448304173957 7.26203350114912 7.265822599867459 7.266832529912228
    7.3094522395083406 7.319156583693649 7.3207062183692235 7.353588912005443
    7.356531853118703 7.363753142435544 7.3640529783415465 7.3665765627531705
    7.367235374612842 7.367441744429525 7.394545256065084 7.399608140425473
    7.401730151506437 7.423308824702978 7.425377072104245 7.430027216831269
    7.43018313150239 7.4319486480302865 7.432401503640042 7.432580991616876
    7.432633101029506 7.450931776197764 7.453812682295989 7.45579490780974
    7.470714742492425 7.475388460525162 7.475514598389066 7.4767561258233
    7.477076640067647 7.477178377492304 7.477218079901927 7.477234209005836
    7.546273804371822 7.62456075264569
""".split()

# As given, also where a weight differs from what its label suggests (the
# merged groups 68 and 69, the f, g, h ... terms without multiplicity).
MG_I_G = ("1 1 3 5 3 3 1 5 9 15 3 3 1 5 15 9 28 3 3 1 5 15 9 28 3 25 9 3 1 5 15 9 28 3 36 44 1 5 "
          "1 15 9 30 3 36 44 52 3 5 1 15 9 28 3 30 44 52 60 3 5 1 15 28 3 30 44 52 60 68 211 "
          "189").split()

# ---------------------------------------------------------------------------
# Mg II: terms, energies (eV) and weights

MG_II_LABELS = """
LS_Ne_3s_2S LS_Ne_3p_2Po LS_Ne_4s_2S LS_Ne_3d_2D LS_Ne_4p_2Po2 LS_Ne_4p_2Po4 LS_Ne_5s_2S
LS_Ne_4d_2D LS_Ne_4f_2Fo LS_Ne_5p_2Po LS_Ne_6s_2S LS_Ne_5d_2D LS_Ne_5f_2Fo LS_Ne_5g_2G
LS_Ne_6p_2Po LS_Ne_7s_2S LS_Ne_6d_2D LS_Ne_6f_2Fo LS_Ne_6g_2G LS_Ne_6h_2Ho LS_Ne_7p_2Po
LS_Ne_8s_2S LS_Ne_7d_2D LS_Ne_7f_2Fo LS_Ne_7g_2G LS_Ne_7h_Ne_7i LS_Ne_8p_2Po LS_Ne_9s_2S
LS_Ne_8d_2D LS_Ne_8f_2Fo LS_Ne_8g_2G LS_Ne_8h_Ne_8i LS_Ne_9p_2Po LS_Ne_10s_2S LS_Ne_9d_2D
LS_Ne_9f_2Fo LS_Ne_9g_Ne_9i LS_Ne_10p_2Po LS_Ne_10d_2D LS_Ne_10f_2Fo LS_Ne_10g_2G
LS_Ne_10h_Ne_10i LS_Ne_11g_2G
""".split()

MG_II_E = """
    0 4.4294241435290695 8.65355374396898 8.862529031283549
    9.99421313222871 9.99801794648419 11.503032903577648 11.567532776543372
    11.628140986232568 12.082435808336879 12.793071719568818 12.820735200606759
    12.854205159051975 12.856161329859413 13.094375787593814 13.485750561781959
    13.50010132859339 13.520213080467736 13.521416559759414 13.521656428484217
    13.66205407451143 13.900405009278906 13.90882109298532 13.921761597121622
    13.922543238311063 13.922725207688499 14.01234099040806 14.168193626514325
    14.173569994484025 14.182350016945312 14.182887653742283 14.183011723772353
    14.243657154470569 14.351126614517202 14.35477427340126 14.360994317575436
    14.36142856268068 14.404381607090915 14.484199993102616 14.488761634541522
    14.489046995610684 14.489113166293388 14.583505645170643
""".split()

MG_II_G = ("2 6 2 10 2 4 2 10 14 6 2 10 14 18 6 2 10 14 18 22 6 2 10 14 18 22 6 2 10 14 18 48 6 "
           "2 10 14 66 6 10 14 18 48 18").split()

MG_SCALARS = {"Z": "12", "M": "24.304", "A_H_sun": "3.46737e-05"}

# ---------------------------------------------------------------------------
# Pair sets: each lower term, a colon, its upper terms; rows separated by ";".

MG_I_COLLISION_PAIRS = """
0: 4 5 6 7 8 9 10 11 12 13 14 15 17 18 19 20 21 22 24 26 27 28 29 30 31 33 36 38;
1: 4 5 6 7 10 12 13 17 19 20 24 28 29 33 38; 2: 4 5 6 7 10 12 13 17 19 20 24 28 29 33 38;
3: 4 5 6 7 10 12 13 17 19 20 24 28 29 33 38;
4: 5 6 7 8 9 10 11 12 13 14 15 17 18 19 20 21 22 24 26 27 28 29 30 31 33 36 38;
5: 6 7 10 12 13 17 19 20 24 28 29 33 38;
6: 7 8 9 10 11 12 13 14 15 17 18 19 20 21 22 24 26 27 28 29 30 31 33 36 38;
7: 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 24 26 27 28 29 30 31 32 33 36 38;
8: 10 12 13 16 17 19 20 23 24 28 29 33 38; 9: 10 12 13 16 17 19 20 23 24 28 29 33 38;
10: 11 12 13 14 15 16 17 18 19 20 21 22 23 24 26 27 28 29 30 31 32 33 36 38;
11: 12 13 16 17 19 20 23 24 28 29 33 38;
12: 13 14 15 16 17 18 19 20 21 22 23 24 26 27 28 29 30 31 32 33 36 38;
13: 14 15 16 17 18 19 20 21 22 23 24 26 27 28 29 30 31 32 33 36 38;
14: 17 19 20 23 24 28 29 33 38; 15: 16 17 19 20 23 24 28 29 33 38;
17: 18 19 20 21 22 23 24 26 27 28 29 30 31 32 33 36 38
"""

MG_I_F_PAIRS = """
0: 1 2 3 10 17 24 33 42 52 62 68; 1: 7 11 13 14 18 20 21 26 27 29 30 36 39 46 49 57 60 68;
2: 7 11 13 14 18 20 21 26 27 29 30 36 39 46 49 57 60 68;
3: 7 11 13 14 18 20 21 26 29 30 36 39 46 49 57 60 68; 4: 19 28 29 37 38 47 48 58 59 68;
5: 8 15 22 31 40 50 68; 6: 10 17 24 33 42 52 62 68;
7: 10 16 17 23 24 32 33 41 42 51 52 61 62 68; 8: 9 11 14 18 21 26 27 30 36 39 46 49 57 60 68;
9: 15 16 22 23 31 32 40 41 50 51 61 68; 10: 12 13 19 20 28 29 37 38 47 48 58 59 68;
11: 15 22 31 40 50 68; 12: 17 24 33 42 52 62 68; 13: 16 17 23 24 32 33 41 42 51 52 61 62 68;
14: 15 16 22 23 31 32 40 41 50 51 61 68; 15: 18 21 26 27 30 36 39 46 49 57 60 68;
16: 20 21 25 29 30 34 37 39 43 47 49 53 58 60 63 68; 17: 19 20 28 29 37 38 47 48 58 59 68;
18: 22 31 40 50 68; 19: 24 33 42 52 62 68; 20: 23 24 32 33 41 42 51 52 61 62 68;
21: 22 23 31 32 40 41 50 51 61 68; 22: 26 27 30 36 39 46 49 57 60 68;
23: 25 29 30 34 37 39 43 47 49 53 58 60 68; 24: 28 29 37 38 47 48 58 59 68;
25: 32 35 41 44 51 61 64 68; 26: 31 40 50 68; 27: 31 40 50 68; 28: 33 42 52 62 68;
29: 32 33 41 42 51 52 61 62 68; 30: 31 32 40 41 50 51 61 68; 31: 36 39 46 49 57 60 68;
32: 34 37 39 43 47 49 53 58 60 63 68; 33: 37 38 47 48 58 59 68; 34: 35 41 44 51 61 64 68;
35: 43 45 53 63 65; 36: 40 50 68; 37: 41 42 51 52 61 62 68; 38: 42 52 62 68;
39: 40 41 50 51 61 68; 40: 46 49 57 60 68; 41: 43 47 49 53 58 60 68; 42: 47 48 58 59 68;
43: 51 54 61 64 68; 44: 53 55 63 65; 45: 54 56 64 66; 46: 50 68; 47: 51 52 61 62 68;
48: 52 62 68; 49: 50 51 61 68; 50: 57 60 68; 51: 53 58 60 68; 52: 58 59 68; 53: 54 61 64 68;
54: 63 65; 55: 66; 56: 67; 57: 68; 58: 61 62 68; 59: 62 68; 60: 61 68; 61: 63 68; 62: 68;
63: 64 68; 64: 65 68; 65: 66 68; 66: 67 68; 67: 68
"""

MG_II_F_PAIRS = """
0: 4 5 9 14 20 26 32 37; 1: 6 7 10 11 15 16 21 22 27 28 33 34 38; 2: 4 5 9 14 20 26 32 37;
3: 4 5 9 12 14 17 20 23 26 29 32 35 37 39; 4: 6 7 10 11 15 16 21 22 27 28 33 34 38;
5: 6 7 10 11 15 16 21 22 27 28 33 34 38; 6: 9 14 20 26 32 37;
7: 8 9 12 14 17 20 23 26 29 32 35 37 39; 8: 11 16 22 28 34 38;
9: 10 11 15 16 21 22 27 28 33 34 38; 10: 14 20 26 32 37;
11: 12 14 17 20 23 26 29 32 35 37 39; 12: 16 22 28 34 38;
14: 15 16 21 22 27 28 33 34 38; 15: 20 26 32 37; 16: 17 20 23 26 29 32 35 37 39;
17: 22 28 34 38; 20: 21 22 27 28 33 34 38; 21: 26 32 37; 22: 23 26 29 32 35 37 39;
23: 28 34 38; 26: 27 28 33 34 38; 27: 32 37; 28: 29 32 35 37 39; 29: 34 38; 32: 33 34 38;
33: 37; 34: 35 37 39; 35: 38; 37: 38; 38: 39
"""


def parse_pairs(text: str) -> list[tuple[int, int]]:
    pairs = []
    for row in text.split(";"):
        lower, uppers = row.split(":")
        pairs += [(int(lower), int(j)) for j in uppers.split()]
    assert len(set(pairs)) == len(pairs) and all(i < j for i, j in pairs)
    return sorted(pairs)


# Mg II collisions: every pair among the terms 0 to 9 but the two 4p 2Po levels.
MG_II_COLLISION_PAIRS = [(i, j) for i in range(10) for j in range(i + 1, 10) if (i, j) != (4, 5)]

# Collision-strength grids (K) and the given rows.
MG_I_T = "500 1000 2000 4000 6000 8000 10000 15000 20000".split()
MG_II_T = "1000 3000 5000 10000 20000 30000".split()
MG_I_COLLISION_GIVEN = {(0, 4): "0.0163 0.0374 0.0964 0.296 0.598 0.992 1.47 3.06 5.21".split()}
MG_II_COLLISION_GIVEN = {(0, 1): "15.1 15.5 15.9 16.9 18.6 20.2".split()}
# Stated extremes (smallest, largest value) of each table; every value lies between.
MG_I_COLLISION_BOUNDS = ("3.1e-06", "936")
MG_II_COLLISION_BOUNDS = ("0.311", "3010")

# Oscillator strengths: given entries and stated extremes. The Mg I pairs
# (53, 68) and (63, 68) are stored twice by the original compilation; the value
# stored last, given here, is the one the table holds.
MG_I_F_GIVEN = {(53, 68): "0.01544", (63, 68): "0.1156", (59, 62): "3.9"}
MG_II_F_GIVEN = {(33, 37): "3.89"}
MG_I_F_BOUNDS = ("2.24e-09", "3.9")
MG_II_F_BOUNDS = ("1.725e-07", "3.89")
F_DIGITS = 4  # significant digits of the stored oscillator strengths

# Cross sections: the terms with a table and their column counts.
MG_I_SIGMA_N = {k: n for k, n in zip(
    [*range(0, 26), *range(27, 35), *range(36, 44), *range(46, 54), 58, 60, 61, 63],
    [743, 742, 742, 742, 701, 1026, 944, 740, 1003, 1062, 803, 1379, 891, 796, 933, 962, 1190,
     796, 1320, 939, 909, 979, 941, 1195, 812, 1109, 1248, 931, 889, 967, 924, 1264, 743, 1171,
     1161, 852, 906, 975, 939, 1230, 748, 1168, 1168, 860, 934, 973, 940, 1184, 753, 1129, 865,
     964, 1139, 1629])}
MG_II_SIGMA_N = dict(zip(
    [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 20, 21, 22, 23, 26, 27, 28, 29,
     32, 33, 34, 35, 37, 38, 39],
    [27, 28, 28, 30, 27, 27, 27, 29, 26, 26, 28, 26, 24, 28, 28, 25, 22, 26, 27, 24, 23, 27,
     27, 23, 15, 28, 27, 24, 13, 28, 24, 11]))


def tidy(value: Decimal) -> str:
    """Shortest decimal text of an exact decimal value."""
    text = f"{value.normalize():f}" if -7 <= value.adjusted() <= 7 else f"{value.normalize():e}"
    return text.replace("e+", "e")


def rounded(text: str, digits: int) -> str:
    return tidy(Decimal(round_sig(text, digits)))


# ---------------------------------------------------------------------------
# Oscillator strengths


def multiplets(relative: str) -> dict[tuple[int, int], dict[str, str]]:
    rows = csv.DictReader(io.StringIO(data().text(relative)))
    return {(int(r["i"]), int(r["j"])): r for r in rows}


def clip_stated(value: str, bounds: tuple[str, str], digits: int) -> tuple[str, bool]:
    """`value` moved into the stated bounds of its table. A value above the
    stated largest one becomes the next smaller value of `digits` significant
    digits, so that the entry the largest value is stated for keeps it alone;
    likewise a value under the smallest one becomes the next larger value (see
    hold_smallest)."""
    low, high = bounds
    if Decimal(value) < Decimal(low):
        return above(low, digits), True
    if Decimal(value) >= Decimal(high):
        return below(high, digits), True
    return value, False


def hold_smallest(cells: dict, raised: dict, low: str):
    """Where no cell holds the stated smallest value, the cell raised from the
    smallest value takes it, alone. Returns that cell, or None."""
    if not raised or min(Decimal(v) for v in cells.values()) == Decimal(low):
        return None
    cell = min(raised, key=lambda c: (Decimal(raised[c]), c))
    cells[cell] = low
    return cell


def term_list(labels, weights) -> list[TermData]:
    """Parity from the orbitals each label writes out; multiplicity and J from
    its closing term symbol (3Po0, 2Po4) where it has one: the 4f, 5g, ...
    terms of Mg I without a symbol join both spins, the groups 68 and 69 of
    Mg I and the h-i, g-i groups of Mg II both spins and, where they join d
    and f or h and i, both parities."""
    return [term_data(label, int(w), orbital_parity(label)) for label, w in zip(labels, weights)]


def oscillator_strengths(pairs, given, bounds, published, E, I, charge, labels, weights,
                         nist_column):
    """Given entries first; then the first published value in the order of
    `published` ((source, multiplet file, column)); then Kramers' value made
    to obey the E1 selection rules. Then the strong lines the pair list leaves
    out, with their NIST values (`nist_column` = (source, multiplet file)).
    Values that are not given are clipped into the stated bounds."""
    entries, taken, approximated, clipped, raised = {}, {}, {}, [], {}
    rows = {s.key: multiplets(path) for s, path, _ in published}
    nist_source, nist_path = nist_column
    nist = {p: float(r["f_NIST"]) for p, r in multiplets(nist_path).items()
            if r["f_NIST"] and float(r["f_NIST"]) > 0}
    terms = term_list(labels, weights)
    spin = intercombination_factor(nist, terms)
    low, high = bounds
    smallest = above(low, F_DIGITS)
    for p in pairs:
        if p in given:
            entries[p] = given[p]
            continue
        for s, _, column in published:
            value = rows[s.key].get(p, {}).get(column, "")
            if value and Decimal(value) > 0:
                value = rounded(value, F_DIGITS)
                taken.setdefault(s.key, []).append(p)
                break
        else:
            kramers = kramers_f(effective_n(float(E[p[0]]), float(I), charge),
                                effective_n(float(E[p[1]]), float(I), charge))
            estimate, kind = selection_rule_estimate(kramers, terms[p[0]], terms[p[1]],
                                                     spin["factor"], float(smallest))
            value = smallest if kind == "forbidden" else rounded(repr(estimate), F_DIGITS)
            approximated[p] = kind
        entries[p], was_clipped = clip_stated(value, bounds, F_DIGITS)
        if was_clipped:
            clipped.append(p)
            if Decimal(value) < Decimal(low):
                raised[p] = value
    strong = missing_strong_lines(nist, set(entries), terms)
    for p in strong:
        entries[p], was_clipped = clip_stated(rounded(repr(nist[p]), F_DIGITS), bounds, F_DIGITS)
        if was_clipped:
            raise DataError(f"the strong line {p} lies outside the stated bounds")
    smallest_placed = hold_smallest(entries, raised, low)
    values = [Decimal(v) for v in entries.values()]
    top = [p for p, v in entries.items() if Decimal(v) == Decimal(high)]
    bottom = [p for p, v in entries.items() if Decimal(v) == Decimal(low)]
    if min(values) != Decimal(low) or max(values) != Decimal(high) or len(top) != 1 \
            or len(bottom) != 1:
        raise DataError(f"oscillator strengths span {min(values)} to {max(values)} "
                        f"(largest at {top}, smallest at {bottom}), not {low} to {high}")
    parts = [{"origin": "given", "count": len(given),
              "entries": [pair_key(*p) for p in sorted(given)]}]
    for s, _, column in published:
        if s.key in taken:
            parts.append({"origin": "published", "source": s.key, "column": column,
                          "count": len(taken[s.key]),
                          "entries": [pair_key(*p) for p in taken[s.key]],
                          "rounding": f"{F_DIGITS} significant digits, half up",
                          "clipped": [pair_key(*p) for p in taken[s.key] if p in clipped]})
    parts.append({"origin": "published", "source": nist_source.key, "column": "f_NIST",
                  "count": len(strong), "entries": [pair_key(*p) for p in strong],
                  "rule": STRONG_LINES_TEXT + f"; {F_DIGITS} significant digits, half up",
                  "note": "lines the pair list leaves out: added to it"})
    kramers_text = ("Kramers: f = 32 / (3 sqrt(3) pi) / (n_i^5 n_j^3) / (1/n_i^2 - 1/n_j^2)^3, "
                    "n* = (i + 1) sqrt(Ry / (I - E)), Ry = 13.605693122994 eV, E and I of this "
                    f"ion; {F_DIGITS} significant digits")
    for kind, formula in (
            ("allowed", kramers_text),
            ("intercombination", f"{kramers_text}, times {spin['factor']!r} (spin-changing)"),
            ("forbidden", f"{smallest}, one unit of the last digit above the stated smallest "
                          "value (strictly forbidden for E1)")):
        chosen = [p for p, k in approximated.items() if k == kind]
        if chosen:
            parts.append({"origin": "approximation", "kind": kind, "count": len(chosen),
                          "formula": formula, "entries": [pair_key(*p) for p in chosen],
                          "clipped": [pair_key(*p) for p in chosen if p in clipped]})
    record = {"origin": "mixed", "count": len(entries), "parts": parts,
              "bounds": {"smallest": low, "largest": high},
              "rule": "given entries; else the first published value in the order listed; else "
                      "the approximation, in which " + SELECTION_RULES_TEXT + "; a value that "
                      "is not given and lies outside the stated bounds is clipped to "
                      f"{above(low, F_DIGITS)} or {below(high, F_DIGITS)} (one unit of the last "
                      "digit inside the stated bounds, whose values stay with their own "
                      "entries); where no entry holds the smallest value, the entry raised from "
                      "the smallest value takes it; then " + STRONG_LINES_TEXT,
              "selection rules": {
                  "terms": "parity from the orbitals of the label (None where a group joins "
                           "both parities); multiplicity and J from the closing term symbol "
                           "(J only where the term is one level); none for labels without one",
                  "intercombination factor": spin},
              "smallest value placed": pair_key(*smallest_placed) if smallest_placed else None,
              "stated but not met": {
                  "pair count": f"{len(entries)}, stated {len(pairs)}: the pair list leaves out "
                                f"{len(strong)} strong lines ({'; '.join(pair_key(*p) for p in strong)})"
                                ", which hold their published values"},
              "zero": "every pair not listed"}
    return entries, record


# ---------------------------------------------------------------------------
# Collision strengths


def check_bounds(tables, bounds, what):
    low, high = (Decimal(b) for b in bounds)
    values = [Decimal(v) for row in tables.values() for v in row]
    if min(values) != low or max(values) != high:
        raise DataError(f"{what}: values span {min(values)} to {max(values)}, not {low} to {high}")


def mg_i_collisions():
    raw = json.loads(data().text(MERLE.files[1]))
    data().text(MERLE.files[0])  # the file the derived table was read from
    pairs = parse_pairs(MG_I_COLLISION_PAIRS)
    if len(pairs) != 305 or {tuple(map(int, k.split(","))) for k in raw} != set(pairs):
        raise DataError("Mg I collisions: the published pairs differ from the pair set")
    tables = {}
    for p in pairs:
        row = [rounded(repr(v), 3) for v in raw[pair_key(*p)]]
        if p in MG_I_COLLISION_GIVEN:
            if not all(same(a, b) for a, b in zip(row, MG_I_COLLISION_GIVEN[p])):
                raise DataError(f"Mg I collisions {p}: {row}")
            row = MG_I_COLLISION_GIVEN[p]
        tables[p] = row
    check_bounds(tables, MG_I_COLLISION_BOUNDS, "Mg I collisions")
    record = {
        "origin": "published", "source": MERLE.key, "count": len(tables), "columns": 9,
        "T": MG_I_T, "entries": [pair_key(*p) for p in pairs],
        "given": {"entries": ["0,4"], "note": "row stored as given; agrees with the source"},
        "rounding": "three significant digits (the source's own)",
        "conventions": [
            "3s3p 3Po (one LS term in the source) to its J levels 1, 2, 3: the LS value copied "
            "to each level (45 pairs)",
            "the merged f terms 16, 23, 32 take the 1Fo row of the source",
        ],
        "bounds": {"smallest": MG_I_COLLISION_BOUNDS[0], "largest": MG_I_COLLISION_BOUNDS[1]},
        "empty": "every other entry",
    }
    return tables, record


def mg_ii_collisions(f_KK):
    """The corrected Sigut & Pradhan values; the derived file splits 4p 2Po by g
    (2/6 to term 4, 4/6 to term 5), which is undone: each J level keeps the
    whole LS value. Pairs with 5p (term 9) are not in the source."""
    raw = json.loads(data().text(SIGUT.files[1]))
    data().text(SIGUT.files[0])
    share = {4: Decimal(2) / 6, 5: Decimal(4) / 6}
    tables, approximated, clipped, raised = {}, {}, [], {}
    for p in MG_II_COLLISION_PAIRS:
        values = raw.get(pair_key(*p))
        if values is None:
            continue
        factor = Decimal(1)
        for term in p:
            if term in share:
                factor = share[term]
        tables[p] = [rounded(tidy(Decimal(repr(v)) / factor), 3) for v in values]
    given = MG_II_COLLISION_GIVEN[(0, 1)]
    if not all(same(a, b) for a, b in zip(tables[(0, 1)], given)):
        raise DataError(f"Mg II collisions (0, 1): {tables[(0, 1)]}")
    tables[(0, 1)] = given
    published = sorted(tables)
    ion_E = [float(e) for e in MG_II_E]
    for p in MG_II_COLLISION_PAIRS:
        if p in tables:
            continue
        i, j = p
        f = f_KK.get(p)
        if f is None:
            row = ["1"] * len(MG_II_T)
        else:
            row = [rounded(repr(van_regemorter(float(MG_II_G[i]), float(f), ion_E[j] - ion_E[i],
                                               float(T), ion=True)), 3) for T in MG_II_T]
        moved = [clip_stated(v, MG_II_COLLISION_BOUNDS, 3) for v in row]
        tables[p] = [v for v, _ in moved]
        if any(was_clipped for _, was_clipped in moved):
            clipped.append(p)
        raised.update({(p, c): v for c, v in enumerate(row)
                       if Decimal(v) < Decimal(MG_II_COLLISION_BOUNDS[0])})
        approximated[p] = f is not None
    cells = {(p, c): v for p, row in tables.items() for c, v in enumerate(row)}
    smallest = hold_smallest(cells, raised, MG_II_COLLISION_BOUNDS[0])
    if smallest:
        tables[smallest[0]][smallest[1]] = MG_II_COLLISION_BOUNDS[0]
    check_bounds(tables, MG_II_COLLISION_BOUNDS, "Mg II collisions")
    record = {
        "origin": "mixed", "count": len(tables), "columns": 6, "T": MG_II_T,
        "parts": [
            {"origin": "published", "source": SIGUT.key, "count": len(published),
             "entries": [pair_key(*p) for p in published],
             "rounding": "three significant digits, half up",
             "corrections": "the three corrections of the RH copy (collisions/README.md); "
                            "J components summed onto terms",
             "convention": "4p 2Po (one LS value in the source) to its J levels 4 and 5: the LS "
                           "value copied to each level; a split by g would give 0.199 at (0,4), "
                           "below the stated smallest value 0.311"},
            {"origin": "approximation", "count": sum(approximated.values()),
             "entries": [pair_key(*p) for p, v in sorted(approximated.items()) if v],
             "clipped": [pair_key(*p) for p in clipped if approximated[p]],
             "formula": "van Regemorter: Y = (8 pi / sqrt 3) g_i f (Ry / dE) P(dE / kT), "
                        "P(y) = max(0.276 e^y E1(y), 0.2), f from f_KK, dE from E_K; three "
                        "significant digits; clipped into the stated bounds (to one unit of the "
                        "third digit inside them)"},
            {"origin": "approximation", "count": sum(not v for v in approximated.values()),
             "entries": [pair_key(*p) for p, v in sorted(approximated.items()) if not v],
             "clipped": [pair_key(*p) for p in clipped if not approximated[p]],
             "formula": "Y = 1 (no oscillator strength for the pair); clipped into the stated "
                        "bounds"},
        ],
        "given": {"entries": ["0,1"], "note": "row stored as given; agrees with the corrected "
                                               "source"},
        "smallest value placed": (f"{pair_key(*smallest[0])}@{MG_II_T[smallest[1]]}"
                                  if smallest else None),
        "bounds": {"smallest": MG_II_COLLISION_BOUNDS[0], "largest": MG_II_COLLISION_BOUNDS[1]},
        "empty": "every other entry",
    }
    return tables, record


# ---------------------------------------------------------------------------
# Photoionization cross sections


def topbase_states(relative: str) -> dict[tuple[int, int], list[tuple[str, str]]]:
    """(ISLP, ILV) -> the (E in Ry, sigma in Mb) points as printed, ascending in E;
    also keeps the file order of the states."""
    return {state: points for state, (_, points) in read_topbase(data().text(relative)).items()}


def topbase_tables(ion_text: str, counts: dict[int, int]):
    mapping = [r for r in csv.DictReader(io.StringIO(data().text(TOPBASE.files[2])))
               if r["ion"] == ion_text]
    parsed = {}
    tables = {}
    for r in mapping:
        term = int(r["spec_term"])
        path = "photoionization/" + r["source_file"]
        if path not in parsed:
            parsed[path] = topbase_states(path)
        states = parsed[path]
        islp, ilv = (int(x) for x in re.fullmatch(r"ISLP (\d+) ILV (\d+)", r["source_state"]).groups())
        points = list(states[(islp, ilv)])
        ops = r["operations"]
        m = re.search(r"drop the (\d+) lowest-energy point", ops)
        if m:
            points = points[int(m[1]):]
        points.reverse()
        m = re.search(r"append the highest-energy point of the preceding state in the file "
                      r"\(ISLP (\d+) ILV (\d+)\)", ops)
        if m:
            points.append(states[(int(m[1]), int(m[2]))][-1])
        nu = [tidy(Decimal(e) * RY_TO_HZ) for e, _ in points]
        sigma = [tidy(Decimal(s) * MB_TO_CM2) for _, s in points]
        tables[term] = (nu, sigma)
    if {k: len(t[0]) for k, t in tables.items()} != counts:
        raise DataError(f"{ion_text} cross sections: the column counts differ")
    return tables


def check_against_derived(tables, relative):
    derived = json.loads(data().text(relative))
    for k, (nu, sigma) in tables.items():
        row0, row1 = derived[str(k)]
        if len(nu) != len(row0) or not all(
                math.isclose(float(a), b, rel_tol=1e-13)
                for a, b in zip(nu + sigma, row0 + row1)):
            raise DataError(f"cross section of term {k} differs from {relative}")


def sigma_record(tables, relative, note):
    return {"origin": "published", "source": TOPBASE.key, "count": len(tables),
            "terms": {str(k): len(t[0]) for k, t in sorted(tables.items())},
            "conversion": "nu = E[Ry] x 3.2897774e15 s-1, sigma = sigma[Mb] x 1e-18 cm2, exact "
                          "decimal products of the printed source values",
            "order": "high to low frequency (the ascending source reversed)",
            "checked against": relative, "note": note,
            "empty": "every other term"}


# ---------------------------------------------------------------------------
# The ions


def mg_i() -> Ion:
    text = "Mg I"
    K = len(MG_I_LABELS)
    assert K == 70 and len(MG_I_E) == K and len(MG_I_G) == K
    Lambda, Lambda_record = cooling_column("mg_i", {0: "9.12e-21", 188: "5.05e-17"},
                                           stated_max=("5.05e-17", 188, 188))
    collisions, collisions_record = mg_i_collisions()
    f, f_record = oscillator_strengths(
        parse_pairs(MG_I_F_PAIRS), MG_I_F_GIVEN, MG_I_F_BOUNDS,
        [(OP_MG_I, MG_I_LINES, "f_CMFGEN"), (NIST_ASD, MG_I_LINES, "f_NIST")], MG_I_E,
        "7.6451952529134", 0, MG_I_LABELS, MG_I_G, (NIST_ASD, MG_I_LINES))
    sigma = topbase_tables("Mg I", MG_I_SIGMA_N)
    check_against_derived(sigma, "photoionization/derived/sigma_mg_i.json")
    sigma_note = ("the last columns of terms 61 and 63 are the highest-energy points of the "
                  "preceding TOPbase states and stand above the first column of their rows; kept "
                  "in place (the column counts include them)")
    given = {"origin": "given", "count": K,
             "note": "NIST level energies, statistical-weight means per term"}
    return Ion(
        name="mg_i", text=text, labels=MG_I_LABELS,
        summary="the neutral atom, 70 terms on the closed neon core.",
        doc=(f"{text} data by {NIST_CITE}, {MERLE_CITE},\n"
             f"{OP_I_CITE}, {TOPBASE.citation} (Opacity Project),\n"
             f"NIST ({NIST_URL}),\nTOPBASE ({TOPBASE_URL}), {ESTIMATED_F},\n"
             f"{cooling_doc_inline()}.\n"),
        getters=[
            Cooling("Lambda_vs_T", cooling_doc(text), Lambda_record, values=Lambda),
            Collisions("f_vs_T_KK", cited(text, "effective collision strengths", [MERLE_CITE]),
                       collisions_record, blocks=[Block(MG_I_T, collisions)]),
            Vector("E_K", cited(text, "energies", [NIST_CITE]), given, values=MG_I_E),
            scalars({"i": "0", **{"Z": MG_SCALARS["Z"], "M": MG_SCALARS["M"]},
                     "I": "7.6451952529134", "A_H_sun": MG_SCALARS["A_H_sun"]},
                    note="M is the atomic mass in Da"),
            Matrix("f_KK", f"{text} oscillator strengths by {NIST_CITE}, {OP_I_CITE},\n"
                           f"TOPBASE ({TOPBASE_URL}),\n{KRAMERS_CITE}.",
                   f_record, entries=f),
            CrossSections("sigma_vs_nu_K", cited(text, "photoionization cross sections",
                                                 [f"{TOPBASE.citation} (Opacity Project)",
                                                  TOPBASE_CITE]),
                          sigma_record(sigma, "photoionization/derived/sigma_mg_i.json",
                                       sigma_note), tables=sigma),
            Vector("g_K", cited(text, "statistical weights", [NIST_CITE]),
                   {"origin": "given", "count": K}, values=MG_I_G),
        ],
    )


def mg_ii() -> Ion:
    text = "Mg II"
    K = len(MG_II_LABELS)
    assert K == 43 and len(MG_II_E) == K and len(MG_II_G) == K
    Lambda, Lambda_record = cooling_column("mg_ii", {0: "3.11e-20", 57: "1.41e-18",
                                                     188: "6.05e-19"},
                                           stated_max=("1.41e-18", 57, 67))
    f, f_record = oscillator_strengths(
        parse_pairs(MG_II_F_PAIRS), MG_II_F_GIVEN, MG_II_F_BOUNDS,
        [(OP_MG_II, MG_II_LINES, "f_CMFGEN"), (NIST_ASD, MG_II_LINES, "f_NIST")], MG_II_E,
        "15.03327604684507", 1, MG_II_LABELS, MG_II_G, (NIST_ASD, MG_II_LINES))
    collisions, collisions_record = mg_ii_collisions(f)
    sigma = topbase_tables("Mg II", MG_II_SIGMA_N)
    check_against_derived(sigma, "photoionization/derived/sigma_mg_ii.json")
    given = {"origin": "given", "count": K,
             "note": "NIST level energies, statistical-weight means per term"}
    return Ion(
        name="mg_ii", text=text, labels=MG_II_LABELS,
        summary="the singly ionized ion, 43 terms on the closed neon core.",
        doc=(f"{text} data by {NIST_CITE}, {SIGUT_CITE},\n{OP_II_CITE},\n"
             f"NIST ({NIST_URL}),\nTOPBASE ({TOPBASE_URL}), {ESTIMATED_Y},\n"
             f"{cooling_doc_inline()}.\n"),
        getters=[
            Cooling("Lambda_vs_T", cooling_doc(text), Lambda_record, values=Lambda),
            Collisions("f_vs_T_KK", f"{text} effective collision strengths by {SIGUT_CITE},\n"
                                    f"{REGEMORTER_CITE}.",
                       collisions_record, blocks=[Block(MG_II_T, collisions)]),
            Vector("E_K", cited(text, "energies", [NIST_CITE]), given, values=MG_II_E),
            scalars({"i": "1", "Z": MG_SCALARS["Z"], "M": MG_SCALARS["M"],
                     "I": "15.03327604684507", "A_H_sun": MG_SCALARS["A_H_sun"]},
                    note="M is the atomic mass in Da"),
            Matrix("f_KK", cited(text, "oscillator strengths",
                                 [OP_II_CITE, TOPBASE_CITE, NIST_LINES_CITE]),
                   f_record, entries=f),
            CrossSections("sigma_vs_nu_K", cited(text, "photoionization cross sections",
                                                 [f"{TOPBASE.citation} (Opacity Project)",
                                                  TOPBASE_CITE]),
                          sigma_record(sigma, "photoionization/derived/sigma_mg_ii.json", ""),
                          tables=sigma),
            Vector("g_K", cited(text, "statistical weights", [NIST_CITE]),
                   {"origin": "given", "count": K}, values=MG_II_G),
        ],
    )


def cooling_doc_inline() -> str:
    """The cooling-efficiency citation with its URL, as the submodule docstrings list it."""
    return f"{COOLING.citation} ({COOLING.url})"


def mg_iii() -> Ion:
    text = "Mg III"
    return one_term_ion(
        name="mg_iii", text=text, label="LS_Ne_1S",
        summary="the doubly ionized ion, continuum of Mg II (one term).",
        doc=f"{text} data by NIST ({NIST_URL}),\n{cooling_doc_inline()}.\n",
        cooling=cooling_column("mg_iii", {0: "1.99e-24", 143: "2.85e-18", 188: "2.09e-18"},
                               stated_max=("2.85e-18", 143, 148)),
        scalar_values={"i": "2", "Z": MG_SCALARS["Z"], "M": MG_SCALARS["M"],
                       "I": "65.099544777729", "A_H_sun": MG_SCALARS["A_H_sun"]},
        scalar_note="M is the atomic mass in Da",
        weight="1", weight_record={"values": ["1"]},
        first={"Lambda_vs_T": cooling_doc(text),
               "g_K": from_nist(text, "statistical weights", line_break=True)},
    )


def ions() -> list[Ion]:
    return [mg_i(), mg_ii(), mg_iii()]
