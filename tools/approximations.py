"""The standard approximations of the element data, each written once.

The element modules in tools/element_data/ fall back on these where neither a
value the library fixes nor a published table covers an entry. Which pairs,
terms and columns an approximation fills, which bounds its values are clipped
into and how many digits they keep stay with each element module: the
functions here only evaluate the formulas.

Energies are in eV, temperatures in K, frequencies in s-1, cross sections in
cm2.
"""

from __future__ import annotations

import bisect
import math
import re
import statistics
from dataclasses import dataclass
from decimal import Decimal, localcontext

from scipy.special import exp1

# ---------------------------------------------------------------------------
# Constants

RYDBERG_EV_TEXT = "13.605693122994"  # Rydberg energy in eV (CODATA 2018), as decimal text
RYDBERG_EV = float(RYDBERG_EV_TEXT)
BOLTZMANN_EV = 8.617333262e-05  # Boltzmann's constant in eV K-1 (CODATA 2018)
# The constant of the collisional-excitation rate, q = C T^-1/2 Y / g_i e^(-dE / kT)
# (cm3 s-1 K^1/2), as the library's rate takes it.
RATE_CONSTANT = 8.62913210858377e-06


# ---------------------------------------------------------------------------
# Exponential integral and van Regemorter's collision strength

def exp_E1(y: float) -> float:
    """e^y E1(y), the exponential integral E1(y) = int_y^inf e^-t / t dt
    scaled by e^y, for y > 0.

    Below y = 700 the product of e^y and E1(y) (scipy's E1, accurate to a few
    units of the last digit); above, where e^y overflows, the continued
    fraction e^y E1(y) = 1 / (y + 1 - 1 / (y + 3 - 4 / (y + 5 - ...))),
    evaluated by the modified Lentz method, which converges within a few
    terms there.
    """
    if y <= 0:
        raise ValueError(f"exp_E1 needs y > 0, not {y}")
    if y < 700:
        return math.exp(y) * float(exp1(y))
    b = y + 1.0
    c, d = 1e300, 1.0 / b
    h = d
    for k in range(1, 200):
        a = -k * k
        b += 2.0
        d = 1.0 / (a * d + b)
        c = b + a / c
        delta = c * d
        h *= delta
        if abs(delta - 1.0) < 1e-16:
            break
    return h


def van_regemorter(g_i: float, f: float, dE: float, T: float, ion: bool = False) -> float:
    """Van Regemorter's effective collision strength of an allowed line,

        Y = (8 pi / sqrt 3) g_i f (Ry / dE) P(dE / kT),  P(y) = 0.276 e^y E1(y),

    with P not below 0.2 for an ion (`ion` true). g_i is the weight of the
    lower term, f the absorption oscillator strength, dE = E_j - E_i in eV.
    """
    y = dE / (T * BOLTZMANN_EV)
    P = 0.276 * exp_E1(y)
    if ion:
        P = max(P, 0.2)
    return 8 * math.pi / math.sqrt(3) * g_i * f * (RYDBERG_EV / dE) * P


# ---------------------------------------------------------------------------
# Hydrogenic (Kramers) estimates

KRAMERS_F = 32 / (3 * math.sqrt(3) * math.pi)
KRAMERS_SIGMA_0 = Decimal("7.91e-18")  # cm2, Kramers' threshold cross section of hydrogen


def effective_n(E: float, I: float, charge: int = 0) -> float:
    """Effective principal quantum number n* = (i + 1) sqrt(Ry / (I - E)) of a
    term at E below the ionization energy I of an ion of charge i."""
    return (charge + 1) * math.sqrt(RYDBERG_EV / (I - E))


def kramers_f(n_i: float, n_j: float) -> float:
    """Kramers' hydrogenic absorption oscillator strength between effective
    principal quantum numbers n_i < n_j,

        f = 32 / (3 sqrt(3) pi) / (n_i^5 n_j^3) / (1 / n_i^2 - 1 / n_j^2)^3;

    it grows without bound as the two terms approach. Evaluated as
    32 / (3 sqrt(3) pi) n_i n_j^3 / ((n_j - n_i) (n_j + n_i))^3, which does not
    lose digits to the difference of 1 / n_i^2 and 1 / n_j^2 of close terms."""
    return KRAMERS_F * n_i * n_j ** 3 / ((n_j - n_i) * (n_j + n_i)) ** 3


def kramers_sigma(n_star: Decimal, charge: int, threshold: Decimal, nu: Decimal) -> Decimal:
    """Kramers' hydrogenic photoionization cross section above the threshold
    frequency nu_th = (I - E) / h,

        sigma = 7.91e-18 cm2 (n* / (i + 1)^2) (nu_th / nu)^3,

    in decimal arithmetic of 40 digits."""
    with localcontext() as ctx:
        ctx.prec = 40
        return KRAMERS_SIGMA_0 * (n_star / (charge + 1) ** 2) * (threshold / nu) ** 3


def hydrogenic_energy(I: Decimal, n: int) -> Decimal:
    """The hydrogenic term energy E = I - Ry / n^2 (eV) of a term whose outer
    electron has principal quantum number n, in decimal arithmetic of 40
    digits."""
    with localcontext() as ctx:
        ctx.prec = 40
        return I - Decimal(RYDBERG_EV_TEXT) / n ** 2


def upsilon_from_rate(q: float, g_i: float, dE: float, T: float) -> float:
    """The effective collision strength Y that the collisional-excitation rate
    turns into the rate coefficient q (cm3 s-1) of a pair with lower weight g_i
    and energy gap dE (eV) at T: Y = q g_i sqrt(T) e^(dE / kT) / C."""
    return q * g_i * math.sqrt(T) * math.exp(dE / (T * BOLTZMANN_EV)) / RATE_CONSTANT


def multiplet_f(lines, term_of, G, dipole):
    """Term-to-term absorption oscillator strengths from fine-structure lines:
    f(I -> J) = sum of g_l f over the lines between the levels of terms I and J,
    divided by G_I, the sum of the weights of the levels of the lower term I.

    `lines` yields (E_l, g_l, E_u, g_u, f); `term_of(E, g)` is the term of a
    level (None outside the model); `dipole(i, j)` says whether two terms can
    be joined by an electric-dipole line. gf is the same in both directions,
    so a line counts for the pair (min, max) of its terms even where its lower
    level belongs to the higher term. Returns the values and the number of
    lines used."""
    sums: dict[tuple[int, int], float] = {}
    used = 0
    for E_l, g_l, E_u, g_u, f in lines:
        i, j = term_of(E_l, g_l), term_of(E_u, g_u)
        if i is None or j is None or not dipole(i, j):
            continue
        pair = (min(i, j), max(i, j))
        sums[pair] = sums.get(pair, 0.0) + g_l * f
        used += 1
    return {p: v / G[p[0]] for p, v in sums.items()}, used


# ---------------------------------------------------------------------------
# Tables


def clip(text: str, low: str, high: str) -> str:
    """`text` moved into [low, high]: the bound it lies beyond, else itself."""
    value = Decimal(text)
    return low if value < Decimal(low) else high if value > Decimal(high) else text


def loglog_between(x: float, x_a: float, y_a: float, x_b: float, y_b: float) -> float:
    """y at x on the straight line through (x_a, y_a) and (x_b, y_b) in
    log x - log y."""
    t = (math.log(x) - math.log(x_a)) / (math.log(x_b) - math.log(x_a))
    return math.exp((1 - t) * math.log(y_a) + t * math.log(y_b))


def loglog_interpolate(x: float, xs: list[float], ys: list[float]) -> float:
    """y at x on the broken line through the points (xs, ys) (xs rising) in
    log x - log y; the end values beyond the ends."""
    k = bisect.bisect_right(xs, x)
    if k == 0:
        return ys[0]
    if k == len(xs):
        return ys[-1]
    if x == xs[k - 1]:
        return ys[k - 1]
    return loglog_between(x, xs[k - 1], ys[k - 1], xs[k], ys[k])


def read_topbase(text: str) -> dict[tuple[int, int], tuple[str, list[tuple[str, str]]]]:
    """The states of a TOPbase (Opacity Project) photoionization table, in file
    order: (ISLP, ILV) -> (binding energy in Ry, [(photon energy in Ry, sigma in
    Mb), ...] ascending in energy), all as printed. ISLP = 100 S + 10 L + parity
    (S = 2S+1). The table opens with one header line; each state is a line
    `S L P ILV`, a line whose second field is the number of points, a line
    whose first field is the binding energy, then one line per point; a state
    line with S = 0 (or a short line) ends the table."""
    lines = text.split("\n")
    states: dict[tuple[int, int], tuple[str, list[tuple[str, str]]]] = {}
    n = 1
    while n < len(lines):
        head = lines[n].split()
        if len(head) < 4 or int(head[0]) == 0:
            break
        S, L, parity, ilv = (int(v) for v in head)
        points = int(lines[n + 1].split()[1])
        binding = lines[n + 2].split()[0]
        rows = [tuple(lines[n + 3 + m].split()[:2]) for m in range(points)]
        states[(100 * S + 10 * L + parity, ilv)] = (binding, rows)
        n += 3 + points
    return states


# ---------------------------------------------------------------------------
# Selection rules of electric-dipole (E1) lines between the terms of an ion
#
# What a term label says of the term: its parity, its multiplicity 2S+1 and,
# where the term stands for one fine-structure level, its J. A label ends in
# its term symbol, `[prefix letter]<2S+1><L>[o][number]` (3Po0, 2Po4, z6Do,
# a2D2), or in an orbital or a code where it stands for a configuration, a
# merged group or a superlevel; the multiplicity is known only in the first
# case, and only where the term weighs no more than (2S+1)(2L+1) (a heavier
# one is a superlevel named after one of its terms). The number after the
# symbol is J in some ions, 2J+1 in others and an index of the term in others,
# so J is read from the term's weight instead: a term that weighs 2J+1 for
# the one J its symbol admits (S = 0 or L = 0), or that carries a number and
# weighs 2J+1 for one J its symbol admits, less than the whole term, is that
# level; any other term (the whole LS term, a group of levels) gives no J. The parity comes from each ion's own reading
# of its labels (an `o` in the symbol, the orbitals, or codes).

L_LETTERS = "SPDFGHIKLMNOQ"
TERM_SYMBOL = re.compile(r"[a-z]?(\d)([SPDFGHIKLMNOQ])(o?)(\d*)")


@dataclass(frozen=True)
class TermData:
    """What a term label tells of the term (None where it tells nothing)."""

    odd: bool | None
    multiplicity: int | None  # 2S + 1
    two_J: int | None  # 2J where the term is a single J level


def term_data(label: str, weight: int, odd: bool | None) -> TermData:
    """The TermData of a label of statistical weight `weight` and parity `odd`."""
    m = TERM_SYMBOL.fullmatch(label.rsplit("_", 1)[-1])
    if m is None:
        return TermData(odd, None, None)
    multiplicity, L = int(m[1]), L_LETTERS.index(m[2])
    whole = multiplicity * (2 * L + 1)
    if weight > whole:  # a group that joins other terms to the one it is named after
        return TermData(odd, None, None)
    two_S = multiplicity - 1
    two_Js = range(abs(2 * L - two_S), 2 * L + two_S + 1, 2)
    single = weight - 1 in two_Js and (len(two_Js) == 1 or (bool(m[4]) and weight < whole))
    return TermData(odd, multiplicity, weight - 1 if single else None)


def e1_forbidden(a: TermData, b: TermData) -> bool:
    """An electric-dipole line between the two terms is strictly forbidden:
    same parity, J = 0 to J = 0, or J changing by more than 1 (where both
    terms are single levels)."""
    if a.odd is not None and b.odd is not None and a.odd == b.odd:
        return True
    if a.two_J is not None and b.two_J is not None:
        return (a.two_J == 0 and b.two_J == 0) or abs(a.two_J - b.two_J) > 2
    return False


def spin_changing(a: TermData, b: TermData) -> bool:
    """The two terms have known, different multiplicities (an intercombination line)."""
    return a.multiplicity is not None and b.multiplicity is not None \
        and a.multiplicity != b.multiplicity


def spin_allowed_e1(a: TermData, b: TermData) -> bool:
    """An E1 line between the terms is allowed and keeps the spin: known,
    opposite parities, known equal multiplicities, and J allowing it."""
    return (a.odd is not None and b.odd is not None and a.odd != b.odd
            and a.multiplicity is not None and a.multiplicity == b.multiplicity
            and not e1_forbidden(a, b))


def metastable(k: int, terms: list[TermData]) -> bool:
    """Term k (terms in order of rising energy) has no lower term it could
    decay to by a spin-allowed E1 line: the ground term, and every term whose
    lower terms all have its parity or, known, another multiplicity."""
    a = terms[k]
    for b in terms[:k]:
        if a.odd is None or b.odd is None:
            return False
        if a.odd != b.odd and not spin_changing(a, b) and not e1_forbidden(a, b):
            return False
    return True


STRONG_LINE_F = 0.05  # the smallest multiplet f of a line any term's pair list must hold
STRONG_LINE_F_METASTABLE = 0.01  # the same from the ground term or a metastable term


def missing_strong_lines(published: dict[tuple[int, int], float], present,
                         terms: list[TermData]) -> list[tuple[int, int]]:
    """The term pairs (i < j) a pair list must hold but does not: every
    spin-allowed E1 multiplet whose published f is at least 0.05, or at least
    0.01 where the lower term is the ground term or a metastable one. `present`
    holds the pairs already in the list. Sorted by pair."""
    out = []
    for (i, j), f in sorted(published.items()):
        if (i, j) in present or not spin_allowed_e1(terms[i], terms[j]):
            continue
        floor = STRONG_LINE_F_METASTABLE if metastable(i, terms) else STRONG_LINE_F
        if f >= floor:
            out.append((i, j))
    return out


INTERCOMBINATION_FALLBACK = 1e-4  # the factor where too few spin-changing values are published
INTERCOMBINATION_MIN_COUNT = 5


def intercombination_factor(published: dict[tuple[int, int], float],
                            terms: list[TermData]) -> dict:
    """The factor that turns an estimate of a spin-allowed line into one of a
    spin-changing line: the median of the ion's published f of spin-changing
    pairs over the median of its spin-allowed E1 pairs; 1e-4 where fewer than
    five spin-changing values are published. Returns the factor with the
    counts and medians it came from."""
    changing = [f for (i, j), f in published.items() if f > 0
                and spin_changing(terms[i], terms[j])]
    allowed = [f for (i, j), f in published.items() if f > 0
               and spin_allowed_e1(terms[i], terms[j])]
    record = {"spin-changing values": len(changing), "spin-allowed values": len(allowed)}
    if len(changing) < INTERCOMBINATION_MIN_COUNT or not allowed:
        return {"factor": INTERCOMBINATION_FALLBACK, **record}
    top, bottom = statistics.median(changing), statistics.median(allowed)
    return {"factor": top / bottom, "median spin-changing": top, "median spin-allowed": bottom,
            **record}


def selection_rule_estimate(value: float, a: TermData, b: TermData, factor: float,
                            smallest: float) -> tuple[float, str]:
    """An estimated oscillator strength `value` (Kramers' or the ion's own
    estimate of an allowed line) made to obey the E1 selection rules: a
    strictly forbidden pair takes `smallest`, the smallest value the ion's
    table may hold; a spin-changing pair `value` times `factor`
    (intercombination_factor); any other keeps `value`. Returns the value and
    its kind: "forbidden", "intercombination" or "allowed"."""
    if e1_forbidden(a, b):
        return smallest, "forbidden"
    if spin_changing(a, b):
        return value * factor, "intercombination"
    return value, "allowed"


SELECTION_RULES_TEXT = (
    "estimates obey the E1 selection rules read from the term labels: a pair that E1 strictly "
    "forbids (same parity; J 0 to 0; J changing by more than 1 where both terms are single "
    "levels) takes the smallest value the table may hold; a spin-changing pair takes the "
    "estimate times the median of the ion's published spin-changing f over the median of its "
    "published spin-allowed f (1e-4 where fewer than five spin-changing values are published)")
STRONG_LINES_TEXT = (
    "every spin-allowed E1 multiplet whose published f is at least 0.05 (at least 0.01 from the "
    "ground term or a metastable term, one with no lower term of the other parity and its "
    "multiplicity) and which the pair list leaves at 0 takes its published value")


# ---------------------------------------------------------------------------
# Radiative rates of forbidden and intercombination lines
#
# A pair of terms that E1 forbids (same parity, or J forbidding it) or that
# changes the spin decays by magnetic-dipole (M1), electric-quadrupole (E2) or
# spin-changing E1 lines; published line lists give their radiative rates A
# per pair of fine-structure levels. Such a pair takes the term-averaged rate
#
#     A(J -> I) = sum over the levels u of J and l of I of g_u A_ul / G_J,
#
# G_J the weight of the upper term J, and stores it as the absorption
# oscillator strength that the library's spontaneous-emission rate turns back
# into this A with the ion's own term energies and weights,
#
#     f_IJ = A G_J / (G_I C dE^2),  C = 43391988.531763464 s-1 eV-2,
#
# dE = E_J - E_I in eV. Every file of an ion is read in a fixed order (the
# order of the shared data folder: the NIST dumps of the Cloudy code and the
# other Stout sets, then CMFGEN, then CHIANTI); a line (a pair of levels) is
# taken from the first file that lists it, summed over the multipoles that file
# lists for it. A level is known across files by its term, its weight and its
# place in energy among the levels of that term and weight in its own file.
# Collision strengths do not follow these values: a forbidden or
# intercombination pair keeps the collision strength it has without them.

SPONTANEOUS_EMISSION_CONSTANT = 43391988.531763464  # s-1 eV-2, as the library's rate takes it


@dataclass
class RateFile:
    """The radiative rates of one published file: `levels` maps each level id
    to (term or None, g, E in cm-1), `lines` each pair (lower id, upper id),
    lower and upper by energy, to its A in s-1, summed over the multipoles the
    file lists for it."""

    source: str  # key of the source the file belongs to
    levels: dict
    lines: dict


def _add_line(levels: dict, lines: dict, a, b, A: float) -> None:
    if a not in levels or b not in levels or a == b:
        return
    lower, upper = (a, b) if levels[a][2] <= levels[b][2] else (b, a)
    lines[(lower, upper)] = lines.get((lower, upper), 0.0) + A


def read_stout(nrg: str, tp: str) -> tuple[dict, dict]:
    """Levels and rates of a Stout pair of files (the format of the Cloudy code):
    the level list `index  E[cm-1]  g  "label"` and the rates `A  lower upper
    A[s-1]  [M1|E2|M2|E3]` (no tag: E1). Each file ends at its first line of
    `*`; what follows (reference lines, repeated blocks) is not read. Returns
    {index: (E, g, label)} and {(lower, upper): A summed over the tags}."""
    levels = {}
    for line in nrg.splitlines()[1:]:
        if line.startswith("*"):
            break
        fields = line.split("\t")
        if len(fields) >= 3 and fields[0].strip().isdigit():
            label = fields[3].strip().strip('"') if len(fields) > 3 else ""
            levels[int(fields[0])] = (float(fields[1]), int(float(fields[2])), label)
    lines: dict = {}
    known = {k: (None, g, E) for k, (E, g, _) in levels.items()}
    for line in tp.splitlines()[1:]:
        if line.startswith("*"):
            break
        fields = line.split()
        if len(fields) >= 4 and fields[0] == "A":
            _add_line(known, lines, int(fields[1]), int(fields[2]), float(fields[3]))
    return levels, lines


def read_cmfgen_rates(text: str) -> tuple[dict, dict]:
    """Levels and rates of a CMFGEN oscillator-strength file: the level table
    `name g E[cm-1] ...` after `!Number of transitions`, then the transitions
    `lower-upper f A lambda i- j #`. Returns {name: (E, g)} and
    {(lower name, upper name): A}; a transition listed twice counts once."""
    rows = text.splitlines()
    start = next(n for n, line in enumerate(rows) if "!Number of transitions" in line) + 1
    levels = {}
    n = start
    while n < len(rows) and not rows[n].strip():
        n += 1
    while n < len(rows) and rows[n].strip():
        fields = rows[n].split()
        levels[fields[0]] = (float(fields[2]), int(float(fields[1])))
        n += 1
    lines: dict = {}
    pattern = re.compile(r"^(\S+)\s*-(\S+)\s+(\S+)\s+(\S+)\s+\S+\s+\d+-\s*\d+")
    for line in rows[n:]:
        m = pattern.match(line)
        if m is None or m[1] not in levels or m[2] not in levels:
            continue
        (E_a, _), (E_b, _) = levels[m[1]], levels[m[2]]
        key = (m[1], m[2]) if E_a <= E_b else (m[2], m[1])
        lines.setdefault(key, float(m[4]))
    return levels, lines


def read_chianti_rates(elvlc: str, wgfa: str) -> tuple[dict, dict]:
    """Levels and rates of a CHIANTI ion: `.elvlc` rows `index configuration
    [letter] 2S+1 L J E_obs E_theory` (cm-1; E_obs -1 where not observed) and
    `.wgfa` rows `lower upper lambda gf A`, each list ended by a line `-1`.
    Returns {index: (E_obs or None, g = 2J + 1, 'configuration 2S+1 L')} and
    {(lower, upper): A} (a pair listed twice is summed)."""
    levels = {}
    for line in elvlc.splitlines():
        fields = line.split()
        if fields and fields[0] == "-1":
            break
        if len(fields) >= 6 and fields[0].isdigit():
            J, E_obs = float(fields[-3]), float(fields[-2])
            levels[int(fields[0])] = (E_obs if E_obs >= 0 else None, int(round(2 * J + 1)),
                                      " ".join(fields[1:-3]))
    lines: dict = {}
    known = {k: (None, g, E if E is not None else math.inf) for k, (E, g, _) in levels.items()}
    for line in wgfa.splitlines():
        fields = line.split()
        if fields and fields[0] == "-1":
            break
        if len(fields) >= 5 and fields[0].isdigit() and fields[1].isdigit():
            _add_line(known, lines, int(fields[0]), int(fields[1]), float(fields[4]))
    return levels, lines


def match_level(E: float, g: int, levels, tolerance: float):
    """The term of the level of weight g nearest to E (cm-1) among `levels`
    (term, g, E); None where no level of that weight lies within `tolerance` or
    where levels of two terms do."""
    near = {term for term, gg, e in levels if gg == g and abs(e - E) <= tolerance}
    return near.pop() if len(near) == 1 else None


def cmfgen_weight(name: str, g: int) -> int:
    """2J + 1 of a CMFGEN level name closing in [J] (`2s2_2p3_2Do[3/2]`: 4);
    the listed weight g of a merged level, whose name has no J."""
    m = re.search(r"\[(\d+)(/2)?\]$", name)
    if m is None:
        return g
    return int(m[1]) + 1 if m[2] else 2 * int(m[1]) + 1


def term_map_rate_files(rows: list[dict], nist: tuple[dict, dict], nist_key: str,
                        cmfgen: tuple[dict, dict] | None = None, cmfgen_key: str = "",
                        chianti: tuple[dict, dict] | None = None, chianti_key: str = "",
                        tolerance: float = 2.0) -> list[RateFile]:
    """The rate files of an ion whose levels a term map names (rows of
    levels/derived/term_map_<ion>.csv: the NIST level numbers and CMFGEN level
    names of each term), in the order NIST, CMFGEN, CHIANTI. `nist`, `cmfgen`
    and `chianti` are what read_stout, read_cmfgen_rates and read_chianti_rates
    return. A level that two terms share (a group named after several terms)
    belongs to none. CMFGEN weights are read from the J of the level names;
    CHIANTI levels are matched to the NIST levels of the map by weight and by
    observed energy within `tolerance` (cm-1)."""
    def owners(column):
        count: dict = {}
        for r in rows:
            for level in r[column].split():
                count[level] = count.get(level, 0) + 1
        return {level: int(r["index"]) for r in rows for level in r[column].split()
                if count[level] == 1}

    nist_levels, nist_lines = nist
    nist_terms = owners("NIST_levels")
    files = [RateFile(nist_key, {k: (nist_terms.get(str(k)), g, E)
                                 for k, (E, g, _) in nist_levels.items()}, nist_lines)]
    if cmfgen is not None:
        levels, lines = cmfgen
        terms = owners("CMFGEN_levels")
        files.append(RateFile(cmfgen_key, {name: (terms.get(name), cmfgen_weight(name, g), E)
                                           for name, (E, g) in levels.items()}, lines))
    if chianti is not None:
        levels, lines = chianti
        known = [(term, g, E) for term, g, E in files[0].levels.values() if term is not None]
        files.append(RateFile(chianti_key, {
            k: (match_level(E, g, known, tolerance) if E is not None else None, g,
                E if E is not None else math.inf)
            for k, (E, g, _) in levels.items()}, lines))
    return files


def term_rates(files: list[RateFile]) -> tuple[dict, dict]:
    """The lines of all files between levels of the ion's terms, each line
    from the first file that lists it: {(term of lower, term of upper):
    {(level key of lower, level key of upper): (A, source)}}. A level's key is
    (term, g, place in energy among the file's levels of that term and
    weight). Returns the lines and the number taken from each source."""
    merged: dict = {}
    taken: dict[str, int] = {}
    for rate_file in files:
        by_term: dict = {}
        for level, (term, g, E) in rate_file.levels.items():
            if term is not None:
                by_term.setdefault((term, g), []).append((E, level))
        key = {}
        for (term, g), members in by_term.items():
            for place, (_, level) in enumerate(sorted(members)):
                key[level] = (term, g, place)
        for (lower, upper), A in sorted(rate_file.lines.items(), key=lambda kv: str(kv[0])):
            if lower not in key or upper not in key:
                continue
            a, b = key[lower], key[upper]
            if a[0] == b[0] or A <= 0:
                continue
            pair = (a[0], b[0])
            line = merged.setdefault(pair, {})
            if (a, b) in line or (b, a) in line:
                continue
            line[(a, b)] = (A, rate_file.source)
            taken[rate_file.source] = taken.get(rate_file.source, 0) + 1
    return merged, taken


def forbidden_or_intercombination(a: TermData, b: TermData) -> bool:
    """The two terms are joined by no spin-allowed E1 line: E1 forbids it or
    the spin changes."""
    return e1_forbidden(a, b) or spin_changing(a, b)


def radiative_rate_lines(files: list[RateFile], terms: list[TermData], E: list[float],
                         g: list[float], keep) -> tuple[dict, dict]:
    """The pairs (i < j) the rule of forbidden and intercombination lines
    fills: every pair of such terms (forbidden_or_intercombination) that the
    files hold lines for and that `keep` does not hold (given and published
    values stay as they are). Returns {(i, j): (f, A, sources)} with A the
    term-averaged rate in s-1, f the oscillator strength that gives it back
    with the energies E (eV) and weights g, sources the files the lines came
    from; and a record of the lines skipped and taken per source."""
    merged, taken = term_rates(files)
    out = {}
    upward = []
    for (t_lower, t_upper), lines in sorted(merged.items()):
        i, j = min(t_lower, t_upper), max(t_lower, t_upper)
        if (i, j) in keep or not forbidden_or_intercombination(terms[i], terms[j]):
            continue
        if E[j] <= E[i]:
            continue
        total, sources = 0.0, set()
        for (lower, upper), (A, src) in sorted(lines.items()):
            if upper[0] != j:  # a level of the lower term lies above one of the upper term
                upward.append(f"{i},{j}")
                continue
            total += upper[1] * A
            sources.add(src)
        if total <= 0:
            continue
        A_term = total / g[j]
        dE = E[j] - E[i]
        f = A_term * g[j] / (g[i] * SPONTANEOUS_EMISSION_CONSTANT * dE ** 2)
        out[(i, j)] = (f, A_term, sorted(sources))
    record = {"lines taken per source": dict(sorted(taken.items()))}
    if upward:
        record["lines left out (upper level in the lower term)"] = sorted(set(upward))
    return out, record


RADIATIVE_RATES_TEXT = (
    "a pair of terms that E1 forbids (same parity; J 0 to 0; J changing by more than 1) or "
    "that changes the spin, which no given value fixes, which holds no published oscillator "
    "strength, and whose fine-structure levels have published radiative rates (M1, E2 or "
    "spin-changing E1 lines), takes the term-averaged rate A = sum over the upper levels u and "
    "lower levels l of g_u A_ul / g of the upper term, stored as the oscillator strength "
    f"f = A g_j / (g_i C dE^2), C = {SPONTANEOUS_EMISSION_CONSTANT!r} s-1 eV-2, with this ion's "
    "term energies "
    "dE = E_j - E_i (eV) and weights, which the library's spontaneous-emission rate turns back "
    "into A; it replaces an estimate (Kramers or a stated minimum) or a 0; a line listed by "
    "several files is taken from the first of them in the order of the shared data folder "
    "(the NIST dumps of the Cloudy code and the other Stout sets, then CMFGEN, then CHIANTI); "
    "the collision strengths of these pairs are not derived from these values: they keep the "
    "collision strength the pair has without them (published, else 1 or the estimate of its "
    "former value)")


ORBITAL = re.compile(r"(\d+)([spdfghikl])(\d*)")


def orbital_parity(label: str) -> bool | None:
    """Odd parity of the configuration a label writes out (`LS_Ne_3s_2S_3p_3Po0`:
    the sum of l over its electrons); for a label that joins several
    configurations (`LS_Ne_3s_2S_10d_Ne_3s_2S_15f`) their common parity, None
    where they differ or no orbital is written."""
    members: list[int | None] = []
    for token in label.split("_")[1:]:
        if token in ("He", "Ne", "Ar"):
            members.append(None)
            continue
        m = ORBITAL.fullmatch(token)
        if m:
            if not members:
                members.append(None)
            members[-1] = (members[-1] or 0) + "spdfghikl".index(m[2]) * int(m[3] or 1)
    odd = {v % 2 == 1 for v in members if v is not None}
    return odd.pop() if len(odd) == 1 else None


# ---------------------------------------------------------------------------
# Analytic fits of ground-state photoionization cross sections


VERNER_FIELDS = ("E_th", "E_max", "E_0", "sigma_0", "y_a", "P", "y_w", "y_0", "y_1")
# Planck's constant in eV s (h / e, both exact in the SI), for photon energies
# of frequencies.
PLANCK_EV_S = Decimal("6.62607015e-34") / Decimal("1.602176634e-19")


def read_verner_fits(text: str) -> dict[tuple[int, int], dict[str, Decimal]]:
    """The fits of Verner, Ferland, Korista & Yakovlev (1996, ApJ 465, 487,
    Table 1) as their table of outer-shell parameters lists them, one line per
    ion: Z, N (number of electrons), then E_th, E_max, E_0 (eV), sigma_0 (Mb),
    y_a, P, y_w, y_0, y_1. Returns (Z, N) -> the nine parameters as printed."""
    fits = {}
    for line in text.splitlines():
        fields = line.split()
        if len(fields) != 2 + len(VERNER_FIELDS):
            continue
        fits[(int(fields[0]), int(fields[1]))] = dict(zip(VERNER_FIELDS, map(Decimal, fields[2:])))
    return fits


def verner_sigma(E: Decimal, fit: dict[str, Decimal]) -> Decimal:
    """The ground-state photoionization cross section (cm2) of a fit of Verner
    et al. (1996) at photon energy E (eV),

        sigma(E) = sigma_0 F(y) Mb,
        F(y) = [(x - 1)^2 + y_w^2] y^(0.5 P - 5.5) (1 + sqrt(y / y_a))^(-P),
        x = E / E_0 - y_0,  y = sqrt(x^2 + y_1^2),  1 Mb = 1e-18 cm2,

    in decimal arithmetic of 40 digits. The fit holds from E_th to E_max;
    outside that range a ValueError is raised."""
    if not fit["E_th"] <= E <= fit["E_max"]:
        raise ValueError(f"E = {E} eV lies outside the fit's range "
                         f"[{fit['E_th']}, {fit['E_max']}] eV")
    with localcontext() as ctx:
        ctx.prec = 40
        x = E / fit["E_0"] - fit["y_0"]
        y = (x * x + fit["y_1"] ** 2).sqrt()
        F = (((x - 1) ** 2 + fit["y_w"] ** 2) * y ** (Decimal("0.5") * fit["P"] - Decimal("5.5"))
             * (1 + (y / fit["y_a"]).sqrt()) ** (-fit["P"]))
        return fit["sigma_0"] * F * Decimal("1e-18")


def photon_energy(nu: Decimal) -> Decimal:
    """The energy h nu (eV) of a photon of frequency nu (s-1), 40 digits."""
    with localcontext() as ctx:
        ctx.prec = 40
        return PLANCK_EV_S * nu
