"""Iron, neutral stage: Fe I (239 terms).

Given in full: the term labels, the statistical weights (by the term symbol of
each LS label, with a listed set of exceptions), the principal quantum numbers
(by the outer orbital of each label, with three exceptions), the scalars and the
whole structure of the tables: which pairs and terms are filled, the grids, the
row counts and bounds of the oscillator strengths, the family, width and
frequency bounds of every cross-section table, and single telling entries and
extremes. Everything else is filled by the rules written out below, each
recorded in provenance/elements.json:

- energies: NIST term energies where they keep the strict rise with the index,
  otherwise a hydrogenic estimate or values spaced evenly between the neighbours;
- oscillator strengths: NIST multiplet values, otherwise estimates in the order
  of Kramers' hydrogenic values, on the pairs the row counts and parity allow;
- collision strengths: row 0 at 3000-10000 K from an R-matrix calculation (via
  a published model atom, held at its 10000 K value above), otherwise van
  Regemorter's formula, or 1 for a pair without an oscillator strength;
  all-zero tables where the multiplicities of the two terms differ by 4 or
  more, each term with its own multiplicity; the stated smallest value once, in
  place of the smallest estimate;
- photoionization cross sections: the analytic fit of Verner et al. (1996) for
  the ground term, Kramers' nu^-3 form for the others, on each table's own grid;
  the fine grids in 0.0005 and 0.0007 Ry steps, the sparsest of them closing
  with a 0.003 Ry step, so that 0.0005 Ry steps make up the stated share.

Statistics of the published data stay unmet, since the estimates are not bent
to match them: the number of different oscillator strengths, their counts per
decade once the selection rules lower the spin-changing and forbidden
estimates, the pair counts the strong lines the row counts leave out add to,
and how many collision tables fall with temperature (all recorded as "stated
but not met").

The one public element module of iron is tools/element_data/iron.py; this file
only builds the Fe I ion.
"""

from __future__ import annotations

import csv
import io
from decimal import ROUND_HALF_UP, Decimal, localcontext

import approximations
from approximations import (
    clip, hydrogenic_energy, kramers_sigma, photon_energy, read_verner_fits, van_regemorter,
    verner_sigma,
)
from generate_elements import (
    COOLING, NIST_URL, Block, Collisions, Cooling, CrossSections, DataError, Ion, Matrix,
    Vector, cooling_column, data, dec, pair_key, round_sig, same, scalars, source,
)

TEXT = "Fe I"
K = 239

# The terms in order of rising energy; the value of each label is its index.
LABELS = [
    # 0 to 9
    "LS_Ar_3d6_4s2_a5D", "LS_Ar_3d7_4F_4s_a5F", "LS_Ar_3d7_4F_4s_a3F", "LS_Ar_3d7_4P_4s_a5P",
    "LS_Ar_3d6_4s2_a3P", "LS_Ar_3d6_4s2_a3H", "LS_Ar_3d6_5D_4s_4p_3Po_z7Do", "LS_Ar_3d6_4s2_b3F",
    "LS_Ar_3d7_2G_4s_a3G", "LS_Ar_3d7_4P_4s_b3P",
    # 10 to 19
    "LS_Ar_3d6_5D_4s_4p_3Po_z7Fo", "LS_Ar_3d6_4s2_b3G", "LS_Ar_3d6_5D_4s_4p_3Po_z7Po",
    "LS_Ar_3d7_2P_4s_c3P", "LS_Ar_3d7_2G_4s_a1G", "LS_Ar_3d6_5D_4s_4p_3Po_z5Do",
    "LS_Ar_3d7_2H_4s_b3H", "LS_Ar_3d7_2D2_4s_a3D", "LS_Ar_3d6_5D_4s_4p_3Po_z5Fo",
    "LS_Ar_3d7_2P_4s_a1P",
    # 20 to 29
    "LS_Ar_3d7_2D2_4s_a1D", "LS_Ar_3d7_2H_4s_a1H", "LS_Ar_3d6_4s2_a1I",
    "LS_Ar_3d6_5D_4s_4p_3Po_z5Po", "LS_Ar_3d6_4s2_b3D", "LS_Ar_3d6_4s2_b1G",
    "LS_Ar_3d6_5D_4s_4p_3Po_z3Do", "LS_Ar_3d6_5D_4s_4p_3Po_z3Fo", "LS_Ar_3d8_c3F",
    "LS_Ar_3d7_4F_4p_y5Do",
    # 30 to 39
    "LS_Ar_3d7_4F_4p_y5Fo", "LS_Ar_3d6_5D_4s_4p_3Po_z3Po", "LS_Ar_3d6_4s2_b1D",
    "LS_Ar_3d7_4F_4p_z5Go", "LS_Ar_3d7_4F_4p_z3Go", "LS_Ar_3d7_2F_4s_d3F",
    "LS_Ar_3d6_5D_4s_4p_1Po_y5Po", "LS_Ar_3d7_4F_4p_y3Fo", "LS_Ar_3d7_4F_4p_y3Do",
    "LS_Ar_3d6_5D_4s_4p_1Po_x5Do",
    # 40 to 49
    "LS_Ar_3d5_6S_4s2_4p_y7Po", "LS_Ar_3d6_5D_4s_4p_1Po_x5Fo", "LS_Ar_3d6_3P2_4s_4p_3Po_z5So",
    "LS_Ar_3d8_3P", "LS_Ar_3d6_3P2_4s_4p_3Po_x5Po", "LS_Ar_3d6_3H_4s_4p_3Po_y5Go",
    "LS_Ar_3d6_3H_4s_4p_3Po_z5Ho", "LS_Ar_3d6_5D_4s_6D_5s_e7D", "LS_Ar_3d6_3H_4s_4p_3Po_z5Io",
    "LS_Ar_3d6_3P2_4s_4p_3Po_w5Do",
    # 50 to 59
    "LS_Ar_3d6_3F2_4s_4p_3Po_v5Do", "LS_Ar_3d6_3F2_4s_4p_3Po_w5Fo", "LS_Ar_3d7_4P_4p_y5So",
    "LS_Ar_3d6_5D_4s_6D_5s_e5D", "LS_Ar_3d6_3P2_4s_4p_3Po_x3Do", "LS_Ar_3d6_3H_4s_4p_3Po_y3Go",
    "LS_Ar_3d6_3F2_4s_4p_3Po_x5Go", "LS_Ar_3d6_3H_4s_4p_3Po_z3Io", "LS_Ar_3d7_4P_4p_w5Po",
    "LS_Ar_3d6_3P2_4s_4p_3Po_z3So",
    # 60 to 69
    "LS_Ar_3d6_3P2_4s_4p_3Po_y3Po", "LS_Ar_3d7_4P_4p_u5Do", "LS_Ar_3d6_3H_4s_4p_3Po_z3Ho",
    "LS_Ar_3d6_3F2_4s_4p_3Po_x3Fo", "LS_Ar_3d7_4P_4p_w3Do", "LS_Ar_3d6_3P2_4s_4p_3Po_1Do",
    "LS_Ar_3d7_2G_4p_z1Go", "LS_Ar_3d7_4F_5s_e5F", "LS_Ar_3d6_3G_4s_4p_3Po_w5Go",
    "LS_Ar_3d7_4P_4p_y3So",
    # 70 to 79
    "LS_Ar_3d6_3F2_4s_4p_3Po_x3Go", "LS_Ar_3d6_3G_4s_4p_3Po_v5Fo", "LS_Ar_3d5_6S_4s2_4p_v5Po",
    "LS_Ar_3d6_3H_4s_4p_3Po_1Io", "LS_Ar_3d6_3G_4s_4p_3Po_y5Ho", "LS_Ar_3d7_4F_5s_e3F",
    "LS_Ar_3d7_2G_4p_z1Ho", "LS_Ar_3d7_4P_4p_x3Po", "LS_Ar_3d6_3H_4s_4p_3Po_y1Go",
    "LS_Ar_3d6_3F2_4s_4p_3Po_v3Do",
    # 80 to 89
    "LS_Ar_3d7_2G_4p_w3Fo", "LS_Ar_3d6_3F2_4s_4p_3Po_1Fo", "LS_Ar_3d7_2G_4p_y3Ho",
    "LS_Ar_3d7_2G_4p_v3Go", "LS_Ar_3d6_5D_4s_6D_5p_n7Do", "LS_Ar_3d7_2P_4p_w3Po",
    "LS_Ar_3d6_5D_4s_6D_5p_n7Fo", "LS_Ar_3d6_5D_4s_6D_5p_n7Po", "LS_Ar_3d6_5D_4s_6D_4d_f5D",
    "LS_Ar_3d7_2G_4p_z1Fo",
    # 90 to 99
    "LS_Ar_3d6_5D_4s_6D_4d_e7P", "LS_Ar_3d6_3F2_4s_4p_3Po_x1Go", "LS_Ar_3d6_5D_4s_6D_4d_f7D",
    "LS_Ar_3d6_5D_4s_6D_4d_e5G", "LS_Ar_3d6_5D_4s_6D_4d_e7F", "LS_Ar_3d6_5D_4s_6D_4d_e7G",
    "LS_Ar_3d6_3G_4s_4p_3Po_x3Ho", "LS_Ar_3d6_5D_4s_6D_4d_e5S", "LS_Ar_3d7_2D2_4p_v3Fo",
    "LS_Ar_3d6_5D_4s_6D_5p_t5Do",
    # 100 to 109
    "LS_Ar_3d6_5D_4s_6D_5p_u5Fo", "LS_Ar_3d6_5D_4s_6D_4d_f5F", "LS_Ar_3d6_5D_4s_6D_4d_e7S",
    "LS_Ar_3d7_2H_4p_u3Go", "LS_Ar_3d6_5D_4s_4D_5s_e3D", "LS_Ar_3d6_3H_4s_4p_3Po_1Ho",
    "LS_Ar_3d7_2P_4p_y1Do", "LS_Ar_3d6_5D_4s_4D_5s_g5D", "LS_Ar_3d6_3H_4s_4p_3Po_x1Do",
    "LS_Ar_3d6_5D_4s_6D_5p_u5Po",
    # 110 to 119
    "LS_Ar_3d6_5D_4s_6D_4d_e5P", "LS_Ar_3d7_2P_4p_1Po", "LS_Ar_3d7_2P_4p_u3Do",
    "LS_Ar_3d7_2D2_4p_t3Do", "LS_Ar_3d7_2H_4p_w3Ho", "LS_Ar_3d7_2H_4p_y3Io",
    "LS_Ar_3d7_2D2_4p_v3Po", "LS_Ar_3d7_2H_4p_1Io", "LS_Ar_3d7_4F_5p_3Fo",
    "LS_Ar_3d6_3G_4s_4p_3Po_y1Ho",
    # 120 to 129
    "LS_Ar_3d7_4F_4d_f5P", "LS_Ar_3d7_4F_5p_5Fo", "LS_Ar_3d7_4F_4d_h5D", "LS_Ar_3d7_4F_4d_g5F",
    "LS_Ar_3d7_4F_4d_f5G", "LS_Ar_3d7_4F_5p_3Go", "LS_Ar_3d7_4F_5p_5Go", "LS_Ar_3d7_4F_4d_e5H",
    "LS_Ar_3d7_2D2_4p_x1Fo", "LS_Ar_3d7_2P_4p_x3So",
    # 130 to 139
    "LS_Ar_3d6_3D_4s_4p_3Po_5Fo", "LS_Ar_3d7_4F_5p_3F", "LS_Ar_3d7_4F_5p_5Do",
    "LS_Ar_3d7_4F_4d_f3D", "LS_Ar_3d7_4F_4d_e3G", "LS_Ar_3d6_3D_4s_4p_3Po_5Do",
    "LS_Ar_3d6_3D_4s_4p_3Po_t5Po", "LS_Ar_3d7_4F_4d_e3H", "LS_Ar_3d7_4F_5p_3Do",
    "LS_Ar_3d6_5D_4s_6D_6s_g7D",
    # 140 to 149
    "LS_Ar_3d6_3G_4s_4p_3Po_t3Go", "LS_Ar_3d6_3G_4s_4p_3Po_w1Go", "LS_Ar_3d6_4s_6D_6s_5D",
    "LS_Ar_3d7_4F_4d_f3F", "LS_Ar_3d7_4F_4d_e3P", "LS_Ar_3d6_1G2_4s_4p_3Po_v3Ho",
    "LS_Ar_3d6_1G2_4s_4p_3Po_s3Go", "LS_Ar_3d7_2D2_4p_w1Do", "LS_Ar_3d7_2H_4p_1Ho",
    "LS_Ar_3d6_3G_4s_4p_3Po_1Fo",
    # 150 to 159
    "LS_Ar_3d6_4s_6D_5d_5D", "LS_Ar_3d6_1I_4s_4p_3Po_u3Ho", "LS_Ar_3d6_4s_6D_6p_7Do",
    "LS_Ar_3d6_4s_6D_4d_5G", "LS_Ar_3d6_4s_6D_5d_7D", "LS_Ar_3d6_4s_6D_6p_7Fo",
    "LS_Ar_3d6_1G2_4s_4p_3Po_u3Fo", "LS_Ar_3d6_4s_6D_5d_5S", "_s6D44f", "LS_Ar_3d6_4s_6D_6p_7Po",
    # 160 to 169
    "LS_Ar_3d6_4s_6D_5d_7P", "LS_Ar_3d7_4F_6s_5F", "LS_Ar_3d6_4s_6D_5d_7F",
    "LS_Ar_3d6_4s_6D_5d_5F", "LS_Ar_3d7_2H_4p_v1Go", "LS_Ar_3d6_4s_6D_5d_7G",
    "LS_Ar_3d6_1I_4s_4p_3Po_x3Io", "LS_Ar_3d6_4s_6D_6p_5Do", "LS_Ar_3d6_4s_6D_6p_5Fo", "_s6D34f",
    # 170 to 179
    "LS_Ar_3d7_4F_6s_3F", "LS_Ar_3d6_3D_4s_4p_1Po_3Do", "LS_Ar_3d6_4s_6D_6p_5Po",
    "LS_Ar_3d6_4s_6D_5d_5P", "_s6D24f", "LS_Ar_3d6_4s_6D_5d_7S", "LS_Ar_3d6_3P2_4s_4p_1Po_3Do",
    "LS_Ar_3d6_3D_4s_4p_3Po_t3Fo", "_s6D14f", "_s6D04f",
    # 180 to 189
    "LS_Ar_3d6_5D_4s_4D_4d_i5D", "LS_Ar_3d6_4s_4D_4d_5F", "LS_Ar_3d6_4s_4D_5p_5Do",
    "LS_Ar_3d6_4s_4D_5p_3Do", "LS_Ar_3d6_3H_4s_4p_1Po_3Go", "LS_Ar_3d6_5D_4s_6D_7s_7D",
    "LS_Ar_3d6_4s_4D_4d_5P", "LS_Ar_3d6_5D_4s_4D_4d_g5G", "LS_Ar_3d6_4s_4D_5p_3Po",
    "LS_Ar_3d6_4s_4D_5p_5Fo",
    # 190 to 199
    "LS_Ar_3d6_4s_4D_5p_3Fo", "LS_Ar_3d7_4F_5d_5F", "LS_Ar_3d6_4s_6D_7s_5D",
    "LS_Ar_3d6_4s_4D_4d_3G", "_4F44f", "LS_Ar_3d7_4F_5d_5H", "LS_Ar_3d6_4s_4D_4d_3D",
    "LS_Ar_3d6_4s_4D_4d_5S", "LS_Ar_3d6_3H_4s_4p_1Po_3Io", "LS_Ar_3d6_4s_4D_5p_5Po",
    # 200 to 209
    "LS_Ar_3d7_4F_5d_3G", "LS_Ar_3d6_4s_4D_4d_3S", "_s6D46d", "_4F34f", "_s6D45f", "_s6D45g",
    "LS_Ar_3d6_4s_4D_4d_3F", "LS_Ar_3d6_3P2_4s_4p_1Po_3So", "_s6D36d", "_s6D35f",
    # 210 to 219
    "_4F24f", "_s6D35g", "LS_Ar_3d6_5D_4p2_3P_7F", "_s6D26d", "_4F14f", "_s6D25g", "_s6D16d",
    "LS_Ar_3d6_3F2_4s_4p_1Po_3Fo", "_s6D15g", "LS_Ar_3d6_4s_4D_4d_3P",
    # 220 to 229
    "_s6D05g", "LS_Ar_3d6_3F2_4s_4p_1Po_r3Go", "LS_Ar_3d6_3H_4s_4p_1Po_t3Ho", "_s6D16g",
    "LS_Ar_3d6_3F2_4s_4p_1Po_3Do", "_s6D26g", "_s6D26h", "_s6D36g", "_s6D36h", "_s6D46g",
    # 230 to 238
    "_s6D46h", "_58831e", "_58906e", "_4p27D", "_61724e", "_62079e", "_62192e", "_62377e",
    "LS_Ar_3d6_3G_4s_4p_1Po_3Ho",
]

# Statistical weights the term symbol does not give: 39 LS labels whose weights
# exceed (2S+1)(2L+1) of their term, and every label beginning with '_'.
G_LISTED = {
    67: 44, 75: 42, 78: 10, 91: 12, 110: 30, 126: 46, 140: 72, 142: 30, 153: 46, 155: 54, 156: 25,
    158: 140, 168: 40, 169: 112, 170: 22, 171: 18, 173: 18, 174: 84, 176: 18, 178: 56, 179: 28,
    182: 26, 184: 34, 186: 23, 188: 52, 189: 40, 190: 32, 191: 78, 192: 34, 194: 162, 196: 22,
    197: 14, 198: 82, 199: 31, 200: 32, 201: 61, 202: 95, 203: 261, 204: 73, 205: 210, 206: 58,
    207: 50, 208: 97, 209: 172, 210: 64, 211: 194, 212: 74, 213: 62, 214: 181, 215: 163, 216: 76,
    217: 158, 218: 135, 219: 16, 220: 71, 221: 200, 222: 60, 223: 437, 224: 394, 225: 1008,
    226: 964, 227: 805, 228: 243, 229: 809, 230: 1226, 231: 2160, 232: 1903, 233: 1416, 234: 1311,
    235: 940, 236: 1102, 237: 1266, 238: 441,
}

# The terms with photoionization cross sections: family of the grid, number of
# columns, first and last frequency in s-1.
SIGMA_TABLES = {
    0: ("fine", 1165, "1.91570e+15", "3.86588e+15"),
    1: ("fine", 1294, "1.70756e+15", "3.86697e+15"),
    2: ("fine", 1338, "1.61276e+15", "3.86593e+15"),
    3: ("fine", 1481, "1.39321e+15", "3.86581e+15"),
    4: ("fine", 1451, "1.41938e+15", "3.86697e+15"),
    5: ("fine", 1463, "1.39888e+15", "3.86588e+15"),
    6: ("fine", 1497, "1.33439e+15", "3.86620e+15"),
    7: ("fine", 1487, "1.35592e+15", "3.86667e+15"),
    8: ("fine", 1507, "1.32343e+15", "3.86709e+15"),
    9: ("fine", 1519, "1.30056e+15", "3.86560e+15"),
    10: ("fine", 1545, "1.24410e+15", "3.86638e+15"),
    11: ("fine", 1543, "1.26242e+15", "3.86562e+15"),
    12: ("fine", 1578, "1.20553e+15", "3.86663e+15"),
    13: ("fine", 1547, "1.24877e+15", "3.86480e+15"),
    14: ("fine", 1297, "1.66693e+15", "3.86549e+15"),
    15: ("fine", 1612, "1.14733e+15", "3.86633e+15"),
    16: ("fine", 1582, "1.19622e+15", "3.86554e+15"),
    17: ("fine", 1580, "1.19314e+15", "3.86576e+15"),
    18: ("fine", 1630, "1.11618e+15", "3.86577e+15"),
    19: ("fine", 1348, "1.58038e+15", "3.86546e+15"),
    20: ("fine", 1368, "1.54645e+15", "3.86706e+15"),
    21: ("fine", 1371, "1.54155e+15", "3.86709e+15"),
    22: ("fine", 1379, "1.52681e+15", "3.86617e+15"),
    23: ("fine", 1668, "1.04732e+15", "3.86666e+15"),
    24: ("fine", 1630, "1.10378e+15", "3.86588e+15"),
    25: ("fine", 1386, "1.51232e+15", "3.86550e+15"),
    26: ("fine", 1670, "1.03741e+15", "3.86596e+15"),
    27: ("fine", 1676, "1.02638e+15", "3.86612e+15"),
    28: ("fine", 1679, "9.82067e+14", "3.86523e+15"),
    29: ("fine", 1737, "9.24857e+14", "3.86625e+15"),
    30: ("fine", 1747, "9.09318e+14", "3.86683e+15"),
    31: ("fine", 1676, "1.02709e+15", "3.86650e+15"),
    32: ("fine", 1470, "1.36514e+15", "3.86636e+15"),
    33: ("fine", 1764, "8.78239e+14", "3.86536e+15"),
    34: ("fine", 1693, "9.90228e+14", "3.86483e+15"),
    35: ("fine", 1763, "8.74026e+14", "3.86674e+15"),
    36: ("fine", 1798, "8.21073e+14", "3.86609e+15"),
    37: ("fine", 1757, "8.87554e+14", "3.86513e+15"),
    38: ("coarse", 796, "7.11824e+14", "3.32721e+15"),
    39: ("coarse", 831, "5.95829e+14", "3.32636e+15"),
    40: ("coarse", 801, "6.95187e+14", "3.32702e+15"),
    41: ("coarse", 831, "5.96586e+14", "3.32712e+15"),
    42: ("coarse", 857, "5.09205e+14", "3.32527e+15"),
    44: ("coarse", 868, "4.73629e+14", "3.32588e+15"),
    45: ("coarse", 853, "5.21985e+14", "3.32489e+15"),
    46: ("coarse", 854, "5.19764e+14", "3.32596e+15"),
    48: ("coarse", 852, "5.25144e+14", "3.32476e+15"),
    49: ("coarse", 874, "4.53791e+14", "3.32578e+15"),
    52: ("coarse", 927, "2.79476e+14", "3.32583e+15"),
    53: ("coarse", 846, "5.44972e+14", "3.32485e+15"),
    57: ("coarse", 865, "4.83482e+14", "3.32587e+15"),
    58: ("coarse", 872, "4.59966e+14", "3.32538e+15"),
    59: ("coarse", 878, "4.40458e+14", "3.32561e+15"),
    60: ("coarse", 888, "4.08023e+14", "3.32607e+15"),
    61: ("coarse", 882, "4.29301e+14", "3.32761e+15"),
    62: ("coarse", 884, "4.20554e+14", "3.32544e+15"),
    63: ("coarse", 891, "3.96556e+14", "3.32448e+15"),
    67: ("coarse", 876, "4.47372e+14", "3.32594e+15"),
    68: ("coarse", 889, "4.06138e+14", "3.32748e+15"),
    69: ("coarse", 893, "3.91805e+14", "3.32630e+15"),
    70: ("coarse", 863, "4.91294e+14", "3.32710e+15"),
    71: ("coarse", 879, "4.37878e+14", "3.32632e+15"),
    74: ("coarse", 911, "3.33498e+14", "3.32721e+15"),
    75: ("fine", 2031, "4.01364e+14", "3.86550e+15"),
    79: ("coarse", 873, "4.58510e+14", "3.32721e+15"),
    84: ("coarse", 881, "4.32294e+14", "3.32732e+15"),
    85: ("coarse", 907, "3.45570e+14", "3.32613e+15"),
    86: ("coarse", 885, "4.19003e+14", "3.32718e+15"),
    87: ("coarse", 888, "4.07971e+14", "3.32602e+15"),
    88: ("coarse", 910, "3.37214e+14", "3.32764e+15"),
    90: ("coarse", 899, "3.71682e+14", "3.32592e+15"),
    91: ("coarse", 760, "8.29403e+14", "3.32636e+15"),
    92: ("coarse", 898, "3.75342e+14", "3.32629e+15"),
    93: ("coarse", 901, "3.66168e+14", "3.32698e+15"),
    94: ("coarse", 897, "3.78443e+14", "3.32610e+15"),
    95: ("coarse", 899, "3.70884e+14", "3.32512e+15"),
    97: ("coarse", 902, "3.61610e+14", "3.32572e+15"),
    99: ("coarse", 903, "3.58252e+14", "3.32565e+15"),
    100: ("coarse", 908, "3.41225e+14", "3.32507e+15"),
    101: ("coarse", 919, "3.07070e+14", "3.32710e+15"),
    102: ("coarse", 901, "3.65919e+14", "3.32674e+15"),
    103: ("coarse", 898, "3.74119e+14", "3.32507e+15"),
    104: ("coarse", 891, "3.99462e+14", "3.32738e+15"),
    106: ("coarse", 764, "8.16111e+14", "3.32623e+15"),
    109: ("coarse", 905, "3.53480e+14", "3.32746e+15"),
    110: ("coarse", 913, "3.26546e+14", "3.32684e+15"),
    112: ("coarse", 899, "3.72058e+14", "3.32630e+15"),
    113: ("coarse", 911, "3.31032e+14", "3.32475e+15"),
    114: ("coarse", 949, "2.06844e+14", "3.32557e+15"),
    116: ("coarse", 947, "2.14255e+14", "3.32640e+15"),
    117: ("coarse", 760, "8.28921e+14", "3.32588e+15"),
    118: ("coarse", 910, "3.34291e+14", "3.32472e+15"),
    119: ("coarse", 789, "7.33730e+14", "3.32609e+15"),
    121: ("coarse", 933, "2.61607e+14", "3.32770e+15"),
    122: ("coarse", 929, "2.73244e+14", "3.32618e+15"),
    124: ("coarse", 929, "2.74720e+14", "3.32765e+15"),
    125: ("coarse", 910, "3.36323e+14", "3.32675e+15"),
    126: ("coarse", 933, "2.61439e+14", "3.32753e+15"),
    127: ("coarse", 929, "2.72671e+14", "3.32560e+15"),
    128: ("coarse", 787, "7.39600e+14", "3.32538e+15"),
    129: ("coarse", 949, "2.06210e+14", "3.32494e+15"),
    131: ("coarse", 930, "2.68904e+14", "3.32512e+15"),
    132: ("coarse", 929, "2.74772e+14", "3.32770e+15"),
    133: ("coarse", 910, "3.34934e+14", "3.32536e+15"),
    134: ("coarse", 951, "2.01857e+14", "3.32716e+15"),
    137: ("coarse", 910, "3.36088e+14", "3.32651e+15"),
    138: ("coarse", 914, "3.21647e+14", "3.32523e+15"),
    139: ("coarse", 926, "2.83610e+14", "3.32667e+15"),
    141: ("coarse", 795, "7.14545e+14", "3.32664e+15"),
    143: ("coarse", 920, "3.03600e+14", "3.32692e+15"),
    144: ("fine", 1992, "4.74138e+14", "3.86656e+15"),
    145: ("coarse", 920, "3.02539e+14", "3.32586e+15"),
    146: ("coarse", 926, "2.84267e+14", "3.32733e+15"),
    147: ("coarse", 805, "6.81679e+14", "3.32668e+15"),
    148: ("coarse", 815, "6.48512e+14", "3.32641e+15"),
    149: ("coarse", 826, "6.13245e+14", "3.32733e+15"),
    151: ("coarse", 946, "2.15850e+14", "3.32471e+15"),
    156: ("coarse", 939, "2.41887e+14", "3.32772e+15"),
}

# ---------------------------------------------------------------------------
# Sources

NIST_FE_I = source(
    "nist_asd_fe_i_2013", "NIST ASD (2013)",
    "A. Kramida, Yu. Ralchenko, J. Reader & NIST ASD Team, NIST Atomic Spectra Database, Fe I "
    "levels and transition probabilities as extracted on 2013-10-18 (Cloudy Stout files fe_1.nrg "
    "and fe_1.tp); term energies are statistical-weight means of the levels of each term, "
    "oscillator strengths multiplet sums over the fine-structure lines (levels/README.md)",
    files=("levels/derived/E_terms_Fe_I.csv", "levels/derived/f_multiplets_Fe_I.csv"),
    url=NIST_URL)

BAUTISTA_2017 = source(
    "bautista_lind_bergemann_2017", "Bautista et al. (2017)",
    "M. A. Bautista, K. Lind & M. Bergemann 2017, A&A 606, A127: R-matrix effective collision "
    "strengths of Fe I, as carried by the model atom atom.fe607a of Turbospectrum_NLTE and summed "
    "over fine structure into LS terms (row 0 only, 3000-10000 K; collisions/README.md)",
    files=("collisions/derived/fe1_row0_U_LS_from_fe607a.csv",))

VERNER_1996 = source(
    "verner_et_al_1996", "Verner et al. (1996)",
    "D. A. Verner, G. J. Ferland, K. T. Korista & D. G. Yakovlev 1996, ApJ 465, 487: analytic "
    "fits of the ground-state photoionization cross sections of all ions from H to Zn (Table 1), "
    "as distributed with D. Verner's phfit2 routine (photoionization/raw/verner96/)",
    files=("photoionization/raw/verner96/verner96_photo.dat",))

# Texts of the docstring citations. Every getter names what its values actually
# are: the published part and, in parentheses, what is estimated.
TERM_DATA = f"{NIST_FE_I.citation} (other terms and lines estimated)"
COLLISION_DATA = (f"{BAUTISTA_2017.citation} (lowest term at 3000-10000 K; van Regemorter "
                  "estimates elsewhere)")
KRAMERS = "hydrogenic (Kramers) estimates"
CROSS_SECTIONS = (f"{VERNER_1996.citation} (analytic fit, ground term), {KRAMERS} (other "
                  "terms),\nestimated frequency grids (no published tables)")

RY_HZ_GRID = Decimal("3.2898e15")  # 1 Ry in s-1 as the cross-section grids take it

# ---------------------------------------------------------------------------
# Terms and their properties read from the labels

ORBITAL_L = {"s": 0, "p": 1, "d": 2, "f": 3, "g": 4, "h": 5}
TERM_L = "SPDFGHI"
CLASS_DIGITS = 5  # labels `_<five digits>e`: levels without a term name


def _orbitals(label: str) -> list[tuple[int, str, int]]:
    """(n, l letter, occupation) of each orbital token of an LS label."""
    out = []
    for token in label.split("_")[2:]:
        if len(token) >= 2 and token[0].isdigit() and token[1] in ORBITAL_L:
            out.append((int(token[0]), token[1], int(token[2:] or 1)))
    return out


# Terms outside LS form whose parity their lines show (they pair only with terms
# of the other parity): True = odd.
PARITY_OF_CODES = {"_58906e": True, "_61724e": True, "_62192e": True,
                   "_58831e": False, "_62079e": False, "_4p27D": False,
                   "_62377e": None}  # no lines: its parity is never needed


def is_odd(label: str) -> bool | None:
    """Parity of the configuration written in the label: sum of l over all electrons."""
    if label.startswith("LS_"):
        return sum(ORBITAL_L[l] * occ for _, l, occ in _orbitals(label)) % 2 == 1
    if label in PARITY_OF_CODES:
        return PARITY_OF_CODES[label]
    if label.startswith(("_s6D", "_4F")):  # the 3d6 4s / 3d7 core is even; the outer orbital decides
        return ORBITAL_L[label[-1]] % 2 == 1
    raise DataError(f"Fe I: no parity for {label}")


def multiplicity(label: str) -> int:
    """2S + 1 of an LS term: the digit of the label's last token (after an optional letter)."""
    last = label.split("_")[-1].lstrip("abcdefghinrstuvwxyz")
    return int(last[0])


def weight_by_rule(label: str) -> int:
    """(2S + 1)(2L + 1) of the term in the last token of an LS label."""
    last = label.split("_")[-1].lstrip("abcdefghinrstuvwxyz")
    return int(last[0]) * (2 * TERM_L.index(last[1]) + 1)


# Principal quantum numbers that differ from the outer orbital of the label.
N_EXCEPTIONS = {118: 4, 153: 5, 224: 6}


def principal_quantum_number(k: int, label: str) -> int:
    if k in N_EXCEPTIONS:
        return N_EXCEPTIONS[k]
    if label.startswith("LS_"):
        return max(n for n, _, _ in _orbitals(label))
    if label.startswith(("_s6D", "_4F")):
        return int(label[-2])
    if label == "_4p27D":
        return 4
    if len(label) == CLASS_DIGITS + 2 and label.endswith("e"):
        return 6
    raise DataError(f"Fe I: no principal quantum number for {label}")


# ---------------------------------------------------------------------------
# Energies

E_GIVEN = {
    0: "0", 1: "0.8749302721841667", 6: "2.3831131507120795", 28: "4.074451350736755",
    47: "5.309508326119021", 67: "5.839636280799154", 118: "6.5556349950108395",
    131: "6.6423201609067934", 132: "6.642342369442176", 158: "6.987973971027197",
    185: "7.175514382310077", 224: "7.481658719976174", 231: "7.638486558925793",
    238: "7.76547608087337",
}
I_FE_I = "7.852419912103682"
E_DIGITS = 12  # significant digits of the published term energies


def energies() -> tuple[list[str], dict]:
    """Given values; then NIST values where they rise strictly between the value below and
    the next given value; otherwise I - Ry/n^2 where that keeps the rise, or else evenly
    between the neighbours (the midpoint for a single term)."""
    rows = list(csv.DictReader(io.StringIO(data().text(NIST_FE_I.files[0]))))
    if [r["label"] for r in rows] != LABELS:
        raise DataError("Fe I energies: the file's labels differ from STRUCTURE")
    published = {int(r["index"]): r["E_NIST_eV"] for r in rows if r["E_NIST_eV"]}
    I = dec(I_FE_I)

    def next_given(k):
        return next((dec(E_GIVEN[m]) for m in range(k + 1, K) if m in E_GIVEN), I)

    values: dict[int, str] = dict(E_GIVEN)
    taken, rejected = [], []
    below = dec("0")
    for k in range(1, K):
        if k in E_GIVEN:
            below = dec(E_GIVEN[k])
        elif k in published and below < dec(published[k]) < next_given(k):
            values[k] = published[k]
            below = dec(published[k])
            taken.append(k)
        elif k in published:
            rejected.append(k)
    hydrogenic, between = [], []
    n_K = [principal_quantum_number(k, label) for k, label in enumerate(LABELS)]
    with localcontext() as ctx:
        ctx.prec = 40
        for k in range(1, K):
            if k in values:
                continue
            lower = next(dec(values[m]) for m in range(k - 1, -1, -1) if m in values)
            upper = next((dec(values[m]) for m in range(k + 1, K) if m in values), I)
            estimate = dec(round_sig(str(hydrogenic_energy(I, n_K[k])), E_DIGITS))
            if lower < estimate < upper:
                values[k] = str(estimate)
                hydrogenic.append(k)
        # The rest, run by run, evenly between the neighbours of the run (a single term:
        # the midpoint of its neighbours).
        k = 1
        while k < K:
            if k in values:
                k += 1
                continue
            end = next(m for m in range(k, K) if m in values)
            lower, upper = dec(values[k - 1]), dec(values[end])
            for r, m in enumerate(range(k, end), start=1):
                values[m] = round_sig(str(lower + r * (upper - lower) / (end - k + 1)), E_DIGITS)
                between.append(m)
            k = end
    result = [values[k] for k in range(K)]
    if not all(dec(a) < dec(b) for a, b in zip(result, result[1:])) or dec(result[-1]) >= I:
        raise DataError("Fe I energies do not rise strictly below I")
    missing = sorted(set(range(K)) - set(published))
    record = {
        "origin": "mixed", "count": K,
        "rule": "given values; NIST values that lie strictly between the value below and the next "
                "given value; otherwise the hydrogenic estimate I - Ry/n^2 (n = n_K) where it keeps "
                f"the strict rise, else evenly spaced between the neighbours (the midpoint for a "
                f"single term); estimates rounded to "
                f"{E_DIGITS} significant digits",
        "parts": [
            {"origin": "given", "count": len(E_GIVEN), "entries": sorted(E_GIVEN)},
            {"origin": "published", "source": NIST_FE_I.key, "column": "E_NIST_eV",
             "count": len(taken), "entries": taken},
            {"origin": "approximation", "formula": "I - Ry/n^2, Ry = 13.605693122994 eV",
             "count": len(hydrogenic), "entries": hydrogenic},
            {"origin": "approximation",
             "formula": "evenly spaced between the neighbours of a run of such terms (the "
                        "midpoint of the neighbours for a single term)",
             "count": len(between), "entries": between},
        ],
        "not published": missing,
        "published but breaking the rise": rejected,
    }
    return result, record


def weights() -> tuple[list[str], dict]:
    g = []
    for k, label in enumerate(LABELS):
        if k in G_LISTED:
            g.append(str(G_LISTED[k]))
        elif label.startswith("LS_"):
            g.append(str(weight_by_rule(label)))
        else:
            raise DataError(f"Fe I weight of {label} is not listed")
    return g, {"origin": "given", "count": K,
               "rule": "(2S+1)(2L+1) of the term in the last token of an LS label; listed "
                       "values for 39 LS labels and every label beginning with '_'",
               "listed": sorted(G_LISTED)}


def quantum_numbers() -> tuple[list[str], dict]:
    n = [str(principal_quantum_number(k, label)) for k, label in enumerate(LABELS)]
    return n, {"origin": "given", "count": K,
               "rule": "largest n of the label's configuration; _s6D/_4F labels the digit before "
                       "the orbital letter; _4p27D 4; labels of five digits and e 6",
               "exceptions": {str(k): v for k, v in N_EXCEPTIONS.items()}}


# ---------------------------------------------------------------------------
# Oscillator strengths

F_ROW_COUNTS = [
    85, 84, 87, 85, 87, 70, 49, 93, 80, 78, 44, 81, 47, 76, 63, 63, 63, 82, 59, 54,
    59, 38, 20, 55, 71, 44, 48, 51, 79, 61, 59, 42, 34, 47, 44, 64, 60, 45, 48, 65,
    29, 61, 35, 67, 45, 29, 7, 28, 6, 51, 47, 45, 50, 71, 41,
]
F_GIVEN = {
    (0, 10): "0.0001315", (0, 15): "0.02288", (0, 18): "0.04545", (0, 23): "0.02675",
    (0, 26): "0.0003533", (0, 27): "0.000648", (0, 30): "0.05852", (0, 31): "0.004752",
    (46, 67): "0.0005772", (46, 122): "0.000121", (46, 123): "0.0004071",
    (46, 124): "0.0002977", (46, 127): "0.00118", (46, 134): "0.0005442",
    (46, 137): "0.001184", (48, 67): "0.0004637", (48, 123): "0.0001204",
    (48, 124): "0.0006732", (48, 127): "0.001683", (48, 134): "0.0001106",
    (48, 137): "0.0003491", (47, 86): "0.7105", (7, 221): "0.659", (53, 100): "0.6043",
    (12, 233): "0.521", (5, 198): "0.506", (10, 186): "0.0001",
}
COMPLETE_ROWS = (46, 48)  # rows whose entries are all given
# Rows whose given entries are all the entries up to a term: the ground term's
# lines up to term 31 are exactly the eight given ones.
LISTED_THROUGH = {0: 31}
F_ROWS = 55  # lower terms 0 to 54
# Terms that are never the upper term of a line.
NEVER_UPPER = {*range(10), 11, 12, 13, 14, 16, 17, 19, 20, 21, 22, 24, 25, 32, 211, 215, 220, 237}
F_DIGITS = 4
# Bounds of the values that are not given: the smallest given value (0.0001, at
# (10, 186)) and the fifth largest (0.506) stay the extremes.
F_LOW, F_HIGH = "0.0001001", "0.5"
F_OVERLAP = 97  # filled pairs that also carry a collision-strength table
F_DISTINCT = 2820  # different values of the published compilation (not met: estimates)


def effective_n(E: str) -> float:
    """n* = sqrt(Ry / (I - E)) of a term of the neutral atom."""
    return approximations.effective_n(float(E), float(I_FE_I))


def kramers_f(E_i: str, E_j: str) -> float:
    """Kramers' absorption oscillator strength between effective levels n*_i < n*_j."""
    return approximations.kramers_f(effective_n(E_i), effective_n(E_j))


# How the 3076 values spread over the decades: (lower bound, upper bound, count).
# The bounds of the estimated values keep the stated extremes the extremes.
F_DECADES = [("0.0001", "0.001", 1167), ("0.001", "0.01", 1210), ("0.01", "0.1", 618),
             ("0.1", F_HIGH, 81)]


def spread_over_decades(entries: dict, estimated: list, E: list[str]) -> None:
    """Kramers' values of a neutral atom with many terms per shell are far too large
    (it gives one hydrogenic shell's whole strength to each term), so the estimates keep
    only its order: ranked by Kramers' value, they fill the decades up to the stated
    number of values in each, and inside a decade they are spaced evenly in log f."""
    fixed = [v for p, v in entries.items() if p not in set(estimated)]
    ranked = sorted(estimated, key=lambda p: (kramers_f(E[p[0]], E[p[1]]), p))
    start = 0
    with localcontext() as ctx:
        ctx.prec = 40
        for low, high, count in F_DECADES:
            inside = sum(1 for v in fixed if dec(low) <= dec(v) < dec(high)
                         or (high == F_HIGH and dec(v) >= dec(low)))
            need = count - inside
            if need < 0:
                raise DataError(f"Fe I oscillator strengths: too many fixed values in [{low}, {high})")
            a, b = dec(low), dec(high)
            for r, p in enumerate(ranked[start:start + need]):
                x = (Decimal(2 * r + 1) / (2 * need))
                value = (a.ln() + x * (b.ln() - a.ln())).exp()
                entries[p] = round_sig(str(value), F_DIGITS)
            start += need
    if start != len(ranked):
        raise DataError("Fe I oscillator strengths: the decades do not hold every estimate")


def oscillator_strengths(E: list[str]) -> tuple[dict[tuple[int, int], str], dict]:
    odd = [is_odd(label) for label in LABELS]
    zero_collisions = set(collision_pairs()[1])
    in_collisions = set(collision_pairs()[0])

    def allowed(i, j):
        return (i < j and i < F_ROWS and j not in NEVER_UPPER
                and None not in (odd[i], odd[j]) and odd[i] != odd[j]
                and (i, j) not in zero_collisions
                and not (j <= LISTED_THROUGH.get(i, -1) and (i, j) not in F_GIVEN))

    assert all(allowed(i, j) for i, j in F_GIVEN), "a given oscillator strength breaks a rule"
    entries = dict(F_GIVEN)
    rows = list(csv.DictReader(io.StringIO(data().text(NIST_FE_I.files[1]))))
    nist = sorted(((int(r["i"]), int(r["j"]), round_sig(r["f_NIST"], F_DIGITS)) for r in rows),
                  key=lambda t: (-float(t[2]), t[0], t[1]))
    left = [F_ROW_COUNTS[i] - sum(1 for p in F_GIVEN if p[0] == i) for i in range(F_ROWS)]
    overlap = sum(1 for p in entries if p in in_collisions)
    published, skipped = [], []
    for i, j, f in nist:
        if (i, j) in entries or i in COMPLETE_ROWS or dec(f) < dec("0.0001"):
            continue
        if not allowed(i, j) or left[i] == 0 or ((i, j) in in_collisions and overlap == F_OVERLAP):
            skipped.append((i, j))
            continue
        entries[(i, j)] = clip(f, F_LOW, F_HIGH)
        published.append((i, j))
        left[i] -= 1
        overlap += (i, j) in in_collisions

        # Every term that may be an upper term is one: an uncovered term takes its line
    # from the lower term with room whose Kramers value is largest.
    covered = {j for _, j in entries}
    coverage = []
    for j in sorted(set(range(K)) - NEVER_UPPER - covered):
        rows_free = [i for i in range(F_ROWS) if left[i] > 0 and allowed(i, j)
                     and not ((i, j) in in_collisions and overlap == F_OVERLAP)]
        if not rows_free:
            raise DataError(f"Fe I oscillator strengths: no row left for upper term {j}")
        i = max(rows_free, key=lambda r: (kramers_f(E[r], E[j]), -r))
        entries[(i, j)] = ""  # valued below
        coverage.append((i, j))
        left[i] -= 1
        overlap += (i, j) in in_collisions
    # The rest of each row: Kramers' formula holds between levels whose effective
    # quantum numbers differ by at least one (it diverges between close terms), so
    # those pairs come first, strongest first, then the others, widest apart first.
    # Pairs of the collision block come first in each row until the stated count of
    # pairs that carry both quantities is reached, and are skipped afterwards.
    estimated = list(coverage)
    for i in range(F_ROWS):
        candidates = [j for j in range(i + 1, K) if allowed(i, j) and (i, j) not in entries]
        far = sorted((j for j in candidates
                      if effective_n(E[j]) - effective_n(E[i]) >= 1),
                     key=lambda j: (-kramers_f(E[i], E[j]), j))
        near = sorted((j for j in candidates if j not in set(far)),
                      key=lambda j: (float(E[i]) - float(E[j]), j))
        # pairs of the collision block first, while the shared count is not reached
        block = [j for j in far + near if (i, j) in in_collisions]
        for j in block + [j for j in far + near if j not in set(block)]:
            if left[i] == 0:
                break
            if (i, j) in in_collisions and overlap >= F_OVERLAP:
                continue
            entries[(i, j)] = ""  # valued below
            estimated.append((i, j))
            left[i] -= 1
            overlap += (i, j) in in_collisions
        if left[i]:
            raise DataError(f"Fe I oscillator strengths: row {i} lacks {left[i]} pairs")
    if overlap != F_OVERLAP:
        raise DataError(f"Fe I oscillator strengths: {overlap} pairs share a collision table")
    counts = [sum(1 for p in entries if p[0] == i) for i in range(F_ROWS)]
    assert counts == F_ROW_COUNTS and len(entries) == 3076
    clipped = sorted(p for p in published if entries[p] in (F_LOW, F_HIGH))
    spread_over_decades(entries, estimated, E)
    # The estimates made to obey the E1 selection rules (the spread value in
    # place of Kramers' own), then the strong lines the row counts leave out.
    g, _ = weights()
    terms = [approximations.term_data(label, int(w), is_odd(label))
             for label, w in zip(LABELS, g)]
    nist_exact = {(int(r["i"]), int(r["j"])): float(r["f_NIST"]) for r in rows}
    spin = approximations.intercombination_factor(nist_exact, terms)
    kinds = {}
    for p in estimated:
        value, kinds[p] = approximations.selection_rule_estimate(
            float(entries[p]), terms[p[0]], terms[p[1]], spin["factor"], float(F_LOW))
        if kinds[p] != "allowed":
            entries[p] = clip(round_sig(repr(value), F_DIGITS), F_LOW, F_HIGH)
    strong = approximations.missing_strong_lines(nist_exact, set(entries), terms)
    for p in strong:
        entries[p] = clip(round_sig(repr(nist_exact[p]), F_DIGITS), F_LOW, F_HIGH)
    decades = [sum(1 for v in entries.values() if dec(low) <= dec(v) < dec(high)
                   or (high == F_HIGH and dec(v) >= dec(low))) for low, high, _ in F_DECADES]
    record = {
        "origin": "mixed", "count": len(entries),
        "rule": "given entries; then NIST multiplet values (strongest first) on pairs that keep "
                "the row counts and the parity and upper-term rules (in row 0 no pair up to term "
                f"{LISTED_THROUGH[0]} beyond the given ones); then, per row, Kramers "
                "estimates with n* = sqrt(Ry / (I - E)): first one line for every term that must "
                "be an upper term and is not yet, then pairs whose n* differ by at least one "
                "(strongest first), then the others (widest apart first); pairs of the collision "
                f"block only up to {F_OVERLAP} shared pairs; pairs with an all-zero collision "
                f"table never; published values of {F_DIGITS} significant digits, clipped into "
                f"[{F_LOW}, {F_HIGH}] so that the stated extremes stay the extremes",
        "parts": [
            {"origin": "given", "count": len(F_GIVEN),
             "entries": [pair_key(*p) for p in sorted(F_GIVEN)]},
            {"origin": "published", "source": NIST_FE_I.key, "column": "f_NIST",
             "count": len(published), "entries": [pair_key(*p) for p in sorted(published)],
             "rounding": f"{F_DIGITS} significant digits, half up"},
            {"origin": "approximation",
             "formula": "ranked by Kramers' f = 32/(3 sqrt(3) pi) / (n_i^5 n_j^3 (1/n_i^2 - "
                        "1/n_j^2)^3), n* = sqrt(Ry / (I - E)), the estimates fill the decades "
                        "[1e-4, 1e-3), [1e-3, 1e-2), [1e-2, 0.1), [0.1, 0.5] up to the stated "
                        "1167, 1210, 618 and 81 values of each, evenly spaced in log f inside a "
                        f"decade; {F_DIGITS} significant digits",
             "count": len(estimated), "entries": [pair_key(*p) for p in sorted(estimated)],
             "selection rules": approximations.SELECTION_RULES_TEXT + " (the estimate: the "
                                "value spread over the decades, in place of Kramers' own)",
             "intercombination": [pair_key(*p) for p in sorted(estimated)
                                  if kinds[p] == "intercombination"],
             "forbidden": [pair_key(*p) for p in sorted(estimated) if kinds[p] == "forbidden"]},
            {"origin": "published", "source": NIST_FE_I.key, "column": "f_NIST",
             "count": len(strong), "entries": [pair_key(*p) for p in strong],
             "rule": approximations.STRONG_LINES_TEXT + f"; {F_DIGITS} significant digits, half "
                     "up", "note": "lines the row counts leave out: added to them"},
        ],
        "selection rules": {
            "terms": "parity from the configuration of the label (codes as listed); "
                     "multiplicity and J from the closing term symbol (z7Do, a1G) where the "
                     "term weighs no more than (2S+1)(2L+1), J only where it is one level (the "
                     "singlets and S terms); none for the codes and the superlevels",
            "intercombination factor": spin},
        "clipped": [pair_key(*p) for p in clipped],
        "published pairs not used": [pair_key(*p) for p in sorted(skipped)],
        "stated but not met": {
            "distinct values": f"{len({dec(v) for v in entries.values()})}, stated "
                               f"{F_DISTINCT}: a statistic of the published compilation; "
                               "estimates spread evenly in log f rarely repeat a value, and "
                               "they are not coarsened or repeated only to meet it",
            "values per decade": f"{', '.join(str(n) for n in decades)}, stated "
                                 f"{', '.join(str(n) for _, _, n in F_DECADES)}: the "
                                 "spin-changing and forbidden estimates are lowered by the "
                                 "selection rules after the spread, and the strong lines add "
                                 "to the counts",
            **({"pair count": f"{len(entries)}, stated 3076: the strong lines "
                              f"{'; '.join(pair_key(*p) for p in strong)} hold their NIST "
                              "values beyond the row counts",
                "row counts": "; ".join(f"row {i}: {sum(1 for p in entries if p[0] == i)}, stated "
                                        f"{F_ROW_COUNTS[i]}" if i < F_ROWS else
                                        f"row {i}: {sum(1 for p in entries if p[0] == i)}, "
                                        "stated 0" for i in sorted({p[0] for p in strong})),
                "pairs with a collision table": f"{sum(1 for p in entries if p in in_collisions)}"
                                                f", stated {F_OVERLAP}"}
               if strong else {})},
        "zero": "every other element",
    }
    return entries, record


# ---------------------------------------------------------------------------
# Effective collision strengths

COLLISION_T = ["3000", "5000", "8000", "10000", "15000", "20000"]
COLLISION_TERMS = 46
COLLISION_EMPTY = {(35, 36), (35, 37), (36, 37), (42, 43)}
COLLISION_GIVEN = {
    (0, 1): "5.41 6.387 6.837 6.963 7.114 7.159",
    (0, 2): "2.264 2.69 3.098 3.292 3.613 3.78",
    (1, 2): "27.34 31.1 32.73 32.72 31.39 29.52",
    (3, 18): "3.117 2.616 2.203 2.045 1.829 1.729",
    (0, 30): "3.449 6.617 11.96 15.73 25.39 34.66",
    (29, 30): "25.61 33.62 41.36 44.97 51.21 55.21",
    (0, 40): "0.669 0.9864 1.415 1.66 2.124 2.412",
    (44, 45): "0.002595 0.007707 0.02028 0.03019 0.05537 0.07856",
}
Y_DIGITS = 4
# The stated smallest value; it stands once, in the van Regemorter table that
# comes closest to it, at that table's smallest column.
Y_SMALLEST = "6.267e-08"
# Bounds of the other estimated values: the next values of four digits above the
# stated smallest one and below the stated largest one (55.21 at [29][30], 20000 K).
Y_LOW, Y_HIGH = "6.268e-08", "55.2"
# Valued tables of the published calculation that never fall with T, fall at every
# step, or do both (not met: most tables are estimates).
Y_SHAPES = {"rising": 738, "falling": 11, "mixed": 69}


def collision_pairs() -> tuple[list[tuple[int, int]], list[tuple[int, int]]]:
    """The filled pairs, and among them the all-zero ones: multiplicities 4 or more apart,
    each term with its own multiplicity."""
    filled = [(i, j) for i in range(COLLISION_TERMS) for j in range(i + 1, COLLISION_TERMS)
              if (i, j) not in COLLISION_EMPTY]
    zero = [(i, j) for i, j in filled
            if abs(multiplicity(LABELS[i]) - multiplicity(LABELS[j])) >= 4]
    return filled, zero


def collision_tables(E, g, f) -> tuple[dict[tuple[int, int], list[str]], dict]:
    filled, zero = collision_pairs()
    zero = set(zero)
    rows = list(csv.DictReader(io.StringIO(data().text(BAUTISTA_2017.files[0]))))
    row0 = {}
    for r in rows:
        if int(r["spec_i"]) != 0:
            raise DataError("Fe I collisions: the row-0 file holds another row")
        values = [r[f"U_{t}K"] for t in COLLISION_T[:4]]
        # copies of a neighbour's values are not published; nan marks a pair without data
        if not r["same_values_as_spec_j"] and "nan" not in values:
            row0[(0, int(r["spec_j"]))] = values
    tables, published, estimated, unity, clipped = {}, [], [], [], []
    for p in filled:
        i, j = p
        if p in zero:
            tables[p] = ["0"] * len(COLLISION_T)
            if p in COLLISION_GIVEN:
                raise DataError(f"Fe I collisions: given table {p} falls under the zero rule")
            continue
        if p in COLLISION_GIVEN:
            tables[p] = COLLISION_GIVEN[p].split()
            continue
        row = []
        for c, T in enumerate(COLLISION_T):
            if p in row0:
                # the published table ends at 10000 K; the pair keeps that value above it
                row.append(row0[p][min(c, 3)])
                continue
            f_ij = float(f.get(p, "0"))
            if f_ij > 0:
                value = round_sig(repr(van_regemorter(float(g[i]), f_ij,
                                                      float(E[j]) - float(E[i]), float(T))),
                                  Y_DIGITS)
                clipped_value = clip(value, Y_LOW, Y_HIGH)
                if clipped_value != value:
                    clipped.append(p)
                row.append(clipped_value)
            else:
                row.append("1")
        tables[p] = row
        if p in row0:
            published.append(p)
        elif p in f:
            estimated.append(p)
        else:
            unity.append(p)
    # The stated smallest value: no table names it, so it replaces the smallest
    # estimate of all, in the van Regemorter table that reaches lowest.
    low_pair = min(estimated, key=lambda p: (min(dec(v) for v in tables[p]), p))
    low_column = min(range(len(COLLISION_T)), key=lambda c: (dec(tables[low_pair][c]), c))
    tables[low_pair][low_column] = Y_SMALLEST
    assert len(tables) == 1031 and len(zero) == 213
    shapes = {"rising": 0, "falling": 0, "mixed": 0}
    for p in tables:
        if p in zero:
            continue
        row = [dec(v) for v in tables[p]]
        falls = [b < a for a, b in zip(row, row[1:])]
        shapes["falling" if all(falls) else "mixed" if any(falls) else "rising"] += 1
    valued = [p for p in filled if p not in zero]
    if not all(dec(v) > 0 for p in valued for v in tables[p]):
        raise DataError("Fe I collisions: a valued table holds a value that is not positive")
    record = {
        "origin": "mixed", "count": len(tables), "columns": len(COLLISION_T), "T": COLLISION_T,
        "rule": "all-zero tables where the multiplicities (2S+1 of each term's own label) "
                "differ by 4 or more; the other tables valued",
        "parts": [
            {"origin": "given", "count": len(COLLISION_GIVEN),
             "entries": [pair_key(*p) for p in sorted(COLLISION_GIVEN)]},
            {"origin": "given", "count": len(zero), "note": "all-zero tables",
             "entries": [pair_key(*p) for p in sorted(zero)]},
            {"origin": "mixed", "count": len(published),
             "entries": [pair_key(*p) for p in published],
             "parts": [
                 {"origin": "published", "source": BAUTISTA_2017.key, "T": COLLISION_T[:4],
                  "note": "near values (within 0.5 % of the given row-0 tables); pairs whose "
                          "model-atom values copy a neighbour term's are not used"},
                 {"origin": "approximation", "T": COLLISION_T[4:],
                  "formula": "the published value at 10000 K, held constant (the published "
                             "table ends there)"},
             ]},
            {"origin": "approximation", "count": len(estimated),
             "entries": [pair_key(*p) for p in estimated],
             "formula": "van Regemorter: Y = (8 pi / sqrt 3) g_i f (Ry / dE) P(dE / kT), "
                        "P(y) = 0.276 e^y E1(y), with this ion's f_KK, g_K and E_K; "
                        f"{Y_DIGITS} significant digits, clipped into [{Y_LOW}, {Y_HIGH}]",
             "stated smallest placed": {
                 "entry": pair_key(*low_pair), "column": low_column, "value": Y_SMALLEST,
                 "rule": "the stated smallest value names no table: it replaces the smallest "
                         "estimate, in the van Regemorter table whose smallest value is "
                         "lowest, at that value's temperature"}},
            {"origin": "approximation", "count": len(unity),
             "entries": [pair_key(*p) for p in unity],
             "formula": "Y = 1 (pair without an oscillator strength)"},
        ],
        "clipped": [pair_key(*p) for p in sorted(set(clipped))],
        "stated but not met": {
            "shapes of the valued tables": (
                f"{shapes['rising']} never fall, {shapes['falling']} fall at every step, "
                f"{shapes['mixed']} do both; stated {Y_SHAPES['rising']}, "
                f"{Y_SHAPES['falling']} and {Y_SHAPES['mixed']}: a statistic of the published "
                "calculation; van Regemorter estimates rise with T, Y = 1 is flat and the "
                "published ground-term values are held above 10000 K, and no table is bent "
                "only to meet it")},
        "empty": "every other entry: i >= j, the pairs 35-36, 35-37, 36-37, 42-43 and every "
                 "pair with a term above 45",
    }
    return tables, record


# ---------------------------------------------------------------------------
# Photoionization cross sections

SIGMA_DIGITS = {"fine": 6, "coarse": 4}
SIGMA_BOUNDS = {"fine": ("4.85041e-21", "6.96024e-15"), "coarse": ("8.981e-26", "1.007e-14")}
STEP_RY = {"fine": (Decimal("0.0005"), Decimal("0.0007")), "coarse": (Decimal("0.001"), None)}
# The longest step of the fine grids, and the share of 0.0005 Ry steps among all
# their steps (to a tenth of a percent).
GAP_RY = Decimal("0.003")
FINE_SHORT_SHARE = Decimal("0.928")
COARSE_END = Decimal("3.32772e15")
# Given columns (column index, frequency, cross section); -1 is the last column.
SIGMA_GIVEN = {
    0: [(0, "1.9157e+15", "1.26782e-19"), (1, "1.91734e+15", "5.63316e-20"),
        (-1, "3.86588e+15", "2.14926e-17")],
    1: [(0, "1.70756e+15", "2.61933e-18"), (-1, "3.86697e+15", "1.04168e-17")],
    75: [(0, "4.01364e+14", "6.33289e-19"), (1, "4.03009e+14", "1.49363e-18"),
         (-1, "3.8655e+15", "2.58335e-17")],
    102: [(0, "3.65919e+14", "3.269e-17"), (1, "3.69209e+14", "3.23e-17"),
          (-1, "3.32674e+15", "5.118e-18")],
    117: [(0, "8.28921e+14", "1.667e-17"), (-1, "3.32588e+15", "8.034e-18")],
    156: [(-1, "3.32772e+15", "2.525e-18")],
}
# Stated extremes (term, frequency, cross section): the grid of the term passes
# through the stated frequency.
SIGMA_EXTREMES = [(68, "9.48955e+14", "1.007e-14"), (48, "5.8107e+14", "8.981e-26"),
                  (2, "3.43233e+15", "6.96024e-15"), (5, "1.58146e+15", "4.85041e-21")]


ROUNDING = Decimal("1e10")  # half a unit of the sixth digit of the largest frequencies


def fine_points(F: Decimal, L: Decimal, steps: int, gap: bool = False) -> list[Decimal]:
    """steps + 1 points from F to L: steps of 0.0005 Ry, with as many 0.0007 Ry steps as
    the span needs, spread evenly (never the first step), and the remainder on the last
    of these steps; with `gap`, one more step of 0.003 Ry closes the grid."""
    short, long = (s * RY_HZ_GRID for s in STEP_RY["fine"])
    regular = steps - int(gap)
    excess = (L - F) - steps * short - int(gap) * (GAP_RY * RY_HZ_GRID - short)
    if excess < -ROUNDING:
        raise DataError(f"fine grid from {F}: {steps} steps do not fit")
    n_long = max(0, int(excess // (long - short)))
    if n_long > regular - 1:
        raise DataError(f"fine grid from {F}: {steps} steps do not fit")
    sizes = [short] * regular
    for m in range(n_long):
        sizes[1 + (2 * m + 1) * (regular - 1) // (2 * n_long)] = long
    sizes[-1] += excess - n_long * (long - short)
    sizes += [GAP_RY * RY_HZ_GRID] * int(gap)
    points = [F]
    for size in sizes:
        points.append(points[-1] + size)
    return points


def frequency_grid(family: str, N: int, first: str, last: str,
                   anchor: str | None = None, gap: bool = False) -> list[str]:
    """N frequencies from `first` to `last` in steps of the family (in Ry, 1 Ry =
    3.2898e15 s-1), 6 significant digits; `anchor` a frequency that must be a grid point.
    Fine grids are built by fine_points, in two pieces split at the anchor (the point
    count of the first piece in proportion to its span; a 0.003 Ry `gap` closes the
    upper piece); coarse grids are uniform, and an anchor must fall on one of their
    points."""
    F, L = dec(first), dec(last)
    with localcontext() as ctx:
        ctx.prec = 40
        if family == "coarse":
            short = STEP_RY["coarse"][0] * RY_HZ_GRID
            points = [F + k * short for k in range(N)]
            if not points[-1] <= COARSE_END < points[-1] + short:
                raise DataError(f"coarse grid from {first} does not end at its last point")
            if abs(points[-1] - L) > ROUNDING:
                raise DataError(f"coarse grid from {first}: last point {points[-1]} != {last}")
            if anchor is not None and min(abs(p - dec(anchor)) for p in points) > ROUNDING:
                raise DataError(f"coarse grid from {first}: {anchor} is not a grid point")
        elif anchor is None:
            points = fine_points(F, L, N - 1, gap)
        else:
            A = dec(anchor)
            k = int((A - F) / (L - F) * (N - 1))
            points = fine_points(F, A, k) + fine_points(A, L, N - 1 - k, gap)[1:]
        grid = [round_sig(str(p), 6) for p in points]
    grid[0], grid[-1] = first, last
    if anchor is not None:
        column = min(range(N), key=lambda c: (abs(dec(grid[c]) - dec(anchor)), c))
        grid[column] = anchor
    if not all(dec(a) < dec(b) for a, b in zip(grid, grid[1:])):
        raise DataError(f"grid from {first} does not rise")
    return grid


def short_steps(grid: list[str]) -> int:
    """Steps of 0.0005 Ry, to the precision of six-digit frequencies."""
    short = STEP_RY["fine"][0] * RY_HZ_GRID
    return sum(1 for a, b in zip(grid, grid[1:]) if abs(dec(b) - dec(a) - short) <= 2 * ROUNDING)


def fine_grids(extremes: dict) -> tuple[dict[int, list[str]], list[int], str, str]:
    """The grids of the fine-grid tables. The 0.0005 Ry steps make up the stated share of
    all their steps: the tables whose span leaves the most room beyond 0.0005 Ry steps
    (largest first) each close with one 0.003 Ry step, as many tables as bring the share
    nearest to FINE_SHORT_SHARE (with 0.0007 Ry steps alone the share falls short).
    Returns the grids, the tables with the 0.003 Ry step, the share as a fraction of
    counts, and the share in percent were every table to
    take a 0.003 Ry step."""
    fine = [k for k, v in SIGMA_TABLES.items() if v[0] == "fine"]
    short = STEP_RY["fine"][0] * RY_HZ_GRID

    def room(k):
        _, N, first, last = SIGMA_TABLES[k]
        return dec(last) - dec(first) - (N - 1) * short

    order = sorted(fine, key=lambda k: (-room(k), k))
    variants = {(k, gap): frequency_grid(*SIGMA_TABLES[k], extremes.get(k, (None,))[0], gap)
                for k in fine for gap in (False, True)}
    counts = {key: short_steps(grid) for key, grid in variants.items()}
    total = sum(SIGMA_TABLES[k][1] - 1 for k in fine)

    def n_short(m):
        return sum(counts[(k, k in order[:m])] for k in fine)

    m = min(range(len(order) + 1), key=lambda m: (abs(n_short(m) - FINE_SHORT_SHARE * total), m))
    gaps = set(order[:m])
    share = (Decimal(n_short(m)) / total).quantize(Decimal("0.001"), rounding=ROUND_HALF_UP)
    if share != FINE_SHORT_SHARE:
        raise DataError(f"Fe I fine grids: no choice of 0.003 Ry steps gives {FINE_SHORT_SHARE}")
    every = (Decimal(100 * n_short(len(order))) / total).quantize(Decimal("0.1"))
    return ({k: variants[(k, k in gaps)] for k in fine}, [k for k in order if k in gaps],
            f"{n_short(m)} of {total}", str(every))


# Terms whose cross sections follow a published analytic fit (the ground term:
# Verner et al. 1996, the fit of Fe I, Z = 26 with 26 electrons).
FITTED = {0: (26, 26)}


def cross_sections(E: list[str]) -> tuple[dict[int, tuple[list[str], list[str]]], dict]:
    tables = {}
    extremes = {k: (nu, s) for k, nu, s in SIGMA_EXTREMES}
    fine, gap_tables, short_share, share_if_every = fine_grids(extremes)
    fits = read_verner_fits(data().text(VERNER_1996.files[0]))
    for k, (family, N, first, last) in SIGMA_TABLES.items():
        nu = fine[k] if family == "fine" else frequency_grid(
            family, N, first, last, extremes.get(k, (None,))[0])
        n_star = Decimal(repr(effective_n(E[k])))
        low, high = SIGMA_BOUNDS[family]
        sigma = []
        with localcontext() as ctx:
            ctx.prec = 40
            threshold = dec(first)
            for v in nu:
                if k in FITTED:
                    exact = verner_sigma(photon_energy(dec(v)), fits[FITTED[k]])
                else:
                    exact = kramers_sigma(n_star, 0, threshold, dec(v))
                value = round_sig(str(exact), SIGMA_DIGITS[family])
                if not dec(low) < dec(value) < dec(high):
                    raise DataError(f"Fe I cross section of term {k} leaves its family's bounds")
                sigma.append(value)
        for column, frequency, value in SIGMA_GIVEN.get(k, []):
            if not same(nu[column], frequency):
                raise DataError(f"Fe I cross sections {k}: column {column} at {nu[column]}, "
                                f"given {frequency}")
            nu[column], sigma[column] = frequency, value
        if k in extremes:
            frequency, value = extremes[k]
            sigma[nu.index(frequency)] = value
        tables[k] = (nu, sigma)
    record = {
        "origin": "mixed", "count": len(tables),
        "entries": sorted(tables),
        "parts": [
            {"origin": "given",
             "note": "family, width, first and last frequency of every table; the steps of "
                     "each family; the telling columns and the four stated extremes",
             "telling columns": {str(k): [c for c, _, _ in v] for k, v in SIGMA_GIVEN.items()},
             "extremes": {str(k): [nu, s] for k, nu, s in SIGMA_EXTREMES}},
            {"origin": "approximation",
             "formula": "grids: fine tables 0.0005 Ry steps with as many 0.0007 Ry steps as the "
                        "span needs, spread evenly, the remainder on the last such step (in two "
                        "pieces meeting at a stated extreme's frequency); the tables whose span "
                        "leaves the most room beyond 0.0005 Ry steps close with one 0.003 Ry "
                        "step, as many as bring the 0.0005 Ry steps nearest to the stated 92.8 % "
                        "of all fine steps; coarse "
                        "tables 0.001 Ry steps (1 Ry = 3.2898e15 s-1); 6 significant digits. "
                        "Values of every table but the fitted ones: Kramers sigma = 7.91e-18 "
                        "cm2 n* (nu_1 / nu)^3 with nu_1 the table's first frequency and "
                        "n* = sqrt(Ry / (I - E)); 6 (fine) or 4 (coarse) significant digits",
             "fine steps of 0.0005 Ry": short_share,
             "tables with a 0.003 Ry step": gap_tables,
             "reading": "'the longest 0.003 Ry' is read over all fine grids: a 0.003 Ry step "
                        f"in each of the {len(fine)} tables would raise the 0.0005 Ry steps to "
                        f"{share_if_every} % of all fine steps, against the stated 92.8 %"},
            {"origin": "approximation", "source": VERNER_1996.key,
             "entries": sorted(FITTED),
             "formula": "a published approximation, the analytic fit of the ground state: "
                        "sigma = sigma_0 [(x - 1)^2 + y_w^2] y^(P/2 - 5.5) (1 + sqrt(y / y_a))^-P "
                        "Mb, x = E / E_0 - y_0, y = sqrt(x^2 + y_1^2), E = h nu (h = "
                        "6.62607015e-34 J s / 1.602176634e-19 C), with the parameters of Fe I "
                        "(Z = 26, N = 26); between the given columns, on the same grid; "
                        "6 significant digits",
             "check": "4.96e-18 cm2 at 8.05 eV, where Kramers' form gives 9.9e-18 and a 1978 "
                      "measurement 5.0e-18 (photoionization/README.md)"},
        ],
        "empty": "every other term",
    }
    return tables, record


# ---------------------------------------------------------------------------
# Cooling

COOLING_GIVEN = {0: "2.18e-20", 46: "2.36e-18", 91: "4.96e-18", 122: "3.13e-18",
                 123: "3.13e-18", 138: "2.27e-18", 188: "9.92e-19"}


def fe_i() -> Ion:
    Lambda, Lambda_record = cooling_column("fe_i", COOLING_GIVEN,
                                           stated_max=("5.03e-18", 84, 86))
    E, E_record = energies()
    g, g_record = weights()
    n, n_record = quantum_numbers()
    f, f_record = oscillator_strengths(E)
    Y, Y_record = collision_tables(E, g, f)
    sigma, sigma_record = cross_sections(E)
    return Ion(
        name="fe_i", text=TEXT, labels=LABELS,
        summary="239 LS terms and term groups of neutral iron.",
        doc=(f"{TEXT} data by {TERM_DATA}, {COLLISION_DATA}, NIST\n({NIST_URL}), "
             f"{VERNER_1996.citation}, "
             f"{COOLING.citation}\n({COOLING.url}).\n"),
        getters=[
            Cooling("Lambda_vs_T",
                    f"{TEXT} cooling efficiency by {COOLING.citation}({COOLING.url}).",
                    Lambda_record, values=Lambda),
            Collisions("f_vs_T_KK", f"{TEXT} effective collision strengths by {COLLISION_DATA}.",
                       Y_record, blocks=[Block(COLLISION_T, Y)]),
            Vector("E_K", f"{TEXT} energies by {TERM_DATA}.", E_record, values=E),
            scalars({"i": "0", "Z": "26", "M": "55.845", "I": I_FE_I, "A_H_sun": "3.01995e-05"},
                    note="A_H_sun is 10^-4.52 to six significant digits"),
            Matrix("f_KK", f"{TEXT} oscillator strengths by {TERM_DATA}.", f_record, entries=f),
            CrossSections("sigma_vs_nu_K", f"{TEXT} photoionization cross sections by "
                          f"{CROSS_SECTIONS}.", sigma_record, tables=sigma),
            Vector("n_K", f"{TEXT} principal quantum numbers by {TERM_DATA}.", n_record, values=n),
            Vector("g_K", f"{TEXT} statistical weights by {TERM_DATA}.", g_record, values=g),
        ],
    )
