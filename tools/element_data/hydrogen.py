"""Hydrogen: H I (principal levels n = 1 to 19) and H II (the proton).

Given in full: the H I energies (the statistical-weight means of the NIST
level energies of each n), weights 2 n^2, principal quantum numbers, scalars
and the Stark-profile oscillator strengths; given as single entries: four
collision-strength rows, 33 Doppler-profile oscillator strengths and the
stated points of both cooling rows. The rest comes from the published tables
read below.
"""

from __future__ import annotations

import re

from generate_elements import (
    NIST_URL, Block, Collisions, Cooling, DataError, Ion, Matrix, Vector, cited, cooling_column,
    cooling_doc, data, one_term_ion, pair_key, round_sig, same, scalars, source,
)

K = 19
LABELS = [f"LS_{n}" for n in range(1, K + 1)]

COLLISIONS = source(
    "przybilla_butler_2004", "Przybilla & Butler (2004)",
    "N. Przybilla & K. Butler 2004, ApJ 609, 1181, Table 3: effective collision strengths "
    "e + H I between principal levels n <= 7 (numbers of the public copy described in "
    "collisions/PROVENANCE.md)",
    files=("collisions/raw/h_i/PB04_table3.tsv",))

HYDROGENIC = source(
    "hillier_miller_1998", "Hillier & Miller (1998)",
    "D. J. Hillier & D. L. Miller 1998, ApJ 496, 407: atomic data of the CMFGEN code, H I "
    "n = 1-30, hydrogenic absorption oscillator strengths (file hi_osc.dat of 5 Dec 1996)",
    files=("levels/raw/cmfgen/HYD_I_5dec96_hi_osc.dat",))

# The first source names the hydrogenic level data and oscillator strengths, the
# second the collision strengths; the note says what the first gave, so that the
# collision-strength docstring, which names both, does not credit it with those.
# The energies are NIST's, which the note also says.
FIRST = f"{HYDROGENIC.citation} (hydrogenic levels and oscillator strengths; energies NIST)"
SECOND = COLLISIONS.citation

# Energies in eV above n = 1, n = 1 to 19.
E_K = [
    "0", "10.198830319537477", "12.087506215813217", "12.748539388262216",
    "13.05450241198387", "13.220705128239013", "13.320919225857136", "13.385962029699083",
    "13.43055516026361", "13.462452365859226", "13.486052690043485", "13.504002670645084",
    "13.517971980104596", "13.529056198151366", "13.537998376064667", "13.545316899111853",
    "13.551382306575816", "13.556465182786901", "13.560766816068242",
]
N_K = [str(n) for n in range(1, K + 1)]
G_K = [str(2 * n * n) for n in range(1, K + 1)]

# Collision strengths: the shared temperature row and the four given rows.
COLLISION_T = ["2500", "5000", "7500", "10000", "15000", "20000", "25000", "30000", "40000",
               "50000", "60000", "80000"]
COLLISION_GIVEN = {
    (0, 1): "0.64 0.698 0.757 0.809 0.897 0.978 1.06 1.15 1.32 1.51 1.68 2.02",
    (0, 6): "0.0503 0.0672 0.0786 0.0874 0.1 0.11 0.116 0.121 0.127 0.131 0.134 0.136",
    (1, 2): "23.5 27.8 30.9 33.8 40.1 47.1 54.5 62 77.1 91.4 105 129",
    (5, 6): "6810 11700 15000 17300 20300 22100 23300 24100 25200 26000 26900 29000",
}
# Known typo of the public copy: row 6 -> 7 at 2500 K reads 68.1 for 6810.
COLLISION_TYPOS = {((5, 6), 0): "68.1"}

# Stark-profile oscillator strengths: the first lines of the four lowest series.
STARK = {
    0: (1, "0.416 0.0791 0.029"),
    1: (2, "0.641 0.119 0.0447 0.0221 0.0127 0.00803 0.00543 0.00385"),
    2: (3, "0.843 0.151 0.0558 0.0277 0.016 0.0102 0.00698"),
    3: (4, "1.04 0.179 0.0654"),
}

# Doppler-profile oscillator strengths given as single entries.
DOPPLER_GIVEN = {(0, 1): "0.416", (3, 7): "0.0323", (3, 18): "0.0012", (1, 10): "0.00284"}
DOPPLER_GIVEN.update({(0, j): v for j, v in zip(range(4, 19), (
    "0.0139 0.0078 0.00482 0.00318 0.00222 0.00161 0.0012 0.00092 0.000723 0.000577 0.000468 "
    "0.000385 0.000321 0.00027 0.000229").split())})
DOPPLER_GIVEN.update({(n, n + 1): v for n, v in zip(range(4, 18), (
    "1.23 1.09 1.62 1.81 2 1.66 1.8 1.94 2.08 2.23 2.37 2.51 2.65 2.8").split())})


def stark_entries() -> dict[tuple[int, int], str]:
    entries = {}
    for i, (first_j, values) in STARK.items():
        for j, v in enumerate(values.split(), start=first_j):
            entries[(i, j)] = v
    assert len(entries) == 21
    return entries


def hydrogenic_f() -> dict[tuple[int, int], str]:
    """Absorption oscillator strengths f(n -> n') of the hydrogenic table, 0-based."""
    f = {}
    for line in data().text(HYDROGENIC.files[0]).splitlines():
        m = re.match(r"\s*(\d+)_+\s*-(\d+)_+\s+(\S+)\s", line)
        if m:
            f[(int(m[1]) - 1, int(m[2]) - 1)] = m[3]
    return f


def doppler_entries() -> tuple[dict[tuple[int, int], str], dict]:
    """Every pair i < j except the pairs only the Stark set holds."""
    stark = stark_entries()
    pairs = [(i, j) for i in range(K) for j in range(i + 1, K)
             if (i, j) not in stark or (i, j) == (0, 1)]
    assert len(pairs) == 151 and set(DOPPLER_GIVEN) <= set(pairs)
    source_f = hydrogenic_f()
    entries, published = {}, []
    for p in pairs:
        if p in DOPPLER_GIVEN:
            entries[p] = DOPPLER_GIVEN[p]
        elif p in source_f:
            entries[p] = round_sig(source_f[p], 3)
            published.append(p)
        else:
            raise DataError(f"H I Doppler pair {p}: no hydrogenic value")
    # The ten given entries (n, n + 1) for n = 6 and n = 10 to 18 are 1.31 to 1.33
    # times below the hydrogenic values; they are stored as given all the same.
    below = sorted(p for p in DOPPLER_GIVEN
                   if round_sig(source_f[p], 3) != round_sig(DOPPLER_GIVEN[p], 3))
    record = {
        "origin": "mixed", "count": 151,
        "parts": [
            {"origin": "given", "count": len(DOPPLER_GIVEN),
             "entries": [pair_key(*p) for p in sorted(DOPPLER_GIVEN)],
             "note": f"{len(below)} of them differ from the hydrogenic table at three significant "
                     "digits (among them ten (n, n+1) entries 1.31-1.33 times smaller); stored as given",
             "differ from source": [pair_key(*p) for p in below]},
            {"origin": "published", "source": HYDROGENIC.key, "count": len(published),
             "entries": [pair_key(*p) for p in published],
             "rounding": "three significant digits, half up"},
        ],
        "zero": "the diagonal, every i > j and the 20 pairs that only the Stark set holds",
    }
    return entries, record


def collision_tables() -> tuple[dict[tuple[int, int], list[str]], dict]:
    lines = [l for l in data().text(COLLISIONS.files[0]).splitlines() if not l.startswith("#")]
    header = lines[0].split("\t")
    if header[2:2 + len(COLLISION_T)] != COLLISION_T:
        raise DataError("H I collisions: unexpected temperature columns")
    tables = {}
    for line in lines[1:]:
        fields = line.split("\t")
        n_l, n_u = int(fields[0]), int(fields[1])
        tables[(n_l - 1, n_u - 1)] = fields[2:2 + len(COLLISION_T)]
    expected = {(i, j) for i in range(7) for j in range(i + 1, 7)}
    if set(tables) != expected:
        raise DataError("H I collisions: the table does not hold exactly the 21 pairs n <= 7")
    corrections = []
    for pair, row in COLLISION_GIVEN.items():
        given = row.split()
        for c, (published, value) in enumerate(zip(tables[pair], given)):
            if (pair, c) in COLLISION_TYPOS:
                if published != COLLISION_TYPOS[(pair, c)]:
                    raise DataError(f"H I collisions {pair}: typo {published} not found")
                corrections.append({"entry": pair_key(*pair), "T": COLLISION_T[c],
                                    "source reads": published, "stored": value})
            elif not same(published, value):
                raise DataError(f"H I collisions {pair} column {c}: {published} != {value}")
        tables[pair] = given
    if not all(float(v) > 0 for row in tables.values() for v in row):
        raise DataError("H I collisions: a value is not positive")
    record = {
        "origin": "published", "source": COLLISIONS.key, "count": len(tables),
        "columns": 12, "T": COLLISION_T,
        "entries": [pair_key(*p) for p in sorted(tables)],
        "given": {"entries": [pair_key(*p) for p in sorted(COLLISION_GIVEN)],
                  "note": "rows stored as given; they agree with the source except the correction"},
        "corrections": corrections,
        "empty": "the other 340 entries (every i >= j and every pair with n >= 8)",
    }
    return tables, record


def h_i() -> Ion:
    text = "H I"
    Lambda, Lambda_record = cooling_column(
        "h_i", {0: "4.59e-24", **{p: "1.1e-18" for p in range(88, 96)}, 188: "3.1e-19"},
        stated_max=("1.1e-18", 88, 95))
    collisions, collisions_record = collision_tables()
    doppler, doppler_record = doppler_entries()
    given_energies = {"origin": "given", "count": K,
                      "note": "statistical-weight means of the NIST level energies of each n"}
    return Ion(
        name="h_i", text=text, labels=LABELS,
        summary="the principal levels n = 1 to 19 of neutral hydrogen.",
        doc=f"{text} data by {FIRST}, {SECOND}, NIST\n({NIST_URL}).\n",
        getters=[
            Cooling("Lambda_vs_T", cooling_doc(text), Lambda_record, values=Lambda),
            Collisions("f_vs_T_KK", cited(text, "effective collision strengths", [FIRST, SECOND]),
                       collisions_record, blocks=[Block(COLLISION_T, collisions)]),
            Vector("E_K", cited(text, "energies", [FIRST]), given_energies, values=E_K),
            scalars({"i": "0", "Z": "1", "M": "1", "I": "13.598434599702", "A_H_sun": "1"}),
            Matrix("f_KK", cited(text, "oscillator strengths (Doppler profile)", [FIRST]),
                   doppler_record, namespace="oscillator_strengths_doppler", entries=doppler),
            Matrix("f_KK", cited(text, "oscillator strengths (Stark profile)", [FIRST]),
                   {"origin": "given", "count": 21,
                    "note": "the first lines of the Lyman, Balmer, Paschen and Brackett series"},
                   namespace="oscillator_strengths_stark", entries=stark_entries()),
            Vector("n_K", cited(text, "principal quantum numbers", [FIRST]),
                   {"origin": "given", "count": K, "rule": "n = k + 1"}, values=N_K),
            Vector("g_K", cited(text, "statistical weights", [FIRST]),
                   {"origin": "given", "count": K, "rule": "g = 2 n^2"}, values=G_K),
        ],
    )


def h_ii() -> Ion:
    text = "H II"
    return one_term_ion(
        name="h_ii", text=text, label="LS_1",
        summary="the proton, continuum of H I (one term).",
        doc=f"{text} data by {FIRST}, NIST\n({NIST_URL}).\n",
        cooling=cooling_column("h_ii", {0: "6.26e-25", 188: "1.37e-23"}, non_decreasing=True),
        scalar_values={"i": "1", "Z": "1", "M": "1", "I": "0", "A_H_sun": "1"},
        weight="1", n="1", cross_sections=False,
        first={"Lambda_vs_T": cooling_doc(text, line_break=True),
               "n_K": cited(text, "principal quantum numbers", [FIRST]),
               "g_K": cited(text, "statistical weights", [FIRST])},
    )


def ions() -> list[Ion]:
    return [h_i(), h_ii()]
