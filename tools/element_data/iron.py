"""Iron: Fe I (239 LS terms, built in _iron_fe_i.py), Fe II (89 LS terms) and
Fe III (its ground term only).

Fe II. Given: the 89 term labels; the weights (2S+1)(2L+1) of each label's
term; the principal quantum numbers (the largest n of the configuration, with
one exception); the scalars; eleven energies; the whole structure of the
collision-strength and oscillator-strength tables (which pairs are filled, the
two temperature grids, the per-row oscillator-strength counts, the zero rows
and columns, the bounds) with their telling entries and stated extremes.
Published: the other energies (CMFGEN term energies), the grid-B collision
strengths (Zhang & Pradhan 1995, IRON Project, summed over the levels) and the
cooling efficiencies. Collision strengths are sums over all level pairs of a
term pair (the rate divides by the whole initial term's weight); the given
rows, which are averages over one term's levels, are scaled by the source's
sum/average ratio. Estimated: the grid-A collision strengths, the LS averages
of a stand-in for a calculation that is not public (Tayal & Zatsarinny 2018)
times the same ratios. Approximation: the oscillator
strengths that are not given: multiplet values summed from the fine-structure
lines of Kurucz and, where those lack a pair, of Tayal & Zatsarinny (2018);
hydrogenic Kramers values for the few pairs neither holds; all clipped into
the stated bounds. The cross sections are K empty tables of width 0.

Fe III. One term: placeholders, the ground term's weight and principal quantum
number, the scalars (all given) and the published cooling efficiencies.
"""

from __future__ import annotations

import csv
import io
import json
import math
import re

from element_data._iron_fe_i import fe_i
from approximations import (
    SELECTION_RULES_TEXT, STRONG_LINES_TEXT, TermData, clip, effective_n,
    RateFile, intercombination_factor, kramers_f, missing_strong_lines, multiplet_f,
    radiative_rate_lines, read_chianti_rates, read_stout, selection_rule_estimate, term_data,
)
from generate_elements import (
    COOLING, NIST_URL, Block, Collisions, Cooling, DataError, EmptyCrossSections, Ion, Matrix,
    Vector, cited, cooling_column, cooling_doc, data, dec, from_nist, one_term_ion, pair_key,
    plain, radiative_rate_entries, radiative_rate_sources, round_sig, same, scalars, source,
)

# ---------------------------------------------------------------------------
# Sources

CMFGEN = source(
    "hillier_miller_1998_fe_ii", "Hillier & Miller (1998)",
    "D. J. Hillier & D. L. Miller 1998, ApJ 496, 407: atomic data of the CMFGEN code, Fe II "
    "term energies (statistical-weight means of the NIST/Kurucz level energies of file "
    "f_to_s_term of 19 Apr 2023) as mapped onto the 89 terms in levels/derived/E_terms_Fe_II.csv; "
    "its collision file fe2_col.dat is the copy of Zhang & Pradhan (1995) used for grid B",
    files=("levels/derived/E_terms_Fe_II.csv", "levels/raw/cmfgen/FE_II_19apr23_f_to_s_term"))

ZHANG_PRADHAN = source(
    "zhang_pradhan_1995", "Zhang & Pradhan (1995)",
    "H. L. Zhang & A. K. Pradhan 1995, A&A 293, 953 (IRON Project VI): fine-structure effective "
    "collision strengths of Fe II, as copied by CMFGEN (fe2_col.dat, 3000-30000 K; its "
    "transitions among the nine lowest quartet and sextet terms replaced by a later calculation) "
    "and, for 1000 K, by Cloudy's model atom of Verner et al. 1999 (fe_2_Verner99.coll, its "
    "levels matched to CMFGEN's by their shared values); term pairs summed over all level pairs. "
    "The LS averages of collisions/derived/fe_ii_upsilon_gridB.json check the level mapping",
    files=("collisions/raw/fe_ii/FE_II_27oct22_fe2_col.dat",
           "collisions/raw/fe_ii/fe_2_Verner99.coll",
           "collisions/derived/fe_ii_upsilon_gridB.json"))

TAYAL_ZATSARINNY = source(
    "tayal_zatsarinny_2018", "Tayal & Zatsarinny (2018)",
    "S. S. Tayal & O. Zatsarinny 2018, PRA 98, 012706: B-spline R-matrix effective collision "
    "strengths of Fe II (173 levels), as transcribed in PyNeb 1.1.32; LS values averaged over "
    "the levels of the lower-index term and summed over the other's, 7000, 9000, 12000 and "
    "17000 K interpolated linearly in log T, as mapped in "
    "collisions/derived/fe_ii_upsilon_gridA_near_TZ18.json. A stand-in: a calculation of the "
    "same transitions, 1.0-1.6 times the given values. Also its radiative transition "
    "probabilities (340 levels), as distributed with Cloudy (Stout files fe_2_Tayal18)",
    files=("collisions/derived/fe_ii_upsilon_gridA_near_TZ18.json",
           "levels/raw/stout/fe_2_Tayal18.nrg", "levels/raw/stout/fe_2_Tayal18.tp"))

KURUCZ = source(
    "kurucz_gfall", "Kurucz (gfall)",
    "R. L. Kurucz, line list gfall.dat: Fe II lines (wavelength, absorption oscillator "
    "strength, weights and energies of both levels), as converted for the SIROCCO code "
    "(levels/PROVENANCE.md)",
    files=("levels/raw/kurucz/lines_simple_kur.txt",))
CHIANTI_FE_II = source(
    "chianti_fe_ii_rates", "CHIANTI",
    "CHIANTI atomic database 10.1 (Dere et al. 1997, A&AS 125, 149; Del Zanna et al. 2021, ApJ "
    "909, 38): Fe II levels and radiative rates (fe_2.elvlc, fe_2.wgfa; quartets and sextets of "
    "3d6 4s, 3d7 and 3d6 4p), levels matched to the CMFGEN levels of the terms by weight and "
    "observed energy (within 2 cm-1)",
    files=("levels/raw/chianti/fe_2.elvlc", "levels/raw/chianti/fe_2.wgfa"))
CMFGEN_LEVELS = CMFGEN.files[1]
KURUCZ_CM_PER_EV = 384.787 / 0.047714  # the list's eV scale: a6D 7/2 at 384.787 cm-1
LEVEL_MATCH_CM = 2.0
LINE_DATA_SKIPPED_TERMS = {84}
TZ18_LINES = TAYAL_ZATSARINNY.files[1:]

# Citation roles of the docstrings: the term-data source (with what it gave),
# the second and the third calculation.
SECOND = ZHANG_PRADHAN.citation
THIRD = TAYAL_ZATSARINNY.citation
TERM_DATA = (f"{CMFGEN.citation} (CMFGEN energies and collision data), {KURUCZ.citation} "
             f"and {THIRD} (multiplet oscillator strengths; Kramers estimates elsewhere)")

M = "55.845"
A_H_SUN = "3.01995e-05"  # 10^-4.52 to six significant digits


def check_rise_and_fall(ion: str, values: list[str]) -> None:
    """A cooling row rises (or stays) to its flat maximum and falls (or stays)
    after it; its smallest value is the first."""
    d = [dec(v) for v in values]
    top = d.index(max(d))
    if any(b < a for a, b in zip(d[:top], d[1:top + 1])) or \
            any(b > a for a, b in zip(d[top:], d[top + 1:])):
        raise DataError(f"{ion} cooling does not rise to one maximum and fall after it")
    if min(d) != d[0]:
        raise DataError(f"{ion} cooling: the smallest value is not the first")


def cooling(ion: str, given: dict[int, str], stated_max: tuple[str, int, int]):
    values, record = cooling_column(ion, given, stated_max=stated_max)
    check_rise_and_fall(ion, values)
    record["row 1"]["checks"].append("rises to the maximum and falls after it; smallest first")
    return values, record


# ---------------------------------------------------------------------------
# Fe III

FE_III_DOC = f"Fe III data by NIST ({NIST_URL})\n{COOLING.citation}({COOLING.url}).\n"


def fe_iii() -> Ion:
    text = "Fe III"
    return one_term_ion(
        name="fe_iii", text=text, label="LS_Ar_3d6_5D",
        summary="the ground term 3d6 5D of doubly ionized iron (one term), continuum of Fe II.",
        doc=FE_III_DOC,
        cooling=cooling(
            "fe_iii", {0: "1.22e-20", 46: "3.88e-19", 91: "2.77e-18", 122: "3.68e-18",
                       123: "3.68e-18", 138: "3.55e-18", 188: "2.48e-18"},
            stated_max=("3.68e-18", 120, 125)),
        scalar_values={"i": "2", "Z": "26", "M": M, "I": "30.59894486405585", "A_H_sun": A_H_SUN},
        weight="25", weight_record={"rule": "(2S+1)(2L+1) of 5D"},
        n="3", n_record={"rule": "largest n of 3d6"},
        first={"Lambda_vs_T": cooling_doc(text),
               "n_K": from_nist(text, "principal quantum numbers", line_break=True),
               "g_K": from_nist(text, "statistical weights", line_break=True)},
    )


# ---------------------------------------------------------------------------
# Fe II: terms and level data

FE_II_LABELS = """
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
assert len(FE_II_LABELS) == K and len(set(FE_II_LABELS)) == K

L_LETTERS = "SPDFGHIK"

# Energies given as telling rows, in eV.
E_GIVEN = {
    0: "0", 1: "0.24799283037098357", 11: "2.8394013646328498", 24: "4.747789494955757",
    34: "6.478814968059164", 42: "7.488847990953922", 43: "7.488969993150158",
    45: "7.571311963573481", 83: "9.653295985002964", 84: "9.669105815368018",
    88: "9.843762091664924",
}
FE_II_I = "16.1350762267808"


def term_of(label: str) -> tuple[int, int, bool]:
    """(2S+1, L, odd) of the term in a label's last token."""
    m = re.fullmatch(r"[a-z]?([2468])([SPDFGHIK])(o?)[12]?", label.rsplit("_", 1)[1])
    assert m, label
    return int(m[1]), L_LETTERS.index(m[2]), bool(m[3])


def weight(label: str) -> int:
    multiplicity, L, _ = term_of(label)
    return multiplicity * (2 * L + 1)


def odd(k: int) -> bool:
    return term_of(FE_II_LABELS[k])[2]


def principal(label: str) -> int:
    """The largest principal quantum number of the configuration; the 5s term
    e2G (index 84) has 4."""
    if label == "LS_Ar_3d6_3G_5s_e2G":
        return 4
    return max(int(t[0]) for t in label.split("_")[2:] if re.fullmatch(r"[345][spd]\d?", t))


def fe_ii_energies() -> tuple[list[str], dict]:
    rows = list(csv.DictReader(io.StringIO(data().text(CMFGEN.files[0]))))
    if [r["label"] for r in rows] != FE_II_LABELS:
        raise DataError("Fe II energies: the term list differs from the labels")
    if any(int(r["g_spec"]) != weight(label) for r, label in zip(rows, FE_II_LABELS)):
        raise DataError("Fe II energies: a source weight differs from the label rule")
    values, published = [], []
    for k, r in enumerate(rows):
        if k in E_GIVEN:
            values.append(E_GIVEN[k])
        else:
            values.append(r["E_CMFGEN_eV"])
            published.append(k)
    if not all(dec(a) < dec(b) for a, b in zip(values, values[1:])) or dec(values[-1]) >= dec(FE_II_I):
        raise DataError("Fe II energies do not rise strictly below the ionization energy")
    # The source's 3d6(3G)5s 2G lies 3.1 eV above the given e2G (index 84): it
    # is another term, and the given energy is the only one used.
    record = {
        "origin": "mixed", "count": K,
        "parts": [
            {"origin": "given", "count": len(E_GIVEN), "entries": sorted(E_GIVEN),
             "note": "the telling rows; index 84 (e2G) is not the source's 3d6(3G)5s 2G, "
                     "which lies 3.1 eV higher"},
            {"origin": "published", "source": CMFGEN.key, "count": len(published),
             "entries": published, "column": "E_CMFGEN_eV", "rounding": "as written in the file"},
        ],
        "checks": ["rise strictly with the index", "below I"],
    }
    return values, record


# ---------------------------------------------------------------------------
# Fe II: effective collision strengths

GRID_A = "1000 2000 3000 5000 7000 9000 10000 12000 15000 17000 20000".split()
GRID_B = "1000 3000 5000 7000 10000 12000 15000 17000 20000 25000 35000".split()
SET_A = list(range(18)) + [24, 25, 26, 27, 28]
SEXTETS_A = [0, 11, 24, 25, 26]
DOUBLETS_A = [4, 5, 6, 7, 13, 14, 15, 16]
SET_B = [0, 1, 2, 3, 8, 9, 10, 12, 17, 24, 25, 26, 27, 28, 30, 32, 33, 40, 42, 43, 44, 45, 48,
         50, 52, 53, 58, 60, 61, 68, 70, 71]

COLLISIONS_GIVEN = {
    (0, 1): ("A", "1.79 1.75 1.73 1.68 1.64 1.62 1.61 1.6 1.59 1.59 1.57"),
    (0, 2): ("A", "10.4 9.57 8.78 7.68 7.0 6.59 6.45 6.23 5.98 5.84 5.66"),
    (0, 24): ("A", "16.1 15.8 15.5 15.1 14.9 14.7 14.7 14.8 14.8 14.9 15.0"),
    (27, 28): ("A", "6.72 6.76 6.78 6.82 6.85 6.87 6.87 6.87 6.87 6.86 6.82"),
    (0, 30): ("B", "0.655 0.661 0.658 0.653 0.648 0.644 0.638 0.634 0.628 0.618 0.608"),
    (32, 33): ("B", "0.638 0.682 0.802 0.963 1.21 1.35 1.51 1.6 1.69 1.78 1.82"),
    (70, 71): ("B", "9.19 9.06 9.05 9.04 9.0 8.97 8.92 8.89 8.84 8.78 8.73"),
}
# Stated extremes: (grid, pair, column, value); each is the smallest or largest
# value of its grid.
EXTREMES = {
    "A": {"min": ((9, 11), 0, "2.26e-05"), "max": ((11, 26), 10, "158")},
    "B": {"min": ((45, 68), 5, "0.000563"), "max": ((9, 45), 10, "40.5")},
}


def grid_pairs() -> tuple[list[tuple[int, int]], list[tuple[int, int]]]:
    a = [(i, j) for i in SET_A for j in SET_A if i < j
         and not ({i, j} & set(SEXTETS_A) and {i, j} & set(DOUBLETS_A))]
    a_set = set(a)
    b = [(i, j) for i in SET_B for j in SET_B if i < j and (i, j) not in a_set]
    assert len(a) == 213 and len(b) == 405
    return sorted(a), sorted(b)


# The given rows and stated extremes are LS averages over the levels of one
# term of the pair (the lower-index term; the upper one for these two pairs,
# whose given rows only that weighting reproduces).
UPPER_WEIGHTED = {(32, 33), (70, 71)}
# Columns of the fine-structure file each grid-B temperature reads: the same
# temperature, except 35000 K, which reads 30000 K (the given rows and the
# stated largest value show it); 1000 K comes from the Cloudy copy.
GRID_B_READS = {T: T for T in GRID_B[1:-1]}
GRID_B_READS["35000"] = "30000"
CLOUDY_T = "1000 3000 5000 7000 10000 12000 15000 20000".split()
AVERAGE_CHECK = 1e-9  # relative agreement of the rebuilt LS averages with the derived file


class FineStructure:
    """Fine-structure effective collision strengths of Fe II between levels,
    from CMFGEN's copy of Zhang & Pradhan (fe2_col.dat, 3000-100000 K) and,
    at 1000 K, from Cloudy's copy (fe_2_Verner99.coll).

    A level belongs to the term whose CMFGEN level group (E_terms_Fe_II.csv)
    is its name without [J]; its weight is 2J + 1. Cloudy numbers its levels
    itself: each takes the CMFGEN level it is paired with most often among the
    transitions whose values at the seven shared temperatures, written to three
    significant digits, match exactly one CMFGEN transition."""

    def __init__(self):
        groups = {r["CMFGEN_groups"]: int(r["index"])
                  for r in csv.DictReader(io.StringIO(data().text(CMFGEN.files[0])))}
        lines = data().text(ZHANG_PRADHAN.files[0]).splitlines()
        head = next(k for k, line in enumerate(lines) if line.split()[:1] == ["Transition\\T"])
        self.T = [str(round(float(t) * 1e4)) for t in lines[head].split()[1:]]
        self.values: dict[tuple[str, str], list[float]] = {}
        self.term: dict[str, int] = {}
        self.g: dict[str, int] = {}
        for line in lines[head + 1:]:
            m = re.fullmatch(r"(\S+)\s*-(\S+)\s+(.+)", line.strip())
            if not m:
                continue
            values = [float(v) for v in m[3].split()]
            if len(values) != len(self.T):
                raise DataError(f"Fe II fine structure: {m[1]}-{m[2]} has {len(values)} values")
            self.values[(m[1], m[2])] = values
            for level in (m[1], m[2]):
                name, two_J = re.fullmatch(r"(.+)\[(\d+)/2\]", level).groups()
                self.g[level] = int(two_J) + 1
                if name in groups:
                    self.term[level] = groups[name]
        self.G: dict[int, int] = {}
        self.level_weights: dict[int, list[int]] = {}
        for level in sorted(self.term, key=lambda lv: (self.term[lv], lv)):
            k = self.term[level]
            self.G[k] = self.G.get(k, 0) + self.g[level]
            self.level_weights.setdefault(k, []).append(self.g[level])
        for k in set(SET_A) | set(SET_B):
            if self.G.get(k) != weight(FE_II_LABELS[k]):
                raise DataError(f"Fe II fine structure: the levels of term {k} weigh {self.G.get(k)}")
        self.cold = self._cloudy_1000()

    def _cloudy_1000(self) -> dict[tuple[str, str], float]:
        """The 1000 K values of the Cloudy copy, keyed by CMFGEN level pairs."""
        rows, temperatures = [], None
        for line in data().text(ZHANG_PRADHAN.files[1]).splitlines():
            fields = line.split()
            if fields[:1] == ["TEMP"]:
                temperatures = [str(round(float(t))) for t in fields[1:]]
            elif fields[:2] == ["CS", "ELECTRON"]:
                rows.append((int(fields[2]), int(fields[3]), fields[4:]))
        if temperatures != CLOUDY_T:
            raise DataError(f"Fe II Cloudy copy: temperatures {temperatures}")
        shared = [self.T.index(T) for T in CLOUDY_T[1:]]
        index: dict[tuple[str, ...], list[tuple[str, str]]] = {}
        for pair, values in self.values.items():
            index.setdefault(tuple(f"{values[c]:.2e}" for c in shared), []).append(pair)
        votes: dict[int, dict[str, int]] = {}
        for lo, hi, values in rows:
            match = index.get(tuple(f"{float(v):.2e}" for v in values[1:]), [])
            if len(match) == 1:
                for level, name in zip((lo, hi), match[0]):
                    votes.setdefault(level, {})
                    votes[level][name] = votes[level].get(name, 0) + 1
        name_of = {level: max(v, key=lambda name: (v[name], name)) for level, v in votes.items()}
        # Only the levels of the model's terms are needed (levels of other terms, with few
        # votes, may share a partner).
        name_of = {level: name for level, name in name_of.items() if name in self.term}
        if len(set(name_of.values())) != len(name_of):
            raise DataError("Fe II Cloudy copy: two levels match one CMFGEN level")
        lacking = {name for name in self.term if self.term[name] in SET_B} - set(name_of.values())
        if lacking:
            raise DataError(f"Fe II Cloudy copy: no partner of {sorted(lacking)}")
        return {(name_of[lo], name_of[hi]): float(values[0]) for lo, hi, values in rows
                if lo in name_of and hi in name_of}

    def transitions(self, pair, T: str):
        """(level of the lower-index term, value) of every transition of the
        term pair at T (a file temperature, or 1000 K from the Cloudy copy)."""
        I, J = pair
        if T == "1000":
            source = self.cold.items()
        else:
            c = self.T.index(T)
            source = ((levels, values[c]) for levels, values in self.values.items())
        for (a, b), value in source:
            terms = (self.term.get(a), self.term.get(b))
            if terms == (I, J):
                yield a, b, value
            elif terms == (J, I):
                yield b, a, value

    def sum_and_average(self, pair, T: str, over: int):
        """The plain sum over all level pairs, and the LS average over the
        levels of term `over` (one of the pair) summed over the other's; None
        where the file holds no transition of the pair."""
        found = list(self.transitions(pair, T))
        if not found:
            return None
        total = sum(value for _, _, value in found)
        lower = over == pair[0]
        average = sum(self.g[a if lower else b] / self.G[over] * value for a, b, value in found)
        return total, average

    def ls_ratio(self, k: int) -> float:
        """Sum over the average over the levels of term k in pure LS coupling,
        where each level carries a share g_k / G of the term's strength:
        G^2 / sum g_k^2."""
        weights = self.level_weights[k]
        return sum(weights) ** 2 / sum(w * w for w in weights)


def averaged_term(pair) -> int:
    return pair[1] if pair in UPPER_WEIGHTED else pair[0]


def ratio_grid_a(fs: FineStructure, pair, T: str):
    """Sum over average of a grid-A pair at T, and how it was found: 'one level'
    (the averaged term has one level: 1), 'file' (the fine-structure file at T;
    below its lowest temperature the lowest one's ratio, between two of its
    temperatures linear in log T), 'LS' (the file lacks the pair: pure LS
    coupling)."""
    K = averaged_term(pair)
    if len(fs.level_weights[K]) == 1:
        return 1.0, "one level"
    if fs.sum_and_average(pair, fs.T[0], K) is None:
        return fs.ls_ratio(K), "LS"

    def at(t):
        total, average = fs.sum_and_average(pair, t, K)
        return total / average

    x = float(T)
    if x <= float(fs.T[0]):
        return at(fs.T[0]), "file"
    if T in fs.T:
        return at(T), "file"
    hi = next(t for t in fs.T if float(t) > x)
    lo = fs.T[fs.T.index(hi) - 1]
    w = (math.log(x) - math.log(float(lo))) / (math.log(float(hi)) - math.log(float(lo)))
    return (1 - w) * at(lo) + w * at(hi), "file"


def given_values(grid: str) -> dict[tuple[tuple[int, int], int], tuple[str, str]]:
    """(pair, column) -> (given value, what it is) of the given rows and the
    stated extremes of a grid."""
    out = {}
    for p, (g, row) in COLLISIONS_GIVEN.items():
        if g == grid:
            for c, value in enumerate(row.split()):
                out[(p, c)] = (value, "given row")
    for kind, (p, c, value) in EXTREMES[grid].items():
        out[(p, c)] = (value, f"stated {kind}")
    return out


def collision_grid_a(fs: FineStructure, pairs) -> tuple[dict, dict]:
    stand_in = json.loads(data().text(TAYAL_ZATSARINNY.files[0]))
    if set(stand_in) != {pair_key(*p) for p in pairs}:
        raise DataError("Fe II grid A: the stand-in's pairs differ from the pair rule")
    given = given_values("A")
    tables, how, differ = {}, {"one level": set(), "LS": set(), "file": set()}, []
    for p in pairs:
        row = []
        for c, T in enumerate(GRID_A):
            ratio, kind = ratio_grid_a(fs, p, T)
            how[kind].add(pair_key(*p))
            average = repr(float(stand_in[pair_key(*p)][c]))
            if (p, c) in given:
                if not same(round_sig(average, 3), given[(p, c)][0]):
                    differ.append(pair_key(*p))
                average = given[(p, c)][0]
            row.append(round_sig(repr(float(average) * ratio), 3))
        tables[p] = row
    record = {
        "grid": "A", "origin": "mixed", "count": len(pairs), "columns": len(GRID_A), "T": GRID_A,
        "rule": "Y = R Ybar: Ybar the LS average of the pair over the levels of its lower-index "
                "term, summed over the other's levels; R the ratio of the plain sum over all "
                "level pairs to that average",
        "parts": [
            {"origin": "approximation", "source": TAYAL_ZATSARINNY.key,
             "count": len(pairs), "values": len(pairs) * len(GRID_A) - len(given),
             "formula": "Ybar: the stand-in's LS average (near: a calculation of the same "
                        "transitions, 1.0-1.6 times the given rows), at every value but the "
                        "given ones; times R",
             "status": "near: the calculation behind the given rows is not public"},
            {"origin": "approximation", "values": len(given),
             "entries": [f"{pair_key(*p)} at {GRID_A[c]} K ({what})"
                         for (p, c), (_, what) in sorted(given.items())],
             "formula": "Ybar: the given value (a given row or a stated extreme); times R",
             "note": "the stand-in's averages differ from the given values of the pairs: "
                     + (", ".join(sorted(set(differ), key=_pair_order)) or "none")},
            {"origin": "approximation", "source": ZHANG_PRADHAN.key,
             "formula": "R: sum / average of the same pair and temperature in the "
                        "fine-structure file (the stand-in's level data are not held); at 1000 "
                        "and 2000 K the file's 3000 K ratio, at 9000 K linear in log T between "
                        "7000 and 10000 K",
             "count": len(how["file"]), "entries": sorted(how["file"], key=_pair_order)},
            {"origin": "approximation", "count": len(how["one level"]),
             "formula": "R = 1: the averaged term (a6S) has one level, so its average is the sum",
             "entries": sorted(how["one level"], key=_pair_order)},
            {"origin": "approximation", "count": len(how["LS"]),
             "formula": "R = G^2 / sum of g_k^2 over the levels k of the averaged term (weights "
                        "g_k, G their sum): the ratio of pure LS coupling, for the pairs the "
                        "fine-structure file lacks",
             "entries": sorted(how["LS"], key=_pair_order)},
        ],
    }
    return tables, record


def _pair_order(key: str):
    return tuple(int(v) for v in key.split(","))


def collision_grid_b(fs: FineStructure, pairs) -> tuple[dict, dict]:
    averages = json.loads(data().text(ZHANG_PRADHAN.files[2]))
    if set(averages) != {pair_key(*p) for p in pairs}:
        raise DataError("Fe II grid B: the derived averages' pairs differ from the pair rule")
    given = given_values("B")
    tables, differ = {}, []
    for p in pairs:
        row = []
        for c, T in enumerate(GRID_B):
            found = fs.sum_and_average(p, GRID_B_READS.get(T, T), averaged_term(p))
            if found is None:
                raise DataError(f"Fe II grid B: no fine-structure data for {p} at {T} K")
            total, average = found
            derived = averages[pair_key(*p)][c]
            if abs(average - derived) > AVERAGE_CHECK * derived:
                raise DataError(f"Fe II grid B {p} at {T} K: LS average {average} rebuilt from "
                                f"the levels, {derived} in the derived file")
            if (p, c) in given:
                value = given[(p, c)][0]
                if not same(round_sig(repr(average), 3), value):
                    differ.append(f"{pair_key(*p)} at {T} K")
                total = float(value) * (total / average)
            row.append(round_sig(repr(total), 3))
        tables[p] = row
    record = {
        "grid": "B", "origin": "mixed", "count": len(pairs), "columns": len(GRID_B), "T": GRID_B,
        "parts": [
            {"origin": "published", "source": ZHANG_PRADHAN.key, "count": len(pairs),
             "values": len(pairs) * len(GRID_B) - len(given), "rule": "the plain sum over all level pairs of the two terms; "
                                          "1000 K from the Cloudy copy, 35000 K from the file's "
                                          "30000 K column, the rest at the same temperature",
             "check": "the LS averages rebuilt from the same levels (lower-index term's weights; "
                      "the upper term's for 32,33 and 70,71) equal "
                      "collisions/derived/fe_ii_upsilon_gridB.json"},
            {"origin": "approximation", "values": len(given),
             "entries": [f"{pair_key(*p)} at {GRID_B[c]} K ({what})"
                         for (p, c), (_, what) in sorted(given.items())],
             "formula": "the given value (an LS average) times sum / average of the same pair "
                        "and temperature in the fine-structure data",
             "note": "the source's averages differ from the given values at: "
                     + (", ".join(differ) or "none")},
        ],
    }
    return tables, record


def stated_extremes_not_met(grid: str, tables: dict) -> dict:
    """The stated extremes of a grid that the level sums no longer meet."""
    T = GRID_A if grid == "A" else GRID_B
    flat = [(dec(v), p, c) for p, row in tables.items() for c, v in enumerate(row)]
    low, high = min(flat), max(flat)
    out = {}
    for kind, (p, c, value) in EXTREMES[grid].items():
        extreme = low if kind == "min" else high
        stored = tables[p][c]
        unique = sum(1 for v, _, _ in flat if v == extreme[0]) == 1
        if (extreme[1], extreme[2]) == (p, c) and unique:
            continue
        out[f"grid {grid} {kind}"] = (
            f"stated {value} at [{p[0]}][{p[1]}], {T[c]} K, an LS average; the level sum there is "
            f"{stored}, and the {'smallest' if kind == 'min' else 'largest'} level sum of the "
            f"grid is {extreme[0]} at [{extreme[1][0]}][{extreme[1][1]}], {T[extreme[2]]} K")
    return out


# The docstring's citations: what each source gave, and what is estimated.
COLLISION_DATA = (f"{CMFGEN.citation} (CMFGEN copy of the fine-structure data), IRON project,\n"
                  f"{SECOND} (sums over the levels), {THIRD} (lowest terms; estimates: "
                  "its LS averages times the sum/average ratios)")


def fe_ii_collisions() -> tuple[list[Block], dict]:
    a_pairs, b_pairs = grid_pairs()
    fs = FineStructure()
    a_tables, a_record = collision_grid_a(fs, a_pairs)
    b_tables, b_record = collision_grid_b(fs, b_pairs)
    flat = [dec(v) for tables in (a_tables, b_tables) for row in tables.values() for v in row]
    if min(flat) <= 0:
        raise DataError("Fe II collisions: a value is not positive")
    not_met = {**stated_extremes_not_met("A", a_tables), **stated_extremes_not_met("B", b_tables)}
    record = {
        "origin": "mixed", "count": 618,
        "parts": [a_record, b_record],
        "rule": "grid A: pairs of set A (even terms 0-17, odd 24-28) but sextet-doublet pairs; "
                "grid B: the other pairs of quartet and sextet terms of 3d7, 3d6 4s and 3d6 4p",
        "values": "level sums, sum_k sum_l Y_kl over the levels k of the initial term and l of "
                  "the final term: the collisional-excitation rate divides by the weight of the "
                  "whole initial term. The given rows and stated extremes are LS averages over "
                  "one term's levels (3.3-4.1 times smaller); they are scaled by the source's "
                  "sum/average ratio of the same pair and temperature. Three significant digits, "
                  "half up",
        "empty": "the diagonal, every i > j and every other pair",
        "stated but not met": {
            **not_met,
            "bounds": "stated for the LS averages (grid A 2.26e-05 to 158, grid B 0.000563 to "
                      f"40.5); the level sums run from {min(flat)} to {max(flat)}: grid A "
                      f"{min(dec(v) for r in a_tables.values() for v in r)} to "
                      f"{max(dec(v) for r in a_tables.values() for v in r)}, grid B "
                      f"{min(dec(v) for r in b_tables.values() for v in r)} to "
                      f"{max(dec(v) for r in b_tables.values() for v in r)}",
            "given rows": "stored as level sums (the given LS average times the source's "
                          "sum/average ratio), not as written",
        },
    }
    return [Block(GRID_A, a_tables), Block(GRID_B, b_tables)], record


# ---------------------------------------------------------------------------
# Fe II: oscillator strengths

F_ROW_COUNTS = {
    0: 5, 1: 22, 2: 12, 3: 17, 4: 10, 5: 27, 6: 24, 7: 30, 8: 29, 9: 16, 10: 28, 11: 6, 12: 28,
    13: 20, 14: 22, 15: 29, 16: 26, 17: 27, 18: 28, 19: 10, 20: 25, 21: 21, 22: 11, 23: 19,
    24: 2, 25: 2, 26: 2, 27: 5, 28: 4, 29: 16, 30: 4, 31: 15, 32: 9, 33: 11, 35: 11, 36: 10,
    37: 10, 38: 6, 39: 8, 41: 6, 42: 1, 43: 1, 46: 2, 47: 1, 48: 2, 49: 2, 50: 1, 52: 1, 54: 3,
    56: 2, 57: 1, 58: 2, 60: 2, 62: 1, 63: 1, 64: 1, 66: 2, 68: 1, 69: 1, 71: 1, 73: 1, 76: 1,
    83: 1,
}
# Columns that hold no entry: every even term but eight, and the octet term 34.
F_ZERO_COLUMNS = set(range(24)) | {29, 31, 32, 33, 34, 36, 37, 39}
F_GIVEN = {
    (0, 30): "0.0001915", (0, 46): "0.0001445", (0, 47): "0.0635", (0, 48): "0.0001164",
    (0, 87): "0.0198", (11, 24): "0.0001035", (11, 26): "0.02187", (11, 28): "0.0002195",
    (11, 47): "0.006169", (11, 64): "0.0008224", (11, 87): "1.885", (2, 24): "0.000597",
    (24, 83): "0.1532", (25, 83): "0.1681", (26, 83): "0.1649", (27, 88): "0.1648",
    (28, 88): "0.1805", (30, 88): "0.1619", (83, 87): "0.0006261", (6, 70): "0.0001011",
}
# Decades of the stated distribution of the values.
F_DECADES = [("0.0001011", "0.001"), ("0.001", "0.01"), ("0.01", "0.1"), ("0.1", "1"),
             ("1", "2")]
# Rows whose every entry is given (column 24, too, holds only given entries).
F_COMPLETE_ROWS = {0, 11, 83}
F_SMALLEST, F_LARGEST = "0.0001011", "1.885"
# Estimates stay strictly inside the stated extremes, which belong to the given
# entries (6, 70) and (11, 87) alone, and below 1: of all 645 values only the
# given 1.885 of (11, 87) exceeds 1. Four significant digits.
F_CLIP = ("0.0001012", "0.9999")
KRAMERS = ("hydrogenic (Kramers) value f = 32 / (3 sqrt(3) pi) / (n_i^5 n_j^3) / "
           "(1/n_i^2 - 1/n_j^2)^3 with n* = (i+1) sqrt(Ry / (I - E)), i+1 = 2, "
           "Ry = 13.605693122994 eV, I and E of Fe II; "
           "rounded half up to four significant digits and clipped into [0.0001012, 0.9999]")


def kramers(E_i: float, E_j: float) -> float:
    """Hydrogenic (Kramers) absorption oscillator strength between effective
    principal quantum numbers; grows without bound as the terms approach."""
    I = float(FE_II_I)
    return kramers_f(effective_n(E_i, I, 1), effective_n(E_j, I, 1))


def fe_ii_terms() -> list[TermData]:
    """Parity and multiplicity of each term from its label's term symbol; J
    only where the term has one level (none here has a J of its own)."""
    return [term_data(label, weight(label), term_of(label)[2]) for label in FE_II_LABELS]


def allowed(i: int, j: int) -> bool:
    return (i < j and odd(i) != odd(j) and j not in F_ZERO_COLUMNS and i != 34
            and (j != 24 or (i, j) in F_GIVEN) and i not in F_COMPLETE_ROWS
            and i in F_ROW_COUNTS)


class TermLevels:
    """The fine-structure levels of the 89 terms: the CMFGEN levels of each
    term's CMFGEN group (E_terms_Fe_II.csv), with weight and energy in cm-1.
    Term 84 (e2G) is left out: the source's term of that name is another term,
    3.1 eV higher, so no line of it belongs to the model's e2G."""

    def __init__(self):
        terms = {r["CMFGEN_groups"]: int(r["index"])
                 for r in csv.DictReader(io.StringIO(data().text(CMFGEN.files[0])))}
        self.levels = []  # (g, E in cm-1, term)
        for line in data().text(CMFGEN_LEVELS).splitlines():
            m = re.match(r"(\S+)\[(\d+)/2\]\s+(\S+)\s+(\S+)", line)
            if m and m[1] in terms and terms[m[1]] not in LINE_DATA_SKIPPED_TERMS:
                self.levels.append((int(float(m[3])), float(m[4]), terms[m[1]]))
        self.G = {}
        for g, _, k in self.levels:
            self.G[k] = self.G.get(k, 0) + g
        for k, total in self.G.items():
            if total != weight(FE_II_LABELS[k]):
                raise DataError(f"Fe II levels of term {k}: weights add up to {total}")
        self.ambiguous: set = set()

    def term(self, E: float, g: int):
        """The term of a level of weight g at E cm-1: None where no level of
        the model lies within LEVEL_MATCH_CM, or where levels of two terms do
        (the line is then not used)."""
        near = {k for gg, e, k in self.levels if gg == g and abs(E - e) <= LEVEL_MATCH_CM}
        if len(near) > 1:
            self.ambiguous.add((round(E, 1), g))
            return None
        return near.pop() if near else None


def multiplets_from(lines, levels: TermLevels):
    """Term-to-term absorption oscillator strengths from fine-structure lines
    (E_l, g_l, E_u, g_u in cm-1, f): f(I -> J) = sum of g_l f over the lines
    between the levels of term I and of term J, divided by the sum of the
    weights of the levels of term I, the lower term. A line whose levels are not both found lies outside
    the model; lines between terms of equal parity are not electric-dipole
    lines and are left out."""
    return multiplet_f(lines, levels.term, levels.G, lambda i, j: odd(i) != odd(j))


def kurucz_lines():
    for line in data().text(KURUCZ.files[0]).splitlines():
        fields = line.split()
        if fields[:3] == ["Line", "26", "2"]:
            yield (float(fields[7]) * KURUCZ_CM_PER_EV, int(fields[5]),
                   float(fields[8]) * KURUCZ_CM_PER_EV, int(fields[6]), float(fields[4]))


def tayal_zatsarinny_lines():
    """Absorption f of each transition from its A-value:
    f = 1.49919e-16 lambda^2 (g_u / g_l) A, lambda = 1e8 / (E_u - E_l) A."""
    levels = {}
    for line in data().text(TZ18_LINES[0]).splitlines():
        fields = line.split("\t")
        if len(fields) == 4 and fields[0].isdigit():
            levels[int(fields[0])] = (float(fields[1]), int(fields[2]))
    for line in data().text(TZ18_LINES[1]).splitlines():
        fields = line.split()
        if len(fields) != 4 or fields[0] != "A":
            continue
        (E_a, g_a), (E_b, g_b) = levels[int(fields[1])], levels[int(fields[2])]
        if E_a == E_b:
            continue
        (E_l, g_l), (E_u, g_u) = sorted([(E_a, g_a), (E_b, g_b)])
        wavelength = 1e8 / (E_u - E_l)
        yield E_l, g_l, E_u, g_u, 1.49919e-16 * wavelength ** 2 * g_u / g_l * float(fields[3])


def line_data_multiplets() -> tuple[dict[tuple[int, int], tuple[float, str]], dict]:
    """Multiplet values of the term pairs: from the Kurucz lines where they hold
    the pair, else from the Tayal & Zatsarinny transitions."""
    levels = TermLevels()
    kurucz, kurucz_used = multiplets_from(kurucz_lines(), levels)
    tz18, tz18_used = multiplets_from(tayal_zatsarinny_lines(), levels)
    multiplets = {p: (v, TAYAL_ZATSARINNY.key) for p, v in tz18.items()}
    multiplets.update({p: (v, KURUCZ.key) for p, v in kurucz.items()})
    record = {KURUCZ.key: {"lines used": kurucz_used, "term pairs": len(kurucz)},
              TAYAL_ZATSARINNY.key: {"transitions used": tz18_used, "term pairs": len(tz18)},
              "ambiguous levels (lines not used)": [f"{E} cm-1, g {g}"
                                                    for E, g in sorted(levels.ambiguous)]}
    return multiplets, record


def fe_ii_oscillator_strengths(E: list[str]) -> tuple[dict, dict]:
    """The given entries; then per row the allowed pairs up to the row's count:
    the multiplets of the line data first, strongest first, then the strongest
    Kramers estimates. Afterwards each column that must hold an entry but holds
    none takes the strongest pair that reaches it, in place of the weakest
    chosen estimate of that row whose column keeps another entry."""
    energy = [float(e) for e in E]
    multiplets, line_record = line_data_multiplets()
    # Rank: multiplets before Kramers estimates, each by falling strength.
    rank = {}
    for i in range(K):
        for j in range(K):
            if allowed(i, j):
                if (i, j) in multiplets:
                    rank[(i, j)] = (0, -multiplets[(i, j)][0], j)
                else:
                    rank[(i, j)] = (1, -kramers(energy[i], energy[j]), j)
    chosen = {i: [j for (a, j) in F_GIVEN if a == i] for i in F_ROW_COUNTS}
    for i, count in F_ROW_COUNTS.items():
        candidates = sorted((j for (a, j) in rank if a == i and j not in chosen[i]),
                            key=lambda j: rank[(i, j)])
        chosen[i] += candidates[:count - len(chosen[i])]
        if len(chosen[i]) != count:
            raise DataError(f"Fe II f row {i}: {len(chosen[i])} pairs allowed, {count} needed")

    def column_count(j):
        return sum(j in row for row in chosen.values())

    moved = []
    for j in range(K):
        if j in F_ZERO_COLUMNS or column_count(j):
            continue
        options = []
        for (i, jj) in rank:
            if jj != j:
                continue
            removable = [c for c in chosen[i] if (i, c) not in F_GIVEN and column_count(c) > 1]
            if removable:
                weakest = max(removable, key=lambda c: rank[(i, c)])
                options.append((rank[(i, j)], i, weakest))
        if not options:
            raise DataError(f"Fe II f: no row can give column {j} an entry")
        _, i, weakest = min(options)
        chosen[i].remove(weakest)
        chosen[i].append(j)
        moved.append(f"{pair_key(i, weakest)} -> {pair_key(i, j)}")

    # Kramers values obey the E1 selection rules; the spin-changing factor comes
    # from the Kurucz multiplets, the published line data of the ion.
    terms = fe_ii_terms()
    kurucz = {p: v for p, (v, src) in multiplets.items() if src == KURUCZ.key}
    spin = intercombination_factor(kurucz, terms)
    entries = {}
    kinds = (KURUCZ.key, TAYAL_ZATSARINNY.key, "kramers")
    estimated = {kind: [] for kind in kinds}
    clipped = {kind: [] for kind in kinds}
    rule_kinds = {}
    for i in sorted(chosen):
        for j in sorted(chosen[i]):
            if (i, j) in F_GIVEN:
                entries[(i, j)] = F_GIVEN[(i, j)]
                continue
            if (i, j) in multiplets:
                raw, kind = multiplets[(i, j)]
            else:
                raw, rule_kinds[(i, j)] = selection_rule_estimate(
                    kramers(energy[i], energy[j]), terms[i], terms[j], spin["factor"],
                    float(F_CLIP[0]))
                kind = "kramers"
            value = round_sig(repr(raw), 4)
            entries[(i, j)] = clip(value, *F_CLIP)
            if entries[(i, j)] != value:
                clipped[kind].append(pair_key(i, j))
            estimated[kind].append(pair_key(i, j))
    check_f(entries)
    # The strong lines the row counts leave out take their Kurucz values.
    strong = missing_strong_lines(kurucz, set(entries), terms)
    for p in strong:
        entries[p] = clip(round_sig(repr(kurucz[p]), 4), *F_CLIP)
    # Forbidden and intercombination lines take their published radiative
    # rates, in place of a Kramers estimate or of 0: Tayal & Zatsarinny first
    # (the Stout set of the shared data folder), then CHIANTI. The other Stout
    # set (Verner et al. 1999) has no level labels and weights out of step, so
    # its levels cannot be matched and it is not read.
    levels = TermLevels()
    tz_levels, tz_lines = read_stout(data().text(TZ18_LINES[0]), data().text(TZ18_LINES[1]))
    ch_levels, ch_lines = read_chianti_rates(data().text(CHIANTI_FE_II.files[0]),
                                             data().text(CHIANTI_FE_II.files[1]))
    files = [
        RateFile(TAYAL_ZATSARINNY.key, {k: (levels.term(E_l, g_l), g_l, E_l)
                                        for k, (E_l, g_l, _) in tz_levels.items()}, tz_lines),
        RateFile(CHIANTI_FE_II.key, {k: (levels.term(E_l, g_l) if E_l is not None else None, g_l,
                                         E_l if E_l is not None else math.inf)
                                     for k, (E_l, g_l, _) in ch_levels.items()}, ch_lines),
    ]
    kramers_pairs = {tuple(int(x) for x in key.split(",")) for key in estimated["kramers"]}
    found, rates_record = radiative_rate_lines(files, terms, energy,
                                               [float(weight(label)) for label in FE_II_LABELS],
                                               set(entries) - kramers_pairs)
    before = dict(entries)
    entries, rates_part, rates_not_met = radiative_rate_entries(
        entries, found, 4, kramers_pairs, (F_SMALLEST, F_LARGEST), rates_record)
    replaced = set(rates_part["estimates replaced"])
    estimated["kramers"] = [key for key in estimated["kramers"] if key not in replaced]
    clipped["kramers"] = [key for key in clipped["kramers"] if key not in replaced]
    rule_kinds = {p: k for p, k in rule_kinds.items() if pair_key(*p) not in replaced}
    added = len(entries) - len(before)
    a_pairs, b_pairs = grid_pairs()
    shared = len(set(entries) & (set(a_pairs) | set(b_pairs)))
    clip_note = "rounded half up to four significant digits and clipped into [0.0001012, 0.9999]"
    multiplet_formula = ("multiplet value from the line data: f(I -> J) = sum of g_l f over the "
                         "lines between the levels of the two terms / sum of g_l over the levels "
                         "of term I; " + clip_note)
    levels_note = ("line levels matched by weight and energy (within 2 cm-1) to the CMFGEN levels "
                   "of the terms; term 84 (e2G) left out (the source's e2G is another term)")
    record = {
        "origin": "mixed", "count": len(entries),
        "parts": [
            {"origin": "given", "count": len(F_GIVEN),
             "entries": [pair_key(*p) for p in sorted(F_GIVEN)]},
            {"origin": "approximation", "source": KURUCZ.key,
             "count": len(estimated[KURUCZ.key]), "formula": multiplet_formula,
             "levels": levels_note + "; the list's eV scale: 384.787 cm-1 = 0.047714 eV",
             **line_record[KURUCZ.key],
             "entries": estimated[KURUCZ.key], "clipped": clipped[KURUCZ.key]},
            {"origin": "approximation", "source": TAYAL_ZATSARINNY.key,
             "count": len(estimated[TAYAL_ZATSARINNY.key]),
             "formula": multiplet_formula + "; f of a transition from its A-value, "
                        "f = 1.49919e-16 lambda^2 [A] (g_u / g_l) A_ul; pairs the Kurucz lines "
                        "do not hold",
             "levels": levels_note, **line_record[TAYAL_ZATSARINNY.key],
             "entries": estimated[TAYAL_ZATSARINNY.key],
             "clipped": clipped[TAYAL_ZATSARINNY.key]},
            {"origin": "approximation", "count": len(estimated["kramers"]),
             "formula": KRAMERS + "; " + SELECTION_RULES_TEXT + " (the published f: the "
                        "Kurucz multiplets, no NIST values being held)",
             "entries": estimated["kramers"], "clipped": clipped["kramers"],
             "intercombination": [pair_key(*p) for p, k in sorted(rule_kinds.items())
                                  if k == "intercombination"],
             "forbidden": [pair_key(*p) for p, k in sorted(rule_kinds.items())
                           if k == "forbidden"]},
            {"origin": "approximation", "source": KURUCZ.key, "count": len(strong),
             "entries": [pair_key(*p) for p in strong],
             "formula": STRONG_LINES_TEXT + " (published f: the Kurucz multiplets); " + clip_note,
             "note": "lines the row counts leave out: added to them"},
            rates_part,
        ],
        "selection rules": {
            "terms": "parity, multiplicity and L from the closing term symbol of the label "
                     "(a6D, z6Do, a2D2: the number after a doublet D is the term's index); J "
                     "only where the term has one level",
            "intercombination factor": spin},
        "stated but not met": {
            **({"pair count": f"{len(entries)}, stated 645: the strong lines "
                              f"{'; '.join(pair_key(*p) for p in strong)} take their Kurucz "
                              f"values beyond the row counts; {added} forbidden and "
                              "intercombination lines hold the oscillator strengths of their "
                              "published radiative rates (row 0: "
                              f"{sum(1 for p in entries if p[0] == 0)}, stated 5)"}
               if strong or added else {}),
            **({"parity": f"{sum(1 for i, j in entries if odd(i) == odd(j))} entries join terms "
                          "of one parity, stated none: forbidden lines (M1, E2) from their "
                          "published radiative rates"}
               if any(odd(i) == odd(j) for i, j in entries) else {}),
            **rates_not_met,
            "pairs with a collision table": f"{shared}, stated 116: the pairs follow from the "
                                            "estimates, the strong lines and the forbidden and "
                                            "intercombination lines, not from the "
                                            "compilation behind the stated count",
            **{what: f"{got}, stated {stated}: {why}" for what, got, stated, why in (
                ("spin-changing entries", sum(1 for i, j in entries
                                              if terms[i].multiplicity != terms[j].multiplicity),
                 235, "the pairs follow from the line data, the estimates and the forbidden and "
                      "intercombination lines"),
                ("entries changing L by more than one", sum(
                    1 for i, j in entries
                    if abs(term_of(FE_II_LABELS[i])[1] - term_of(FE_II_LABELS[j])[1]) > 1),
                 155, "the pairs follow from the line data, the estimates and the forbidden and "
                      "intercombination lines"),
                ("values per decade", ", ".join(str(sum(
                    1 for v in entries.values() if dec(a) <= dec(v) < dec(b)))
                    for a, b in F_DECADES), "281, 200, 118, 45, 1",
                 "the values are the line data's and the estimates', not the compilation's"),
                ("distinct values", len({dec(v) for v in entries.values()}), 635,
                 "the values are the line data's and the estimates', not the compilation's"))
               if str(got) != str(stated)}},
        "ambiguous levels (lines not used)": line_record["ambiguous levels (lines not used)"],
        "selection": "per row the allowed pairs (i < j, opposite parity, the fixed zero rows and "
                     "columns) up to the row's count: multiplets from the line data first, "
                     "strongest first, then the largest Kramers values; then the swaps that give "
                     "every column that must hold an entry one: " + ("; ".join(moved) or "none"),
        "note": "structure (pairs per row, zero rows and columns, bounds, telling entries) as "
                "fixed; the distribution of the values over the decades, the number of distinct "
                "values and the counts of spin- and L-changing entries follow from the estimates "
                "and are not those of the published compilation",
    }
    return entries, record


def check_f(entries: dict) -> None:
    pairs = set(entries)
    if len(pairs) != 645:
        raise DataError(f"Fe II f: {len(pairs)} entries")
    for i, count in F_ROW_COUNTS.items():
        if sum(1 for p in pairs if p[0] == i) != count:
            raise DataError(f"Fe II f row {i}: wrong count")
    if any(not (i < j and odd(i) != odd(j)) for i, j in pairs):
        raise DataError("Fe II f: an entry breaks i < j or the parity rule")
    columns = {j for _, j in pairs}
    if columns != set(range(K)) - F_ZERO_COLUMNS:
        raise DataError("Fe II f: the columns that hold entries differ from the fixed set")
    if sum(1 for i, j in pairs if odd(i)) != 50:
        raise DataError("Fe II f: not 50 entries from an odd lower term")
    if {i for i, j in pairs if j == 24} != {2, 11}:
        raise DataError("Fe II f: column 24 holds more than (2, 24) and (11, 24)")
    values = sorted(dec(v) for v in entries.values())
    if values[0] != dec(F_SMALLEST) or values[1] == values[0] or \
            values[-1] != dec(F_LARGEST) or values[-2] == values[-1]:
        raise DataError("Fe II f: the stated extremes are not the only extremes")
    if any(dec(round_sig(v, 4)) != dec(v) for v in entries.values()):
        raise DataError("Fe II f: a value has more than four significant digits")


def fe_ii() -> Ion:
    text = "Fe II"
    Lambda, Lambda_record = cooling(
        "fe_ii", {0: "1.22e-19", 46: "3.86e-18", 91: "4.26e-18", 122: "3.5e-18", 123: "3.5e-18",
                  138: "3.05e-18", 188: "1.33e-18"},
        stated_max=("4.72e-18", 64, 68))
    E, E_record = fe_ii_energies()
    blocks, collisions_record = fe_ii_collisions()
    f, f_record = fe_ii_oscillator_strengths(E)
    g = [str(weight(label)) for label in FE_II_LABELS]
    n = [str(principal(label)) for label in FE_II_LABELS]
    assert n.count("3") == 8 and n.count("4") == 79 and n.count("5") == 2
    return Ion(
        name="fe_ii", text=text, labels=FE_II_LABELS,
        summary="89 LS terms of singly ionized iron.",
        doc=(f"{text} data by {TERM_DATA}, {SECOND}, {THIRD}, IRON project, NIST\n({NIST_URL}), "
             f"{COOLING.citation}\n({COOLING.url}).\n"),
        getters=[
            Cooling("Lambda_vs_T", cooling_doc(text), Lambda_record, values=Lambda),
            Collisions("f_vs_T_KK", f"{text} effective collision strengths by {COLLISION_DATA}.",
                       collisions_record, blocks=blocks),
            Vector("E_K", cited(text, "energies", [TERM_DATA]), E_record, values=E),
            scalars({"i": "1", "Z": "26", "M": M, "I": FE_II_I, "A_H_sun": A_H_SUN}),
            Matrix("f_KK", f"{text} oscillator strengths by {TERM_DATA}; forbidden and "
                           "intercombination lines from the radiative rates of "
                           f"{radiative_rate_sources(f_record, TAYAL_ZATSARINNY, CHIANTI_FE_II)}.",
                   f_record, entries=f),
            EmptyCrossSections("sigma_vs_nu_K", plain(text, "photoionization cross sections"),
                               {"origin": "given", "count": K,
                                "note": "no Fe II term has a cross section: K empty tables of "
                                        "fixed width 0"}),
            Vector("n_K", cited(text, "principal quantum numbers", [TERM_DATA]),
                   {"origin": "given", "count": K,
                    "rule": "the largest principal quantum number of the configuration; "
                            "index 84 (e2G) has 4"}, values=n),
            Vector("g_K", cited(text, "statistical weights", [TERM_DATA]),
                   {"origin": "given", "count": K, "rule": "(2S+1)(2L+1) of the label's term"},
                   values=g),
        ],
    )


def ions() -> list[Ion]:
    return [fe_i(), fe_ii(), fe_iii()]
