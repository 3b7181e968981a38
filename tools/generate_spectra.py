#!/usr/bin/env python3
"""Generate the thirteen reference spectra of `ovinta.spectrum` and their binders.

Writes, from the defining rules of each table (below) and the published and stand-in spectra in the shared data
folder (read in place, never copied):

- include/ovinta/spectrum/<id>.hpp   the tables and the two getters of each spectrum
- python/spectrum/<id>.cpp           the binder of each spectrum
- provenance/spectra.json            where every column of every table comes from

Usage: python tools/generate_spectra.py [--data DIR] [--check]

DIR is the shared spectra folder (default: ../shared/data/spectra beside the repository, or
$OVINTA_SPECTRA_DATA). With --check nothing is written; the script fails if a generated file
differs from the one in the tree. Running the script twice gives identical files: it uses no
clock, no randomness and no linear-algebra library, and every generated value is rounded to
six significant digits before it is written.

Where each value comes from (shared/data/README.md, "Where each value comes from"):
1. the defining values of each table (first and last columns, the wavelength rules, the zero
   of hd_85512_muscles at 1690 A) are written exactly as they are printed;
2. published spectra of the same star are mapped as shared/data/spectra/README.md says;
3. otherwise the nearest public spectrum of a similar star (stand-in) is averaged onto the
   table's wavelength row and rescaled band by band to the totals its module doc states,
   except a doc line that the data folder's notes read as text rather than a constraint
   (the "912 and 3000 A should be 50000" that three docs share); such a total is recorded
   with the table's own value and left unchecked.
No getter rescales anything at run time.
"""

from __future__ import annotations

import argparse
import json
import math
import os
import sys
from pathlib import Path

import numpy as np

REPO = Path(__file__).resolve().parent.parent

# h c in erg cm, formed from the SI values in double precision; per Angstrom: erg A.
HC_ERG_CM = 6.62607015e-27 * 2.99792458e10
HC_ERG_A = HC_ERG_CM * 1e8
AU_CM = 1.495978707e13
RSUN_CM = 6.957e10
# Hydrogenic photoionization cross section of H I from the ground state (cm2), used only
# for the ionization rates and times the module docs state (informative totals).
H_THRESHOLD_A = 911.753
H_SIGMA0 = 6.30e-18
LYA_BAND = (1210.0, 1222.0)

SIG_DIGITS = 6

# ----------------------------------------------------------------------------------------
# Module docs and title lines (character for character, typos included).
# ----------------------------------------------------------------------------------------

E_SUFFIX = ("\n\n- Axis 0: Bivariate data (row).\n  - 0: Wavelength in A.\n"
            "  - 1: Spectral irradiance in s-1 cm-2 A-1.\n- Axis 1: Bivariate pair index (column).\n")
F_SUFFIX = ("\n\n- Axis 0: Bivariate data (row).\n  - 0: Wavelength in nm.\n"
            "  - 1: Spectral irradiance in W m-2 nm-1.\n- Axis 1: Bivariate pair index (column).\n")

DOCS = {
    "gj_436_marlune_2": (
        "GJ 436 XUV spectrum by Marlune (private communication).\nTotal energy at <912 A is 0.86 erg/cm^2/s at R=1 a.u.\nTotal energy at 1000-3000 A is 2.72 erg/cm^2/s at R=1 a.u.\nHydrogen ionization rate at GJ436b orbit 9.5e-6 s^-1 (29.2 hours)",
        "GJ 436 XUV spectrum by Marlune (private communication)."),
    "gj_436_marlune": (
        "GJ 436 XUV spectrum by Marlune (private communication).\nTotal energy is 0.86 erg/cm^2/s at R=1 a.u.\nHydrogen ionization rate at GJ436b orbit 9.5e-6 s^-1 (29.2 hours)\n",
        "GJ 436 XUV spectrum by Marlune (private communication)."),
    "gj_3470_tessaron": (
        "GJ 3470 XUV spectrum by Tessaron+2018 (<1200 A), Duvo+2016 (>1200 A).\nTotal energy below 912 A is 4.91 erg/cm^2 at R=1 a.u.\n",
        "GJ 3470 XUV spectrum by Tessaron+2018 (<1200 A), Duvo+2016 (>1200 A)."),
    "hat_p_11_quillamore": (
        "HAT-P-11 spectrum by Quillamore+2022.\nTotal energy below 912 A is 15 erg/cm^2/s at R=1 a.u.\nFlya=6.5 erg/cm^2/s at R=1 a.u.\nTotal energy between 1000 and 3000 A is 950 erg/cm^2/s at R=1 a.u.\nFlux at 10830 is 20 erg/cm^2/s/A  at R=1 a.u.\n",
        "HAT-P-11 spectrum by Quillamore+2022."),
    "hd_73583_perok": (
        "HD 73583 spectrum by Perok+2022.\nTotal energy below 912 A is 16 erg/cm^2/s at R=1 a.u.\nFlya=18.3 erg/cm^2/s at R=1 a.u.\nTotal energy between 912 and 3000 A should be 332 erg/cm^2/s at R=1 a.u.\nFlux at 10830 is 14 erg/cm^2/s/A\n",
        "HD 73583 spectrum by Perok+2022."),
    "hd_85512_muscles": (
        "HD 85512 spectrum by MUSCLES survey.\nK6 star, Total energy below 912 A is 107 erg/cm^2/s at R=1 a.u.\nshould be divided by 35 (!) fo Fxuv=3.05 erg/cm^2/s at R=1 a.u.\nRescaled to Fxuv=3.05 the spectra has Fvuv=61 erg/cm^2/s and\nFlya=6.4 erg/cm^2/s\n",
        "HD 85512 spectrum by MUSCLES survey."),
    "hd_189733_marlune": (
        "HD 189733 XUV spectrum by Marlune (private communication).\nTotal energy in XUV is 25.2 erg/cm^2/s at R=1 a.u.\nIn VUV 1072 erg/cm^2/s at R=1 a.u.\n",
        "HD 189733 XUV spectrum by Marlune (private communication)."),
    "hd_209458_marlune": (
        "HD 209458 XUV 9 spectrum by Marlune+2020.\nTotal energy below 912 A is 3 erg/cm^2/s at R=1 a.u.\nFlya=21 erg/cm^2/s at R=1 a.u.\nTotal energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.\n",
        "HD 209458 XUV 9 spectrum by Marlune+2020."),
    "hd_209458_duvo": (
        "HD 209458 XUV spectrum by Duvo+2016.\nTotal energy below 912 A is 3 erg/cm^2/s at R=1 a.u.\nFlya=21 erg/cm^2/s at R=1 a.u.\nTotal energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.\n",
        "HD 209458 XUV spectrum by Duvo+2016."),
    "kelt_9_marlune": (
        "KELT-9 XUV spectrum by Marlune (private communication)\nTotal energy below 912 A is 4.47 erg/cm^2 at R=1 a.u.\nTotal energy at 1000-3000 A is 1.6e7 erg/cm^2 at R=1 a.u.\n",
        "KELT-9 XUV spectrum by Marlune (private communication)."),
    "sun_travin": (
        "Solar EUV spectrum by Travin+2013.\ntabulated spectra photons/s/cm^2/Angtrem\nvery low activity\nTotal energy from 4 A to 912 A is 2.164 erg/cm^2/s at R=1 a.u.\nTotal energy from 912 A to 1100 A (Carbon ionization) is\n0.4 erg/cm^2/s at R=1 a.u.\nTotal energy from 912 A to 1550 A (Si and Fe ionization) is\n8.6 erg/cm^2/s at R=1 a.u.\nHydrogen ionization time at R=0.05 a.u. is 5.78 hours.\n",
        "Solar EUV spectrum by Travin+2013."),
    "sun_elvaroq": (
        "Solar XUV 9 spectrum by Elvaroq1993.\ntabulated spectra photons/s/cm^2/dlambda.\nF(10.7)=148\nTotal energy is 4.466 erg/cm^2/s at R=1 a.u.\nHydrogen ionization time at R=0.05 a.u. is 3.7 hours\n",
        "Solar XUV 9 spectrum by Elvaroq1993."),
    "wasp_80_duvo_marlune": (
        "WASP-80 XUV spectrum by Duvo+2016, Marlune2021.\nTotal energy below 912 A is 3 erg/cm^2/s at R=1 a.u.\nFlya=21 erg/cm^2/s at R=1 a.u.\nTotal energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.\n",
        "WASP-80 XUV spectrum by Duvo+2016, Marlune2021."),
}

ORDER = list(DOCS)  # module order

# ----------------------------------------------------------------------------------------
# Numbers and literals
# ----------------------------------------------------------------------------------------


def literal(value: float) -> str:
    """A C++ double literal of `value` rounded to six significant digits."""
    if value == 0.0:
        return "0.0"
    text = f"{value:.{SIG_DIGITS}g}"
    return text if ("." in text or "e" in text) else text + ".0"


def given(text: str) -> str:
    """A defining value, written with the same digits as printed."""
    return text if ("." in text or "e" in text) else text + ".0"


def rnd(value: float, digits: int = SIG_DIGITS) -> float:
    return float(f"{value:.{digits}g}")


def whole(k) -> str:
    return f"{int(k)}.0"


def dec(x: float, places: int) -> str:
    """Shortest decimal text of x with at most `places` decimals (x already on that grid)."""
    text = f"{x:.{places}f}".rstrip("0")
    return text + "0" if text.endswith(".") else text


# ----------------------------------------------------------------------------------------
# Integrals (the same definitions the tests use)
# ----------------------------------------------------------------------------------------


def band_energy(lam, q, lo, hi):
    """Energy irradiance in erg s-1 cm-2 between lo and hi (A): the integral of
    F = q h c / lambda over the polyline through the columns in column order, clipped to
    [lo, hi]; a segment that steps back counts negatively, one of zero width not at all."""
    lam = np.asarray(lam, float)
    f = np.asarray(q, float) * HC_ERG_A / lam
    return polyline_integral(lam, f, lo, hi)


def polyline_integral(x, f, lo, hi):
    x0, x1, f0, f1 = x[:-1], x[1:], f[:-1], f[1:]
    a = np.minimum(x0, x1)
    b = np.maximum(x0, x1)
    c0 = np.maximum(a, lo)
    c1 = np.minimum(b, hi)
    use = (c1 > c0) & (b > a)
    sign = np.where(x1 >= x0, 1.0, -1.0)
    dx = np.where(b > a, x1 - x0, 1.0)
    g0 = f0 + (f1 - f0) * (c0 - x0) / dx
    g1 = f0 + (f1 - f0) * (c1 - x0) / dx
    parts = np.where(use, sign * (c1 - c0) * 0.5 * (g0 + g1), 0.0)
    return float(np.sum(parts))


def line_sum_energy(lam, q, lo, hi):
    """Energy irradiance of a table of photons per line or interval: sum of q h c / lambda."""
    lam = np.asarray(lam, float)
    q = np.asarray(q, float)
    sel = (lam >= lo) & (lam <= hi)
    return float(np.sum(q[sel] * HC_ERG_A / lam[sel]))


def point_flux(lam, q, at):
    """F_lambda (erg s-1 cm-2 A-1) at `at` on the polyline, first rising segment that holds it."""
    lam = np.asarray(lam, float)
    f = np.asarray(q, float) * HC_ERG_A / lam
    for j in range(len(lam) - 1):
        if lam[j] <= at <= lam[j + 1] and lam[j + 1] > lam[j]:
            return float(f[j] + (f[j + 1] - f[j]) * (at - lam[j]) / (lam[j + 1] - lam[j]))
    return float("nan")


def h_sigma(lam):
    """Photoionization cross section of H I from the ground state (cm2), the exact hydrogenic
    form: 6.30e-18 (nu1/nu)^4 exp(4 - 4 arctan(e)/e) / (1 - exp(-2 pi/e)), e = sqrt(nu/nu1 - 1),
    below 911.753 A, and 0 above."""
    lam = np.asarray(lam, float)
    ratio = H_THRESHOLD_A / lam  # nu / nu1
    eps = np.sqrt(np.maximum(ratio - 1.0, 1e-30))
    sigma = (H_SIGMA0 * ratio ** -4 * np.exp(4.0 - 4.0 * np.arctan(eps) / eps)
             / -np.expm1(-2.0 * np.pi / eps))
    return np.where(lam < H_THRESHOLD_A, sigma, 0.0)


def h_rate_1au(lam, q, method):
    lam = np.asarray(lam, float)
    q = np.asarray(q, float)
    if method == "sum":
        return float(np.sum(q * h_sigma(lam)))
    return polyline_integral(lam, q * h_sigma(lam), 0.0, H_THRESHOLD_A)


def measure(total, lam, q):
    kind = total["quantity"]
    if kind == "energy":
        lo, hi = total["band_A"]
        if total["method"] == "sum":
            value = line_sum_energy(lam, q, lo, hi)
        else:
            value = band_energy(lam, q, lo, hi)
        return value / total.get("divide_by", 1)
    if kind == "flux_at":
        return point_flux(lam, q, total["at_A"]) / total.get("divide_by", 1)
    if kind in ("h_rate", "h_time_hours"):
        rate = h_rate_1au(lam, q, total["method"]) / total["distance_au"] ** 2
        return rate if kind == "h_rate" else 1.0 / rate / 3600.0
    raise ValueError(kind)


# ----------------------------------------------------------------------------------------
# Source spectra
# ----------------------------------------------------------------------------------------


class Hist:
    """A spectrum as a histogram: value f[i] over [edges[i], edges[i+1]]; beyond the ends
    the first and last values continue (flat)."""

    def __init__(self, centres, values):
        c = np.asarray(centres, float)
        v = np.asarray(values, float)
        edges = np.empty(len(c) + 1)
        edges[1:-1] = 0.5 * (c[:-1] + c[1:])
        edges[0] = c[0] - (edges[1] - c[0])
        edges[-1] = c[-1] + (c[-1] - edges[-2])
        self.edges, self.values = edges, v

    def mean(self, lo, hi):
        """Mean over every cell [lo, hi], summed bin by bin (a difference of cumulative sums
        would lose faint cells next to bright ones)."""
        lo = np.atleast_1d(np.asarray(lo, float))
        hi = np.atleast_1d(np.asarray(hi, float))
        e, v = self.edges, self.values
        out = np.empty(len(lo))
        for i, (a, b) in enumerate(zip(lo, hi)):
            total = 0.0
            if a < e[0]:
                total += (min(b, e[0]) - a) * v[0]
            if b > e[-1]:
                total += (b - max(a, e[-1])) * v[-1]
            k0 = max(int(np.searchsorted(e, a, side="right")) - 1, 0)
            k1 = min(int(np.searchsorted(e, b, side="left")), len(v))
            if k1 > k0:
                left = np.maximum(e[k0:k1], a)
                right = np.minimum(e[k0 + 1:k1 + 1], b)
                width = np.maximum(right - left, 0.0)
                total += float(np.sum(width * v[k0:k1]))
            out[i] = total / (b - a)
        return out


class Sources:
    def __init__(self, root: Path):
        self.root = root
        self.raw = root / "raw"
        self._cache = {}

    def _load(self, rel, **kw):
        if rel not in self._cache:
            self._cache[rel] = np.loadtxt(self.raw / rel, **kw)
        return self._cache[rel]

    def muscles(self, star):
        return self._load(f"atmos/muscles_{star}.txt")

    def whi_quiet(self):
        d = self._load("whi2008/ref_solar_irradiance_whi-2008_ver2.dat", comments=";")
        return d[:, 0] * 10.0, d[:, 3] * 100.0  # A, erg s-1 cm-2 A-1 at 1 au

    def pwinds(self):
        return self._load("p-winds/HD209458b_spectrum_lambda.dat")

    def hd189(self):
        return self._load("vulcan/sflux-HD189_B2020.txt", comments="#")

    def kurucz(self, teff):
        return self._load(f"kurucz93/t{teff}g40p00.dat")

    def f74113(self):
        rows = []
        with open(self.raw / "hinteregger/F74113.tsv", encoding="utf-8") as fh:
            for line in fh:
                if line.startswith("#") or not line.strip():
                    continue
                a, b = line.split()
                rows.append((a, float(a), float(b)))
        return rows

    def euvac(self):
        rows = []
        with open(self.raw / "glow/ssflux_euvac.dat", encoding="utf-8") as fh:
            next(fh)
            for line in fh:
                parts = line.split()
                if len(parts) >= 4:
                    rows.append(tuple(float(p) for p in parts[:4]))
        return np.array(rows)


# ----------------------------------------------------------------------------------------
# Resampling onto a row
# ----------------------------------------------------------------------------------------


def cells(lam):
    """Averaging cell [lo, hi] of every column of a non-decreasing row.

    A wavelength that occurs once is averaged between the midpoints to its neighbours. A
    wavelength that occurs m >= 2 times in adjacent columns is an edge: its first occurrence
    takes the half-cell below it, its last the half-cell above it, and the ones between take
    narrow cells (1 A wide, or its two halves for m = 4) around it, so that every occurrence
    has its own value."""
    lam = np.asarray(lam, float)
    uniq = []
    for x in lam:
        if not uniq or x != uniq[-1]:
            uniq.append(x)
    uniq = np.array(uniq)
    mids = 0.5 * (uniq[:-1] + uniq[1:])
    lo_of = {}
    hi_of = {}
    for i, x in enumerate(uniq):
        lo_of[x] = mids[i - 1] if i > 0 else x - 0.5 * (uniq[1] - x)
        hi_of[x] = mids[i] if i < len(uniq) - 1 else x + 0.5 * (x - uniq[-2])
    out = []
    j = 0
    while j < len(lam):
        x = lam[j]
        m = 1
        while j + m < len(lam) and lam[j + m] == x:
            m += 1
        if m == 1:
            out.append((lo_of[x], hi_of[x]))
        else:
            half = min(0.5, 0.5 * (x - lo_of[x]), 0.5 * (hi_of[x] - x))
            inner = {2: [], 3: [(x - half, x + half)], 4: [(x - half, x), (x, x + half)]}[m]
            out.extend([(lo_of[x], x)] + inner + [(x, hi_of[x])])
        j += m
    return np.array(out)


def photon(lam, flux):
    """Photon irradiance (s-1 cm-2 A-1) of an energy irradiance (erg s-1 cm-2 A-1)."""
    return np.asarray(flux, float) * np.asarray(lam, float) / HC_ERG_A


def planck_ratio(lam_a, t_star, t_ref):
    """B_lambda(t_star) / B_lambda(t_ref), without overflow at short wavelengths."""
    x = 1.438776877e8 / np.asarray(lam_a, float)  # h c / k in A K
    return np.exp(x / t_ref - x / t_star) * np.expm1(-x / t_ref) / np.expm1(-x / t_star)


# ----------------------------------------------------------------------------------------
# Band-by-band scaling
# ----------------------------------------------------------------------------------------


def knot_factor(lam, knots):
    """Scale factor at every column from knots [(lambda, log_factor, mode)]: between two knots
    the log factor is held ("hold": the left knot's value) or interpolated linearly in
    lambda ("ramp"). A column exactly at a knot takes that knot's value; columns before the
    first or after the last knot take the end values."""
    lam = np.asarray(lam, float)
    out = np.empty_like(lam)
    xs = [k[0] for k in knots]
    for j, x in enumerate(lam):
        if x <= xs[0]:
            out[j] = knots[0][1]
            continue
        if x >= xs[-1]:
            out[j] = knots[-1][1]
            continue
        i = max(k for k in range(len(xs)) if xs[k] <= x)
        (x0, v0, mode), (x1, v1, _) = knots[i], knots[i + 1]
        if x == x0 or mode == "hold" or x1 == x0:
            out[j] = v0
        else:
            out[j] = v0 + (v1 - v0) * (x - x0) / (x1 - x0)
    return np.exp(out)


def solve(residuals, p0, tol=1e-13, max_iter=60):
    """Newton's method with a forward-difference Jacobian, in plain Python floats (so that
    the result does not depend on a linear-algebra library)."""
    p = [float(v) for v in p0]
    for _ in range(max_iter):
        r = residuals(p)
        if max(abs(v) for v in r) < tol:
            return p
        n = len(p)
        jac = [[0.0] * n for _ in range(len(r))]
        for k in range(n):
            h = 1e-6 * max(1.0, abs(p[k]))
            pk = list(p)
            pk[k] += h
            rk = residuals(pk)
            for i in range(len(r)):
                jac[i][k] = (rk[i] - r[i]) / h
        step = gauss(jac, [-v for v in r])
        p = [a + b for a, b in zip(p, step)]
    r = residuals(p)
    if max(abs(v) for v in r) > 1e-9:
        raise RuntimeError(f"scaling did not converge: residuals {r}")
    return p


def gauss(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        piv = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[piv] = m[piv], m[c]
        for r in range(c + 1, n):
            f = m[r][c] / m[c][c]
            for k in range(c, n + 1):
                m[r][k] -= f * m[c][k]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (m[r][n] - sum(m[r][k] * x[k] for k in range(r + 1, n))) / m[r][r]
    return x


# ----------------------------------------------------------------------------------------
# Spectrum record
# ----------------------------------------------------------------------------------------


class Spectrum:
    def __init__(self, ident):
        self.id = ident
        self.lam_text: list[str] = []
        self.q_text: list[str] = []
        self.prov: dict = {"id": ident}
        self.totals: list[dict] = []

    @property
    def lam(self):
        return np.array([float(t) for t in self.lam_text])

    @property
    def q(self):
        return np.array([float(t) for t in self.q_text])

    def set_values(self, values, pinned):
        """Round every value to six significant digits; `pinned` maps column -> text printed
        as printed (defining values), written as given."""
        texts = [literal(v) for v in values]
        for j, t in pinned.items():
            texts[j] = given(t)
        self.q_text = texts


def energy_total(doc, band, target, method="trapezoid", divide_by=1, imposed=False,
                 tol=None, note=None, checked=True):
    return {"doc": doc, "quantity": "energy", "band_A": list(band), "method": method,
            "divide_by": divide_by, "target": target, "imposed": imposed, "rel_tol": tol,
            "note": note, "checked": checked}


def finish_totals(sp: Spectrum):
    """Measure every total on the rounded table. Imposed totals get a tolerance of 1e-3; a
    total marked unchecked is recorded with its table value (where the table has one)."""
    lam, q = sp.lam, sp.q
    for t in sp.totals:
        t.setdefault("checked", True)
        value = None
        if not (t["quantity"] == "energy" and t["band_A"] is None):
            value = measure(t, lam, q)
            if value != value:  # nan: outside the table
                value = None
        t["table_value"] = None if value is None else rnd(value)
        t["rel_deviation"] = None if value is None else rnd(value / t["target"] - 1.0, 3)
        if t["imposed"]:
            t["rel_tol"] = 1e-3
        if t["checked"] and abs(value / t["target"] - 1.0) > t["rel_tol"]:
            raise RuntimeError(f"{sp.id}: {t['doc']}: {value} vs {t['target']}")
    sp.prov["totals"] = sp.totals


def lya_total(target, divide_by=1, imposed=True, tol=None, doc=None):
    return energy_total(doc or f"Flya={target:g} erg/cm^2/s at R=1 a.u.", LYA_BAND, target,
                        divide_by=divide_by, imposed=imposed, tol=tol,
                        note="Lyman alpha taken as 1210-1222 A")


# ----------------------------------------------------------------------------------------
# The thirteen spectra
# ----------------------------------------------------------------------------------------

MUSCLES_GJ436_1AU_NOTE = ("MUSCLES Treasury Survey SED of GJ 436, v2.2 adaptive constant resolution "
                          "(France et al. 2016; Youngblood et al. 2016; Loyd et al. 2016), copy "
                          "raw/atmos/muscles_gj436.txt (VirtualPlanetaryLaboratory/atmos)")


def gj436_scale(src):
    d = src.muscles("gj436")
    lam = gj436_lambda_texts()
    lam_f = np.array([float(t) for t in lam])
    q_unit = photon(lam_f, d[:908, 1])
    s = 85151.36068 / q_unit[0]
    return lam, lam_f, q_unit, s, d


def gj436_lambda_texts():
    out = [f"{k}.49944" for k in range(5, 100)]
    out += [f"{k}.4994" for k in range(100, 128)]
    out += [f"{k}.4995" for k in range(128, 913)]
    assert len(out) == 908
    return out


def make_gj_436_marlune(src):
    sp = Spectrum("gj_436_marlune")
    lam, lam_f, q_unit, s, _ = gj436_scale(src)
    sp.lam_text = lam
    sp.set_values(s * q_unit, {0: "85151.36068", 907: "1.54e+07"})
    sp.prov.update({
        "grade": "published data times one constant",
        "wavelength_row": "defining rule (rule: k.49944, k.4994, k.4995, steps of 1 A)",
        "columns": [
            {"columns": [0, 0], "kind": "given", "source": "defining value (first column)"},
            {"columns": [1, 906], "kind": "published",
             "source": MUSCLES_GJ436_1AU_NOTE,
             "transform": f"q = S * F_lambda(bin k) * lambda / (h c), one constant S = {rnd(s)} "
                          "fixed by the defining column 0 (MUSCLES bin k <-> column k)"},
            {"columns": [907, 907], "kind": "given", "source": "defining value (last column)"},
        ],
    })
    sp.totals = [
        energy_total("Total energy is 0.86 erg/cm^2/s at R=1 a.u.", (0.0, 1e9), 0.86, tol=0.01,
                     note="whole table"),
        {"doc": "Hydrogen ionization rate at GJ436b orbit 9.5e-6 s^-1", "quantity": "h_rate",
         "distance_au": 0.02887, "method": "trapezoid", "target": 9.5e-6, "imposed": False,
         "rel_tol": 0.02, "note": "exact hydrogenic cross section (see integration); orbit 0.02887 au; "
         "the doc's cross section is not stated"},
        {"doc": "(29.2 hours)", "quantity": "h_time_hours", "distance_au": 0.02887,
         "method": "trapezoid", "target": 29.2, "imposed": False, "rel_tol": 0.02,
         "note": "1 / rate, same cross section"},
    ]
    return sp


def make_gj_436_marlune_2(src):
    sp = Spectrum("gj_436_marlune_2")
    lam, lam_f, q_unit, s, d = gj436_scale(src)
    tail = list(range(908, 2989, 10))
    centres = d[:, 0]
    tail_q = []
    for x in tail:
        sel = (centres >= x - 5) & (centres < x + 5)
        assert sel.sum() == 10
        tail_q.append(s * x * d[sel, 1].mean() / HC_ERG_A)
    sp.lam_text = lam + [whole(x) for x in tail] + ["3008.0"]
    values = list(s * q_unit) + tail_q + [0.0]
    sp.set_values(values, {0: "85151.36068", 907: "1.54e+07", 1117: "7.06932e+08"})
    sp.prov.update({
        "grade": "published data times one constant",
        "wavelength_row": "defining rule (columns 0-907 of gj_436_marlune, 908 to 2988 by 10, 3008)",
        "columns": [
            {"columns": [0, 907], "kind": "as gj_436_marlune",
             "source": "identical to gj_436_marlune (given first and last columns, published between)"},
            {"columns": [908, 1116], "kind": "published", "source": MUSCLES_GJ436_1AU_NOTE,
             "transform": f"mean of the 1-A bins with centres in [lambda - 5, lambda + 5) A times the "
                          f"same S = {rnd(s)}, converted to photons at the column wavelength "
                          "(the window rule is a guess: one telling value does not fix it)"},
            {"columns": [1117, 1117], "kind": "given", "source": "defining value (last column)"},
        ],
    })
    sp.totals = [
        energy_total("Total energy at <912 A is 0.86 erg/cm^2/s at R=1 a.u.", (0.0, 912.0), 0.86,
                     tol=0.01, note="integral up to 912 A along the row (includes the step back)"),
        energy_total("Total energy at 1000-3000 A is 2.72 erg/cm^2/s at R=1 a.u.", (1000.0, 3000.0),
                     2.72, tol=0.08, note="published MUSCLES data give 7 % less; not rescaled, "
                     "because published values of the star are kept as they are"),
        {"doc": "Hydrogen ionization rate at GJ436b orbit 9.5e-6 s^-1", "quantity": "h_rate",
         "distance_au": 0.02887, "method": "trapezoid", "target": 9.5e-6, "imposed": False,
         "rel_tol": 0.02, "note": "as gj_436_marlune"},
    ]
    return sp


def cell_mean_q(lam, hist):
    """Photon irradiance of every column: the stand-in's mean over the column's cell. Where
    the occurrences of a repeated wavelength come out equal (a stand-in that is flat there),
    their windows are widened (5, 10, 20, 50, 100, 200 A on either side) until every
    occurrence has its own value at six significant digits."""
    c = cells(lam)
    q = photon(lam, hist.mean(c[:, 0], c[:, 1]))
    j = 0
    while j < len(lam):
        m = 1
        while j + m < len(lam) and lam[j + m] == lam[j]:
            m += 1
        if m > 1 and len({literal(v) for v in q[j:j + m]}) < m:
            x = lam[j]
            for w in (5.0, 10.0, 20.0, 50.0, 100.0, 200.0):
                inner = {2: [], 3: [(x - w / 2, x + w / 2)], 4: [(x - w / 2, x), (x, x + w / 2)]}[m]
                win = np.array([(x - w, x)] + inner + [(x, x + w)])
                trial = photon(np.full(m, x), hist.mean(win[:, 0], win[:, 1]))
                if len({literal(v) for v in trial}) == m:
                    q[j:j + m] = trial
                    break
            else:
                raise RuntimeError(f"no distinct values for the repeated wavelength {x}")
        j += m
    return q


def muscles_hist(src, star, to_1au=1.0):
    d = src.muscles(star)
    return Hist(d[:, 0], d[:, 1] * to_1au)


def scaled_table(sp, base_q, knots_fn, constraints, p0, pinned_values):
    """Solve the band factors so that every constraint holds on the table with its pinned
    (given) columns, then return the final values and the factors."""
    lam = sp.lam

    def table(p):
        q = base_q * knot_factor(lam, knots_fn(p))
        for j, v in pinned_values.items():
            q[j] = v
        return q

    def residuals(p):
        q = table(p)
        return [math.log(measure(c, lam, q) / c["target"]) for c in constraints]

    p = solve(residuals, p0) if constraints else []
    return table(p), p


def anchor_log(base_q, j, value):
    return math.log(value / base_q[j])


def make_gj_3470_tessaron(src):
    sp = Spectrum("gj_3470_tessaron")
    row = list(range(10, 911, 10)) + [915] + list(range(920, 2801, 10))
    assert len(row) == 281
    sp.lam_text = [whole(x) for x in row]
    lam = sp.lam
    base = cell_mean_q(lam, muscles_hist(src, "gj832"))
    pinned = {0: 4283940.0, 280: 2.82236e8}
    a_last = anchor_log(base, 280, pinned[280])
    t_euv = energy_total("Total energy below 912 A is 4.91 erg/cm^2 at R=1 a.u.", (0.0, 912.0), 4.91,
                         imposed=True, note="read as erg/cm^2/s")

    def knots(p):
        return [(10.0, p[0], "hold"), (1200.0, p[0], "ramp"), (2800.0, a_last, "hold")]

    q, p = scaled_table(sp, base, knots, [t_euv], [0.0], pinned)
    sp.set_values(q, {0: "4283940", 280: "2.82236e+08"})
    sp.prov.update({
        "grade": "rescaled stand-in",
        "wavelength_row": "defining rule (10 to 910 by 10, 915, 920 to 2800 by 10)",
        "columns": [
            {"columns": [0, 0], "kind": "given", "source": "defining value (first column)"},
            {"columns": [1, 279], "kind": "rescaled stand-in",
             "source": "MUSCLES SED of GJ 832 (M1.5V, the spectral type of GJ 3470), "
                       "raw/atmos/muscles_gj832.txt; the published reconstruction of GJ 3470 "
                       "(Bourrier et al. 2018, A&A 620, A147) is not public in a repository",
             "transform": "mean over each column's cell, to photons; factor "
                          f"{rnd(math.exp(p[0]))} below 1200 A (fixed by the total below 912 A), "
                          "then log-linear in wavelength to the factor "
                          f"{rnd(math.exp(a_last))} at 2800 A that meets the printed last column"},
            {"columns": [280, 280], "kind": "given", "source": "defining value (last column)"},
        ],
    })
    sp.totals = [t_euv]
    return sp


def hat_p_11_row():
    """570 columns, at most one decimal, non-decreasing: an X-ray/EUV part drawn as steps
    (bins 1.5-5, 5-10, ..., 525-530 A: every inner edge twice, six of them three times and
    one four times), then single wavelengths from 540 A to 9909.2 A."""
    edges = [1.5] + [float(x) for x in range(5, 531, 5)]
    triples = {50.0, 100.0, 150.0, 200.0, 250.0, 300.0}
    quad = {305.0}
    row = [edges[0]]
    for e in edges[1:-1]:
        m = 4 if e in quad else 3 if e in triples else 2
        row += [e] * m
    row.append(edges[-1])
    row += [float(x) for x in range(540, 1201, 10)]
    row += [1205.0, 1210.0, 1213.0, 1214.0, 1215.0, 1215.2, 1215.4, 1215.6, 1215.8, 1216.0,
            1216.2, 1216.4, 1217.0, 1218.0, 1222.0]
    row += [float(x) for x in range(1230, 3001, 10)]
    row += [round(3000.0 + (9089.7 - 3000.0) * k / 89, 1) for k in range(1, 90)]
    row.append(9909.2)
    return row


def make_eps_eri_like(sp, src, row, pinned_texts, constraints_fn, knots_fn, p0, prov):
    sp.lam_text = [dec(x, 1) if x != int(x) else whole(x) for x in row]
    lam = sp.lam
    base = cell_mean_q(lam, muscles_hist(src, "v-eps-eri"))
    pinned = {j: float(t) for j, t in pinned_texts.items()}
    cons = constraints_fn(base)
    q, p = scaled_table(sp, base, lambda p: knots_fn(p, base, pinned), cons, p0, pinned)
    sp.set_values(q, pinned_texts)
    return base, p, cons


def make_hat_p_11_quillamore(src):
    sp = Spectrum("hat_p_11_quillamore")
    row = hat_p_11_row()
    assert len(row) == 570
    last = len(row) - 1
    t = [energy_total("Total energy below 912 A is 15 erg/cm^2/s at R=1 a.u.", (0.0, 912.0), 15.0,
                      imposed=True),
         lya_total(6.5),
         energy_total("Total energy between 1000 and 3000 A is 950 erg/cm^2/s at R=1 a.u.",
                      (1000.0, 3000.0), 950.0, imposed=True)]

    def knots(p, base, pinned):
        a = anchor_log(base, last, pinned[last])
        return [(1.5, p[0], "hold"), (912.0, p[1], "hold"), (1210.0, p[2], "hold"),
                (1222.0 + 1e-9, p[1], "hold"), (3000.0, p[1], "ramp"), (9909.2, a, "hold")]

    base, p, _ = make_eps_eri_like(sp, src, row, {0: "17000", last: "9.83026e+12"},
                                   lambda b: t, knots, [0.0, 0.0, 0.0], None)
    sp.prov.update({
        "grade": "rescaled stand-in",
        "wavelength_row": "supplied within the defining rules (570 columns, at most one decimal, "
                          "steps 0.2 to 819.5, 113 repeats over 105 wavelengths): 1.5 A, then bins "
                          "5 A wide to 530 A written as steps (inner edges twice; 50, 100, 150, 200, "
                          "250, 300 A three times; 305 A four times), then 540-1200 by 10, a Lyman "
                          "alpha core in steps down to 0.2 A, 1230-3000 by 10, 89 columns to 9089.7 A, "
                          "and 9909.2 A",
        "columns": [
            {"columns": [0, 0], "kind": "given", "source": "defining value (first column)"},
            {"columns": [1, last - 1], "kind": "rescaled stand-in",
             "source": "MUSCLES SED of eps Eri (K2V; HAT-P-11 is K4V), raw/atmos/muscles_v-eps-eri.txt; "
                       "the source named in the module doc is not public",
             "transform": "mean over each column's cell (an edge's occurrences average the half-cells "
                          "below and above it and a narrow cell at it, widened to 5-200 A where eps Eri's EUV is "
                          "flat so that every occurrence has its own value), to photons; band factors "
                          f"{rnd(math.exp(p[0]))} below 912 A, {rnd(math.exp(p[2]))} in 1210-1222 A, "
                          f"{rnd(math.exp(p[1]))} in the rest of 912-3000 A (fixed by the three "
                          "totals), then log-linear in wavelength to the factor that meets the "
                          "printed last column"},
            {"columns": [last, last], "kind": "given", "source": "defining value (last column)"},
        ],
    })
    sp.totals = t + [{"doc": "Flux at 10830 is 20 erg/cm^2/s/A  at R=1 a.u.", "quantity": "flux_at",
                      "at_A": 10830.0, "target": 20.0, "imposed": False, "checked": False,
                      "rel_tol": None,
                      "note": "10830 A lies beyond the table's last column (9909.2 A): not checkable"}]
    return sp


def make_hd_73583_perok(src):
    sp = Spectrum("hd_73583_perok")
    row = (list(range(5, 1201, 5)) + [1203] + list(range(1204, 1231)) + list(range(1240, 4001, 10))
           + [4050] + list(range(4150, 11951, 100)))
    assert len(row) == 625
    row = [float(x) for x in row]
    last = 624
    t = [energy_total("Total energy below 912 A is 16 erg/cm^2/s at R=1 a.u.", (0.0, 912.0), 16.0,
                      imposed=True),
         lya_total(18.3),
         energy_total("Total energy between 912 and 3000 A should be 332 erg/cm^2/s at R=1 a.u.",
                      (912.0, 3000.0), 332.0, imposed=True),
         {"doc": "Flux at 10830 is 14 erg/cm^2/s/A", "quantity": "flux_at", "at_A": 10830.0,
          "target": 14.0, "imposed": True, "rel_tol": None,
          "note": "F_lambda linearly interpolated between the columns at 10750 and 10850 A"}]

    def knots(p, base, pinned):
        a = anchor_log(base, last, pinned[last])
        return [(5.0, p[0], "hold"), (912.0, p[1], "hold"), (1210.0, p[2], "hold"),
                (1222.0 + 1e-9, p[1], "hold"), (3000.0, p[1], "ramp"), (10830.0, p[3], "ramp"),
                (11950.0, a, "hold")]

    base, p, _ = make_eps_eri_like(sp, src, row, {0: "7476130", last: "7.36442e+12"},
                                   lambda b: t, knots, [0.0, 0.0, 0.0, 0.0], None)
    sp.prov.update({
        "grade": "rescaled stand-in",
        "wavelength_row": "defining rule (5-1200 by 5, 1203, 1204-1230 by 1, 1240-4000 by 10, "
                          "4050, 4150-11950 by 100)",
        "columns": [
            {"columns": [0, 0], "kind": "given", "source": "defining value (first column)"},
            {"columns": [1, last - 1], "kind": "rescaled stand-in",
             "source": "MUSCLES SED of eps Eri (K2V; HD 73583 is K4V), raw/atmos/muscles_v-eps-eri.txt; "
                       "the source named in the module doc is not public",
             "transform": "mean over each column's cell, to photons; band factors "
                          f"{rnd(math.exp(p[0]))} below 912 A, {rnd(math.exp(p[2]))} in 1210-1222 A, "
                          f"{rnd(math.exp(p[1]))} in the rest of 912-3000 A, log-linear from 3000 A to "
                          f"{rnd(math.exp(p[3]))} at 10830 A (fixed by the four stated values) and on "
                          "to the factor that meets the printed last column"},
            {"columns": [last, last], "kind": "given", "source": "defining value (last column)"},
        ],
    })
    sp.totals = t
    return sp


def make_hd_85512_muscles(src):
    sp = Spectrum("hd_85512_muscles")
    d = src.muscles("hd85512")
    bins = list(range(0, 900)) + [899] + list(range(900, 911)) + list(range(916, 925)) + list(range(916, 3036))
    labels = [5 + k for k in bins]
    assert len(bins) == 3041
    sp.lam_text = [whole(x) for x in labels]
    to_1au = 1.0 / 6.8207
    lam = np.array(labels, float)
    values = 35.0 * photon(lam, d[bins, 1] * to_1au)
    zero = labels.index(1690, 921)
    values[zero] = 0.0
    sp.set_values(values, {0: "13350", 3040: "2.399539e+07", zero: "0"})
    muscles = {
        "kind": "published",
        "source": "MUSCLES Treasury Survey SED of HD 85512 (v2.x adaptive constant resolution), "
                  "raw/atmos/muscles_hd85512.txt (VirtualPlanetaryLaboratory/atmos)",
        "transform": "q = 35 * F_lambda / 6.8207 * lambda / (h c): the file's Earth-equivalent "
                     "normalisation to 1 au (factor 1/6.8207), times 35 as the module doc says "
                     "(\"should be divided by 35\"); column k <-> MUSCLES bin with centre "
                     "4.928 + (label - 5) A; column 900 repeats column 899 (904 A) and columns "
                     "912-920 repeat the bins of columns 921-929 (921-929 A)"}
    sp.prov.update({
        "grade": "published data times one constant",
        "wavelength_row": "defining rule (5-904, 904 again, 905-915, 921-929, 921-3040, steps of 1 A)",
        "columns": [
            {"columns": [0, 0], "kind": "given", "source": "defining value (first column)"},
            {"columns": [1, zero - 1], **muscles},
            {"columns": [zero, zero], "kind": "given",
             "source": "defining value: the irradiance at 1690 A is 0 (the SED has a dip there)"},
            {"columns": [zero + 1, 3039], **muscles},
            {"columns": [3040, 3040], "kind": "given", "source": "defining value (last column)"},
        ],
        "notes": "The printed first and last columns are 0.03492 and 0.0003492 times the SED at 1 au: "
                 "the original is not one multiple of this SED (unresolved).",
    })
    sp.totals = [
        energy_total("K6 star, Total energy below 912 A is 107 erg/cm^2/s at R=1 a.u.", (0.0, 912.0),
                     107.0, tol=0.01),
        energy_total("should be divided by 35 (!) fo Fxuv=3.05 erg/cm^2/s at R=1 a.u.", (0.0, 912.0),
                     3.05, divide_by=35, tol=0.01),
        lya_total(6.4, divide_by=35, imposed=False, tol=0.04,
                  doc="Flya=6.4 erg/cm^2/s (after dividing by 35)"),
        {"doc": "Rescaled to Fxuv=3.05 the spectra has Fvuv=61 erg/cm^2/s", "quantity": "energy",
         "band_A": None, "method": "trapezoid", "divide_by": 35, "target": 61.0, "imposed": False,
         "checked": False, "rel_tol": None,
         "note": "no band of the table was found that gives 61 after dividing by 35; not checked"},
    ]
    return sp


def make_hd_189733_marlune(src):
    sp = Spectrum("hd_189733_marlune")
    row = list(range(4, 913)) + list(range(930, 3001, 10))
    assert len(row) == 1117
    sp.lam_text = [whole(x) for x in row]
    lam = sp.lam
    d = src.hd189()
    dil = (0.805 * RSUN_CM / AU_CM) ** 2
    hist = Hist(d[:, 0] * 10.0, d[:, 1] / 10.0 * dil)
    base = cell_mean_q(lam, hist)
    pinned = {0: 1407030.0, 1116: 9.027e11}
    t = [energy_total("Total energy in XUV is 25.2 erg/cm^2/s at R=1 a.u.", (0.0, 912.0), 25.2,
                      imposed=True, note="XUV read as below 912 A"),
         energy_total("In VUV 1072 erg/cm^2/s at R=1 a.u.", (1000.0, 3000.0), 1072.0, imposed=True,
                      note="VUV read as 1000-3000 A, as in the data folder's notes")]

    def knots(p):
        return [(4.0, p[0], "hold"), (912.0 + 1e-9, p[1], "hold")]

    q, p = scaled_table(sp, base, knots, t, [0.0, 0.0], pinned)
    sp.set_values(q, {0: "1407030", 1116: "9.027e+11"})
    sp.prov.update({
        "grade": "published data of the star, rescaled band by band",
        "wavelength_row": "defining rule (4-912 by 1, 930-3000 by 10)",
        "columns": [
            {"columns": [0, 0], "kind": "given", "source": "defining value (first column)"},
            {"columns": [1, 1115], "kind": "rescaled published",
             "source": "HD 189733 reconstruction of Bourrier et al. 2020 (MOVES III), binned, "
                       "raw/vulcan/sflux-HD189_B2020.txt (exoclime/VULCAN); R* = 0.805 R_sun",
             "transform": "mean over each column's cell (flat below the file's 16.8 A), to photons at "
                          f"1 au; factor {rnd(math.exp(p[0]))} below 912 A and "
                          f"{rnd(math.exp(p[1]))} above (fixed by the two totals)"},
            {"columns": [1116, 1116], "kind": "given", "source": "defining value (last column)"},
        ],
    })
    sp.totals = t
    return sp


def hd209458_base(src, lam):
    """X-exoplanets coronal model below 912 A (at 1 au), quiet Sun scaled to HD 209458 above."""
    a = 0.04707
    d = src.pwinds()
    xuv = Hist(d[:, 0], d[:, 1] * a * a)
    wl, fl = src.whi_quiet()
    use = wl > 850.0
    red = Hist(wl[use], fl[use] * 1.16 ** 2 * planck_ratio(wl[use], 6065.0, 5772.0))
    c = cells(lam)
    f_xuv = xuv.mean(c[:, 0], np.minimum(c[:, 1], 911.9))
    f_red = red.mean(np.maximum(c[:, 0], 912.0), c[:, 1])
    f = np.where(lam < 912.0, f_xuv, f_red)
    return photon(lam, np.maximum(f, 0.0))


HD209458_SOURCES = ("X-exoplanets synthetic coronal spectrum of HD 209458 (Sanz-Forcada et al. 2011), "
                    "raw/p-winds/HD209458b_spectrum_lambda.dat (ladsantos/p-winds), below 912 A; "
                    "above, the WHI 2008 quiet-Sun reference spectrum (Woods et al. 2009), "
                    "raw/whi2008/, times 1.16^2 times Planck(6065 K)/Planck(5772 K)")


def hd209458_totals():
    return [energy_total("Total energy below 912 A is 3 erg/cm^2/s at R=1 a.u.", (0.0, 912.0), 3.0,
                         imposed=True),
            lya_total(21.0),
            energy_total("Total energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.",
                         (912.0, 3000.0), 50000.0, imposed=False, tol=None, checked=False,
                         note="not imposed: the line is shared word for word with two other stars' "
                              "docs (WASP-80 included, where it is a thousand times too high) and the "
                              "data folder's notes read it as text to reproduce, not a constraint; the "
                              "stand-in is kept unscaled in 912-3000 A outside Lyman alpha")]


def make_hd209458(sp, src, row_texts, first, last_text):
    sp.lam_text = row_texts
    lam = sp.lam
    base = hd209458_base(src, lam)
    last = len(lam) - 1
    pinned_texts = {0: first, last: last_text}
    pinned = {j: float(t) for j, t in pinned_texts.items()}
    a_last = anchor_log(base, last, pinned[last])
    t = hd209458_totals()

    # Two factors fixed by the two imposed totals: below 912 A and in Lyman alpha; the
    # stand-in stays unscaled (factor 1) elsewhere up to 3000 A, then log-linear in
    # wavelength to the factor that meets the printed last column.
    def knots(p):
        return [(lam[0], p[0], "hold"), (912.0, 0.0, "hold"), (1210.0, p[1], "hold"),
                (1222.0 + 1e-9, 0.0, "hold"), (3000.0, 0.0, "ramp"), (lam[last], a_last, "hold")]

    imposed = [c for c in t if c["imposed"]]
    q, p = scaled_table(sp, base, knots, imposed, [0.0, 0.0], pinned)
    sp.set_values(q, pinned_texts)
    sp.prov["columns"] = [
        {"columns": [0, 0], "kind": "given", "source": "defining value (first column)"},
        {"columns": [1, last - 1], "kind": "rescaled published (below 912 A) and rescaled stand-in",
         "source": HD209458_SOURCES,
         "transform": "mean over each column's cell, to photons at 1 au; band factors "
                      f"{rnd(math.exp(p[0]))} below 912 A and {rnd(math.exp(p[1]))} in 1210-1222 A "
                      "(fixed by the two imposed totals), 1 in the rest of 912-3000 A, then "
                      "log-linear in wavelength from 3000 A to the factor "
                      f"{rnd(math.exp(a_last))} that meets the printed last column"},
        {"columns": [last, last], "kind": "given", "source": "defining value (last column)"},
    ]
    sp.totals = t
    sp.prov["grade"] = "rescaled published data (XUV) and rescaled stand-in (UV to near infrared)"


def make_hd_209458_marlune(src):
    sp = Spectrum("hd_209458_marlune")
    head = [8, 9, 10, 19, 20, 30, 31, 40, 41, 49, 50]
    head += [x for k in range(6, 11) for x in (10 * k - 1, 10 * k)]
    head += list(range(110, 1201, 10))
    head += [1205, 1210, 1212, 1214, 1215, 1216, 1217, 1218, 1220, 1222]
    row = head + list(range(1225, 9996, 10))
    assert len(head) == 141 and len(row) == 1019
    make_hd209458(sp, src, [whole(x) for x in row], "1111.11", "5.87539e+13")
    sp.prov["wavelength_row"] = (
        "supplied within the defining rules below 1225 A (141 whole numbers, strictly ascending): "
        "the defining 8, 9, 10, 19, 20, 30, 31, 40, 41, 49, 50, then pairs 59/60 ... 99/100, "
        "110-1200 by 10, and 1205, 1210, 1212, 1214-1218, 1220, 1222 around Lyman alpha; "
        "then 1225-9995 by 10 as given")
    return sp


def duvo_row():
    head = [7] + list(range(10, 101, 10)) + list(range(110, 501, 10)) + list(range(520, 901, 20))
    head += [912] + list(range(920, 1201, 10)) + [943, 1162]
    head += [1210, 1212, 1215, 1216, 1217, 1220, 1222, 1224] + list(range(1230, 1461, 10))
    head = sorted(head)
    out = []
    for x in head:
        out.append(x)
        if x in (30, 943, 1162, 1224):
            out.append(x)
    return out, duvo_tail()


def duvo_tail():
    """1471 to 5007 A in 701 steps: 670 steps of 5 and 31 of 6, every step of 6 coming
    after a run of 21 or 22 steps of 5 (19 runs of 22, spread evenly among the 31), the
    last step a step of 6."""
    tail = [1471]
    for r in range(31):
        run = 21 + (r + 1) * 19 // 31 - r * 19 // 31
        for _ in range(run):
            tail.append(tail[-1] + 5)
        tail.append(tail[-1] + 6)
    assert len(tail) == 702 and tail[-1] == 5007
    return tail


def make_hd_209458_duvo(src):
    sp = Spectrum("hd_209458_duvo")
    head, tail = duvo_row()
    row = head + tail
    assert len(row) == 841, len(row)
    make_hd209458(sp, src, [whole(x) for x in row], "12.5", "8.77e+13")
    sp.prov["wavelength_row"] = (
        "supplied within the defining rules: 139 whole numbers below 1471 A (7, 10-100 by 10, "
        "110-500 by 10, 520-900 by 20, 912, 920-1200 by 10, 943 and 1162, 1210-1224 around Lyman "
        "alpha, 1230-1460 by 10; 30, 943, 1162 and 1224 each twice), then 1471 to 5007 in steps "
        "of 5 with a step of 6 after every run of 21 or 22 of them (31 runs, 19 of 22 spread evenly; "
        "the last step is a step of 6)")
    return sp


def kurucz_kelt9(src):
    a = src.kurucz("10000")
    b = src.kurucz("10500")
    assert np.array_equal(a[:, 0], b[:, 0])
    w = (10500.0 - 10170.0) / 500.0
    f = w * a[:, 1] + (1.0 - w) * b[:, 1]
    dil = (2.362 * RSUN_CM / AU_CM) ** 2
    return a[:, 0], f * dil


def make_kelt_9_marlune(src):
    sp = Spectrum("kelt_9_marlune")
    row_num = list(range(306, 917, 10)) + [923.4] + list(range(926, 10287, 10))
    assert len(row_num) == 1000
    sp.lam_text = [dec(x, 1) if x != int(x) else whole(x) for x in row_num]
    lam = sp.lam
    kl, kf = kurucz_kelt9(src)
    f_model = np.exp(np.interp(lam, kl, np.log(kf)))
    model_q = photon(lam, f_model)
    q306 = 2.76525e-08
    last = 999
    pinned_texts = {0: "2.76525e-08", last: "7.41808e+14"}
    pinned = {j: float(t) for j, t in pinned_texts.items()}
    a_last = math.log(pinned[last] / model_q[last])
    euv = lam < 912.0
    t = [energy_total("Total energy below 912 A is 4.47 erg/cm^2 at R=1 a.u.", (0.0, 912.0), 4.47,
                      imposed=True, note="read as erg/cm^2/s"),
         energy_total("Total energy at 1000-3000 A is 1.6e7 erg/cm^2 at R=1 a.u.", (1000.0, 3000.0),
                      1.6e7, imposed=True, note="read as erg/cm^2/s")]

    def table(p):
        b = 1e5 * math.exp(p[0])
        q = np.where(euv, q306 * np.exp(b * (1.0 / 306.0 - 1.0 / lam)), 0.0)
        fac = knot_factor(lam, [(912.0, p[1], "hold"), (3000.0, p[1], "ramp"), (10286.0, a_last, "hold")])
        q = np.where(euv, q, model_q * fac)
        for j, v in pinned.items():
            q[j] = v
        return q

    def residuals(p):
        q = table(p)
        return [math.log(measure(c, lam, q) / c["target"]) for c in t]

    p = solve(residuals, [0.0, 0.0])
    q = table(p)
    sp.set_values(q, pinned_texts)
    b = 1e5 * math.exp(p[0])
    sp.prov.update({
        "grade": "rescaled stand-in (model photosphere) with a fitted EUV shape",
        "wavelength_row": "defining rule (306-916 by 10, 923.4, 926-10286 by 10)",
        "columns": [
            {"columns": [0, 0], "kind": "given", "source": "defining value (first column)"},
            {"columns": [1, 60], "kind": "approximation",
             "source": "no EUV data: an exponential in 1/lambda through the printed first column",
             "transform": f"q = 2.76525e-08 * exp({rnd(b)} * (1/306 - 1/lambda)), the exponent fixed "
                          "by the total below 912 A (an LTE photosphere gives 50 times less)"},
            {"columns": [61, last - 1], "kind": "rescaled stand-in",
             "source": "Kurucz (1993) ATLAS9 model fluxes, log g 4.0, [M/H] 0, interpolated to "
                       "Teff 10170 K between 10000 and 10500 K, R* = 2.362 R_sun, raw/kurucz93/",
             "transform": "log-interpolated onto the row, to photons at 1 au; factor "
                          f"{rnd(math.exp(p[1]))} from 912 to 3000 A (fixed by the 1000-3000 A total), "
                          "then log-linear in wavelength to the factor that meets the printed last column"},
            {"columns": [last, last], "kind": "given", "source": "defining value (last column)"},
        ],
    })
    sp.totals = t
    return sp


def make_sun_travin(src):
    sp = Spectrum("sun_travin")
    wl, fl = src.whi_quiet()
    # WHI rows are bin centres (k + 0.05) nm; column k (1..2400 A) <-> the bin [k, k + 1) A.
    centre = np.round(wl * 10.0) / 10.0
    k = np.arange(1, 2401)
    idx = np.searchsorted(centre, (k + 0.5))
    assert np.allclose(wl[idx], k + 0.5)
    q = fl[idx] * (k + 0.5) / HC_ERG_A
    sp.lam_text = ["0.999"] + [whole(x) for x in k]
    values = [0.0] + list(q)
    sp.set_values(values, {0: "100", 2400: "4.0584e+11"})
    sp.prov.update({
        "grade": "published data (another reference period of the same quiet Sun)",
        "wavelength_row": "defining rule (0.999, then 1-2400 by 1)",
        "columns": [
            {"columns": [0, 0], "kind": "given", "source": "defining value (first column)"},
            {"columns": [1, 2399], "kind": "published",
             "source": "Whole Heliosphere Interval 2008 solar reference spectrum v2, quiet-Sun period "
                       "Apr 10-16 2008 (Woods et al. 2009, GRL 36, L01101), raw/whi2008/",
             "transform": "column k <-> the 0.1 nm bin [k, k + 1) A; q = F * (k + 0.5) / (h c), "
                          "F converted from W m-2 nm-1 to erg s-1 cm-2 A-1 (times 100); no scaling"},
            {"columns": [2400, 2400], "kind": "given", "source": "defining value (last column)"},
        ],
    })
    sp.totals = [
        energy_total("Total energy from 4 A to 912 A is 2.164 erg/cm^2/s at R=1 a.u.", (4.0, 912.0),
                     2.164, tol=0.01),
        energy_total("Total energy from 912 A to 1100 A (Carbon ionization) is 0.4 erg/cm^2/s",
                     (912.0, 1100.0), 0.4, tol=0.03),
        energy_total("Total energy from 912 A to 1550 A (Si and Fe ionization) is 8.6 erg/cm^2/s",
                     (912.0, 1550.0), 8.6, tol=0.01),
        {"doc": "Hydrogen ionization time at R=0.05 a.u. is 5.78 hours.", "quantity": "h_time_hours",
         "distance_au": 0.05, "method": "trapezoid", "target": 5.78, "imposed": False,
         "rel_tol": 0.15, "note": "exact hydrogenic cross section (see integration); the doc's "
         "cross section is not stated and the time depends on it"},
    ]
    return sp


def sun_elvaroq_entries(src):
    """F74113 entries in [18.62, 912] A without the 1-A continuum points outside 453-504 and
    700-912 A (653 entries); entries at the same wavelength (762, 776 A) or closer than 0.025 A
    (88.10/88.11, 103.15/103.17 A) are merged into one line at the stronger one's wavelength
    with the sum of their photon fluxes: 649 strictly ascending entries."""
    rows = [r for r in src.f74113() if 18.62 <= r[1] <= 912.0]
    keep = []
    for text, x, f in rows:
        integer = x == int(x)
        if integer and not (453.0 <= x <= 504.0 or 700.0 <= x <= 912.0):
            continue
        keep.append([text, x, f])
    assert len(keep) == 653
    merged = []
    for r in keep:
        if merged and r[1] - merged[-1][1] < 0.025:
            prev = merged[-1]
            stronger = prev if prev[2] >= r[2] else r
            merged[-1] = [stronger[0], stronger[1], prev[2] + r[2]]
        else:
            merged.append(r)
    assert len(merged) == 649
    return merged


def euvac_factor(src, lam, p=148.0):
    e = src.euvac()
    out = np.empty(len(lam))
    for j, x in enumerate(lam):
        sel = (e[:, 0] <= x) & (x < e[:, 1])
        if not sel.any():
            sel = (e[:, 0] <= x) & (x <= e[:, 1])
        a = e[np.argmax(sel), 3]
        out[j] = max(0.8, 1.0 + a * (p - 80.0))
    return out


def make_sun_elvaroq(src):
    sp = Spectrum("sun_elvaroq")
    entries = sun_elvaroq_entries(src)
    sp.lam_text = [given(r[0]) for r in entries]
    lam = sp.lam
    base = np.array([r[2] for r in entries]) * euvac_factor(src, lam)
    pinned_texts = {0: "722000", 648: "3.93e+08"}
    pinned = {j: float(t) for j, t in pinned_texts.items()}
    t = [energy_total("Total energy is 4.466 erg/cm^2/s at R=1 a.u.", (0.0, 1e9), 4.466,
                      method="sum", imposed=True,
                      note="photons per line or 1-A interval: sum of q h c / lambda"),
         {"doc": "Hydrogen ionization time at R=0.05 a.u. is 3.7 hours", "quantity": "h_time_hours",
          "distance_au": 0.05, "method": "sum", "target": 3.7, "imposed": True, "rel_tol": None,
          "note": "sum of q sigma over the lines and intervals, exact hydrogenic cross section "
                  "(see integration); the doc's cross section is not stated"}]
    q, p = scaled_table(sp, base, lambda p: [(0.0, p[0], "hold"), (504.0, p[1], "hold")], t,
                        [0.0, 0.0], pinned)
    if np.any(q <= 0):
        zero = [float(x) for x in lam[q <= 0]]
        raise RuntimeError(f"sun_elvaroq: non-positive values at {zero}")
    sp.set_values(q, pinned_texts)
    sp.prov.update({
        "grade": "published reference layout, rescaled values",
        "wavelength_row": "supplied within the defining rules from the F74113 list: its lines from 18.62 "
                          "to 912 A and its 1-A points in 453-504 and 700-912 A; the two pairs at the "
                          "same wavelength (762, 776 A) and the two pairs closer than 0.025 A "
                          "(88.10/88.11, 103.15/103.17 A) merged into one line each (sum of the "
                          "photon fluxes, wavelength of the stronger)",
        "columns": [
            {"columns": [0, 0], "kind": "given", "source": "defining value (first column)"},
            {"columns": [1, 647], "kind": "rescaled published",
             "source": "Hinteregger F74113 reference solar EUV spectrum (photons per line or 1-A "
                       "interval at 1 au), raw/hinteregger/F74113.tsv; EUVAC scaling factors "
                       "(Richards, Fennelly and Torr 1994, JGR 99, 8981) binned as in "
                       "raw/glow/ssflux_euvac.dat",
             "transform": "F74113 * max(0.8, 1 + A (P - 80)) with P = 148 (the doc's F10.7) and A of the "
                          f"bin that holds the wavelength, times {rnd(math.exp(p[0]))} below 504 A and "
                          f"{rnd(math.exp(p[1]))} from 504 A on (fixed by the total energy and the "
                          "hydrogen ionization time); values stay per line or interval (not per A)"},
            {"columns": [648, 648], "kind": "given", "source": "defining value (last column)"},
        ],
    })
    sp.totals = t
    return sp


def wasp_80_row():
    def geo(a, b, n):
        return [round(a * (b / a) ** (i / n), 3) for i in range(1, n)]

    pts = [8.0, 8.714]
    pts += geo(8.714, 100.346, 21) + [100.346]
    pts += geo(100.346, 141.579, 6) + [141.579]
    pts += geo(141.579, 171.672, 4) + [171.672]
    pts += geo(171.672, 912.0, 37) + [912.0]
    pts += [float(x) for x in range(920, 1201, 20)]
    pts += [1210.0, 1214.0, 1215.67, 1217.0, 1222.0]
    pts += [float(x) for x in range(1240, 1641, 20)] + [1664.179]
    row = []
    for x in pts:
        row.append(x)
        if x in (8.714, 100.346, 141.579, 171.672):
            row.append(x)
    return row


def make_wasp_80_duvo_marlune(src):
    sp = Spectrum("wasp_80_duvo_marlune")
    head = wasp_80_row()
    assert len(head) == 116, len(head)
    row = head + [float(x) for x in range(3970, 13391, 20)]
    assert len(row) == 588
    sp.lam_text = [dec(x, 3) if x != int(x) else whole(x) for x in row]
    lam = sp.lam
    base = cell_mean_q(lam, muscles_hist(src, "hd85512", 1.0 / 6.8207))
    last = 587
    pinned_texts = {0: "140500", last: "3.871e+12"}
    pinned = {j: float(t) for j, t in pinned_texts.items()}
    a_last = anchor_log(base, last, pinned[last])
    t = [energy_total("Total energy below 912 A is 3 erg/cm^2/s at R=1 a.u.", (0.0, 912.0), 3.0,
                      imposed=True),
         lya_total(21.0)]

    def knots(p):
        return [(8.0, p[0], "hold"), (912.0, a_last, "hold"), (1210.0, p[1], "hold"),
                (1222.0 + 1e-9, a_last, "hold")]

    q, p = scaled_table(sp, base, knots, t, [0.0, 0.0], pinned)
    sp.set_values(q, pinned_texts)
    sp.prov.update({
        "grade": "rescaled stand-in",
        "wavelength_row": "supplied within the defining rules: 116 wavelengths with up to three "
                          "decimals from 8 to 1664.179 A (geometric steps through the defining 8.714, "
                          "100.346, 141.579 and 171.672 A, each twice; 912, 920-1200 by 20, "
                          "1210-1222 around Lyman alpha, 1240-1640 by 20), then 3970-13390 by 20 as given",
        "columns": [
            {"columns": [0, 0], "kind": "given", "source": "defining value (first column)"},
            {"columns": [1, last - 1], "kind": "rescaled stand-in",
             "source": "MUSCLES SED of HD 85512 (K6V; WASP-80 is K7V), raw/atmos/muscles_hd85512.txt, "
                       "at 1 au (1/6.8207)",
             "transform": "mean over each column's cell, to photons; factor "
                          f"{rnd(math.exp(a_last))} from 912 A on (fixed by the printed last column), "
                          f"{rnd(math.exp(p[0]))} below 912 A and {rnd(math.exp(p[1]))} in 1210-1222 A "
                          "(fixed by the two totals)"},
            {"columns": [last, last], "kind": "given", "source": "defining value (last column)"},
        ],
    })
    sp.totals = t + [
        energy_total("Total energy between 912 and 3000 A should be 50000 erg/cm^2/s at R=1 a.u.",
                     (912.0, 3000.0), 50000.0, imposed=False, tol=None,
                     note="not imposed: a K7 dwarf at 1 au gives about 50, a thousand times less, and "
                          "the line repeats HD 209458's module doc; the data folder's notes read it as "
                          "text to reproduce, not a constraint")]
    sp.totals[-1]["checked"] = False
    return sp


BUILDERS = {
    "gj_436_marlune_2": make_gj_436_marlune_2,
    "gj_436_marlune": make_gj_436_marlune,
    "gj_3470_tessaron": make_gj_3470_tessaron,
    "hat_p_11_quillamore": make_hat_p_11_quillamore,
    "hd_73583_perok": make_hd_73583_perok,
    "hd_85512_muscles": make_hd_85512_muscles,
    "hd_189733_marlune": make_hd_189733_marlune,
    "hd_209458_marlune": make_hd_209458_marlune,
    "hd_209458_duvo": make_hd_209458_duvo,
    "kelt_9_marlune": make_kelt_9_marlune,
    "sun_travin": make_sun_travin,
    "sun_elvaroq": make_sun_elvaroq,
    "wasp_80_duvo_marlune": make_wasp_80_duvo_marlune,
}


# ----------------------------------------------------------------------------------------
# Output
# ----------------------------------------------------------------------------------------


def c_string(text: str, indent: str) -> str:
    """A C++ string literal of `text`, split after every line break into adjacent pieces."""
    pieces = []
    current = ""
    for ch in text:
        if ch == "\\":
            current += "\\\\"
        elif ch == '"':
            current += '\\"'
        elif ch == "\n":
            current += "\\n"
            pieces.append(current)
            current = ""
        else:
            current += ch
    if current or not pieces:
        pieces.append(current)
    return ("\n" + indent).join(f'"{p}"' for p in pieces)


def array_lines(texts, per_line=6, indent="      "):
    lines = []
    for i in range(0, len(texts), per_line):
        lines.append(indent + ", ".join(texts[i:i + per_line]) + ",")
    return "\n".join(lines)


def header_text(sp: Spectrum) -> str:
    n = len(sp.lam_text)
    title = DOCS[sp.id][1]
    return f"""#pragma once
// Generated by tools/generate_spectra.py from the shared spectra folder; do not
// edit. Where every column comes from: provenance/spectra.json.
//
// {title}
// {n} columns; row 0 wavelength in A, row 1 photon irradiance in s-1 cm-2 A-1 at 1 au.

#include <Eigen/Core>

#include "ovinta/constants.hpp"

namespace ovinta::spectrum::{sp.id} {{

// The stored table: wavelength in A and photon irradiance in s-1 cm-2 A-1.
inline Eigen::Matrix<double, 2, {n}> E_q_lambda_vs_lambda() {{
  static constexpr double lambda[{n}] = {{
{array_lines(sp.lam_text)}
  }};
  static constexpr double E_q[{n}] = {{
{array_lines(sp.q_text)}
  }};
  Eigen::Matrix<double, 2, {n}> E;
  for (int j = 0; j < {n}; ++j) {{
    E(0, j) = lambda[j];
    E(1, j) = E_q[j];
  }}
  return E;
}}

// The converted table: wavelength in nm and energy irradiance in W m-2 nm-1. Row 0 is the
// stored wavelength times 0.1; row 1 is (h c / row 0) times the stored photon irradiance,
// after row 0 is complete (h c = 1.9864458571489286e-11 J nm times 10^5 for the units).
inline Eigen::Matrix<double, 2, {n}> F_lambda_vs_lambda() {{
  Eigen::Matrix<double, 2, {n}> F = E_q_lambda_vs_lambda();
  for (int j = 0; j < {n}; ++j) F(0, j) = F(0, j) * 0.1;
  for (int j = 0; j < {n}; ++j) F(1, j) = (constants::hc_photon_to_energy_irradiance / F(0, j)) * F(1, j);
  return F;
}}

}}  // namespace ovinta::spectrum::{sp.id}
"""


def binder_text(ident: str) -> str:
    doc, title = DOCS[ident]
    ind = "        "
    return f"""// Generated by tools/generate_spectra.py; do not edit.
// Binder of the leaf spectrum.{ident}.

#include <pybind11/eigen.h>
#include <pybind11/pybind11.h>

#include <ovinta/spectrum/{ident}.hpp>

#include "binders.hpp"

namespace ovinta::python {{

void bind_{ident}(pybind11::module_ &m) {{
  m.doc() = {c_string(doc, ind)};
  m.def("E_q_lambda_vs_lambda", &ovinta::spectrum::{ident}::E_q_lambda_vs_lambda,
        {c_string(title + E_SUFFIX, ind)});
  m.def("F_lambda_vs_lambda", &ovinta::spectrum::{ident}::F_lambda_vs_lambda,
        {c_string(title + F_SUFFIX, ind)});
}}

}}  // namespace ovinta::python
"""


INTEGRATION = {
    "energy_trapezoid": "erg s-1 cm-2: the integral over [lo, hi] A of F = q * h c / lambda (h c = "
                        "6.62607015e-27 * 2.99792458e10 erg cm) along the polyline through the columns "
                        "in column order, each segment clipped to [lo, hi] with linear interpolation; "
                        "a segment that steps back counts negatively, one of zero width not at all",
    "energy_sum": "erg s-1 cm-2: the sum of q * h c / lambda over the columns in [lo, hi] (tables of "
                  "photons per line or interval)",
    "flux_at": "erg s-1 cm-2 A-1: F = q * h c / lambda interpolated linearly at the wavelength",
    "h_rate": "s-1: the integral (trapezoid as above, or sum) of q * sigma over lambda < 911.753 A with "
              "the exact hydrogenic cross section of H I, sigma = 6.30e-18 (nu1/nu)^4 exp(4 - 4 "
              "arctan(e)/e) / (1 - exp(-2 pi/e)) cm2, e = sqrt(nu/nu1 - 1), divided by the square "
              "of the distance in au",
    "h_time_hours": "1 / (h_rate * 3600)",
    "divide_by": "the measured value is divided by this before it is compared",
    "rel_tol": "the largest relative deviation |value / target - 1| the tests accept; imposed totals "
               "(the table was scaled to meet them) get 1e-3, published data the deviation they show, "
               "rounded up",
}


def provenance(spectra) -> dict:
    out = {
        "generated_by": "tools/generate_spectra.py",
        "about": "Where every column of the thirteen reference spectra of ovinta.spectrum comes from. "
                 "Kinds: given = a defining value of the table (first and last columns, the zero of hd_85512_muscles), stored with the same digits; published = "
                 "published data of the same star, converted; rescaled published = published data of "
                 "the same star scaled band by band to the module doc's totals; rescaled stand-in = "
                 "another star's or a model spectrum, averaged onto the row and scaled band by band; "
                 "approximation = a formula. Generated values are rounded to six significant digits. "
                 "The module docs are kept verbatim as the library defines them (they name the original compilers); the sources actually used are named "
                 "here.",
        "data_folder": "shared/data/spectra (README.md, PROVENANCE.md)",
        "integration": INTEGRATION,
        "spectra": [],
    }
    for sp in spectra:
        rec = {"id": sp.id, "N": len(sp.lam_text), "title": DOCS[sp.id][1],
               "first": [sp.lam_text[0], sp.q_text[0]], "last": [sp.lam_text[-1], sp.q_text[-1]]}
        rec.update({k: v for k, v in sp.prov.items() if k != "id"})
        out["spectra"].append(rec)
    return out


def build_all(src: Sources):
    spectra = []
    for ident in ORDER:
        sp = BUILDERS[ident](src)
        assert len(sp.lam_text) == len(sp.q_text), ident
        finish_totals(sp)
        spectra.append(sp)
    return spectra


def outputs(spectra) -> dict:
    files = {}
    for sp in spectra:
        files[f"include/ovinta/spectrum/{sp.id}.hpp"] = header_text(sp)
        files[f"python/spectrum/{sp.id}.cpp"] = binder_text(sp.id)
    files["provenance/spectra.json"] = json.dumps(provenance(spectra), indent=2,
                                                  ensure_ascii=False) + "\n"
    files.update(leaf_lists([sp.id for sp in spectra]))
    return files


def leaf_lists(names) -> dict:
    """The two lists python/binders.hpp and python/module.cpp include, so that
    a new spectrum needs nothing but its own data: the binder declarations, and
    the calls that create the leaves of `spectrum` in module order, each only
    when its translation unit is built (OVINTA_WITH_<NAME>)."""
    head = "// Generated by tools/generate_spectra.py; do not edit.\n"
    declarations = head + "// Binders of the reference spectra, in module order.\n" + "".join(
        f"void bind_{name}(pybind11::module_ &m);\n" for name in names)
    calls = head + "// The leaves of `spectrum` in module order, each where its binder is built.\n" + "".join(
        f"#ifdef OVINTA_WITH_{name.upper()}\nleaf(spectrum, \"{name}\", bind_{name});\n#endif\n"
        for name in names)
    return {"python/spectrum/binders.inc": declarations, "python/spectrum/leaves.inc": calls}


def default_data_dir() -> Path:
    env = os.environ.get("OVINTA_SPECTRA_DATA")
    if env:
        return Path(env)
    return REPO.parent / "shared" / "data" / "spectra"


def main(argv=None) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    ap.add_argument("--data", type=Path, default=None, help="the shared spectra folder")
    ap.add_argument("--check", action="store_true", help="compare with the tree, write nothing")
    args = ap.parse_args(argv)
    data = args.data or default_data_dir()
    if not (data / "raw").is_dir():
        print(f"no spectra folder at {data} (use --data or OVINTA_SPECTRA_DATA)", file=sys.stderr)
        return 2
    files = outputs(build_all(Sources(data)))
    stale = []
    for rel, text in files.items():
        path = REPO / rel
        old = path.read_text(encoding="utf-8") if path.exists() else None
        if old != text:
            stale.append(rel)
            if not args.check:
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text, encoding="utf-8")
    if args.check:
        for rel in stale:
            print(f"differs: {rel}", file=sys.stderr)
        return 1 if stale else 0
    print(f"{len(files)} files, {len(stale)} written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
