"""Oxygen: O I (51 LS terms) and O II (its ground term, the continuum of O I).

Given in full: the O I energies, weights, principal quantum numbers, the
scalars of both ions, the per-term column counts of the cross-section tables;
given as single entries: the collision-strength row of (0, 1), the ground row
of the oscillator strengths, the stated extremes and the stated points of both
cooling rows. The rest comes from the published tables read below:

- collisions: Barklem's e + O I rate coefficients, converted here to
  effective collision strengths with the O I energies and weights below, four
  significant digits (the shared data folder's own conversion must agree);
- oscillator strengths: multiplet values of the CMFGEN O I line list (Opacity
  Project and Tachiev & Froese Fischer 2002), NIST where CMFGEN has none, four
  significant digits; the pair set beyond the ground row is chosen by a rule
  (see `oscillator_strengths`);
- cross sections: the Opacity Project tables term by term (the shared data
  folder's derived tables), frequencies to seven and cross sections to four
  significant digits, the digits of the TOPbase file;
- cooling: the ion-by-ion cooling efficiencies.
"""

from __future__ import annotations

import csv
import io
import json

from approximations import (
    STRONG_LINES_TEXT, clip, missing_strong_lines, orbital_parity, radiative_rate_lines,
    read_cmfgen_rates, read_stout, term_data, term_map_rate_files, upsilon_from_rate,
)
from generate_elements import (
    COOLING, COOLING_PREPRINT, NIST_URL, TOPBASE_URL, Block, Collisions, Cooling, CrossSections,
    DataError, Ion, Matrix, Vector, cited, cooling_column, cooling_doc, data, dec, grid_point,
    one_term_ion, pair_key, radiative_rate_entries, radiative_rate_sources, round_sig, same,
    scalars, source, wrapped,
)

K = 51
LABELS = """
LS_He_2s2_2p4_3P LS_He_2s2_2p4_1D LS_He_2s2_2p4_1S LS_He_2s2_2p3_4So_3s_5So
LS_He_2s2_2p3_4So_3s_3So LS_He_2s2_2p3_4So_3p_5P LS_He_2s2_2p3_4So_3p_3P LS_He_2s2_2p3_4So_4s_5So
LS_He_2s2_2p3_4So_4s_3So LS_He_2s2_2p3_4So_3d_5Do LS_He_2s2_2p3_4So_3d_3Do LS_He_2s2_2p3_4So_4p_5P
LS_He_2s2_2p3_4So_4p_3P LS_He_2s2_2p3_2Do_3s_3Do LS_He_2s2_2p3_4So_5s_5So LS_He_2s2_2p3_4So_5s_3So
LS_He_2s2_2p3_4So_4d_5Do LS_He_2s2_2p3_4So_4d_3Do LS_He_2s2_2p3_4So_4f_5F LS_He_2s2_2p3_4So_4f_3F
LS_He_2s2_2p3_4So_5p_5P LS_He_2s2_2p3_4So_5p_3P LS_He_2s2_2p3_4So_6s_5So LS_He_2s2_2p3_4So_6s_3So
LS_He_2s2_2p3_4So_5d_5Do LS_He_2s2_2p3_4So_5d_3Do LS_He_2s2_2p3_4So_5f_5F LS_He_2s2_2p3_4So_5f_3F
LS_He_2s2_2p3_4So_6p_5P LS_He_2s2_2p3_4So_6p_3P LS_He_2s2_2p3_4So_7s_5So LS_He_2s2_2p3_4So_7s_3So
LS_He_2s2_2p3_4So_6d_5Do LS_He_2s2_2p3_4So_6d_3Do LS_He_2s2_2p3_4So_6f_5F LS_He_2s2_2p3_4So_6f_3F
LS_He_2s2_2p3_4So_7p_5P LS_He_2s2_2p3_4So_7p_3P LS_He_2s2_2p3_4So_8s_5So LS_He_2s2_2p3_4So_8s_3So
LS_He_2s2_2p3_4So_7d_5Do LS_He_2s2_2p3_4So_7d_3Do LS_He_2s2_2p3_4So_7f_5F LS_He_2s2_2p3_4So_7f_3F
LS_He_2s2_2p3_4So_8p_5P LS_He_2s2_2p3_4So_8p_3P LS_He_2s2_2p3_4So_9s_3So LS_He_2s2_2p3_4So_8d_5Do
LS_He_2s2_2p3_4So_8d_3Do LS_He_2s2_2p3_4So_8f_5F LS_He_2s2_2p3_4So_8f_3F
""".split()

# Energies in eV above the ground term, as stored.
E_K = """
0 1.957696455240094 4.180078536263556 9.136423134698713 9.511695728174285 10.730970127241436
10.979172553249883 11.827937490009205 11.920717472062318 12.068965235675442 12.077362460737287
12.276430053087264 12.3492070926824 12.530521421716308 12.651188831211638 12.687801028595084
12.74403618329108 12.749349854538917 12.756767712140066 12.756779374722893 12.83835227638649
12.868573006170879 13.01106648450271 13.029158872567638 13.056454403253069 13.059383241739576
13.063429744413634 13.063439545946009 13.106457065415203 13.121750144105015 13.200272188543195
13.21051080722766 13.22582635086425 13.22760438192251 13.230004342956173 13.230009429827406
13.25690653856094 13.266159453941839 13.311942523330966 13.318289027951126 13.327744396671426
13.328896250423591 13.330429065338755 13.330429933828967 13.34758130861516 13.353373054774199
13.387568421735562 13.393777452626736 13.394759504135749 13.395773735274894 13.395783276260207
""".split()
G_K = ("9 5 1 5 3 15 9 5 3 25 15 15 9 15 5 3 25 15 35 21 15 9 5 3 25 15 35 21 15 9 5 3 25 15 35 "
       "21 15 9 5 3 25 15 35 21 15 9 3 25 15 35 21").split()
# Principal quantum number of the outer electron the label names.
N_K = ("2 2 2 3 3 3 3 4 4 3 3 4 4 3 5 5 4 4 4 4 5 5 6 6 5 5 5 5 6 6 7 7 6 6 6 6 7 7 8 8 7 7 7 7 "
       "8 8 9 8 8 8 8").split()
# Columns of each term's photoionization table.
COLUMNS = [int(n) for n in (
    "650 392 728 305 862 178 727 411 945 298 897 244 826 948 389 956 294 811 260 458 295 878 "
    "328 962 299 913 260 492 322 898 296 955 299 938 261 505 329 910 274 951 302 950 261 507 "
    "317 928 948 304 947 266 512").split()]

SCALARS_I = {"i": "0", "Z": "8", "M": "16", "I": "13.618055", "A_H_sun": "0.000537032"}
SCALARS_II = {"i": "1", "Z": "8", "M": "16", "I": "35.12112", "A_H_sun": "0.000537032"}

# Collision tables: the 18 terms 0-13 and 16-19, every pair of them.
COLLISION_TERMS = list(range(14)) + [16, 17, 18, 19]
COLLISION_T = ["1000", "3000", "5000", "8000", "12000", "20000", "50000", "100000"]
COLLISION_GIVEN = {(0, 1): "0.001387 0.0331 0.0957 0.1979 0.327 0.542 0.9955 1.308".split()}
COLLISION_ZERO = [(1, 3), (1, 5), (1, 7), (1, 9), (1, 11), (1, 16), (1, 18), (2, 3), (2, 4),
                  (2, 5), (2, 7), (2, 8), (2, 9), (2, 11), (2, 16), (2, 18)]
COLLISION_MIN = ("4.219e-05", None)  # stated smallest value (its place is not stated)
COLLISION_MAX = ("164.7", (16, 18), 1)  # stated largest: pair (16, 18) at 3000 K

# Oscillator strengths: the ground row as given, 235 cells in all, rows 0-45.
F_GROUND = {1: "2.478e-11", 2: "1.161e-11", 3: "9.599e-07", 4: "0.05111", 8: "0.009089",
            10: "0.01889", 13: "0.05422", 15: "0.003278", 17: "0.01544", 23: "0.001567",
            25: "0.006267", 31: "0.0008689", 33: "0.003611", 39: "0.0005333", 41: "0.002278",
            46: "0.0003511", 48: "0.001533"}
F_COUNT = 235
F_LAST_ROW = 45
F_MIN = "1.161e-11"  # the cell (0, 2)
F_MAX = ("3.203", (39, 45))

# Cross sections: TOPbase's digits (photon energy in Ry to 7, sigma in Mb to 4).
NU_DIGITS = 7
SIGMA_DIGITS = 4

COLLISIONS = source(
    "barklem_2007", "Barklem (2007)",
    "P. S. Barklem 2007, A&A 462, 781: e + O I R-matrix rate coefficients of excitation, "
    "tables extended to 100000 K and all 19 states (Barklem's public data repository), "
    "converted to effective collision strengths with the O I energies and weights of this "
    "library, as described in collisions/README.md",
    files=("collisions/derived/o_i_upsilon.json", "collisions/raw/o_i/OI+e_rates"))
LINES = source(
    "cmfgen_o_i", "Hillier & Miller (1998)",
    "D. J. Hillier & D. L. Miller 1998, ApJ 496, 407: atomic data of the CMFGEN code, O I "
    "line list of 19 Apr 2023 (Opacity Project oscillator strengths, replaced by Tachiev & "
    "Froese Fischer 2002 where available), summed to multiplets as levels/README.md describes",
    files=("levels/derived/f_multiplets_O_I.csv",))
NIST_LINES = source(
    "nist_o_i", "NIST",
    "NIST Atomic Spectra Database: O I transition probabilities (as dumped for the Cloudy "
    "code), summed to multiplets as levels/README.md describes",
    files=("levels/derived/f_multiplets_O_I.csv",), url=NIST_URL)
# Radiative rates of the forbidden and intercombination lines, in this order.
NIST_RATES = source(
    "nist_o_i_rates", "NIST",
    "NIST Atomic Spectra Database: O I levels and radiative rates of all multipoles (E1, M1, "
    "E2) as dumped for the Cloudy code (extract of 2014-01-09), levels mapped onto the terms "
    "by levels/derived/term_map_O_I.csv",
    files=("levels/raw/stout/o_1.nrg", "levels/raw/stout/o_1.tp",
           "levels/derived/term_map_O_I.csv"), url=NIST_URL)
CMFGEN_RATES = source(
    "cmfgen_o_i_rates", "Hillier & Miller (1998)",
    "D. J. Hillier & D. L. Miller 1998, ApJ 496, 407: atomic data of the CMFGEN code, O I "
    "levels and radiative rates of 19 Apr 2023 (forbidden lines included), levels mapped onto "
    "the terms by levels/derived/term_map_O_I.csv",
    files=("levels/raw/cmfgen/OXY_I_19apr23_osc_data", "levels/derived/term_map_O_I.csv"))
OPACITY = source(
    "topbase_o_i", "Cunto et al. (1993)",
    "Opacity Project photoionization cross sections of O I as distributed by TOPbase (Cunto, "
    "Mendoza, Ochsenbein & Zeippen 1993, A&A 275, L5), rebuilt term by term as "
    "photoionization/README.md describes",
    files=("photoionization/derived/sigma_o_i.json",),
    url=TOPBASE_URL)

TOPBASE = f"TOPBASE ({OPACITY.url})"
LINES_CITATION = ("Hillier & Miller (1998) (CMFGEN: Opacity Project and Tachiev & Froese "
                  "Fischer 2002)")



def submodule_doc(text: str) -> str:
    """The O I text over five lines; O II names itself in place of O I and
    keeps the same lines."""
    body = (f"O I data by {COLLISIONS.citation}, {LINES_CITATION}, NIST ({NIST_URL}), "
            f"{TOPBASE}, {COOLING_PREPRINT} ({COOLING.url}).")
    return wrapped(body, lines=5).replace("O I data by ", f"{text} data by ", 1) + "\n"


# ---------------------------------------------------------------------------
# O I tables


# Barklem's states (1-based) -> terms; state 15 (2p3(2D)3s 1D) has no term here.
BARKLEM_STATES = {**{s: s - 1 for s in range(1, 15)}, 16: 16, 17: 17, 18: 18, 19: 19}


def barklem_rates() -> dict[tuple[int, int], list[str]]:
    """Rate coefficients (cm3 s-1) per pair of terms, one per grid temperature:
    8 blocks headed by their temperature, row i holding the states i+1 to 19."""
    rates: dict[tuple[int, int], list[str]] = {}
    block = -1
    for line in data().text(COLLISIONS.files[1]).splitlines():
        fields = line.split()
        if len(fields) == 2 and fields[1] == "K":
            block += 1
            if fields[0] != COLLISION_T[block]:
                raise DataError(f"O I rates: block {block} is at {fields[0]} K")
            state = 0
            continue
        if block < 0 or len(fields) < 2 or not all(_number(v) for v in fields[1:]):
            continue
        state += 1
        for offset, value in enumerate(fields[1:], start=1):
            lower, upper = BARKLEM_STATES.get(state), BARKLEM_STATES.get(state + offset)
            if lower is not None and upper is not None:
                rates.setdefault((lower, upper), []).append(value)
    return rates


def _number(text: str) -> bool:
    try:
        float(text)
    except ValueError:
        return False
    return True


def from_rate(q: str, i: int, j: int, T: str) -> str:
    """Y = q g_i sqrt(T) exp((E_j - E_i)/(k T)) / C, four significant digits."""
    dE = float(E_K[j]) - float(E_K[i])
    Y = upsilon_from_rate(float(q), float(G_K[i]), dE, float(T))
    return round_sig(repr(Y), 4)


def collision_tables() -> tuple[dict[tuple[int, int], list[str]], dict]:
    """Effective collision strengths of the 153 pairs, four significant digits,
    from Barklem's rate coefficients; the shared data folder's conversion of the
    same rates must agree."""
    rates = barklem_rates()
    converted = json.loads(data().text(COLLISIONS.files[0]))
    pairs = [(i, j) for a, i in enumerate(COLLISION_TERMS) for j in COLLISION_TERMS[a + 1:]]
    assert len(pairs) == 153
    if set(rates) != set(pairs) or set(converted) != {pair_key(*p) for p in pairs}:
        raise DataError("O I collisions: the pairs differ from the 153 pairs")
    tables = {}
    for p in pairs:
        if len(rates[p]) != len(COLLISION_T):
            raise DataError(f"O I collisions {p}: {len(rates[p])} temperatures")
        tables[p] = [from_rate(q, *p, T) for q, T in zip(rates[p], COLLISION_T)]
        check = [round_sig(repr(float(v)), 4) for v in converted[pair_key(*p)]]
        if tables[p] != check:
            raise DataError(f"O I collisions {p}: {tables[p]} against {check}")
    zero = sorted(p for p, row in tables.items() if all(dec(v) == 0 for v in row))
    if zero != sorted(COLLISION_ZERO):
        raise DataError(f"O I collisions: all-zero pairs {zero}")
    if any(dec(v) == 0 for p, row in tables.items() if p not in COLLISION_ZERO for v in row):
        raise DataError("O I collisions: a zero outside the all-zero pairs")
    for p, given in COLLISION_GIVEN.items():
        if not all(same(a, b) for a, b in zip(tables[p], given)):
            raise DataError(f"O I collisions {p}: {tables[p]} != {given}")
        tables[p] = list(given)
    values = [(dec(v), p, c) for p, row in tables.items() for c, v in enumerate(row) if dec(v) > 0]
    low, high = min(values), max(values)
    top, top_pair, top_column = COLLISION_MAX
    if low[0] != dec(COLLISION_MIN[0]) or (high[0], high[1], high[2]) != (dec(top), top_pair,
                                                                         top_column):
        raise DataError(f"O I collisions: extremes {low} {high}")
    record = {
        "origin": "published", "source": COLLISIONS.key, "count": len(tables), "columns": 8,
        "T": COLLISION_T,
        "conversion": "Y = q g_i sqrt(T) exp((E_j - E_i)/(k T)) / 8.62913210858377e-06 with "
                      "the O I E_K and g_K, k = 8.617333262e-05 eV K-1",
        "rounding": "four significant digits, half up",
        "cross-check": "equal to the rounded values of collisions/derived/o_i_upsilon.json",
        "given": {"entries": [pair_key(*p) for p in COLLISION_GIVEN],
                  "note": "row stored as given; it agrees with the source"},
        "all zero": [pair_key(*p) for p in COLLISION_ZERO],
        "checks": [f"smallest non-zero value {COLLISION_MIN[0]} ({pair_key(*low[1])}, "
                   f"{COLLISION_T[low[2]]} K)",
                   f"largest value {top} ({pair_key(*top_pair)}, {COLLISION_T[top_column]} K)"],
        "empty": "every other entry (the diagonal, every i > j, the 5s terms 14 and 15 and "
                 "every term from 20 on)",
    }
    return tables, record


def oscillator_strengths() -> tuple[dict[tuple[int, int], str], dict]:
    """235 cells: the given ground row and the strongest published multiplets of
    the rows 1-45.

    Rule for the rows above the ground row, where only the total count is fixed:
    every multiplet of the line data with lower term 1-45, valued by CMFGEN where
    it has the pair and by NIST otherwise, four significant digits; the strongest
    218 of them are kept (ties by (i, j)); the stated largest cell keeps its given
    value; values are clipped into the stated range.
    """
    rows = list(csv.DictReader(io.StringIO(data().text(LINES.files[0]))))
    candidates = []
    for r in rows:
        i, j = int(r["i"]), int(r["j"])
        if not 1 <= i <= F_LAST_ROW or j >= K:
            continue
        if r["f_CMFGEN"]:
            value, origin = r["f_CMFGEN"], LINES.key
        else:
            value, origin = r["f_NIST"], NIST_LINES.key
        if value and dec(value) > 0:
            candidates.append((-dec(value), i, j, round_sig(value, 4), origin))
    candidates.sort()
    wanted = F_COUNT - len(F_GROUND)
    if len(candidates) < wanted:
        raise DataError(f"O I f: only {len(candidates)} published multiplets above the ground row")
    chosen = candidates[:wanted]
    entries = {(0, j): v for j, v in F_GROUND.items()}
    origins: dict[str, list[str]] = {LINES.key: [], NIST_LINES.key: []}
    clipped = []
    top, top_pair = F_MAX
    for _, i, j, value, origin in chosen:
        if (i, j) == top_pair:
            continue
        entries[(i, j)] = clip(value, F_MIN, top)
        if entries[(i, j)] != value:
            clipped.append(pair_key(i, j))
        origins[origin].append(pair_key(i, j))
    entries[top_pair] = top
    if len(entries) != F_COUNT or top_pair not in {(i, j) for _, i, j, _, _ in chosen}:
        raise DataError("O I f: the stated largest cell is not among the strongest multiplets")
    if max(i for i, _ in entries) != F_LAST_ROW or max(j for _, j in entries) != K - 1:
        raise DataError("O I f: the cells do not reach row 45 and column 50")
    # Strong lines the cells would leave out take their published (NIST) values.
    terms = [term_data(label, int(g), orbital_parity(label)) for label, g in zip(LABELS, G_K)]
    nist = {(int(r["i"]), int(r["j"])): float(r["f_NIST"]) for r in rows
            if r["f_NIST"] and float(r["f_NIST"]) > 0}
    strong = missing_strong_lines(nist, set(entries), terms)
    for p in strong:
        entries[p] = clip(round_sig(repr(nist[p]), 4), F_MIN, top)
    # Forbidden and intercombination lines the cells leave at 0 take their
    # published radiative rates.
    rows_map = list(csv.DictReader(io.StringIO(data().text(NIST_RATES.files[2]))))
    files = term_map_rate_files(
        rows_map, read_stout(data().text(NIST_RATES.files[0]), data().text(NIST_RATES.files[1])),
        NIST_RATES.key, read_cmfgen_rates(data().text(CMFGEN_RATES.files[0])), CMFGEN_RATES.key)
    found, rates_record = radiative_rate_lines(files, terms, [float(e) for e in E_K],
                                               [float(g) for g in G_K], set(entries))
    cells = len(entries)
    entries, rates_part, rates_not_met = radiative_rate_entries(
        entries, found, 4, set(), (F_MIN, top), rates_record)
    record = {
        "origin": "mixed", "count": len(entries),
        "parts": [
            {"origin": "given", "count": len(F_GROUND) + 1,
             "entries": [pair_key(0, j) for j in F_GROUND] + [pair_key(*top_pair)],
             "note": "the ground row and the stated largest value"},
            {"origin": "published", "source": LINES.key, "count": len(origins[LINES.key]),
             "entries": origins[LINES.key]},
            {"origin": "published", "source": NIST_LINES.key, "count": len(origins[NIST_LINES.key]),
             "entries": origins[NIST_LINES.key]},
            rates_part,
        ],
        "rule": f"rows 1-{F_LAST_ROW}: the {wanted} strongest multiplets of the line data (CMFGEN "
                "value where present, else NIST), four significant digits, half up; clipped into "
                f"[{F_MIN}, {top}]",
        "clipped": clipped,
        "strong lines": {"rule": STRONG_LINES_TEXT, "source": NIST_LINES.key,
                         "column": "f_NIST", "entries": [pair_key(*p) for p in strong],
                         "terms": "parity from the orbitals of the label; multiplicity from "
                                  "its closing term symbol"},
        "zero": "every other cell",
    }
    not_met = {**({"cell count": f"{len(entries)}, stated {F_COUNT}: {len(entries) - cells} "
                                 "forbidden and intercombination lines hold the oscillator "
                                 "strengths of their published radiative rates"}
                  if len(entries) != cells else {}), **rates_not_met}
    if not_met:
        record["stated but not met"] = not_met
    return entries, record


def cross_sections() -> tuple[dict[int, tuple[list[str], list[str]]], dict]:
    published = json.loads(data().text(OPACITY.files[0]))
    tables = {}
    for k in range(K):
        nu, sigma = published[str(k)]
        if len(nu) != COLUMNS[k] or len(sigma) != COLUMNS[k]:
            raise DataError(f"O I sigma {k}: {len(nu)} columns, expected {COLUMNS[k]}")
        nu = [round_sig(repr(float(v)), NU_DIGITS) for v in nu]
        sigma = [round_sig(repr(float(v)), SIGMA_DIGITS) for v in sigma]
        steps = [dec(b) - dec(a) for a, b in zip(nu, nu[1:])]
        if any(s < 0 for s in steps) or (k < 24 and any(s == 0 for s in steps)):
            raise DataError(f"O I sigma {k}: frequencies out of order after rounding")
        if any(dec(s) <= 0 for s in sigma):
            raise DataError(f"O I sigma {k}: a cross section is not positive")
        tables[k] = (nu, sigma)
    repeated = sum(1 for nu, _ in tables.values() for a, b in zip(nu, nu[1:]) if a == b)
    if repeated != 238:
        raise DataError(f"O I sigma: {repeated} repeated frequencies, expected 238")
    record = {
        "origin": "published", "source": OPACITY.key, "count": K,
        "columns": COLUMNS,
        "rounding": f"frequency {NU_DIGITS} and cross section {SIGMA_DIGITS} significant digits "
                    "(the digits of the source file), half up",
        "order": "ascending frequency; 238 adjacent columns share a frequency in the terms 24-50",
    }
    return tables, record


def o_i() -> Ion:
    text = "O I"
    Lambda, Lambda_record = cooling_column("o_i", {0: "1.12e-21", 188: "3.79e-18"},
                                           stated_max=("3.79e-18", 188, 188))
    collisions, collisions_record = collision_tables()
    f, f_record = oscillator_strengths()
    sigma, sigma_record = cross_sections()
    levels = [f"NIST ({NIST_URL})"]
    given = {"origin": "given", "count": K}
    return Ion(
        name="o_i", text=text, labels=LABELS,
        summary="51 LS terms of neutral oxygen.",
        doc=submodule_doc(text),
        getters=[
            Cooling("Lambda_vs_T", cooling_doc(text, citation=COOLING_PREPRINT), Lambda_record,
                    values=Lambda),
            Collisions("f_vs_T_KK",
                       f"{text} effective collision strengths by {COLLISIONS.citation} "
                       f"(transformed\nfrom collision rate coefficients).",
                       collisions_record, blocks=[Block(COLLISION_T, collisions)]),
            Vector("E_K", cited(text, "energies", levels), given, values=E_K),
            scalars(SCALARS_I),
            Matrix("f_KK", f"{text} oscillator strengths by {LINES_CITATION}, NIST; "
                           "forbidden and intercombination lines from the radiative rates of "
                           f"{radiative_rate_sources(f_record, NIST_RATES, CMFGEN_RATES)}.",
                   f_record, entries=f),
            CrossSections("sigma_vs_nu_K",
                          f"{text} photoionization cross sections by {OPACITY.citation}, "
                          f"TOPBASE\n({OPACITY.url}).",
                          sigma_record, tables=sigma),
            Vector("n_K", cited(text, "principal quantum numbers", levels),
                   {**given, "note": "principal quantum number of the outer electron"},
                   values=N_K),
            Vector("g_K", cited(text, "statistical weights", levels), given, values=G_K),
        ],
    )


def o_ii() -> Ion:
    text = "O II"
    # The largest value is first reached at 3.49e6 K and holds up to 4.75e6 K.
    peak, last = grid_point("3.49e6"), grid_point("4.75e6")
    nist = f"{text} {{}} from NIST\n({NIST_URL})"
    return one_term_ion(
        name="o_ii", text=text, label="LS_He_2s2_2p3_4S",
        summary="the ground term of singly ionized oxygen, continuum of O I (one term).",
        doc=submodule_doc(text),
        cooling=cooling_column(
            "o_ii", {0: "3.88e-21", peak: "2.92e-18", 188: "1.65e-18"},
            stated_max=("2.92e-18", peak, last)),
        scalar_values=SCALARS_II, weight="4", n="2",
        first={"Lambda_vs_T": cooling_doc(text, citation=COOLING_PREPRINT),
               "E_K": nist.format("energies") + ".",
               "n_K": nist.format("principal quantum numbers"),
               "g_K": nist.format("statistical weights") + "."},
    )


def ions() -> list[Ion]:
    return [o_i(), o_ii()]
