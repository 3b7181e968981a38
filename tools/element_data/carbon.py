"""Carbon: C I (158 terms), C II (77 terms) and C III (the 2s2 1S ground term).

Given: the labels, the scalars, the C II energies and weights, the C I weights
(by the label rules) and sixteen C I energies, both collision grids, every pair
set, every per-term cross-section column count, the groups of J levels that
share one cross-section table, and single telling entries and stated extremes
of every table. Published: the cooling efficiencies, the C I block-A collision
strengths, the cross sections of C I and C II (Opacity Project tables), the
remaining C I energies and the oscillator strengths where a line list holds
them. Approximations (each recorded with its formula): C I energies that no
level list gives in rising order, oscillator strengths beyond the line lists,
the C I block-B and C II collision strengths, and one C I cross section that
no source holds.
"""

from __future__ import annotations

import csv
import io
import json
import math
import re
from decimal import Decimal

from approximations import (
    RYDBERG_EV_TEXT, SELECTION_RULES_TEXT, STRONG_LINES_TEXT, clip, effective_n,
    hydrogenic_energy, intercombination_factor, kramers_f, loglog_between, missing_strong_lines,
    radiative_rate_lines, read_chianti_rates, read_cmfgen_rates, read_stout,
    selection_rule_estimate, term_data, term_map_rate_files, van_regemorter,
)
from generate_elements import (
    COOLING, COOLING_PREPRINT, NIST_URL, TOPBASE_URL, Block, Collisions, Cooling, CrossSections,
    DataError, Ion, Matrix, Vector, above, below, cooling_column, cooling_doc, data, dec,
    f_without_radiative_rates, grid_point, one_term_ion, pair_key, radiative_rate_entries,
    radiative_rate_sources, round_sig, same, scalars, source,
)


LEVELS = source(
    "nist_asd_carbon_2013", "NIST",
    "NIST Atomic Spectra Database, C I and C II levels and transition probabilities "
    "(extracts of 2013-10-01 in the Stout format of the Cloudy code), weight-averaged per "
    "term and summed into term-to-term oscillator strengths as described in levels/README.md",
    files=("levels/derived/E_terms_C_I.csv", "levels/derived/f_multiplets_C_I.csv",
           "levels/derived/f_multiplets_C_II.csv", "levels/derived/term_map_C_I.csv",
           "levels/derived/term_map_C_II.csv"),
    url=NIST_URL)
CMFGEN_LINES = source(
    "cmfgen_carbon_lines", "Hillier & Miller (1998)",
    "D. J. Hillier & D. L. Miller 1998, ApJ 496, 407: atomic data of the CMFGEN code, C I "
    "oscillator strengths of R. Kurucz (2004) and C II oscillator strengths of Davey, Storey & "
    "Kisielius (2000), summed into term-to-term values (column f_CMFGEN)",
    files=("levels/derived/f_multiplets_C_I.csv", "levels/derived/f_multiplets_C_II.csv",
           "levels/derived/term_map_C_I.csv", "levels/derived/term_map_C_II.csv"))
WANG_2013 = source(
    "wang_zatsarinny_bartschat_2013", "Wang, Zatsarinny & Bartschat (2013)",
    "Y. Wang, O. Zatsarinny & K. Bartschat 2013, PRA 87, 012704, with fine-structure values of "
    "O. Zatsarinny (2014) as distributed in CHIANTI 10.1: C I effective collision strengths, "
    "descaled at the spline knots and mapped onto the C I terms (collisions/README.md)",
    files=("collisions/derived/c_i_upsilon_blockA.json",))
OPACITY_C_I = source(
    "opacity_project_c_i", "Seaton (1987) (Opacity Project)",
    "Opacity Project photoionization cross sections of C I (the carbon-sequence calculation; "
    "M. J. Seaton 1987, J. Phys. B 20, 6363, for the project) from TOPbase (Cunto et al. "
    "1993, A&A 275, L5), rebuilt term by term from the CMFGEN and SIROCCO copies as "
    "photoionization/README.md describes",
    files=("photoionization/derived/sigma_c_i.json",), url=TOPBASE_URL)
OPACITY_C_II = source(
    "opacity_project_c_ii", "Seaton (1987) (Opacity Project)",
    "Opacity Project photoionization cross sections of C II from TOPbase (Cunto et al. 1993, "
    "A&A 275, L5; file p06.05), mapped term by term as photoionization/README.md describes",
    files=("photoionization/derived/sigma_c_ii.json",), url=TOPBASE_URL)
VAN_REGEMORTER = "van Regemorter (1962)"
# Radiative rates of the forbidden and intercombination lines, in this order.
NIST_RATES = source(
    "nist_carbon_rates", "NIST",
    "NIST Atomic Spectra Database: C I and C II levels and radiative rates of all multipoles "
    "(E1, M1, E2) as dumped for the Cloudy code (extracts of 2013-10-01), levels mapped onto "
    "the terms by levels/derived/term_map_C_I.csv and term_map_C_II.csv",
    files=("levels/raw/stout/c_1.nrg", "levels/raw/stout/c_1.tp", "levels/raw/stout/c_2.nrg",
           "levels/raw/stout/c_2.tp", "levels/derived/term_map_C_I.csv",
           "levels/derived/term_map_C_II.csv"), url=NIST_URL)
CMFGEN_RATES = source(
    "cmfgen_carbon_rates", "Hillier & Miller (1998)",
    "D. J. Hillier & D. L. Miller 1998, ApJ 496, 407: atomic data of the CMFGEN code, C I and "
    "C II levels and radiative rates of 19 Apr 2023 (forbidden lines included), levels mapped "
    "onto the terms by levels/derived/term_map_C_I.csv and term_map_C_II.csv",
    files=("levels/raw/cmfgen/CARB_I_19apr23_osc_data", "levels/raw/cmfgen/CARB_II_19apr23_osc_data",
           "levels/derived/term_map_C_I.csv", "levels/derived/term_map_C_II.csv"))
CHIANTI_RATES = source(
    "chianti_c_ii_rates", "CHIANTI",
    "CHIANTI atomic database 10.1 (Dere et al. 1997, A&AS 125, 149; Del Zanna et al. 2021, ApJ "
    "909, 38): C II levels and radiative rates (c_2.elvlc, c_2.wgfa), levels matched to the NIST "
    "levels of levels/derived/term_map_C_II.csv by weight and observed energy (within 2 cm-1)",
    files=("levels/raw/chianti/c_2.elvlc", "levels/raw/chianti/c_2.wgfa",
           "levels/derived/term_map_C_II.csv"))


def rate_files(stage: int) -> list:
    """The radiative-rate files of C I (stage 0) or C II (stage 1), in the
    order NIST, CMFGEN, CHIANTI (C II only)."""
    nrg, tp = NIST_RATES.files[2 * stage:2 * stage + 2]
    rows = csv_rows(NIST_RATES.files[4 + stage])
    chianti = None
    if stage == 1:
        chianti = read_chianti_rates(data().text(CHIANTI_RATES.files[0]),
                                     data().text(CHIANTI_RATES.files[1]))
    return term_map_rate_files(rows, read_stout(data().text(nrg), data().text(tp)),
                               NIST_RATES.key,
                               read_cmfgen_rates(data().text(CMFGEN_RATES.files[stage])),
                               CMFGEN_RATES.key, chianti, CHIANTI_RATES.key)

# Formulas of the approximations, as the provenance record states them.
VAN_REGEMORTER_FORMULA = (
    "Y = (8 pi / sqrt 3) g_i f_ij (Ry / dE) P(dE / kT), P(y) = 0.276 e^y E1(y) (neutral) or "
    "max(0.2, 0.276 e^y E1(y)) (ion), with f_ij and dE = E_j - E_i of this ion's tables; "
    "Y = 1 where f_ij = 0; three significant digits, clipped into the stated bounds (above the "
    "smallest and under the largest value, which one table each holds alone)")
KRAMERS_FORMULA = (
    "f = 32 / (3 sqrt 3 pi) / (n_i^5 n_j^3) / (1 / n_i^2 - 1 / n_j^2)^3 with effective "
    "principal quantum numbers n* = (i + 1) sqrt(Ry / (I - E)); three significant digits; "
    "only parity-changing pairs whose value lies inside the stated bounds")
# Term labels (STRUCTURE) in value order.
LABELS_I = [
    "LS_He_2s2_2p2_3P0", "LS_He_2s2_2p2_3P1", "LS_He_2s2_2p2_3P2",
    "LS_He_2s2_2p2_1D2", "LS_He_2s2_2p2_1S0", "LS_He_2s_2p3_5So2",
    "LS_He_2s2_2p_3s_3Po0", "LS_He_2s2_2p_3s_3Po1", "LS_He_2s2_2p_3s_3Po2",
    "LS_He_2s2_2p_3s_1Po1", "LS_He_2s_2p3_3Do", "LS_He_2s2_2p_3p_1P1",
    "LS_He_2s2_2p_3p_3D1", "LS_He_2s2_2p_3p_3D2", "LS_He_2s2_2p_3p_3D3",
    "LS_He_2s2_2p_3p_3S1", "LS_He_2s2_2p_3p_3P0", "LS_He_2s2_2p_3p_3P1",
    "LS_He_2s2_2p_3p_3P2", "LS_He_2s2_2p_3p_1D2", "LS_He_2s2_2p_3p_1S0",
    "LS_He_2s_2p3_3Po", "LS_He_2s2_2p_3d_1Do2", "LS_He_2s2_2p_4s_3Po0",
    "LS_He_2s2_2p_4s_3Po1", "LS_He_2s2_2p_4s_3Po2", "LS_He_2s2_2p_3d_3Fo2",
    "LS_He_2s2_2p_3d_3Fo3", "LS_He_2s2_2p_3d_3Fo4", "LS_He_2s2_2p_3d_3Do1",
    "LS_He_2s2_2p_3d_3Do2", "LS_He_2s2_2p_3d_3Do3", "LS_He_2s2_2p_4s_1Po1",
    "LS_He_2s2_2p_3d_1Fo3", "LS_He_2s2_2p_3d_1Po1", "LS_He_2s2_2p_3d_3Po2",
    "LS_He_2s2_2p_3d_3Po1", "LS_He_2s2_2p_3d_3Po0", "LS_He_2s2_2p_4p_1P1",
    "LS_He_2s2_2p_4p_3D1", "LS_He_2s2_2p_4p_3D2", "LS_He_2s2_2p_4p_3D3",
    "LS_He_2s2_2p_4p_3S1", "LS_He_2s2_2p_4p_3P0", "LS_He_2s2_2p_4p_3P1",
    "LS_He_2s2_2p_4p_3P2", "LS_He_2s2_2p_4p_1D2", "LS_He_2s2_2p_4p_1S0",
    "LS_He_2s2_2p_4d_1Do2", "LS_He_2s2_2p_5s_3Po0", "LS_He_2s2_2p_5s_3Po2",
    "LS_He_2s2_2p_5s_3Po1", "LS_He_2s2_2p_4d_3Fo3", "LS_He_2s2_2p_4d_3Fo2",
    "LS_He_2s2_2p_4d_3Fo4", "LS_He_2s2_2p_4d_3Do1", "LS_He_2s2_2p_4d_3Do2",
    "LS_He_2s2_2p_4d_3Do3", "LS_He_2s2_2p_5s_1Po1", "_10f57",
    "LS_He_2s2_2p_4d_1Fo3", "_3f579", "LS_He_2s2_2p_4d_1Po1",
    "_3124f3", "LS_He_2s2_2p_4d_3Po2", "LS_He_2s2_2p_4d_3Po1",
    "LS_He_2s2_2p_4d_3Po0", "LS_He_2s2_2p_5p_1P1", "LS_He_2s2_2p_5p_3D1",
    "LS_He_2s2_2p_5p_3D2", "LS_He_2s2_2p_5p_3S1", "LS_He_2s2_2p_5p_3D3",
    "LS_He_2s2_2p_5p_3P", "LS_He_2s2_2p_5p_1D2", "LS_He_2s2_2p_5p_1S0",
    "LS_He_2s2_2p_5d_1Do2", "LS_He_2s2_2p_5d_3Fo2", "LS_He_2s2_2p_6s_3Po0",
    "LS_He_2s2_2p_5d_3Fo3", "LS_He_2s2_2p_6s_3Po1", "LS_He_2s2_2p_5d_3Do1",
    "LS_He_2s2_2p_5d_3Fo4", "LS_He_2s2_2p_6s_3Po2", "LS_He_2s2_2p_5d_3Do2",
    "LS_He_2s2_2p_5d_3Do3", "LS_He_2s2_2p_6s_1Po1", "_335f7",
    "LS_He_2s2_2p_5d_1Po1", "_315f3", "LS_He_2s2_2p_5d_3Po",
    "LS_He_2s2_2p_6p_1P1", "LS_He_2s2_2p_6p_3D1", "LS_He_2s2_2p_6p_3S1",
    "LS_He_2s2_2p_6p_3D2", "LS_He_2s2_2p_6p_3D3", "LS_He_2s2_2p_6p_3P",
    "LS_He_2s2_2p_6p_1D2", "LS_He_2s2_2p_6p_1S0", "LS_He_2s2_2p_6d_1Do2",
    "LS_He_2s2_2p_6d_3Fo2", "LS_He_2s2_2p_7s_3Po0", "LS_He_2s2_2p_6d_3Fo3",
    "LS_He_2s2_2p_7s_3Po1", "LS_He_2s2_2p_6d_3Do1", "LS_He_2s2_2p_7s_3Po2",
    "LS_He_2s2_2p_6d_3Fo4", "LS_He_2s2_2p_6d_3Do2", "LS_He_2s2_2p_6d_3Do3",
    "LS_He_2s2_2p_7s_1Po1", "LS_He_2s2_2p_6d_1Fo3", "_336f7",
    "LS_He_2s2_2p_6d_1Po1", "LS_He_2s2_2p_6d_3Po", "LS_He_2s2_2p_7p_1P1",
    "LS_He_2s2_2p_7p_3S1", "LS_He_2s2_2p_7p_3D", "LS_He_2s2_2p_7p_3P",
    "LS_He_2s2_2p_7p_1D2", "LS_He_2s2_2p_7p_1S0", "LS_He_2s2_2p_7d_1Do2",
    "LS_He_2s2_2p_7d_3Fo2", "LS_He_2s2_2p_8s_3Po0", "LS_He_2s2_2p_7d_3Fo3",
    "LS_He_2s2_2p_8s_3Po1", "LS_He_2s2_2p_7d_3Do1", "_127f5",
    "LS_He_2s2_2p_8s_3Po2", "LS_He_2s2_2p_7d_3Fo4", "LS_He_2s2_2p_7d_3Do2",
    "LS_He_2s2_2p_7d_3Do3", "LS_He_2s2_2p_8s_1Po1", "LS_He_2s2_2p_7d_1Fo3",
    "_337f7", "_37f5", "LS_He_2s2_2p_7d_3Po2",
    "LS_He_2s2_2p_7d_1Po1", "_227f3", "LS_He_2s2_2p_7d_3Po1",
    "LS_He_2s2_2p_7d_3Po0", "LS_He_2s2_2p_8p_1P1", "LS_He_2s2_2p_8p_3S1",
    "LS_He_2s2_2p_8p_3D", "LS_He_2s2_2p_8p_3P2", "LS_He_2s2_2p_8p_1D2",
    "LS_He_2s2_2p_8p_1S0", "LS_He_2s2_2p_8d_1Do2", "LS_He_2s2_2p_9s_3Po0",
    "LS_He_2s2_2p_9s_3Po1", "LS_He_2s2_2p_8d_3Fo", "LS_He_2s2_2p_8d_3Do",
    "LS_He_2s2_2p_9s_1Po1", "LS_He_2s2_2p_8d_1Fo3", "LS_He_2s2_2p_8d_1Po1",
    "LS_He_2s2_2p_8d_3Po", "_SL3", "_SL1",
    "_SL3o", "_SL1o",
]

LABELS_II = [
    "LS_He_2s2_2p_2Po", "LS_He_2s_2p2_4P2", "LS_He_2s_2p2_4P4",
    "LS_He_2s_2p2_4P6", "LS_He_2s_2p2_2D", "LS_He_2s_2p2_2S",
    "LS_He_2s_2p2_2P2", "LS_He_2s_2p2_2P4", "LS_He_2s2_3s_2S",
    "LS_He_2s2_3p_2Po", "LS_He_2p3_4So4", "LS_He_2s2_3d_2D",
    "LS_He_2p3_2Do", "LS_He_2s2_4s_2S", "LS_He_2s2_4p_2Po2",
    "LS_He_2s2_4p_2Po4", "LS_He_2s_2p_3Po_3s_4Po2", "LS_He_2s_2p_3Po_3s_4Po4",
    "LS_He_2s_2p_3Po_3s_4Po6", "LS_He_2s2_4d_2D4", "LS_He_2s2_4d_2D6",
    "LS_He_2p3_2Po2", "LS_He_2p3_2Po4", "LS_He_2s2_4f_2Fo",
    "LS_He_2s2_5s_2S", "LS_He_2s2_5p_2Po2", "LS_He_2s2_5p_2Po4",
    "LS_He_2s_2p_3Po_3s_2Po2", "LS_He_2s_2p_3Po_3s_2Po4", "LS_He_2s2_5d_2D",
    "LS_He_2s2_5f_2Fo", "LS_He_2s2_5g_2G", "LS_He_2s2_6s_2S",
    "LS_He_2s_2p_3Po_3p_4D2", "LS_He_2s_2p_3Po_3p_4D4", "LS_He_2s_2p_3Po_3p_4D6",
    "LS_He_2s_2p_3Po_3p_4D8", "LS_He_2s_2p_3Po_3p_2P2", "LS_He_2s_2p_3Po_3p_2P4",
    "LS_He_2s2_6p_2Po", "LS_He_2s2_6d_2D", "LS_He_2s2_6f_2Fo",
    "LS_He_2s2_6g_2G", "LS_He_2s2_6h_2Ho", "LS_He_2s_2p_3Po_3p_4S",
    "LS_He_2s2_7s_2S", "LS_He_2s_2p_3Po_3p_4P2", "LS_He_2s_2p_3Po_3p_4P4",
    "LS_He_2s_2p_3Po_3p_4P6", "LS_He_2s2_7p_2Po", "LS_He_2s2_7d_2D",
    "LS_He_2s2_7f_2Fo", "LS_He_2s2_7g_He_2s2_7i", "LS_He_2s2_8s_2S",
    "LS_He_2s_2p_3Po_3p_2D4", "LS_He_2s_2p_3Po_3p_2D6", "LS_He_2s2_8p_2Po",
    "LS_He_2s2_8d_2D", "LS_He_2s2_8f_2Fo", "LS_He_2s2_8g_He_2s2_8k",
    "LS_He_2s2_11d_He_2s2_11k", "LS_He_2s2_9s_2S", "LS_He_2s2_9p_2Po",
    "LS_He_2s2_9d_2D", "LS_He_2s2_9f_2Fo", "LS_He_2s2_9g_He_2s2_9l",
    "LS_He_2s2_10p_2Po", "LS_He_2s2_10d_2D", "LS_He_2s2_10f_2Fo",
    "LS_He_2s2_12d_He_2s2_12k", "LS_He_2s2_13f_He_2s2_13k", "LS_He_2s_2p_3Po_3d_4Fo4",
    "LS_He_2s_2p_3Po_3d_4Fo6", "LS_He_2s_2p_3Po_3d_4Fo8", "LS_He_2s_2p_3Po_3d_4Fo10",
    "LS_He_2s_2p_3Po_3d_4Do2_4Do4_4Do6", "LS_He_2s_2p_3Po_3d_4Do8",
]

# C II energies in eV and statistical weights, term by term.
LEVELS_II = [
    ("0", "6"),
    ("5.3304620585741", "2"),
    ("5.3333570259424", "4"),
    ("5.336665560077599", "6"),
    ("9.289123151340899", "10"),
    ("11.962418732582499", "2"),
    ("13.714701123937798", "2"),
    ("13.7196639251406", "4"),
    ("14.447541434884599", "2"),
    ("16.3313380581141", "6"),
    ("17.6080186675344", "4"),
    ("18.0447451733808", "10"),
    ("18.6539290210245", "8"),
    ("19.4934695578315", "2"),
    ("20.148559316601098", "2"),
    ("20.149386450134898", "4"),
    ("20.700050600262248", "2"),
    ("20.70298692430724", "4"),
    ("20.70857007566039", "6"),
    ("20.84347555502317", "4"),
    ("20.843558268376547", "6"),
    ("20.91857927989221", "2"),
    ("20.92089525378685", "4"),
    ("20.94943136070295", "14"),
    ("21.491203825341948", "2"),
    ("21.73165154361761", "2"),
    ("21.732561390504788", "4"),
    ("22.04004828169494", "2"),
    ("22.04240561226627", "4"),
    ("22.129420060022028", "10"),
    ("22.186492273854228", "14"),
    ("22.201049824049107", "18"),
    ("22.47272183322572", "2"),
    ("22.526320086215957", "2"),
    ("22.52809842331363", "4"),
    ("22.53120017406538", "6"),
    ("22.53570805182459", "8"),
    ("22.566890986048847", "2"),
    ("22.569331029973558", "4"),
    ("22.687114845186677", "6"),
    ("22.82119319101566", "10"),
    ("22.858538270066727", "14"),
    ("22.86759538226184", "18"),
    ("22.869745929449717", "22"),
    ("22.89757897286209", "4"),
    ("23.02677723084165", "2"),
    ("23.11284047503354", "2"),
    ("23.11486695219135", "4"),
    ("23.11763784952958", "6"),
    ("23.15237745794918", "6"),
    ("23.22760525284829", "10"),
    ("23.26342013486183", "14"),
    ("23.26958227968864", "66"),
    ("23.3710715642859", "2"),
    ("23.37992189309756", "4"),
    ("23.38409891744325", "6"),
    ("23.452792357425338", "6"),
    ("23.51114662823493", "10"),
    ("23.526407241933537", "14"),
    ("23.531370043136338", "96"),
    ("23.583148602352217", "242"),
    ("23.599070922877868", "2"),
    ("23.6551919331462", "6"),
    ("23.695804189655778", "10"),
    ("23.706474212241798", "14"),
    ("23.71003088643714", "130"),
    ("23.75783920469078", "6"),
    ("23.82740113488336", "10"),
    ("23.835176190101077", "14"),
    ("23.943323899645428", "288"),
    ("24.241439367897623", "338"),
    ("24.26903667825286", "4"),
    ("24.270678538317455", "6"),
    ("24.273147531915846", "8"),
    ("24.2766090857548", "10"),
    ("24.369971783382475", "12"),
    ("24.371864678474576", "8"),
]
# Columns of each cross-section table (terms without one are absent).
SIGMA_COLUMNS_I = {
    0: 555, 1: 555, 2: 555, 3: 523, 4: 540, 5: 129, 6: 1210, 7: 1210, 8: 1210, 9: 1118, 10: 721,
    11: 1041, 12: 1248, 13: 1248, 14: 1248, 15: 1002, 16: 1238, 17: 1238, 18: 1238, 19: 1103,
    20: 980, 21: 902, 22: 1031, 23: 1192, 24: 1192, 25: 1192, 26: 1009, 27: 1009, 28: 1009,
    29: 1064, 30: 1064, 31: 1064, 32: 1138, 33: 1108, 34: 1215, 35: 1136, 36: 1136, 37: 1136,
    38: 1189, 39: 1271, 40: 1271, 41: 1271, 42: 1140, 43: 1289, 44: 1289, 45: 1289, 46: 1163,
    47: 1054, 48: 1195, 49: 1257, 52: 1044, 53: 1044, 54: 1044, 55: 1201, 56: 1201, 57: 1201,
    58: 1285, 60: 1111, 62: 1252, 64: 1265, 65: 1265, 66: 1265, 67: 1271, 68: 1291, 69: 1291,
    70: 1221, 71: 1291, 72: 1331, 73: 1181, 74: 1103, 75: 1252, 76: 1051, 77: 1288, 78: 1051,
    79: 1288, 80: 1266, 81: 1051, 82: 1288, 83: 1266, 84: 1266, 85: 1299, 87: 1310, 89: 1294,
    90: 1317, 91: 1300, 92: 1257, 93: 1300, 94: 1300, 95: 1336, 96: 1208, 97: 1172, 98: 1282,
    99: 1061, 100: 1314, 101: 1061, 102: 1314, 103: 1289, 104: 1314, 105: 1061, 106: 1289,
    107: 1289, 108: 1303, 109: 1190, 111: 1356, 112: 1319, 113: 1330, 114: 1263, 115: 1305,
    116: 1347, 117: 1222, 118: 1221, 119: 1300, 120: 1077, 121: 1318, 122: 1077, 123: 1318,
    124: 1325, 126: 1318, 127: 1077, 128: 1325, 129: 1325, 130: 1286, 131: 1189, 134: 1327,
    135: 1367, 137: 1327, 138: 1327, 139: 1339, 140: 1250, 141: 1318, 142: 1339, 143: 1232,
    144: 1241, 145: 1319, 146: 1312, 147: 1312, 148: 1079, 149: 1333, 150: 1292, 151: 1208,
    152: 1381, 153: 1338,
}
SIGMA_COLUMNS_II = {
    1: 166, 2: 166, 3: 166, 4: 519, 5: 688, 6: 667, 7: 667, 8: 513, 9: 368, 10: 458, 11: 432,
    12: 1071, 13: 454, 14: 580, 15: 580, 16: 167, 17: 167, 18: 167, 19: 393, 20: 393, 21: 896,
    22: 896, 23: 565, 24: 499, 25: 748, 26: 748, 27: 877, 28: 877, 29: 404, 30: 508, 32: 537,
    33: 105, 34: 105, 35: 105, 36: 105, 37: 677, 38: 677, 39: 604, 40: 410, 41: 463, 44: 68,
    45: 568, 46: 160, 47: 160, 48: 160, 49: 505, 50: 512, 51: 447, 53: 546, 54: 636, 55: 636,
    56: 467, 57: 637, 58: 460, 61: 550, 62: 431, 63: 519, 64: 457, 66: 412,
}


# ---------------------------------------------------------------------------
# Numbers


def shortest(value: float, max_digits: int) -> str:
    """The shortest decimal of at most `max_digits` significant digits that
    stands for `value` (a source value of that many digits read through a
    unit conversion), else `value` rounded to `max_digits` digits."""
    if value == 0:
        return "0"
    for digits in range(1, max_digits + 1):
        text = f"{value:.{digits - 1}e}"
        if abs(float(text) - value) <= 1e-12 * abs(value):
            break
    return round_sig(text, digits)


def digits_of(text: str) -> int:
    return len(dec(text).as_tuple().digits) if dec(text) != 0 else 1


def rounds_to(value: str, given: str) -> bool:
    """`value` agrees with `given` to the digits `given` is written with."""
    return dec(round_sig(value, digits_of(given))) == dec(given)


# ---------------------------------------------------------------------------
# Labels


ORBITAL = re.compile(r"(\d+)([spdfghikl])(\d*)")
L_OF = {c: l for l, c in enumerate("spdfghikl")}
# Terms outside the LS form: parity and principal quantum number of the outer
# electron, from their place among the LS terms (2p nf groups and the four
# high-lying superlevels of even and odd parity).
OTHER_TERMS_I = {
    "_10f57": (0, 4), "_3f579": (0, 4), "_3124f3": (0, 4), "_335f7": (0, 5), "_315f3": (0, 5),
    "_336f7": (0, 6), "_127f5": (0, 7), "_337f7": (0, 7), "_37f5": (0, 7), "_227f3": (0, 7),
    "_SL3": (0, 9), "_SL1": (0, 9), "_SL3o": (1, 9), "_SL1o": (1, 9),
}


def orbitals(label: str) -> list[tuple[int, int, int]]:
    """(n, l, occupancy) of the subshells of an LS label (first member of a merged group)."""
    body = label[len("LS_He_"):].split("_He_")[0]
    found = []
    for token in body.split("_"):
        m = ORBITAL.fullmatch(token)
        if m:
            found.append((int(m[1]), L_OF[m[2]], int(m[3] or 1)))
    return found


def parity(label: str) -> int:
    if label in OTHER_TERMS_I:
        return OTHER_TERMS_I[label][0]
    return sum(l * occupancy for _, l, occupancy in orbitals(label)) % 2


def principal(label: str) -> int:
    if label in OTHER_TERMS_I:
        return OTHER_TERMS_I[label][1]
    return max(n for n, _, _ in orbitals(label))


def weights_from_labels(labels: list[str], fixed: dict[str, int]) -> list[str]:
    """g = 2J + 1 for a label closing in J (C I), (2S+1)(2L+1) for a whole term;
    `fixed` gives the rest."""
    g = []
    for label in labels:
        if label in fixed:
            g.append(str(fixed[label]))
            continue
        term = label.rsplit("_", 1)[1]
        m = re.fullmatch(r"(\d)([SPDFGHIKL])(o?)(\d*)", term)
        if m is None:
            raise DataError(f"no weight rule for {label}")
        if m[4]:
            g.append(str(2 * int(m[4]) + 1))
        else:
            g.append(str(int(m[1]) * (2 * "SPDFGHIKL".index(m[2]) + 1)))
    return g


def csv_rows(relative: str) -> list[dict]:
    return list(csv.DictReader(io.StringIO(data().text(relative))))


# ---------------------------------------------------------------------------
# Oscillator strengths: given entries, then line lists, then Kramers


def matched_terms(term_map: str, column: str) -> set[int]:
    """Terms that a line list holds levels of their own for. A term without
    levels there, or whose levels are also another term's (the C I 2p nf groups
    and superlevels all stand for one CMFGEN group of 3012 levels), takes no
    value from that list."""
    rows = csv_rows(term_map)
    users: dict[str, int] = {}
    for r in rows:
        if r[column]:
            users[r[column]] = users.get(r[column], 0) + 1
    return {int(r["index"]) for r in rows if r[column] and users[r[column]] == 1}


def oscillator_strengths(ion: str, E: list[float], labels: list[str], weights: list[str],
                         I: str, stage: int,
                         rows: set[int], columns: set[int], n_columns: int, count: int,
                         given: dict[tuple[int, int], str], bounds: tuple[str, str],
                         line_lists: list[tuple], rates: list) -> tuple[dict, dict]:
    """The `count` nonzero entries of f_KK.

    Every entry lies in one of `rows`, in `columns` (of which exactly
    `n_columns` are used), above the diagonal with E_j > E_i, and inside
    `bounds`. Given entries first; then each row and column that still has no
    entry gets its first candidate; then the rest up to `count`. Candidates
    come in this order: the term-to-term values of each line list in turn (a
    pair from the first list that has it), strongest first, then Kramers values
    for parity-changing pairs, weakest first.
    """
    lo, hi = (dec(b) for b in bounds)
    K = len(labels)

    def eligible(i, j):
        return i in rows and j in columns and i < j and E[j] > E[i]

    lists: list[dict[tuple[int, int], tuple[str, str]]] = []
    unmatched = {}
    for src, multiplets, term_map, column, levels in line_lists:
        own = matched_terms(term_map, levels)
        unmatched[src.key] = sorted(set(range(K)) - own)
        pool = {}
        for r in csv_rows(multiplets):
            p = (int(r["i"]), int(r["j"]))
            if p in given or any(p in q for q in lists) or not r[column] or not eligible(*p):
                continue
            if p[0] not in own or p[1] not in own:
                continue
            v = round_sig(r[column], 3)
            if lo <= dec(v) <= hi:
                pool[p] = (v, src.key)
        lists.append(pool)
    n_star = [effective_n(e, float(I), stage) for e in E]
    approximate: dict[tuple[int, int], tuple[str, str]] = {}
    for i in range(K):
        for j in range(i + 1, K):
            p = (i, j)
            if p in given or any(p in q for q in lists) or not eligible(i, j):
                continue
            if parity(labels[i]) == parity(labels[j]):
                continue
            v = round_sig(repr(kramers_f(n_star[i], n_star[j])), 3)
            if lo <= dec(v) <= hi:
                approximate[p] = (v, "approximation")

    def strongest(pool, keep):
        """Published candidates strongest first; estimates weakest first, so that
        lines no list holds carry as little weight as the counts allow."""
        sign = 1 if pool is approximate else -1
        return sorted((p for p in pool if keep(p) and p not in entries),
                      key=lambda p: (sign * dec(pool[p][0]), p))

    entries = dict(given)
    origin = {p: "given" for p in given}

    def take(p, pool):
        entries[p] = pool[p][0]
        origin[p] = pool[p][1]

    def first_of(keep):
        for pool in (*lists, approximate):
            found = strongest(pool, keep)
            if found:
                take(found[0], pool)
                return True
        return False

    for r in sorted(rows):
        if not any(i == r for i, _ in entries) and not first_of(lambda p: p[0] == r):
            raise DataError(f"{ion} f_KK: no entry possible in row {r}")
    used = {j for _, j in entries}
    if n_columns == len(columns):
        for c in sorted(columns - used):
            if not first_of(lambda p: p[1] == c):
                raise DataError(f"{ion} f_KK: no entry possible in column {c}")
    else:
        while len({j for _, j in entries}) < n_columns:
            used = {j for _, j in entries}
            if not first_of(lambda p: p[1] not in used):
                raise DataError(f"{ion} f_KK: too few columns")
    used = {j for _, j in entries}
    if len(used) != n_columns:
        raise DataError(f"{ion} f_KK: {len(used)} columns, expected {n_columns}")
    for pool in (*lists, approximate):
        for p in strongest(pool, lambda p: p[1] in used):
            if len(entries) == count:
                break
            take(p, pool)
    if len(entries) != count or {i for i, _ in entries} != rows:
        raise DataError(f"{ion} f_KK: {len(entries)} entries in {len({i for i, _ in entries})} rows")
    # The estimates made to obey the E1 selection rules, then the strong lines
    # the pair set leaves out.
    terms = [term_data(label, int(w), parity(label) == 1) for label, w in zip(labels, weights)]
    nist = {(int(r["i"]), int(r["j"])): float(r["f_NIST"]) for r in csv_rows(line_lists[0][1])
            if r["f_NIST"] and float(r["f_NIST"]) > 0}
    spin = intercombination_factor(nist, terms)
    smallest, largest = above(bounds[0], 3), below(bounds[1], 3)
    kinds = {}
    for p in sorted(p for p in entries if origin[p] == "approximation"):
        i, j = p
        value, kinds[p] = selection_rule_estimate(kramers_f(n_star[i], n_star[j]), terms[i],
                                                  terms[j], spin["factor"], float(smallest))
        if kinds[p] == "forbidden":
            entries[p] = smallest
        elif kinds[p] == "intercombination":
            entries[p] = clip(round_sig(repr(value), 3), smallest, largest)
    strong = missing_strong_lines(nist, set(entries), terms)
    for p in strong:
        entries[p] = round_sig(repr(nist[p]), 3)
        origin[p] = "strong"
    values = [dec(v) for v in entries.values()]
    if min(values) != lo or max(values) != hi or sorted(values)[1] == lo \
            or sorted(values)[-2] == hi:
        raise DataError(f"{ion} f_KK: values run from {min(values)} to {max(values)}")
    # Forbidden and intercombination lines take their published radiative
    # rates, in place of an estimate or of 0.
    estimates = {p for p in entries if origin[p] == "approximation"}
    found, rates_record = radiative_rate_lines(rates, terms, E, [float(w) for w in weights],
                                               set(entries) - estimates)
    counted = dict(entries)
    entries, rates_part, rates_not_met = radiative_rate_entries(
        entries, found, 3, estimates, bounds, rates_record)
    for key in rates_part["estimates replaced"]:
        p = tuple(int(x) for x in key.split(","))
        origin[p] = "radiative rates"
        kinds.pop(p, None)
    rates_pairs = sorted(p for p in entries if p not in counted)
    origin.update({p: "radiative rates" for p in rates_pairs})
    parts = [{"origin": "given", "count": len(given),
              "entries": [pair_key(*p) for p in sorted(given)]}]
    for src, _, _, column, _ in line_lists:
        chosen = sorted(p for p in entries if origin[p] == src.key)
        if chosen:
            parts.append({"origin": "published", "source": src.key, "count": len(chosen),
                          "column": column, "entries": [pair_key(*p) for p in chosen],
                          "rounding": "three significant digits, half up",
                          "terms without levels of their own in this list": unmatched[src.key]})
    parts.append({"origin": "published", "source": line_lists[0][0].key, "column": "f_NIST",
                  "count": len(strong), "entries": [pair_key(*p) for p in strong],
                  "rule": STRONG_LINES_TEXT + "; three significant digits, half up",
                  "note": "lines the pair set leaves out: added to it"})
    parts.append(rates_part)
    for kind, formula in (
            ("allowed", KRAMERS_FORMULA),
            ("intercombination", f"{KRAMERS_FORMULA}; times {spin['factor']!r} (spin-changing), "
                                 f"clipped into [{smallest}, {largest}]"),
            ("forbidden", f"{smallest}, one unit of the last digit above the stated smallest "
                          "value (strictly forbidden for E1)")):
        approx = sorted(p for p, k in kinds.items() if k == kind)
        if approx:
            parts.append({"origin": "approximation", "kind": kind, "formula": formula,
                          "count": len(approx), "entries": [pair_key(*p) for p in approx]})
    columns_used = len({j for _, j in entries})
    rows_used = {i for i, _ in entries}
    record = {
        "origin": "mixed", "count": len(entries),
        "rule": (f"given entries; then the first candidate of every row ({len(rows)}) and "
                 f"column ({n_columns}) without one; then the strongest remaining candidates "
                 f"in those columns up to {count}. Candidates: i < j with E_j > E_i in the "
                 f"allowed rows and columns, values within {bounds[0]} to {bounds[1]}; the values "
                 "of each line list in turn (a pair from the first list holding it), strongest "
                 "first within a list, then Kramers values, weakest first"),
        "parts": parts,
        "selection rules": {
            "rule": SELECTION_RULES_TEXT + "; then " + STRONG_LINES_TEXT,
            "terms": "parity from the orbitals of the label (the 2p nf groups and superlevels as "
                     "listed); multiplicity and J from the closing term symbol (J only where the "
                     "term is one level: 3P0, 4P2); none for the groups and superlevels",
            "intercombination factor": spin},
        "stated but not met": {
            "pair count": f"{len(entries)}, stated {count}: " + "; ".join(why for why in (
                f"the strong lines {'; '.join(pair_key(*p) for p in strong)} hold their "
                "published values" if strong else "",
                f"{len(rates_pairs)} forbidden and intercombination lines hold the oscillator "
                "strengths of their published radiative rates" if rates_pairs else "") if why)
            if len(entries) != count else None,
            "columns": f"{columns_used}, stated {n_columns}: the strong lines and the forbidden "
                       "and intercombination lines reach columns the pair set leaves empty"
                       if columns_used != n_columns else None,
            "rows": f"{len(rows_used)}, stated {len(rows)}: the forbidden and intercombination "
                    "lines reach rows the pair set leaves empty (rows "
                    f"{', '.join(str(i) for i in sorted(rows_used - rows))})"
                    if rows_used != rows else None,
            **rates_not_met},
        "zero": "every other entry, the diagonal and the lower triangle included",
    }
    record["stated but not met"] = {k: v for k, v in record["stated but not met"].items() if v}
    return entries, record


# ---------------------------------------------------------------------------
# Collision strengths: published or given rows, then van Regemorter


def loglog_fill(T: list[str], row: dict[int, str]) -> list[str]:
    """Columns between given ones, by straight lines in log T - log Y."""
    known = sorted(row)
    out = []
    for c in range(len(T)):
        if c in row:
            out.append(row[c])
            continue
        a = max(k for k in known if k < c)
        b = min(k for k in known if k > c)
        y = loglog_between(float(T[c]), float(T[a]), float(row[a]), float(T[b]), float(row[b]))
        out.append(round_sig(repr(y), 3))
    return out


def collision_block(ion: str, T: list[str], pairs: list[tuple[int, int]],
                    published: dict[tuple[int, int], list[str]], src_key: str,
                    given: dict[tuple[int, int], dict[int, str]], f: dict, E: list[str],
                    g: list[str], charged: bool, bounds: tuple[str, str],
                    extremes: dict[str, tuple[int, int]]) -> tuple[dict, dict]:
    """One block of collision tables on grid T over `pairs`.

    A published table is rounded to three digits and must agree with given
    values. Otherwise: a fully given table is stored; a table whose first and
    last columns are given is filled between them log-log; every other table is
    van Regemorter's. The stated smallest and largest values (`bounds`) are
    placed in the named tables (`extremes`: 'min'/'max' -> pair) at the column
    where the approximation is smallest or largest; approximations are clipped
    into the bounds, above the smallest and under the largest value, which
    their tables hold alone.
    """
    lo, hi = bounds
    tables, kinds = {}, {}
    for p in pairs:
        row_given = given.get(p, {})
        if p in published:
            row = [round_sig(v, 3) for v in published[p]]
            for c, v in row_given.items():
                if not same(row[c], v):
                    raise DataError(f"{ion} collisions {p} column {c}: source {row[c]}, given {v}")
                row[c] = v
            tables[p], kinds[p] = row, "published"
        elif len(row_given) == len(T):
            tables[p], kinds[p] = [row_given[c] for c in range(len(T))], "given"
        elif row_given:
            tables[p], kinds[p] = loglog_fill(T, row_given), "interpolated"
        else:
            i, j = p
            fij = float(f.get(p, "0"))
            if fij > 0:
                dE = float(E[j]) - float(E[i])
                row = [round_sig(repr(van_regemorter(float(g[i]), fij, dE, float(t), charged)), 3)
                       for t in T]
                tables[p], kinds[p] = row, "van Regemorter"
            else:
                tables[p], kinds[p] = ["1"] * len(T), "one"
    placed = {}
    for kind, p in list(extremes.items()):
        if p is None:  # the approximated table that reaches furthest in that direction
            free = [q for q in pairs if kinds[q] in ("van Regemorter", "one") and q not in given]
            pick_table = min if kind == "min" else max
            p = pick_table(free, key=lambda q: ((min if kind == "min" else max)(
                dec(v) for v in tables[q]), q))
            extremes[kind] = p
        if kinds[p] not in ("van Regemorter", "one", "interpolated"):
            raise DataError(f"{ion} collisions: the stated {kind} falls on a fixed table {p}")
        row = tables[p]
        free = [c for c in range(len(T)) if c not in given.get(p, {})]
        pick = (min if kind == "min" else max)(free, key=lambda c: (dec(row[c]), c))
        row[pick] = lo if kind == "min" else hi
        placed[kind] = {"entry": pair_key(*p), "column": pick, "value": row[pick]}
    clipped = 0
    for p, row in tables.items():
        if kinds[p] in ("published", "given"):
            continue
        fixed = set(given.get(p, {}))
        if p in (extremes.get("min"), extremes.get("max")):
            fixed |= {placed[k]["column"] for k in placed if extremes[k] == p}
        for c, v in enumerate(row):
            if c in fixed:
                continue
            if dec(v) <= dec(lo):
                row[c], clipped = above(lo, 3), clipped + 1
            elif dec(v) >= dec(hi):
                row[c], clipped = below(hi, 3), clipped + 1
    values = [dec(v) for row in tables.values() for v in row]
    if min(values) != dec(lo) or max(values) != dec(hi):
        raise DataError(f"{ion} collisions: values run from {min(values)} to {max(values)}")

    def listed(kind):
        return [pair_key(*p) for p in pairs if kinds[p] == kind]

    parts = []
    if listed("published"):
        parts.append({"origin": "published", "source": src_key, "count": len(listed("published")),
                      "rounding": "three significant digits, half up",
                      "given entries agree": [pair_key(*p) for p in sorted(given) if p in published]})
    if listed("given"):
        parts.append({"origin": "given", "entries": listed("given")})
    if listed("interpolated"):
        parts.append({"origin": "approximation", "entries": listed("interpolated"),
                      "formula": "given columns stored as written; the columns between them "
                                 "by straight lines in log T - log Y, three significant digits",
                      "given columns": {pair_key(*p): sorted(given[p]) for p in sorted(given)
                                        if kinds[p] == "interpolated"}})
    approx = listed("van Regemorter") + listed("one")
    if approx:
        parts.append({"origin": "approximation", "formula": VAN_REGEMORTER_FORMULA,
                      "count": len(approx), "with f_ij": len(listed("van Regemorter")),
                      "Y = 1": listed("one"), "clipped values": clipped,
                      "stated extremes placed": placed})
    record = {"T": T, "pairs": len(pairs), "bounds": list(bounds), "parts": parts}
    return tables, record


# ---------------------------------------------------------------------------
# Photoionization cross sections: the Opacity Project tables


def structure_of(nu: list[str]) -> str:
    steps = [dec(b) - dec(a) for a, b in zip(nu, nu[1:])]
    if any(s > 0 for s in steps):
        return "rise"
    return "repeat" if any(s == 0 for s in steps) else "strict"


def cross_sections(ion: str, src, columns: dict[int, int], groups: list[tuple[int, ...]],
                   telling: list[tuple[int, int, int, str]], sigma_max: str,
                   nu_span: tuple[str, str], shapes: dict[str, int], zeros: int,
                   unknown: dict[tuple[int, int], str], K: int) -> tuple[dict, dict]:
    """The published tables of `ion`, descending in frequency as the source holds them.

    Frequencies are written with six significant digits (the digits the
    conversion from Rydberg can carry), cross sections with the digits of the
    source (at most four). `telling` = (term, column, row, value) entries
    that are given; they must agree with the source at their digits and are
    stored as written in every table of the term's group. `unknown` names the
    missing values: each is filled with the geometric mean of the cross
    sections of its neighbouring columns.
    """
    raw = json.loads(data().text(src.files[0]))
    tables = {}
    for key, (nu, sigma) in raw.items():
        k = int(key)
        nu_t = [round_sig(repr(v), 6) for v in nu]
        sigma_t = [None if v is None else shortest(v, 6) for v in sigma]
        tables[k] = (nu_t, sigma_t)
    if {k: len(t[0]) for k, t in tables.items()} != columns:
        raise DataError(f"{ion} cross sections: the column counts differ")
    filled = []
    for (k, c), how in unknown.items():
        sigma = tables[k][1]
        if sigma[c] is not None:
            raise DataError(f"{ion} cross section {k}, {c} is no longer unknown")
        value = math.sqrt(float(sigma[c - 1]) * float(sigma[c + 1]))
        sigma[c] = round_sig(repr(value), 4)
        filled.append({"term": k, "column": c, "value": sigma[c], "note": how})
    if any(v is None for _, s in tables.values() for v in s):
        raise DataError(f"{ion} cross sections: a value is missing")
    group_of = {k: g for g in groups for k in g}
    stored = []
    for k, c, row, value in telling:
        c %= columns[k]
        for member in group_of.get(k, (k,)):
            current = tables[member][row][c]
            if not rounds_to(current, value):
                raise DataError(f"{ion} cross section {member}, {c}, row {row}: {current} vs {value}")
            tables[member][row][c] = value
        stored.append({"term": k, "column": c, "row": row, "value": value})
    top = max(dec(v) for _, s in tables.values() for v in s)
    if not rounds_to(str(top), sigma_max):
        raise DataError(f"{ion} cross sections: largest value {top}")
    for _, s in tables.values():
        for c, v in enumerate(s):
            if dec(v) == top:
                s[c] = sigma_max
    for g in groups:
        if any(tables[k] != tables[g[0]] for k in g):
            raise DataError(f"{ion} cross sections: group {g} differs")
    found = {"strict": 0, "repeat": 0, "rise": 0}
    for nu, _ in tables.values():
        found[structure_of(nu)] += 1
    if found != shapes:
        raise DataError(f"{ion} cross sections: table shapes {found}")
    nus = [dec(v) for nu, _ in tables.values() for v in nu]
    if (min(nus), max(nus)) != (dec(nu_span[0]), dec(nu_span[1])):
        raise DataError(f"{ion} cross sections: frequencies span {min(nus)} to {max(nus)}")
    n_zero = sum(dec(v) == 0 for _, s in tables.values() for v in s)
    if n_zero != zeros:
        raise DataError(f"{ion} cross sections: {n_zero} zeros")
    parts = [{"origin": "published", "source": src.key, "tables": len(tables),
              "columns": sum(columns.values()),
              "digits": "frequencies to six significant digits; cross sections with the source's "
                        "digits (cm2 = Mb x 1e-18)",
              "order": "descending frequency, as the Opacity Project tables reversed; repeated "
                       "frequencies and the stated rises kept"}]
    if stored or sigma_max:
        parts.append({"origin": "given", "entries": stored,
                      "largest cross section": sigma_max,
                      "note": "given values agree with the source to their digits and are stored "
                              "as written in every table of their J group"})
    if filled:
        parts.append({"origin": "approximation", "entries": filled,
                      "formula": "geometric mean of the cross sections of the two neighbouring "
                                 "columns (log interpolation halfway between them)"})
    record = {"origin": "mixed", "count": len(tables), "empty": sorted(
        set(range(K)) - set(tables)), "parts": parts,
        "checks": [f"{v} tables {k}" for k, v in shapes.items()] + [
            f"{zeros} zero cross sections", f"frequencies {nu_span[0]} to {nu_span[1]}",
            "equal tables in every stated J group"]}
    return tables, record


# ---------------------------------------------------------------------------
# C I


I_I, I_II, I_III = "11.2601823623863", "24.3793473419881", "47.8881366396517"
A_H_SUN = "0.000316228"

# Energies in eV fixed for C I; 81 and 82 share one value, 134 lies below 133.
GIVEN_E_I = {
    0: "0", 1: "0.0020678338344999997", 2: "0.0053763679697", 3: "1.2638600396464",
    4: "2.684048317181", 5: "4.1828142804266", 6: "7.48026482627368",
    81: "10.70836022531163", 82: "10.70836022531163", 133: "10.989631119147989",
    134: "10.989449149770552", 153: "11.055040839000892", 154: "11.105144452810828",
    155: "11.108903774721949", 156: "11.127241325166294", 157: "11.132084192006694",
}
# Neighbours whose energies do not rise: [81] = [82] and [134] < [133].
E_EXCEPTIONS_I = {(81, 82), (133, 134)}
WEIGHTS_OTHER_I = {"_10f57": 28, "_3f579": 48, "_3124f3": 8, "_335f7": 48, "_315f3": 8,
                   "_336f7": 28, "_127f5": 28, "_337f7": 16, "_37f5": 12, "_227f3": 8,
                   "_SL3": 84, "_SL1": 27, "_SL3o": 66, "_SL1o": 48}


def longest_rise(candidates: list[tuple[int, Decimal]]) -> set[int]:
    """Indices of the longest strictly rising run (not necessarily contiguous) of
    (index, value) pairs in index order; ties keep the earlier run."""
    length, before = [], []
    for a, (_, v) in enumerate(candidates):
        best, prev = 1, None
        for b in range(a):
            if candidates[b][1] < v and length[b] + 1 > best:
                best, prev = length[b] + 1, b
        length.append(best)
        before.append(prev)
    if not candidates:
        return set()
    end = max(range(len(candidates)), key=lambda a: (length[a], -a))
    chosen = set()
    while end is not None:
        chosen.add(candidates[end][0])
        end = before[end]
    return chosen


def energies_c_i(labels: list[str], g: list[str]) -> tuple[list[str], dict]:
    """Given energies; then NIST term energies that keep the rise between the given
    ones (the longest rising selection of them); every other term the hydrogenic
    estimate I - Ry / n^2 of its outer electron where that fits between its
    neighbours, else the midpoint of its neighbours."""
    rows = csv_rows(LEVELS.files[0])
    if [r["label"] for r in rows] != labels:
        raise DataError("C I energies: the level table has other terms")
    published = {}
    for k, r in enumerate(rows):
        if r["E_NIST_eV"] and r["g_NIST"] and dec(r["g_NIST"]) == dec(g[k]):
            published[k] = r["E_NIST_eV"]
    near = {}
    for k, v in GIVEN_E_I.items():
        if k in published:
            near[k] = float(abs(dec(published[k]) - dec(v)))
            if near[k] > 2e-4:
                raise DataError(f"C I energy {k}: NIST {published[k]}, given {v}")
    E: dict[int, str] = dict(GIVEN_E_I)
    anchors = sorted(GIVEN_E_I)
    kept = set()
    for a, b in zip(anchors, anchors[1:]):
        lo, hi = dec(E[a]), dec(E[b])
        inside = [(k, dec(published[k])) for k in range(a + 1, b)
                  if k in published and lo < dec(published[k]) < hi]
        kept |= longest_rise(inside)
    for k in kept:
        E[k] = published[k]
    hydrogenic, midpoint = [], []
    ionization = dec(I_I)
    for k in range(len(labels)):
        if k in E:
            continue
        prev = dec(E[k - 1])
        nxt = dec(E[min(j for j in E if j > k)])
        estimate = hydrogenic_energy(ionization, principal(labels[k]))
        if prev < estimate < nxt:
            E[k] = round_sig(str(estimate), 10)
            hydrogenic.append(k)
        else:
            E[k] = round_sig(str((prev + nxt) / 2), 10)
            midpoint.append(k)
    values = [E[k] for k in range(len(labels))]
    for k in range(len(values) - 1):
        a, b = dec(values[k]), dec(values[k + 1])
        if (k, k + 1) == (81, 82):
            ok = a == b
        elif (k, k + 1) == (133, 134):
            ok = b < a
        else:
            ok = a < b
        if not ok or b >= ionization:
            raise DataError(f"C I energies {k}, {k + 1}: {values[k]}, {values[k + 1]}")
    no_value = sorted(k for k in range(len(labels)) if k not in published and k not in GIVEN_E_I)
    breaking = sorted(k for k in published if k not in kept and k not in GIVEN_E_I)
    record = {
        "origin": "mixed", "count": len(labels),
        "rule": "given values; then the NIST term energy of every other term, kept where it "
                "rises between the given values (the longest rising selection between two given "
                "terms); each remaining term the hydrogenic estimate I - Ry / n^2 of its outer "
                "electron where that lies between its neighbours, else their midpoint",
        "parts": [
            {"origin": "given", "count": len(GIVEN_E_I), "entries": sorted(GIVEN_E_I),
             "note": "NIST differs from the given values by up to "
                     f"{max(near.values()):.1e} eV; stored as given"},
            {"origin": "published", "source": LEVELS.key, "count": len(kept),
             "entries": sorted(kept), "column": "E_NIST_eV",
             "note": "statistical-weight means of the NIST level energies, digits as read"},
            {"origin": "approximation", "count": len(hydrogenic) + len(midpoint),
             "formula": f"E = I - Ry / n^2 (Ry = {RYDBERG_EV_TEXT} eV, n of the outer electron) "
                        "where it lies between the neighbouring energies, else the midpoint of "
                        "the neighbours; ten significant digits",
             "hydrogenic": hydrogenic, "midpoint": midpoint,
             "without a NIST value": no_value, "NIST value breaks the rise": breaking},
        ],
        "exceptions to the rise": ["81 = 82", "134 < 133"],
    }
    return values, record


T_BLOCK_A = ["1000", "2500", "5000", "10000", "20000", "30000", "40000", "50000", "100000",
             "200000", "500000"]
# 31622 K, not 31623: the grid is written so.
T_BLOCK_B = ["1000", "1780", "3160", "5620", "10000", "17780", "31622", "56230", "100000",
             "177830", "316230"]


def block_b_pairs() -> list[tuple[int, int]]:
    twelve = [39, 40, 41, 42, 43, 44, 45, 49, 50, 51, 53, 55]
    rows = {i: twelve for i in (0, 1, 2, 6, 7, 8, 10, 12, 13, 15, 16, 17, 18, 21, 26, 27, 28)}
    rows.update({i: [38, 46, 47, 48, 58] for i in (3, 4, 9, 11, 19, 20, 22, 33, 34)})
    rows[14] = [*range(39, 46), *range(49, 56)]
    rows.update({i: [*range(39, 46), 49, 50, 51, 53, 55, 56, 57] for i in (29, 35)})
    rows.update({i: [*range(39, 46), *range(49, 58)] for i in (36, 37)})
    pairs = sorted((i, j) for i, js in rows.items() for j in js)
    assert len(pairs) == 323
    return pairs


def row_text(text: str) -> dict[int, str]:
    return dict(enumerate(text.split()))


def cooling(ion: str, first: str, top: str, T_top: str, plateau: int, last: str):
    """The cooling column of a carbon ion: the given first and last values and
    the largest value, stated at T_top and held for `plateau` more points."""
    peak = grid_point(T_top)
    values, record = cooling_column(ion, {0: first, peak: top, 188: last},
                                    stated_max=(top, peak, peak + plateau))
    record["row 1"]["citation year"] = "docstrings date the tables by their 2011 preprint"
    return values, record


C_I_F_GIVEN = {
    (0, 21): "0.058", (0, 29): "0.0923", (11, 157): "0.02345", (14, 76): "7.41e-06",
    (22, 155): "0.0004748", (26, 154): "0.0001458", (29, 154): "0.0006636",
    (30, 154): "0.0005641", (32, 67): "0.00371", (32, 113): "0.00137", (32, 155): "0.005356",
    (34, 155): "0.0005259", (85, 144): "0.0132", (2, 124): "5.5e-07", (97, 108): "2.13",
}
C_I_SIGMA_GROUPS = [
    (0, 1, 2), (6, 7, 8), (12, 13, 14), (16, 17, 18), (23, 24, 25), (26, 27, 28), (29, 30, 31),
    (35, 36, 37), (39, 40, 41), (43, 44, 45), (52, 53, 54), (55, 56, 57), (64, 65, 66),
    (68, 69, 71), (76, 78, 81), (77, 79, 82), (80, 83, 84), (91, 93, 94), (99, 101, 105),
    (100, 102, 104), (103, 106, 107), (120, 122, 127), (121, 123, 126), (124, 128, 129),
    (134, 137, 138), (146, 147),
]
C_I_SIGMA_TELLING = [
    (0, 0, 0, "3.28978e+17"), (0, 0, 1, "1.73e-20"), (0, -1, 0, "2.76836e+15"),
    (0, -1, 1, "1.78e-17"),
    (152, 0, 0, "2.52071e+16"), (152, 0, 1, "9.72e-23"), (152, -1, 0, "5.13527e+13"),
    (152, -1, 1, "6.59e-17"), (152, 759, 0, "2.2566e+15"), (152, 760, 0, "3.25494e+15"),
    (153, 0, 0, "2.52075e+16"), (153, 0, 1, "1.1e-22"), (153, -1, 0, "5.14399e+13"),
    (153, -1, 1, "9.01e-17"),
    (5, -2, 0, "3.02514e+15"), (5, -1, 0, "2.44693e+16"),
]


def c_i() -> Ion:
    text = "C I"
    labels = LABELS_I
    g = weights_from_labels(labels, WEIGHTS_OTHER_I)
    E, E_record = energies_c_i(labels, g)
    Lambda, Lambda_record = cooling("c_i", "6.6e-21", "3.24e-18", "1890000", 4, "1.24e-18")
    rows = set(range(68)) - {5} | {73, 74, 85, 87, 90, 96, 97, 108}
    f, f_record = oscillator_strengths(
        "C I", [float(e) for e in E], labels, g, I_I, 0, rows, set(range(7, 158)), 135, 1073,
        C_I_F_GIVEN, ("5.5e-07", "2.13"),
        [(LEVELS, LEVELS.files[1], LEVELS.files[3], "f_NIST", "NIST_levels"),
         (CMFGEN_LINES, CMFGEN_LINES.files[0], CMFGEN_LINES.files[2], "f_CMFGEN", "CMFGEN_levels")],
        rate_files(0))
    # Van Regemorter's estimate holds for allowed lines only: a forbidden or
    # intercombination pair keeps the collision strength it has without the
    # oscillator strength of its radiative rate.
    f_collisions = f_without_radiative_rates(f, f_record)
    # Block A: every pair among the terms 0-37; the pair 28-29 stands at [29][28].
    pairs_a = sorted([(i, j) for i in range(38) for j in range(i + 1, 38) if (i, j) != (28, 29)]
                     + [(29, 28)])
    published_a = {tuple(int(x) for x in key.split(",")): [repr(v) for v in values]
                   for key, values in json.loads(data().text(WANG_2013.files[0])).items()}
    if set(published_a) != set(pairs_a):
        raise DataError("C I block A: the published pairs differ")
    given_a = {
        (0, 1): row_text("0.0357 0.17 0.319 0.424 0.473 0.488 0.495 0.5 0.506 0.488 0.4"),
        (29, 28): row_text("0.492 1 1.36 1.5 1.37 1.23 1.13 1.07 0.945 0.933 1.07"),
        (36, 37): {9: "0.976", 10: "0.692"},
    }
    tables_a, record_a = collision_block(
        "C I block A", T_BLOCK_A, pairs_a, published_a, WANG_2013.key, given_a, f_collisions, E,
        g, False,
        ("3.4e-07", "340"), {})
    given_b = {(0, 39): {0: "1.68e-14", 9: "0.0189", 10: "0.0155"},
               (37, 57): {0: "1.09e-09", 9: "10.2", 10: "8.26"}}
    tables_b, record_b = collision_block(
        "C I block B", T_BLOCK_B, block_b_pairs(), {}, "", given_b, f_collisions, E, g, False,
        ("8.23e-15", "652"), {"min": None, "max": None})
    record_b["note"] = ("no published source of these tables is held; the stated smallest and "
                        "largest values are placed in the approximated tables that come closest")
    sigma, sigma_record = cross_sections(
        "C I", OPACITY_C_I, SIGMA_COLUMNS_I, C_I_SIGMA_GROUPS, C_I_SIGMA_TELLING, "4.06e-14",
        ("5.13527e+13", "3.28978e+17"), {"strict": 77, "repeat": 63, "rise": 2}, 1010,
        {(152, 759): "not published: no source holds this cross section"}, len(labels))
    sigma_record["not published"] = [
        "term 152 column 759: the cross section (filled as stated under approximation)",
        "terms 146, 147, 149, 150, 151, 153: the place of one repeated column each, a "
        "reconstruction (the column count is certain, its position is not)"]
    first = OPACITY_C_I.citation
    lines = f"NIST (2013 lines), {CMFGEN_LINES.citation}"
    return Ion(
        name="c_i", text=text, labels=labels,
        summary="158 terms of neutral carbon, fine-structure levels of the low terms.",
        doc=(f"{text} data by {first}, {CMFGEN_LINES.citation}, {WANG_2013.citation}, "
             f"{VAN_REGEMORTER}, NIST\n"
             f"({NIST_URL}), TOPBASE\n({TOPBASE_URL}), {COOLING_PREPRINT}\n({COOLING.url}).\n"),
        getters=[
            Cooling("Lambda_vs_T", cooling_doc(text, citation=COOLING_PREPRINT), Lambda_record,
                    values=Lambda),
            Collisions("f_vs_T_KK",
                       f"{text} effective collision strengths by {WANG_2013.citation}, "
                       f"{VAN_REGEMORTER} (estimates),\n{lines} (line strengths).",
                       {"origin": "mixed", "count": 1026, "columns": 11,
                        "block A": record_a, "block B": record_b,
                        "empty": "every other entry, [28][29] included (its table is at [29][28])"},
                       blocks=[Block(T_BLOCK_A, tables_a), Block(T_BLOCK_B, tables_b)]),
            Vector("E_K", f"{text} energies by NIST (2013 levels; estimates where missing).",
                   E_record, values=E),
            scalars({"i": "0", "Z": "6", "M": "12", "I": I_I, "A_H_sun": A_H_SUN}),
            Matrix("f_KK", f"{text} oscillator strengths by {lines} (estimates where missing); "
                           "forbidden and intercombination lines from the radiative rates of "
                           f"{radiative_rate_sources(f_record, NIST_RATES, CMFGEN_RATES)}.",
                   f_record, entries=f),
            CrossSections("sigma_vs_nu_K",
                          f"{text} photoionization cross sections by {first}, TOPBASE\n"
                          f"({TOPBASE_URL})",
                          sigma_record, tables=sigma),
            Vector("g_K", f"{text} statistical weights by NIST (2013 levels).",
                   {"origin": "given", "count": len(g),
                    "rule": "2J + 1 for a label closing in J; (2S+1)(2L+1) for a whole term; "
                            "the 14 terms outside the LS form as listed"}, values=g),
        ],
    )


# ---------------------------------------------------------------------------
# C II and C III


C_II_F_GIVEN = {
    (0, 6): "0.463", (0, 8): "0.328", (5, 49): "0.000555", (9, 13): "0.147", (12, 50): "0.00045",
    (17, 34): "0.0335", (18, 34): "0.00139", (19, 41): "0.171", (22, 40): "0.00869",
    (37, 39): "0.000253", (38, 75): "9.37e-05", (7, 10): "1.23e-07", (61, 62): "3.32",
}
C_II_SIGMA_GROUPS = [(1, 2, 3), (6, 7), (14, 15), (16, 17, 18), (19, 20), (21, 22), (25, 26),
                     (27, 28), (33, 34, 35, 36), (37, 38), (46, 47, 48), (54, 55)]
C_II_SIGMA_TELLING = [
    (1, 0, 0, "5.11324e+16"), (1, 0, 1, "2.65e-20"), (1, -1, 0, "6.04396e+15"),
    (1, -1, 1, "9.76e-18"),
    (44, 0, 0, "5.25475e+16"), (44, 0, 1, "1.52e-21"), (44, -1, 0, "1.78541e+15"),
    (44, -1, 1, "4.48e-18"),
    (66, 0, 0, "5.23565e+16"), (66, 0, 1, "2.11e-23"), (66, -1, 0, "1.41197e+14"),
    (66, -1, 1, "1.52e-17"),
    (49, 74, 0, "4.55448e+15"), (49, 75, 0, "5.84545e+15"),
    (54, 0, 0, "3.17602e+16"), (54, 80, 0, "4.47782e+15"), (54, 81, 0, "5.64503e+15"),
    (54, -2, 0, "2.82173e+14"), (54, -1, 0, "3.19861e+16"),
    (32, 0, 0, "6.69644e+16"), (32, -2, 0, "6.30647e+14"), (32, -1, 0, "7.00102e+16"),
]


def c_ii() -> Ion:
    text = "C II"
    labels = LABELS_II
    E = [e for e, _ in LEVELS_II]
    g = [w for _, w in LEVELS_II]
    Lambda, Lambda_record = cooling("c_ii", "1.6e-21", "2.71e-18", "1540000", 5, "1.19e-18")
    rows = set(range(60)) | {61, 62, 63, 64, 67}
    columns = set(range(4, 77)) - {18, 60, 69, 70}
    f, f_record = oscillator_strengths(
        "C II", [float(e) for e in E], labels, g, I_II, 1, rows, columns, 69, 612, C_II_F_GIVEN,
        ("1.23e-07", "3.32"),
        [(LEVELS, LEVELS.files[2], LEVELS.files[4], "f_NIST", "NIST_levels"),
         (CMFGEN_LINES, CMFGEN_LINES.files[1], CMFGEN_LINES.files[3], "f_CMFGEN", "CMFGEN_levels")],
        rate_files(1))
    # Every pair among the terms 0-23 but the three even S - odd S pairs, whose
    # collision strength vanishes in LS coupling.
    pairs = [(i, j) for i in range(24) for j in range(i + 1, 24)
             if (i, j) not in {(5, 10), (8, 10), (10, 13)}]
    given = {
        (0, 1): row_text("0.229 0.23 0.231 0.229 0.228 0.228 0.221 0.205 0.181 0.154 0.126"),
        (0, 2): {0: "0.51", 1: "0.512", 9: "0.344", 10: "0.285"},
        (22, 23): {0: "2.67", 10: "0.691"},
    }
    tables, collision_record = collision_block(
        "C II", T_BLOCK_B, pairs, {}, "", given, f_without_radiative_rates(f, f_record), E, g,
        True, ("0.00168", "1390"),
        {"min": (10, 21), "max": (20, 23)})
    collision_record.update({
        "origin": "mixed", "count": len(pairs), "columns": 11,
        "note": "the published tables (Wilson, Bell & Hudson 2005) are not held here",
        "empty": "[5][10], [8][10], [10][13], every pair with a term above 23 and every entry "
                 "on or below the diagonal"})
    sigma, sigma_record = cross_sections(
        "C II", OPACITY_C_II, SIGMA_COLUMNS_II, C_II_SIGMA_GROUPS, C_II_SIGMA_TELLING, "3.11e-14",
        ("1.41197e+14", "7.50143e+16"), {"strict": 39, "repeat": 10, "rise": 10}, 200, {},
        len(labels))
    return Ion(
        name="c_ii", text=text, labels=labels,
        summary="77 terms of singly ionized carbon.",
        doc=(f"{text} data by {CMFGEN_LINES.citation}, {VAN_REGEMORTER}, NIST\n({NIST_URL}), "
             f"TOPBASE\n({TOPBASE_URL}), {COOLING_PREPRINT}\n({COOLING.url}).\n"),
        getters=[
            Cooling("Lambda_vs_T", cooling_doc(text, citation=COOLING_PREPRINT), Lambda_record,
                    values=Lambda),
            Collisions("f_vs_T_KK",
                       f"{text} effective collision strengths by {VAN_REGEMORTER} (estimates), "
                       f"NIST and {CMFGEN_LINES.citation} (line strengths).",
                       collision_record, blocks=[Block(T_BLOCK_B, tables)]),
            Vector("E_K", f"{text} energies by NIST.",
                   {"origin": "given", "count": len(E),
                    "note": "NIST term energies (about 4e-3 eV above NIST 2013 throughout)"},
                   values=E),
            scalars({"i": "1", "Z": "6", "M": "12", "I": I_II, "A_H_sun": A_H_SUN}),
            Matrix("f_KK", f"{text} oscillator strengths by NIST, {CMFGEN_LINES.citation} "
                           "(estimates where missing); forbidden and intercombination lines from "
                           "the radiative rates of "
                           f"{radiative_rate_sources(f_record, NIST_RATES, CMFGEN_RATES, CHIANTI_RATES)}.",
                   f_record, entries=f),
            CrossSections("sigma_vs_nu_K",
                          f"{text} photoionization cross sections by {OPACITY_C_II.citation}, "
                          f"TOPBASE\n({TOPBASE_URL}).",
                          sigma_record, tables=sigma),
            Vector("g_K", f"{text} statistical weights by NIST.",
                   {"origin": "given", "count": len(g),
                    "rule": "2J + 1 from the closing number, (2S+1)(2L+1) for a whole term, "
                            "the joined groups as listed; 2p3 2Do has 8"}, values=g),
        ],
    )


def c_iii() -> Ion:
    text = "C III"
    return one_term_ion(
        name="c_iii", text=text, label="LS_He_2s2_1S",
        summary="the 2s2 1S ground term of doubly ionized carbon (one term).",
        doc=(f"{text} data by NIST ({NIST_URL}),\n{COOLING_PREPRINT} ({COOLING.url}).\n"),
        cooling=cooling("c_iii", "5.33e-22", "1.67e-18", "1020000", 5, "5.75e-19"),
        scalar_values={"i": "2", "Z": "6", "M": "12", "I": I_III, "A_H_sun": A_H_SUN},
        weight="1", weight_record={"values": ["1"]},
        # The weights docstring names no source: "?" stands where it would.
        first={"Lambda_vs_T": cooling_doc(text, citation=COOLING_PREPRINT),
               "g_K": f"{text} statistical weights by ?."},
    )


def ions() -> list[Ion]:
    return [c_i(), c_ii(), c_iii()]
