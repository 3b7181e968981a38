"""The thirteen reference spectra of ovinta.spectrum: tables, conversion, docs, totals."""

import json
import math
import re
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import ovinta

ROOT = Path(__file__).resolve().parent.parent
SPECTRA_DATA = ROOT.parent / "shared" / "data" / "spectra"
PROVENANCE = json.loads((ROOT / "provenance" / "spectra.json").read_text(encoding="utf-8"))
RECORDS = {r["id"]: r for r in PROVENANCE["spectra"]}

HC_CONST = 1.9864458571489286e-11  # h c 1e14, the conversion constant of F_lambda_vs_lambda
HC_ERG_A = 6.62607015e-27 * 2.99792458e10 * 1e8  # h c in erg A

# id, N, first column, last column (as printed)
SPECTRA = [
    ("gj_436_marlune_2", 1118, ("5.49944", "85151.36068"), ("3008", "7.06932e+08")),
    ("gj_436_marlune", 908, ("5.49944", "85151.36068"), ("912.4995", "1.54e+07")),
    ("gj_3470_tessaron", 281, ("10", "4283940"), ("2800", "2.82236e+08")),
    ("hat_p_11_quillamore", 570, ("1.5", "17000"), ("9909.2", "9.83026e+12")),
    ("hd_73583_perok", 625, ("5", "7476130"), ("11950", "7.36442e+12")),
    ("hd_85512_muscles", 3041, ("5", "13350"), ("3040", "2.399539e+07")),
    ("hd_189733_marlune", 1117, ("4", "1407030"), ("3000", "9.027e+11")),
    ("hd_209458_marlune", 1019, ("8", "1111.11"), ("9995", "5.87539e+13")),
    ("hd_209458_duvo", 841, ("7", "12.5"), ("5007", "8.77e+13")),
    ("kelt_9_marlune", 1000, ("306", "2.76525e-08"), ("10286", "7.41808e+14")),
    ("sun_travin", 2401, ("0.999", "100"), ("2400", "4.0584e+11")),
    ("sun_elvaroq", 649, ("18.62", "722000"), ("912", "3.93e+08")),
    ("wasp_80_duvo_marlune", 588, ("8", "140500"), ("13390", "3.871e+12")),
]
IDS = [s[0] for s in SPECTRA]

GJ436_TITLE = "GJ 436 XUV spectrum by Marlune (private communication)."
MODULE_DOCS = {
    "gj_436_marlune_2": GJ436_TITLE + "\nTotal energy at <912 A is 0.86 erg/cm^2/s at R=1 a.u.\nTotal energy at 1000-3000 A is 2.72 erg/cm^2/s at R=1 a.u.\nHydrogen ionization rate at GJ436b orbit 9.5e-6 s^-1 (29.2 hours)",
    "gj_436_marlune": GJ436_TITLE + "\nTotal energy is 0.86 erg/cm^2/s at R=1 a.u.\nHydrogen ionization rate at GJ436b orbit 9.5e-6 s^-1 (29.2 hours)\n",
    "gj_3470_tessaron": "GJ 3470 XUV spectrum by Tessaron+2018 (<1200 A), Duvo+2016 (>1200 A).\nTotal energy below 912 A is 4.91 erg/cm^2 at R=1 a.u.\n",
    "hat_p_11_quillamore": "HAT-P-11 spectrum by Quillamore+2022.\nTotal energy below 912 A is 15 erg/cm^2/s at R=1 a.u.\nFlya=6.5 erg/cm^2/s at R=1 a.u.\nTotal energy between 1000 and 3000 A is 950 erg/cm^2/s at R=1 a.u.\nFlux at 10830 is 20 erg/cm^2/s/A  at R=1 a.u.\n",
    "hd_73583_perok": "HD 73583 spectrum by Perok+2022.\nTotal energy below 912 A is 16 erg/cm^2/s at R=1 a.u.\nFlya=18.3 erg/cm^2/s at R=1 a.u.\nTotal energy between 912 and 3000 A should be 332 erg/cm^2/s at R=1 a.u.\nFlux at 10830 is 14 erg/cm^2/s/A\n",
    "hd_85512_muscles": "HD 85512 spectrum by MUSCLES survey.\nK6 star, Total energy below 912 A is 107 erg/cm^2/s at R=1 a.u.\nshould be divided by 35 (!) fo Fxuv=3.05 erg/cm^2/s at R=1 a.u.\nRescaled to Fxuv=3.05 the spectra has Fvuv=61 erg/cm^2/s and\nFlya=6.4 erg/cm^2/s\n",
    "hd_189733_marlune": "HD 189733 XUV spectrum by Marlune (private communication).\nTotal energy in XUV is 25.2 erg/cm^2/s at R=1 a.u.\nIn VUV 1072 erg/cm^2/s at R=1 a.u.\n",
    "hd_209458_marlune": "HD 209458 XUV 9 spectrum by Marlune+2020.\nTotal energy below 912 A is 3 erg/cm^2/s at R=1 a.u.\nFlya=21 erg/cm^2/s at R=1 a.u.\nTotal energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.\n",
    "hd_209458_duvo": "HD 209458 XUV spectrum by Duvo+2016.\nTotal energy below 912 A is 3 erg/cm^2/s at R=1 a.u.\nFlya=21 erg/cm^2/s at R=1 a.u.\nTotal energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.\n",
    "kelt_9_marlune": "KELT-9 XUV spectrum by Marlune (private communication)\nTotal energy below 912 A is 4.47 erg/cm^2 at R=1 a.u.\nTotal energy at 1000-3000 A is 1.6e7 erg/cm^2 at R=1 a.u.\n",
    "sun_travin": "Solar EUV spectrum by Travin+2013.\ntabulated spectra photons/s/cm^2/Angtrem\nvery low activity\nTotal energy from 4 A to 912 A is 2.164 erg/cm^2/s at R=1 a.u.\nTotal energy from 912 A to 1100 A (Carbon ionization) is\n0.4 erg/cm^2/s at R=1 a.u.\nTotal energy from 912 A to 1550 A (Si and Fe ionization) is\n8.6 erg/cm^2/s at R=1 a.u.\nHydrogen ionization time at R=0.05 a.u. is 5.78 hours.\n",
    "sun_elvaroq": "Solar XUV 9 spectrum by Elvaroq1993.\ntabulated spectra photons/s/cm^2/dlambda.\nF(10.7)=148\nTotal energy is 4.466 erg/cm^2/s at R=1 a.u.\nHydrogen ionization time at R=0.05 a.u. is 3.7 hours\n",
    "wasp_80_duvo_marlune": "WASP-80 XUV spectrum by Duvo+2016, Marlune2021.\nTotal energy below 912 A is 3 erg/cm^2/s at R=1 a.u.\nFlya=21 erg/cm^2/s at R=1 a.u.\nTotal energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.\n",
}
TITLES = {k: v.split("\n", 1)[0] for k, v in MODULE_DOCS.items()}
TITLES["kelt_9_marlune"] = "KELT-9 XUV spectrum by Marlune (private communication)."
E_SUFFIX = ("\n\n- Axis 0: Bivariate data (row).\n  - 0: Wavelength in A.\n"
            "  - 1: Spectral irradiance in s-1 cm-2 A-1.\n- Axis 1: Bivariate pair index (column).\n")
F_SUFFIX = ("\n\n- Axis 0: Bivariate data (row).\n  - 0: Wavelength in nm.\n"
            "  - 1: Spectral irradiance in W m-2 nm-1.\n- Axis 1: Bivariate pair index (column).\n")


def leaf(ident):
    return getattr(ovinta.spectrum, ident)


def table(ident):
    return leaf(ident).E_q_lambda_vs_lambda()


def rng(a, b, step):
    """a, a + step, ..., b as exact doubles of the decimal values."""
    n = round((b - a) / step)
    return [a + k * step for k in range(n + 1)]


def runs(x):
    """(number of columns equal to the one before, number of steps back)."""
    d = np.diff(x)
    return int(np.sum(d == 0)), int(np.sum(d < 0))


# --- wavelength rows defined by rules -----------------------------------------------------

def gj436_row():
    return ([float(f"{k}.49944") for k in range(5, 100)] + [float(f"{k}.4994") for k in range(100, 128)]
            + [float(f"{k}.4995") for k in range(128, 913)])


RULE_ROWS = {
    "gj_436_marlune": gj436_row(),
    "gj_436_marlune_2": gj436_row() + rng(908, 2988, 10) + [3008],
    "gj_3470_tessaron": rng(10, 910, 10) + [915] + rng(920, 2800, 10),
    "hd_73583_perok": rng(5, 1200, 5) + [1203] + rng(1204, 1230, 1) + rng(1240, 4000, 10) + [4050]
    + rng(4150, 11950, 100),
    "hd_85512_muscles": rng(5, 904, 1) + [904] + rng(905, 915, 1) + rng(921, 929, 1) + rng(921, 3040, 1),
    "hd_189733_marlune": rng(4, 912, 1) + rng(930, 3000, 10),
    "kelt_9_marlune": rng(306, 916, 10) + [923.4] + rng(926, 10286, 10),
    "sun_travin": [0.999] + rng(1, 2400, 1),
}


@pytest.mark.parametrize("ident", sorted(RULE_ROWS))
def test_wavelength_row_follows_its_rule(ident):
    assert table(ident)[0].tolist() == [float(x) for x in RULE_ROWS[ident]]


def test_regular_tails_of_the_irregular_rows():
    lam = table("hd_209458_marlune")[0]
    head = lam[lam < 1225]
    assert len(head) == 141 and lam[141:].tolist() == rng(1225, 9995, 10)
    assert head[:11].tolist() == [8, 9, 10, 19, 20, 30, 31, 40, 41, 49, 50]
    assert np.all(np.diff(head) >= 1) and np.all(head == np.round(head))

    lam = table("wasp_80_duvo_marlune")[0]
    assert lam[116:].tolist() == rng(3970, 13390, 20) and len(lam[116:]) == 472
    head = lam[:116]
    assert head[0] == 8 and head[-1] == 1664.179
    assert np.all(np.round(head * 1000) / 1000 == head)
    assert sorted(head[1:][np.diff(head) == 0].tolist()) == [8.714, 100.346, 141.579, 171.672]


def test_hd_209458_duvo_row():
    lam = table("hd_209458_duvo")[0]
    assert np.all(lam == np.round(lam)) and np.all(np.diff(lam) >= 0)
    assert sorted(lam[1:][np.diff(lam) == 0].tolist()) == [30, 943, 1162, 1224]
    head = lam[lam < 1471]
    tail = lam[lam >= 1471]
    steps = np.diff(tail)
    assert tail[-1] == 5007 and set(steps.tolist()) == {5, 6}
    # Every step of 6 comes after a run of 21 or 22 steps of 5, the first one included;
    # after the last step of 6 fewer than 21 steps of 5 may follow.
    runs_of_five = [len(r) for r in "".join(str(int(d)) for d in steps).split("6")]
    assert set(runs_of_five[:-1]) <= {21, 22} and runs_of_five[-1] <= 22
    assert len(head) + len(tail) == 841


def test_hat_p_11_row():
    lam = table("hat_p_11_quillamore")[0]
    assert np.all(np.round(lam * 10) / 10 == lam)
    d = np.diff(lam)
    assert np.all(d >= 0) and int(np.sum(d == 0)) == 113
    values, counts = np.unique(lam, return_counts=True)
    assert int(np.sum(counts > 1)) == 105 and counts.max() == 4 and set(counts.tolist()) == {1, 2, 3, 4}
    rises = d[d > 0]
    assert math.isclose(rises.min(), 0.2, abs_tol=1e-9) and math.isclose(rises.max(), 819.5, abs_tol=1e-9)


def test_sun_elvaroq_row():
    lam = table("sun_elvaroq")[0]
    assert np.all(np.diff(lam) > 0)
    assert np.all(np.round(lam * 100) / 100 == lam)
    for line in (465.22, 834.2, 904.1):
        assert line in lam
    for lo, hi in ((453, 504), (700, 912)):  # steps of 1 A there, lines between
        assert set(rng(lo, hi, 1)) <= set(lam.tolist())
    between = lam[(lam > 504) & (lam < 700)]
    assert len(between) > 0 and np.all(between != np.round(between))


@pytest.mark.parametrize("ident, repeats, backs", [
    ("gj_436_marlune_2", 0, 1), ("hd_85512_muscles", 1, 1), ("hat_p_11_quillamore", 113, 0),
    ("hd_209458_duvo", 4, 0), ("wasp_80_duvo_marlune", 4, 0), ("gj_436_marlune", 0, 0),
    ("gj_3470_tessaron", 0, 0), ("hd_73583_perok", 0, 0), ("hd_189733_marlune", 0, 0),
    ("hd_209458_marlune", 0, 0), ("kelt_9_marlune", 0, 0), ("sun_travin", 0, 0), ("sun_elvaroq", 0, 0),
])
def test_repeats_and_steps_back(ident, repeats, backs):
    e = table(ident)
    assert runs(e[0]) == (repeats, backs)
    # a repeated wavelength carries its own irradiance (except the copied column 904 A)
    same = np.flatnonzero(np.diff(e[0]) == 0)
    if ident == "hd_85512_muscles":
        assert e[0, same[0]] == 904 and np.array_equal(e[:, same[0]], e[:, same[0] + 1])
    else:
        assert np.all(e[1, same] != e[1, same + 1])


def test_steps_back_where_stated():
    lam = table("gj_436_marlune_2")[0]
    assert (lam[907], lam[908]) == (912.4995, 908.0)
    lam = table("hd_85512_muscles")[0]
    j = int(np.flatnonzero(np.diff(lam) < 0)[0])
    assert (lam[j], lam[j + 1]) == (929.0, 921.0)


# --- every spectrum -------------------------------------------------------------------------

@pytest.mark.parametrize("ident, n, first, last", SPECTRA)
def test_shape_ends_and_values(ident, n, first, last):
    for getter in (leaf(ident).E_q_lambda_vs_lambda, leaf(ident).F_lambda_vs_lambda):
        a = getter()
        assert a.shape == (2, n) and a.dtype == np.float64 and a.flags.writeable
    e = table(ident)
    assert (e[0, 0], e[1, 0]) == tuple(float(x) for x in first)
    assert (e[0, -1], e[1, -1]) == tuple(float(x) for x in last)
    assert np.all(e[0] > 0) and np.all(np.isfinite(e))
    zeros = e[0, e[1] == 0].tolist()
    assert np.all(e[1] >= 0) and zeros == ([1690.0] if ident == "hd_85512_muscles" else [])


@pytest.mark.parametrize("ident", IDS)
def test_every_call_returns_a_new_array(ident):
    for getter in (leaf(ident).E_q_lambda_vs_lambda, leaf(ident).F_lambda_vs_lambda):
        a, b = getter(), getter()
        assert not np.shares_memory(a, b) and np.array_equal(a, b)
        a[:] = -1.0
        assert np.array_equal(getter(), b)


@pytest.mark.parametrize("ident", IDS)
def test_writing_one_result_leaves_the_other_getter_alone(ident):
    f_before = leaf(ident).F_lambda_vs_lambda()
    e = leaf(ident).E_q_lambda_vs_lambda()
    f_copy = f_before.copy()
    e[:] = 0.0
    assert np.array_equal(f_before, f_copy)
    assert np.array_equal(leaf(ident).F_lambda_vs_lambda(), f_copy)
    f_before[:] = 0.0
    assert np.array_equal(leaf(ident).E_q_lambda_vs_lambda()[0] * 0.1, f_copy[0])


@pytest.mark.parametrize("ident", IDS)
def test_conversion_is_bit_exact(ident):
    e = leaf(ident).E_q_lambda_vs_lambda()
    f = leaf(ident).F_lambda_vs_lambda()
    row0 = e[0] * 0.1
    assert np.array_equal(f[0], row0)
    assert np.array_equal(f[1], (HC_CONST / row0) * e[1])


@pytest.mark.parametrize("ident", ["gj_436_marlune", "gj_436_marlune_2"])
def test_worked_example(ident):
    f = leaf(ident).F_lambda_vs_lambda()
    assert (f[0, 0], f[1, 0]) == (0.549944, 3.0757416692132324e-06)


def test_conversion_of_known_wavelengths():
    f = leaf("hat_p_11_quillamore").F_lambda_vs_lambda()
    assert f[0, 0] == 0.15000000000000002
    f = leaf("hd_73583_perok").F_lambda_vs_lambda()
    assert f[0, table("hd_73583_perok")[0].tolist().index(1216.0)] == 121.60000000000001
    e = table("hd_85512_muscles")
    assert leaf("hd_85512_muscles").F_lambda_vs_lambda()[1, e[0].tolist().index(1690.0, 1000)] == 0.0


def test_gj_436_marlune_2_begins_with_gj_436_marlune():
    for getter in ("E_q_lambda_vs_lambda", "F_lambda_vs_lambda"):
        a = getattr(leaf("gj_436_marlune_2"), getter)()
        b = getattr(leaf("gj_436_marlune"), getter)()
        assert np.array_equal(a[:, :908], b)


@pytest.mark.parametrize("ident", IDS)
def test_arguments_are_rejected(ident):
    for getter in (leaf(ident).E_q_lambda_vs_lambda, leaf(ident).F_lambda_vs_lambda):
        with pytest.raises(TypeError, match="incompatible function arguments"):
            getter(1)
        with pytest.raises(TypeError):
            getter(x=1.0)


# --- module docs and docstrings ---------------------------------------------------------

def docstring_body(function):
    """The docstring without the generated signature line (and the line break the binding
    library appends after the text)."""
    signature, _, body = function.__doc__.partition("\n")
    assert re.match(rf"{function.__name__}\(\) -> ", signature)
    body = body.lstrip("\n")
    assert body.endswith("\n")
    return body[:-1]


def test_leaves_in_order():
    names = [k for k, v in vars(ovinta.spectrum).items() if type(v) is type(ovinta)]
    assert names == IDS
    assert ovinta.spectrum.__doc__ is None


@pytest.mark.parametrize("ident", IDS)
def test_docs(ident):
    m = leaf(ident)
    assert m.__doc__ == MODULE_DOCS[ident]
    assert docstring_body(m.E_q_lambda_vs_lambda) == TITLES[ident] + E_SUFFIX
    assert docstring_body(m.F_lambda_vs_lambda) == TITLES[ident] + F_SUFFIX
    assert sorted(k for k in vars(m) if not k.startswith("__")) == ["E_q_lambda_vs_lambda",
                                                                    "F_lambda_vs_lambda"]
    assert m.__name__ == f"ovinta.spectrum.{ident}"


def test_doc_quirks():
    assert MODULE_DOCS["gj_436_marlune_2"].endswith("(29.2 hours)")
    assert leaf("gj_436_marlune_2").__doc__.endswith("(29.2 hours)")
    assert all(leaf(i).__doc__.endswith("\n") for i in IDS if i != "gj_436_marlune_2")
    assert leaf("kelt_9_marlune").__doc__.startswith("KELT-9 XUV spectrum by Marlune (private communication)\n")
    assert docstring_body(leaf("kelt_9_marlune").F_lambda_vs_lambda).startswith(
        "KELT-9 XUV spectrum by Marlune (private communication).\n\n")


# --- totals and provenance --------------------------------------------------------------

def polyline_integral(x, f, lo, hi):
    """Integral of the polyline through (x, f) in column order over [lo, hi]; segments that
    step back count negatively."""
    total = 0.0
    for x0, x1, f0, f1 in zip(x[:-1], x[1:], f[:-1], f[1:]):
        a, b = min(x0, x1), max(x0, x1)
        c0, c1 = max(a, lo), min(b, hi)
        if b > a and c1 > c0:
            g0 = f0 + (f1 - f0) * (c0 - x0) / (x1 - x0)
            g1 = f0 + (f1 - f0) * (c1 - x0) / (x1 - x0)
            total += math.copysign(1.0, x1 - x0) * (c1 - c0) * 0.5 * (g0 + g1)
    return total


def h_sigma(lam_a):
    """Exact hydrogenic photoionization cross section of H I (cm2)."""
    ratio = 911.753 / lam_a
    if ratio <= 1.0:
        return 0.0
    eps = math.sqrt(ratio - 1.0)
    return 6.30e-18 * ratio ** -4 * math.exp(4.0 - 4.0 * math.atan(eps) / eps) / -math.expm1(-2.0 * math.pi / eps)


def measured(ident, t):
    """A stated total, from the converted table: energy from W m-2 nm-1 over nm (times 1000 for
    erg s-1 cm-2), photons from the stored table."""
    f = leaf(ident).F_lambda_vs_lambda()
    e = table(ident)
    lam_nm, flux = f[0], f[1]
    if t["quantity"] == "energy":
        lo, hi = t["band_A"]
        if t["method"] == "sum":  # per line or interval: photons times h c / lambda
            sel = (e[0] >= lo) & (e[0] <= hi)
            value = float(np.sum(e[1, sel] * HC_ERG_A / e[0, sel]))
        else:
            value = 1000.0 * polyline_integral(lam_nm, flux, lo / 10.0, hi / 10.0)
        return value / t["divide_by"]
    if t["quantity"] == "flux_at":
        x = t["at_A"] / 10.0
        j = int(np.flatnonzero((lam_nm[:-1] <= x) & (lam_nm[1:] >= x))[0])
        value = flux[j] + (flux[j + 1] - flux[j]) * (x - lam_nm[j]) / (lam_nm[j + 1] - lam_nm[j])
        return 100.0 * value / t.get("divide_by", 1)  # W m-2 nm-1 -> erg s-1 cm-2 A-1
    sigma = np.array([h_sigma(x) for x in e[0]])
    if t["method"] == "sum":
        rate = float(np.sum(e[1] * sigma))
    else:
        rate = polyline_integral(e[0], e[1] * sigma, 0.0, 911.753)
    rate /= t["distance_au"] ** 2
    return rate if t["quantity"] == "h_rate" else 1.0 / rate / 3600.0


TOTALS = [(r["id"], k, t) for r in PROVENANCE["spectra"] for k, t in enumerate(r["totals"])]


@pytest.mark.parametrize("ident, k, total", TOTALS, ids=[f"{i}-{k}" for i, k, _ in TOTALS])
def test_stated_totals(ident, k, total):
    assert total["doc"].split(" (")[0].rstrip(".") in MODULE_DOCS[ident] or total["doc"].startswith("Flya")
    if total["checked"]:
        value = measured(ident, total)
        assert abs(value / total["target"] - 1.0) <= total["rel_tol"], (value, total)
        assert math.isclose(value, total["table_value"], rel_tol=1e-5)
    else:
        assert total["note"] and not total["imposed"]
        if total["table_value"] is not None:  # recorded as measured, not as stated
            assert math.isclose(measured(ident, total), total["table_value"], rel_tol=1e-5)


@pytest.mark.parametrize("ident", ["hd_209458_marlune", "hd_209458_duvo", "wasp_80_duvo_marlune"])
def test_shared_912_3000_line_is_not_a_constraint(ident):
    """Three docs carry the same line "912 and 3000 A should be 50000"; it is kept as text
    and no table is scaled to it, so all three record it unchecked with the table's own
    value, far below 50000 for every one of them."""
    (total,) = [t for t in RECORDS[ident]["totals"] if "should be 50000" in t["doc"]]
    assert not total["imposed"] and not total["checked"] and total["note"]
    value = measured(ident, total)
    assert value < 0.7 * 50000.0
    assert math.isclose(value, total["table_value"], rel_tol=1e-5)


@pytest.mark.parametrize("ident, n, first, last", SPECTRA)
def test_provenance_record(ident, n, first, last):
    r = RECORDS[ident]
    assert r["N"] == n and r["title"] == TITLES[ident]
    assert [float(x) for x in r["first"]] == [float(x) for x in first]
    assert [float(x) for x in r["last"]] == [float(x) for x in last]
    covered = []
    for c in r["columns"]:
        covered += list(range(c["columns"][0], c["columns"][1] + 1))
        assert c["kind"] and c["source"]
    assert sorted(set(covered)) == list(range(n))
    assert r["totals"] and r["wavelength_row"] and r["grade"]
    assert [s["id"] for s in PROVENANCE["spectra"]] == IDS


def test_generated_files_are_up_to_date():
    """Running the generator again on the shared spectra reproduces the headers, the
    binders and the provenance record byte for byte."""
    if not (SPECTRA_DATA / "raw").is_dir():
        pytest.skip("the shared spectra folder is not beside the repository")
    result = subprocess.run([sys.executable, str(ROOT / "tools" / "generate_spectra.py"),
                             "--check", "--data", str(SPECTRA_DATA)], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
