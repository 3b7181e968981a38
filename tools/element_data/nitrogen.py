"""Nitrogen: N I (59 terms, the highest of them superlevels) and N II (its
ground term, the continuum of N I).

Given in full: the N I energies, weights, principal quantum numbers (those of
the model atom's superlevels, not the ones the labels name), the scalars of
both ions, the per-term column counts of the cross-section tables; given as
single entries: the collision rate coefficients of (0, 1) at 5000 and 47000 K,
the ground row of the oscillator strengths, the stated extremes, the first
frequency of the ground-term cross sections and the stated points of both
cooling rows.

The N I collision tables are described by rate coefficients of excitation in
cm3 s-1, while the tables hold effective collision strengths (what the
collisional-excitation rate takes). The tables are therefore built in two
steps: rate coefficients on the 15-point grid (four significant digits: given
values, then the stand-in calculation, then van Regemorter's approximation,
clipped into the stated range), then each one transformed into the effective
collision strength that gives it back,

    Y = q g_i sqrt(T) exp((E_j - E_i) / (k T)) / 8.62913210858377e-06,

with the N I energies and weights and k = 8.617333262e-05 eV K-1, stored with
the fewest significant digits (at least four) that reproduce q to its four.

Published data that only come near the original ones (other calculations or
grids) are recorded as such in the provenance:
- collisions among the terms 0-17: Tayal's (2006) fine-structure effective
  collision strengths as distributed by CHIANTI, summed over the levels of each
  term; pairs with a 4p term (18-23), which that calculation lacks: van
  Regemorter's formula;
- oscillator strengths: multiplet values of the CMFGEN N I line list and of
  NIST; the rest of the 743 cells: hydrogenic (Kramers) values;
- cross sections: the Opacity Project tables (TOPbase) resampled onto the
  column counts and frequency bounds.
"""

from __future__ import annotations

import csv
import io
import math
import re

import numpy as np
from scipy.interpolate import CubicSpline

from approximations import (
    BOLTZMANN_EV, RATE_CONSTANT, RYDBERG_EV, SELECTION_RULES_TEXT, STRONG_LINES_TEXT, clip,
    effective_n, intercombination_factor, kramers_f, loglog_interpolate, missing_strong_lines,
    radiative_rate_lines, read_cmfgen_rates, read_stout, read_topbase, selection_rule_estimate,
    term_data, term_map_rate_files, upsilon_from_rate, van_regemorter,
)
from generate_elements import (
    COOLING, COOLING_PREPRINT, NIST_URL, TOPBASE_URL, Block, Collisions, Cooling, CrossSections,
    DataError, Ion, Matrix, Vector, above, below, cited, cooling_column, cooling_doc, data, dec,
    f_without_radiative_rates, grid_point, one_term_ion, pair_key, radiative_rate_entries,
    radiative_rate_sources, round_sig, scalars, source, wrapped,
)

K = 59
LABELS = """
LS_He_2s2_2p3_4So LS_He_2s2_2p3_2Do LS_He_2s2_2p3_2Po LS_He_2s2_2p2_3P_3s_4P LS_He_2s2_2p2_3P_3s_2P
LS_He_2s_2p4_4P LS_He_2s2_2p2_3P_3p_2So LS_He_2s2_2p2_3P_3p_4Do LS_He_2s2_2p2_3P_3p_4Po
LS_He_2s2_2p2_3P_3p_4So LS_He_2s2_2p2_3P_3p_2Do LS_He_2s2_2p2_3P_3p_2Po LS_He_2s2_2p2_1D_3s_2D
LS_He_2s2_2p2_3P_4s_4P LS_He_2s2_2p2_3P_4s_2P LS_He_2s2_2p2_3P_3d_2P LS_He_2s2_2p2_3P_3d_4D
LS_He_2s2_2p2_3P_3d_2D LS_He_2s2_2p2_3P_4p_2So LS_He_2s2_2p2_3P_4p_4Do LS_He_2s2_2p2_3P_4p_4Po
LS_He_2s2_2p2_3P_4p_2Do LS_He_2s2_2p2_3P_4p_4So LS_He_2s2_2p2_3P_4p_2Po LS_He_2s2_2p2_3P_5s_4P
LS_He_2s2_2p2_3P_5s_2P LS_He_2s2_2p2_3P_4d_4F LS_He_2s2_2p2_3P_4f_D LS_He_2s2_2p2_1D_3p_2Fo
LS_He_2s2_2p2_3P_5p_2So LS_He_2s2_2p2_3P_5p_4Do LS_He_2s2_2p2_3P_5p_4So LS_He_2s2_2p2_3P_5p_2Do
LS_He_2s2_2p2_1D_3p_2Po LS_He_2s2_2p2_3P_6s_4P LS_He_2s2_2p2_3P_5d_2F LS_He_2s2_2p2_3P2_5f
LS_He_2s2_2p2_3P_6p_4Do _k2o LS_He_2s2_2p2_3P_7s_4P LS_He_2s2_2p2_3Po_6f LS_He_2s2_2p2_3P_7p_4Do
_k1e _k3o LS_He_2s2_2p2_3P_8s_4P _k4o _k5o _k6o LS_He_2s2_2p2_3P_9s_4P _k7o _k8o
LS_He_2s2_2p2_3P_10s_4P _k9o LS_He_2s2_2p2_3P_10s_2P _k10o LS_He_2s2_2p2_3P_11s_2P _k11o
LS_He_2s2_2p2_3P_12s_2P _k12o
""".split()

# Energies in eV above the ground term, as stored.
E_K = """
0 2.383961805281622 3.5756023424710524 10.332297414556326 10.686544069132044 10.927031077820594
11.602633587212447 11.758386347961348 11.84171310411402 11.99557545115908 12.005824214703246
12.124905017431468 12.356714278663533 12.856402481861776 12.91866094742739 12.98939653920956
13.019245514022055 13.03497689087413 13.201564770133135 13.244405324662461 13.268039962481593
13.294203147530059 13.321559431352144 13.34256105497594 13.623905730960292 13.648320686560306
13.67881805135418 13.693833420058047 13.726694980647016 13.769797405654852 13.79212037510752
13.82440782230693 13.871921267765966 13.924814927400758 13.980186100125517 13.999505375487256
13.999879239846976 14.051211147289727 14.115605685220327 14.150945189008702 14.156096758660219
14.19810417052518 14.238618680793905 14.242124081004372 14.254623516265376 14.257166381176274
14.288814458285552 14.308196790172653 14.31678889622249 14.321557722235744 14.353019702570037
14.357005187629325 14.366601611629461 14.376678356211478 14.39771558379847 14.408254915219288
14.431205583907852 14.440842338939362 14.4543854678428
""".split()
G_K = ("4 10 6 12 6 12 2 20 12 4 10 6 10 12 6 60 20 10 2 20 12 10 4 6 12 6 90 136 14 2 38 4 10 6 "
       "52 218 138 42 14 270 330 46 176 164 330 214 8 276 548 374 280 374 450 86 252 114 266 212 "
       "76").split()
# The model atom's principal quantum numbers (not those of the labels).
N_K = ("1 1 1 1 1 1 2 2 2 2 2 2 2 2 2 2 2 3 3 3 3 3 3 3 3 3 3 4 4 4 4 4 4 4 4 5 5 5 5 5 5 6 6 6 6 "
       "7 7 7 7 8 8 8 9 9 9 10 11 12 13").split()
# Columns of the photoionization tables of the terms 0-32 (the others have none).
COLUMNS = [int(n) for n in (
    "114 236 282 397 582 329 441 240 220 368 483 543 491 404 550 461 300 429 578 278 284 567 367 "
    "620 427 568 308 513 422 614 376 420 666").split()]

SCALARS_I = {"i": "0", "Z": "7", "M": "14", "I": "14.534134552992018", "A_H_sun": "7.24436e-05"}
SCALARS_II = {"i": "1", "Z": "7", "M": "14", "I": "29.569395818476977", "A_H_sun": "7.24436e-05"}

# Physical constants as the transition rates use them.
H_EV = 4.135667696e-15  # eV s

# --- collisions: rate coefficients in cm3 s-1 on 5000, 8000, ..., 47000 K
COLLISION_TERMS = 24
COLLISION_T = [str(T) for T in range(5000, 47001, 3000)]
Q_GIVEN = {((0, 1), 0): "4.142e-11", ((0, 1), 14): "7.353e-09"}
Q_MIN = "4.274e-24"
Q_MAX = ("4.328e-06", (14, 15), 14)
Q_DIGITS = 4

# CHIANTI N I levels (1-based, Tayal 2006) summed into each term.
STAND_IN_LEVELS = {
    0: [1], 1: [2, 3], 2: [4, 5], 3: [6, 7, 8], 4: [9, 10], 5: [11, 12, 13], 6: [14],
    7: [15, 16, 17, 18], 8: [19, 20, 21], 9: [22], 10: [23, 24], 11: [25, 26], 12: [27, 28],
    13: [29, 30, 31], 14: [32, 33],
    15: list(range(34, 45)),  # the 3d superlevel: 2P, 4F, 2F and 4P of 2p2(3P)3d
    16: [45, 46, 47, 48], 17: [49, 50],
}

# --- oscillator strengths: 743 cells in rows 0-55 and columns 3-58
F_GROUND = {3: "0.369", 4: "2.46e-05", 5: "0.263", 13: "0.0267", 14: "6.35e-05", 15: "0.124",
            16: "0.00803", 17: "0.000305", 24: "0.011", 25: "0.0002", 26: "0.0665",
            34: "0.00723", 35: "0.0355", 39: "0.026", 44: "0.0171", 48: "0.012", 51: "0.00102",
            53: "0.00783", 55: "0.00695", 57: "0.0114"}
F_COUNT = 743
F_ROWS = (0, 55)
F_COLUMNS = (3, 58)
F_MIN = "1.22e-06"
F_MAX = ("2.49", (52, 57))
F_DIGITS = 3

# --- cross sections of the terms 0-32
NU_FIRST_GROUND = "3.52137e+15"
NU_LAST = ("5.41668e+15", "6.56295e+15")  # smallest and largest last frequency
SIGMA_RANGE = ("2.97e-23", "4.6e-15")
RY_HZ = 3.2897774e15  # TOPbase photon energy in Ry -> frequency in s-1
NU_DIGITS = 6
SIGMA_DIGITS = 4

LEVELS = source(
    "nist_asd_2012", "Kramida et al. (2012)",
    "A. Kramida, Yu. Ralchenko, J. Reader & NIST ASD Team 2012, NIST Atomic Spectra Database "
    "(version 5.0): N I and N II level energies and weights",
    url=NIST_URL)
TAYAL = source(
    "tayal_2006", "Tayal (2006)",
    "S. S. Tayal 2006, ApJS 163, 207: e + N I effective collision strengths among 50 "
    "fine-structure levels, as distributed by CHIANTI 10.1 (scaled spline knots); a stand-in "
    "for the original N I rate coefficients, which are not available",
    files=("collisions/raw/chianti_other/n_1.scups", "collisions/raw/chianti_other/n_1.elvlc"))
N_LINES = source(
    "cmfgen_nist_n_i", "Hillier & Miller (1998)",
    "N I multiplet oscillator strengths summed from the CMFGEN N I line list (D. J. Hillier & "
    "D. L. Miller 1998, ApJ 496, 407; file of 12 Sep 2012) and from the NIST Atomic Spectra "
    "Database transition probabilities, as levels/README.md describes",
    files=("levels/derived/f_multiplets_N_I.csv",))
OPACITY = source(
    "topbase_n_i", "Cunto et al. (1993)",
    "Opacity Project photoionization cross sections of N I as distributed by TOPbase (Cunto, "
    "Mendoza, Ochsenbein & Zeippen 1993, A&A 275, L5), file p07.07 (149 LS states)",
    files=("photoionization/raw/topbase/p07.07.dat",),
    url=TOPBASE_URL)

# Radiative rates of the forbidden and intercombination lines, in this order.
NIST_RATES = source(
    "nist_n_i_rates", "NIST",
    "NIST Atomic Spectra Database: N I levels and radiative rates of all multipoles (E1, M1, "
    "E2; the 2P 1/2 - 3/2 rate from Froese Fischer & Tachiev 2004) as dumped for the Cloudy "
    "code (extract of 2013-12-05), levels mapped onto the terms by "
    "levels/derived/term_map_N_I.csv",
    files=("levels/raw/stout/n_1.nrg", "levels/raw/stout/n_1.tp",
           "levels/derived/term_map_N_I.csv"), url=NIST_URL)
CMFGEN_RATES = source(
    "cmfgen_n_i_rates", "Hillier & Miller (1998)",
    "D. J. Hillier & D. L. Miller 1998, ApJ 496, 407: atomic data of the CMFGEN code, N I "
    "levels and radiative rates (file of 12 Sep 2012), levels mapped onto the terms by "
    "levels/derived/term_map_N_I.csv (weights from the J of the level names)",
    files=("levels/raw/cmfgen/NIT_I_19apr23_osc_data", "levels/derived/term_map_N_I.csv"))
REGEMORTER = "van Regemorter (1962)"
KRAMERS = "Kramers (1923)"

REGEMORTER_FORMULA = ("Y = (8 pi / sqrt 3) g_i f (Ry / dE) P(dE / kT), P(y) = 0.276 e^y E1(y), "
                      "with the oscillator strength f of the pair; Y = 1 where f is 0")
KRAMERS_FORMULA = ("f = 32 / (3 pi sqrt 3) / (n_i^5 n_j^3) (1 / n_i^2 - 1 / n_j^2)^-3 with "
                   "n* = sqrt(Ry / (I - E)), for pairs of opposite parity: first those whose value "
                   "lies inside the stated range [1.22e-06, 2.49), strongest first, then the "
                   "others, nearest the range first (clipped to 2.48, under the stated largest)")



# ---------------------------------------------------------------------------
# Rate coefficients and effective collision strengths


def rate(Y: float, i: int, j: int, T: float) -> float:
    """Rate coefficient in cm3 s-1 from Y, in the order of operations of the
    collisional-excitation rate (N_e = 1)."""
    E = [float(e) for e in (E_K[i], E_K[j])]
    return (math.exp(-(E[1] - E[0]) / (T * BOLTZMANN_EV))
            * ((1.0 * RATE_CONSTANT) * T ** -0.5 / float(G_K[i])) * Y)


def upsilon(q: str, i: int, j: int, T: float) -> str:
    """Y that gives back the rate coefficient q (four digits) at T: the fewest
    significant digits, at least four, that do."""
    dE = float(E_K[j]) - float(E_K[i])
    exact = upsilon_from_rate(float(q), float(G_K[i]), dE, T)
    for digits in range(4, 18):
        Y = round_sig(repr(exact), digits)
        if dec(round_sig(repr(rate(float(Y), i, j, T)), Q_DIGITS)) == dec(q):
            return Y
    raise DataError(f"N I collisions ({i}, {j}) at {T} K: no Y gives back {q}")


def chianti_upsilon(T: np.ndarray) -> dict[tuple[int, int], np.ndarray]:
    """Effective collision strengths of every CHIANTI transition at T: natural
    cubic spline through the scaled knots, then Burgess & Tully descaling."""
    lines = data().text(TAYAL.files[0]).splitlines()
    data().text(TAYAL.files[1])
    result = {}
    n = 0
    while n + 2 < len(lines) and lines[n].split()[0] != "-1":
        head = lines[n].split()
        lo, hi = int(head[0]), int(head[1])
        dE, ttype, C = float(head[2]), int(head[6]), float(head[7])
        x_knots = [float(v) for v in lines[n + 1].split()]
        y_knots = [float(v) for v in lines[n + 2].split()]
        n += 3
        u = T / (dE * 157887.512)
        if ttype in (1, 4):
            x = 1 - math.log(C) / np.log(u + C)
        else:
            x = u / (u + C)
        y = CubicSpline(x_knots, y_knots, bc_type="natural")(x)
        Y = {1: lambda: y * np.log(u + math.e), 2: lambda: y, 3: lambda: y / (u + 1),
             4: lambda: y * np.log(u + C), 6: lambda: 10.0 ** y}[ttype]()
        result[(lo, hi)] = Y
    return result


def pair_upsilon(i: int, j: int, f: str, T: float) -> float:
    """Van Regemorter's Y of the pair (i, j) at T; 1 without an oscillator strength."""
    if dec(f) == 0:
        return 1.0
    return van_regemorter(float(G_K[i]), float(f), float(E_K[j]) - float(E_K[i]), T)


def collision_tables(f_KK: dict[tuple[int, int], str]) -> tuple[dict, dict]:
    T = np.array([float(t) for t in COLLISION_T])
    level_Y = chianti_upsilon(T)
    term_of = {level: term for term, levels in STAND_IN_LEVELS.items() for level in levels}
    for term, levels in STAND_IN_LEVELS.items():
        from_levels = sum(int(2 * float(j) + 1) for j in _elvlc_J(levels))
        if from_levels != int(G_K[term]):
            raise DataError(f"N I term {term}: stand-in levels weigh {from_levels}")
    summed: dict[tuple[int, int], np.ndarray] = {}
    for (lo, hi), Y in level_Y.items():
        a, b = term_of.get(lo), term_of.get(hi)
        if a is None or b is None or a == b:
            continue
        key = (min(a, b), max(a, b))
        summed[key] = summed.get(key, 0) + Y
    pairs = [(i, j) for i in range(COLLISION_TERMS) for j in range(i + 1, COLLISION_TERMS)]
    q: dict[tuple[int, int], list[str]] = {}
    origin: dict[tuple[int, int], str] = {}
    for i, j in pairs:
        if (i, j) in summed:
            Ys, origin[(i, j)] = summed[(i, j)], "stand-in"
        else:
            Ys = [pair_upsilon(i, j, f_KK.get((i, j), "0"), t) for t in T]
            origin[(i, j)] = "approximation"
        q[(i, j)] = [round_sig(repr(float(rate(float(Y), i, j, float(t)))), Q_DIGITS)
                     for Y, t in zip(Ys, T)]
    # Given values, then the stated range: the largest stated cell as given,
    # everything else clipped into (Q_MIN, Q_MAX), one unit of the last digit
    # inside; the largest stated cell and the smallest cell hold Q_MAX and
    # Q_MIN alone.
    given = dict(Q_GIVEN)
    top, top_pair, top_column = Q_MAX
    given[(top_pair, top_column)] = top
    clipped = []
    for (p, c), v in given.items():
        q[p][c] = v
    for p, row in q.items():
        for c, v in enumerate(row):
            if (p, c) in given:
                continue
            if dec(v) >= dec(top) or dec(v) < dec(Q_MIN) or dec(v) == 0:
                clipped.append(f"{pair_key(*p)}@{COLLISION_T[c]}")
                row[c] = below(top, Q_DIGITS) if dec(v) >= dec(top) else above(Q_MIN, Q_DIGITS)
    # The stated smallest value: where no cell reaches it, the weakest
    # approximated cell takes it (published values stay as they are).
    lowest_set = None
    if min(dec(v) for row in q.values() for v in row) != dec(Q_MIN):
        low = min((dec(v), p, c) for p, row in q.items() for c, v in enumerate(row)
                  if origin[p] == "approximation" and (p, c) not in given)
        q[low[1]][low[2]] = Q_MIN
        lowest_set = f"{pair_key(*low[1])}@{COLLISION_T[low[2]]}"
    if max(dec(v) for row in q.values() for v in row) != dec(top):
        raise DataError("N I collisions: the stated largest value is not the largest")
    tables = {p: [upsilon(v, p[0], p[1], float(t)) for v, t in zip(row, COLLISION_T)]
              for p, row in q.items()}
    stand_in = sorted(p for p, o in origin.items() if o == "stand-in")
    approx = sorted(p for p, o in origin.items() if o == "approximation")
    record = {
        "origin": "mixed", "count": len(tables), "columns": len(COLLISION_T), "T": COLLISION_T,
        "quantity": "effective collision strength Y, transformed from rate coefficients q of "
                    "excitation (cm3 s-1, four significant digits)",
        "transformation": "Y = q g_i sqrt(T) exp((E_j - E_i)/(k T)) / 8.62913210858377e-06 with "
                          "the N I E_K and g_K and k = 8.617333262e-05 eV K-1; Y has the fewest "
                          "significant digits (at least 4) with which the collisional-"
                          "excitation rate gives back q to four digits",
        "parts": [
            {"origin": "given", "entries": [f"{pair_key(*p)}@{COLLISION_T[c]}" for p, c in given],
             "note": "rate coefficients of (0, 1) at 5000 and 47000 K and the stated largest "
                     "value (14, 15) at 47000 K"},
            {"origin": "published", "source": TAYAL.key, "status": "near (stand-in)",
             "count": len(stand_in), "entries": [pair_key(*p) for p in stand_in],
             "rule": "natural cubic spline of the scaled knots, Burgess-Tully descaling, summed "
                     "over every fine-structure level pair of the two terms (term 15 = the "
                     "2p2(3P)3d 2P, 4F, 2F and 4P levels)"},
            {"origin": "approximation", "count": len(approx),
             "entries": [pair_key(*p) for p in approx],
             "formula": REGEMORTER_FORMULA,
             "note": "pairs the stand-in lacks: every pair with a 4p term (18-23), which it does "
                     "not include, and the pairs it has no transition for"},
        ],
        "clipped": {"range": [above(Q_MIN, Q_DIGITS), below(top, Q_DIGITS)], "entries": clipped,
                    "weakest approximated cell set to the stated minimum": lowest_set},
        "empty": "every other entry (the diagonal, every i > j and every pair with a term from "
                 "24 on)",
    }
    return tables, record


def _elvlc_J(levels: list[int]) -> list[str]:
    rows = {}
    for line in data().text(TAYAL.files[1]).splitlines():
        fields = line.split()
        if len(fields) >= 7 and fields[0].isdigit():
            rows[int(fields[0])] = fields[-3]
    return [rows[level] for level in levels]


# ---------------------------------------------------------------------------
# Oscillator strengths


def parity(label: str) -> int:
    """1 for odd terms: the trailing letter of a code label, else the sum of l
    over the subshells written in the label."""
    if label.startswith("_"):
        return 1 if label.endswith("o") else 0
    l_of = {"s": 0, "p": 1, "d": 2, "f": 3, "g": 4, "h": 5}
    total = 0
    for token in label.split("_"):
        m = re.fullmatch(r"\d+([spdfgh])(\d*)", token)
        if m:
            total += l_of[m[1]] * int(m[2] or 1)
    return total % 2


def n_star(k: int) -> float:
    return effective_n(float(E_K[k]), float(SCALARS_I["I"]))


def kramers(i: int, j: int) -> float:
    return kramers_f(n_star(i), n_star(j))


def oscillator_strengths() -> tuple[dict[tuple[int, int], str], dict]:
    """743 cells: the given ground row and largest cell; then the published
    multiplets of rows 1-55 (strongest first); then hydrogenic values of the
    remaining opposite-parity pairs, those inside the stated range first
    (strongest first), then the others (nearest the range first), until the
    count is reached; three significant digits, clipped into the
    stated range (one unit of the last digit inside it); (52, 57) holds the
    stated maximum and the weakest hydrogenic cell the stated minimum, each
    alone."""
    rows = list(csv.DictReader(io.StringIO(data().text(N_LINES.files[0]))))
    top, top_pair = F_MAX
    entries = {(0, j): v for j, v in F_GROUND.items()}
    entries[top_pair] = top
    published = []
    for r in rows:
        i, j = int(r["i"]), int(r["j"])
        value = r["f_NIST"] or r["f_CMFGEN"]
        inside = F_ROWS[0] < i <= F_ROWS[1] and F_COLUMNS[0] <= j <= F_COLUMNS[1]
        if not inside or (i, j) in entries:
            continue
        if value and dec(value) > 0:
            published.append((-dec(value), i, j, round_sig(value, F_DIGITS)))
    published.sort()
    wanted = F_COUNT - len(entries)
    chosen_published = published[:wanted]
    for _, i, j, v in chosen_published:
        entries[(i, j)] = v
    candidates = []
    for i in range(F_ROWS[0] + 1, F_ROWS[1] + 1):
        for j in range(max(i + 1, F_COLUMNS[0]), F_COLUMNS[1] + 1):
            if (i, j) in entries or parity(LABELS[i]) == parity(LABELS[j]):
                continue
            f = kramers(i, j)
            inside = dec(F_MIN) <= dec(round_sig(repr(f), F_DIGITS)) < dec(top)
            # inside the range: strongest first; then the rest, nearest the range first
            candidates.append((0, -f, i, j) if inside else (1, f, i, j))
    candidates.sort()
    candidates = [(-abs(f), i, j) for _, f, i, j in candidates]
    missing = F_COUNT - len(entries)
    if len(candidates) < missing:
        raise DataError(f"N I f: {len(candidates)} hydrogenic candidates for {missing} cells")
    # The hydrogenic values made to obey the E1 selection rules.
    terms = [term_data(label, int(g), parity(label) == 1) for label, g in zip(LABELS, G_K)]
    nist = {(int(r["i"]), int(r["j"])): float(r["f_NIST"]) for r in rows
            if r["f_NIST"] and float(r["f_NIST"]) > 0}
    spin = intercombination_factor(nist, terms)
    hydrogenic, kinds = [], {}
    for f, i, j in candidates[:missing]:
        value, kinds[(i, j)] = selection_rule_estimate(-f, terms[i], terms[j], spin["factor"],
                                                       float(above(F_MIN, F_DIGITS)))
        entries[(i, j)] = round_sig(repr(value), F_DIGITS)
        hydrogenic.append((i, j))
    clipped = []
    for p, v in entries.items():
        if p == top_pair or p[0] == 0:
            continue
        if dec(v) >= dec(top) or dec(v) < dec(F_MIN):
            clipped.append(pair_key(*p))
            entries[p] = below(top, F_DIGITS) if dec(v) >= dec(top) else above(F_MIN, F_DIGITS)
    # The stated smallest value: where no cell reaches it, the weakest
    # hydrogenic cell takes it (published values stay as they are).
    lowest_set = None
    if min(dec(v) for v in entries.values()) != dec(F_MIN):
        weakest = min((dec(entries[p]), p) for p in hydrogenic)
        entries[weakest[1]] = F_MIN
        lowest_set = pair_key(*weakest[1])
    if len(entries) != F_COUNT:
        raise DataError(f"N I f: {len(entries)} cells")
    strong = missing_strong_lines(nist, set(entries), terms)
    for p in strong:
        entries[p] = clip(round_sig(repr(nist[p]), F_DIGITS), above(F_MIN, F_DIGITS),
                          below(top, F_DIGITS))
    rows_used = [i for i, _ in entries]
    columns_used = [j for _, j in entries]
    if (min(rows_used), max(rows_used), min(columns_used), max(columns_used)) != F_ROWS + F_COLUMNS:
        raise DataError(f"N I f: rows {min(rows_used)}-{max(rows_used)}, columns "
                        f"{min(columns_used)}-{max(columns_used)}")
    # Forbidden and intercombination lines take their published radiative
    # rates, in place of a hydrogenic estimate or of 0.
    files = term_map_rate_files(
        list(csv.DictReader(io.StringIO(data().text(NIST_RATES.files[2])))),
        read_stout(data().text(NIST_RATES.files[0]), data().text(NIST_RATES.files[1])),
        NIST_RATES.key, read_cmfgen_rates(data().text(CMFGEN_RATES.files[0])), CMFGEN_RATES.key)
    estimates = set(hydrogenic) - set(strong)
    found, rates_record = radiative_rate_lines(
        files, terms, [float(e) for e in E_K], [float(g) for g in G_K], set(entries) - estimates)
    cells = len(entries)
    entries, rates_part, rates_not_met = radiative_rate_entries(
        entries, found, F_DIGITS, estimates, (F_MIN, top), rates_record)
    replaced = set(tuple(int(x) for x in e.split(",")) for e in rates_part["estimates replaced"])
    hydrogenic = [p for p in hydrogenic if p not in replaced]
    record = {
        "origin": "mixed", "count": len(entries),
        "parts": [
            {"origin": "given", "count": len(F_GROUND) + 1,
             "entries": [pair_key(0, j) for j in F_GROUND] + [pair_key(*top_pair)],
             "note": "the ground row and the stated largest value"},
            {"origin": "published", "source": N_LINES.key, "count": len(chosen_published),
             "entries": [pair_key(i, j) for _, i, j, _ in chosen_published],
             "rule": "multiplet f of rows 1-55, NIST where it has the pair, else CMFGEN; "
                     "three significant digits"},
            {"origin": "approximation", "count": len(hydrogenic),
             "entries": [pair_key(*p) for p in hydrogenic], "formula": KRAMERS_FORMULA,
             "rule": "the strongest remaining pairs until 743 cells are filled; three significant "
                     "digits; " + SELECTION_RULES_TEXT,
             "intercombination": [pair_key(*p) for p in hydrogenic
                                  if kinds[p] == "intercombination"],
             "forbidden": [pair_key(*p) for p in hydrogenic if kinds[p] == "forbidden"]},
            {"origin": "published", "source": N_LINES.key, "column": "f_NIST",
             "count": len(strong), "entries": [pair_key(*p) for p in strong],
             "rule": STRONG_LINES_TEXT + "; three significant digits",
             "note": "lines the 743 cells leave out: added to them"},
            rates_part,
        ],
        "selection rules": {
            "terms": "parity from the orbitals of the label or the closing o/e of a superlevel "
                     "code; multiplicity and J from the closing term symbol (J only where the "
                     "term is one level, as 2p3 4So); none for the superlevels, the nf groups "
                     "and 4f D",
            "intercombination factor": spin},
        **({"stated but not met": {
            **({"cell count": f"{len(entries)}, stated {F_COUNT}: "
                              + "; ".join(why for why in (
                                  "the strong lines hold their published values" if strong
                                  else "",
                                  f"{len(entries) - cells} forbidden and intercombination lines "
                                  "hold the oscillator strengths of their published radiative "
                                  "rates" if len(entries) != cells else "") if why)}
               if len(entries) != F_COUNT else {}),
            **rates_not_met}} if len(entries) != F_COUNT or rates_not_met else {}),
        "clipped": {"range": [above(F_MIN, F_DIGITS), below(top, F_DIGITS)], "entries": clipped,
                    "weakest hydrogenic cell set to the stated minimum": lowest_set},
        "zero": "every other cell",
    }
    return entries, record


# ---------------------------------------------------------------------------
# Cross sections


def topbase_states() -> dict[tuple[int, int], tuple[float, list[float], list[float]]]:
    """(ISLP, ILV) -> (binding energy in Ry, photon energies in Ry, sigma in Mb)."""
    return {state: (float(binding), [float(E) for E, _ in points], [float(s) for _, s in points])
            for state, (binding, points) in read_topbase(data().text(OPACITY.files[0])).items()}


L_LETTERS = "SPDFGHIK"


def term_islp(label: str) -> list[int]:
    """Candidate ISLP codes of a label (a term without multiplicity may be a
    doublet or a quartet)."""
    term = label.split("_")[-1]
    m = re.fullmatch(r"(\d?)([SPDFGHIK])(o?)", term)
    assert m, label
    L = L_LETTERS.index(m[2])
    P = parity(label)
    assert (m[3] == "o") == (P == 1) or not m[3], label
    spins = [int(m[1])] if m[1] else [2, 4]
    return [100 * S + 10 * L + P for S in spins]


def cross_sections() -> tuple[dict[int, tuple[list[str], list[str]]], dict]:
    """Terms 0-32: the TOPbase state of the term's ISLP whose binding energy is
    nearest to I - E_K; its table (zeros replaced by the preceding value) is
    sampled in log-log interpolation at N points evenly spaced in log nu from
    the threshold (I - E_K)/h (the given first frequency for the ground term)
    to a last frequency 3.04158e15 s-1 above the first, but not below the
    smallest stated last frequency; beyond the table's last point
    sigma falls as nu^-3."""
    states = topbase_states()
    I = float(SCALARS_I["I"])
    first0 = float(NU_FIRST_GROUND)
    width = float(NU_LAST[1]) - first0
    tables, mapping = {}, {}
    for k, N in enumerate(COLUMNS):
        binding = (I - float(E_K[k])) / RYDBERG_EV
        options = [(abs(b - binding), islp, ilv) for (islp, ilv), (b, _, _) in states.items()
                   if islp in term_islp(LABELS[k])]
        _, islp, ilv = min(options)
        b, E, s = states[(islp, ilv)]
        mapping[str(k)] = f"ISLP {islp} ILV {ilv} (binding {b} Ry)"
        s = list(s)
        for c in range(1, len(s)):
            if s[c] == 0:
                s[c] = s[c - 1]
        if s[0] <= 0:
            raise DataError(f"N I sigma {k}: the table starts with 0")
        nu_file = np.array(E) * RY_HZ
        first = first0 if k == 0 else (I - float(E_K[k])) / H_EV
        last = max(first + width, float(NU_LAST[0]))
        nu = np.exp(np.linspace(math.log(first), math.log(last), N))
        points = list(nu_file)
        sigma = np.array([loglog_interpolate(float(v), points, s) for v in nu])
        beyond = nu > nu_file[-1]
        sigma[beyond] = s[-1] * (nu_file[-1] / nu[beyond]) ** 3
        nu_text = [round_sig(repr(float(v)), NU_DIGITS) for v in nu]
        nu_text[0] = round_sig(repr(first), NU_DIGITS) if k else NU_FIRST_GROUND
        nu_text[-1] = round_sig(repr(last), NU_DIGITS)
        sigma_text = [round_sig(repr(float(v) * 1e-18), SIGMA_DIGITS) for v in sigma]
        if any(dec(b) <= dec(a) for a, b in zip(nu_text, nu_text[1:])):
            raise DataError(f"N I sigma {k}: frequencies not strictly rising after rounding")
        tables[k] = (nu_text, sigma_text)
    clipped = []
    low, high = SIGMA_RANGE
    for k, (_, sigma) in tables.items():
        for c, v in enumerate(sigma):
            sigma[c] = clip(v, low, high)
            if sigma[c] != v:
                clipped.append(f"{k}@{c}")
    extremes = {}
    for value, pick in ((low, min), (high, max)):
        best = pick((dec(v), k, c) for k, (_, s) in tables.items() for c, v in enumerate(s))
        if best[0] != dec(value):
            tables[best[1]][1][best[2]] = value
            extremes[value] = f"{best[1]}@{best[2]}"
    lasts = sorted(dec(nu[-1]) for nu, _ in tables.values())
    if lasts[0] != dec(NU_LAST[0]) or lasts[-1] != dec(NU_LAST[1]):
        raise DataError(f"N I sigma: last frequencies {lasts[0]} ... {lasts[-1]}")
    record = {
        "origin": "published", "source": OPACITY.key, "status": "near (resampled)",
        "count": len(tables), "columns": COLUMNS,
        "rule": "term -> TOPbase state of the label's ISLP with the binding energy nearest to "
                "(I - E_K)/Ry; zero cross sections replaced by the preceding value; N points "
                "evenly spaced in log nu from (I - E_K)/h (term 0: the given 3.52137e+15) to "
                "first + 3.04158e15 s-1, at least 5.41668e+15; log-log interpolation of the "
                f"table (nu = E[Ry] x {RY_HZ}), sigma ~ nu^-3 beyond its last point; frequency "
                f"{NU_DIGITS} and cross section {SIGMA_DIGITS} significant digits",
        "states": mapping,
        "clipped": {"range": list(SIGMA_RANGE), "entries": clipped,
                    "extremes set to the stated values": extremes},
        "empty": "terms 33-58",
    }
    return tables, record


# ---------------------------------------------------------------------------
# The ions


def submodule_doc() -> str:
    body = (f"N I data by {LEVELS.citation}, {TAYAL.citation}, {REGEMORTER}, {N_LINES.citation}, "
            f"{KRAMERS}, {OPACITY.citation}, NIST ({NIST_URL}), TOPBASE ({OPACITY.url}), "
            f"{COOLING_PREPRINT} ({COOLING.url}).")
    return wrapped(body, lines=4) + "\n"  # the N I submodule docstring spans four lines


def n_i() -> Ion:
    text = "N I"
    peak, last = grid_point("4.75e6"), grid_point("6.61e6")  # the largest value holds there
    Lambda, Lambda_record = cooling_column(
        "n_i", {0: "2.88e-21", peak: "3.63e-18", 188: "3.51e-18"},
        stated_max=("3.63e-18", peak, last))
    f, f_record = oscillator_strengths()
    # Van Regemorter's estimate holds for allowed lines only: a forbidden or
    # intercombination pair keeps the collision strength it has without the
    # oscillator strength of its radiative rate.
    collisions, collisions_record = collision_tables(f_without_radiative_rates(f, f_record))
    sigma, sigma_record = cross_sections()
    given = {"origin": "given", "count": K}
    levels = [LEVELS.citation]
    return Ion(
        name="n_i", text=text, labels=LABELS,
        summary="59 terms of neutral nitrogen (the highest ones superlevels).",
        doc=submodule_doc(),
        getters=[
            Cooling("Lambda_vs_T", cooling_doc(text, citation=COOLING_PREPRINT), Lambda_record,
                    values=Lambda),
            Collisions("f_vs_T_KK",
                       f"{text} effective collision strengths by {TAYAL.citation}, {REGEMORTER} "
                       f"(transformed\nfrom collision rate coefficients).",
                       collisions_record, blocks=[Block(COLLISION_T, collisions)]),
            Vector("E_K", cited(text, "energies", levels), given, values=E_K),
            scalars(SCALARS_I),
            Matrix("f_KK", f"{text} oscillator strengths by {N_LINES.citation}, NIST, {KRAMERS} "
                           "(estimates); forbidden and intercombination lines from the radiative "
                           f"rates of {radiative_rate_sources(f_record, NIST_RATES, CMFGEN_RATES)}.",
                   f_record, entries=f),
            CrossSections("sigma_vs_nu_K",
                          f"{text} photoionization cross sections by {OPACITY.citation}, "
                          f"TOPBASE\n({OPACITY.url}).",
                          sigma_record, tables=sigma),
            Vector("n_K", cited(text, "principal quantum numbers", levels),
                   {**given, "note": "the model atom's values; they differ from the principal "
                                     "quantum numbers the labels name"}, values=N_K),
            Vector("g_K", cited(text, "statistical weights", levels), given, values=G_K),
        ],
    )


def n_ii() -> Ion:
    text = "N II"
    peak, last = grid_point("2.09e6"), grid_point("2.84e6")  # the largest value holds there
    nist = f"{text} {{}} from NIST\n({NIST_URL})"
    return one_term_ion(
        name="n_ii", text=text, label="LS_He_2s2_2p2_3P",
        summary="the ground term of singly ionized nitrogen, continuum of N I (one term).",
        doc=(f"{text} data by {LEVELS.citation},\nNIST ({NIST_URL}), {COOLING_PREPRINT}\n"
             f"({COOLING.url}).\n"),
        cooling=cooling_column(
            "n_ii", {0: "9.82e-21", peak: "3.09e-18", 188: "1.39e-18"},
            stated_max=("3.09e-18", peak, last)),
        scalar_values=SCALARS_II, weight="9", n="2",
        first={"Lambda_vs_T": cooling_doc(text, citation=COOLING_PREPRINT),
               "E_K": nist.format("energies") + ".",
               "n_K": nist.format("principal quantum numbers"),
               "g_K": nist.format("statistical weights") + "."},
    )


def ions() -> list[Ion]:
    return [n_i(), n_ii()]
