"""Collisional ionization: N_e 1e5 times the integral of cross section times
speed times the speed distribution of the electrons, from v_ij up to the
highest speed both tables reach, each table read log-log: the exact integral
of the two interpolants, whatever the columns of either table."""

import re

import numpy as np
import pytest
from scipy import integrate

import ovinta

from conftest import EMPTY

ci = ovinta.transition.collisional_ionization
M_E = 510998.95 / 299792.458**2  # electron mass in eV s2 km-2


def table(v, values):
    v = np.asarray(v, dtype=float)
    return np.vstack([v, np.broadcast_to(np.asarray(values, dtype=float), v.shape)])


def nodes(sigma, f, v_ij):
    """The breakpoints of both (ascending) tables inside the range of the
    integral, with its two ends."""
    lo, hi = max(v_ij, sigma[0, 0], f[0, 0]), min(sigma[0, -1], f[0, -1])
    if not lo < hi:
        return np.zeros(0)
    x = np.unique(np.concatenate([sigma[0], f[0], [lo, hi]]))
    return x[(x >= lo) & (x <= hi)]


def bracket(x, v):
    """The interval of ascending abscissae x that holds the open interval
    around v: the last column at or below v and the next one."""
    i = min(np.searchsorted(x, v, side="right") - 1, len(x) - 2)
    return i, i + 1


def closed_form(sigma, f, v_ij):
    """The integral of sigma v f over [v_ij, common end] in plain numpy, from
    the exponents of the two power laws: on [a, b] inside the columns
    (x0, y0), (x1, y1) of each table sigma = s_a (v / a)^p and f = f_a (v / a)^r
    with p = ln(y1 / y0) / ln(x1 / x0), so the integrand s_a f_a a^-(p + r)
    v^(1 + p + r) integrates to s_a f_a a^2 (e^(q L) - 1) / q, q = 2 + p + r,
    L = ln(b / a). An interval with a zero end contributes 0."""
    sigma = sigma[:, np.argsort(sigma[0], kind="stable")]
    f = f[:, np.argsort(f[0], kind="stable")]
    if sigma.shape[1] < 2 or f.shape[1] < 2:
        return 0.0
    x = nodes(sigma, f, v_ij)
    total = 0.0
    for a, b in zip(x[:-1], x[1:]):
        ends = []
        for t in (sigma, f):
            i, j = bracket(t[0], np.sqrt(a * b))
            (x0, x1), (y0, y1) = t[0, [i, j]], t[1, [i, j]]
            ends.append((x0, x1, y0, y1))
        if any(0.0 in e[2:] for e in ends):
            continue
        (xs0, xs1, s0, s1), (xf0, xf1, f0, f1) = ends
        p, r = np.log(s1 / s0) / np.log(xs1 / xs0), np.log(f1 / f0) / np.log(xf1 / xf0)
        s_a, f_a = s0 * (a / xs0) ** p, f0 * (a / xf0) ** r
        q, L = 2.0 + p + r, np.log(b / a)
        total += s_a * f_a * a * a * (L if q == 0.0 else np.expm1(q * L) / q)
    return total


def quadrature(sigma, f, v_ij):
    """The same integral by scipy's adaptive quadrature of the interpolants
    (numpy.interp of the logarithms), interval by interval in ln v."""
    sigma = sigma[:, np.argsort(sigma[0], kind="stable")]
    f = f[:, np.argsort(f[0], kind="stable")]

    def value(t, v):
        with np.errstate(divide="ignore"):  # a zero value: its logarithm is -inf, the line 0
            return np.exp(np.interp(np.log(v), np.log(t[0]), np.log(t[1])))

    x = nodes(sigma, f, v_ij)
    total = 0.0
    for a, b in zip(x[:-1], x[1:]):
        def y(u):
            v = np.exp(u)
            return value(sigma, v) * v * value(f, v) * v
        total += integrate.quad(y, np.log(a), np.log(b), epsabs=0.0, epsrel=1e-13)[0]
    return total


def maxwellian(v, T):
    """Speed density in km-1 s: 4 pi v^2 times the library's Maxwell-Boltzmann
    density per unit volume of velocity space."""
    v = np.asarray(v, dtype=float)
    return 4 * np.pi * v**2 * ovinta.math.maxwell_boltzmann_distribution.P_v_X(v, np.full_like(v, T), M_E)


def lotz(v, chi):
    """A Lotz-type cross section in cm2, 4.5e-14 ln(E / chi) / (E chi) for
    electron energies E = m v^2 / 2 above chi (eV), 0 below."""
    E = 0.5 * M_E * np.asarray(v, dtype=float) ** 2
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(E > chi, 4.5e-14 * np.log(E / chi) / (E * chi), 0.0)


# ---------------------------------------------------------------- the integral

def random_table(rng, lo, hi, n, scale):
    return table(np.sort(rng.uniform(lo, hi, n)), scale * np.exp(rng.normal(0.0, 1.0, n)))


def sampled_tables():
    rng = np.random.default_rng(29)
    v_th = np.sqrt(2 * 13.6 / M_E)
    yield "log-spaced", table(np.geomspace(v_th, 1e5, 90), lotz(np.geomspace(v_th, 1e5, 90), 13.6) + 1e-30), \
        table(np.geomspace(10.0, 1e5, 300), maxwellian(np.geomspace(10.0, 1e5, 300), 2e4)), v_th
    yield "linear", table(np.linspace(300.0, 2e4, 400), lotz(np.linspace(300.0, 2e4, 400), 0.5) + 1e-30), \
        table(np.linspace(1.0, 2e4, 400), maxwellian(np.linspace(1.0, 2e4, 400), 1e4)), 500.0
    yield "coarse", table([100.0, 3000.0], [1e-16, 3e-17]), table([50.0, 700.0, 5000.0], [1e-5, 1e-3, 1e-6]), 120.0
    yield "coarse, start below both", table([100.0, 900.0, 3000.0], [1e-16, 4e-16, 3e-17]), \
        table([50.0, 700.0, 5000.0], [1e-5, 1e-3, 1e-6]), 1.0
    yield "start at a column", table([100.0, 900.0, 3000.0], [1e-16, 4e-16, 3e-17]), \
        table([50.0, 700.0, 5000.0], [1e-5, 1e-3, 1e-6]), 700.0
    for case in range(4):
        yield f"random {case}", random_table(rng, 10.0, 4000.0, int(rng.integers(2, 40)), 1e-17), \
            random_table(rng, 1.0, 5000.0, int(rng.integers(2, 300)), 1e-4), float(rng.uniform(1.0, 900.0))


@pytest.mark.parametrize("label, sigma, f, v_ij", list(sampled_tables()), ids=[c[0] for c in sampled_tables()])
def test_rate_is_the_exact_integral_of_the_interpolants(label, sigma, f, v_ij):
    expected = closed_form(sigma, f, v_ij)
    assert expected > 0.0
    assert quadrature(sigma, f, v_ij) == pytest.approx(expected, rel=1e-9, abs=0.0)
    assert ci.R_ik(sigma, f, v_ij, 3e9) == pytest.approx(3e9 * 1e5 * expected, rel=1e-9, abs=0.0)


@pytest.mark.parametrize("p, r", [
    (-0.5, 1.0),
    (0.0, 0.0),            # constant tables: the integrand sigma_0 f_0 v
    (-1.0, -1.0),          # integrand v^-1: ln(b / a)
    (-1.0, -1.0 + 1e-9),   # next to it: the series of the logarithmic mean, no cancellation
    (-3.0, -4.0),
])
def test_power_laws_give_their_integral(p, r):
    # sigma = s0 (v / v0)^p, f = f0 (v / v0)^r on columns of their own: the
    # integral from lo to hi is s0 f0 v0^-(p + r) (hi^q - lo^q) / q, q = p + r + 2.
    s0, f0, v0 = 2e-16, 3e-4, 100.0
    vs, vf = np.geomspace(v0, 5e3, 7), np.geomspace(50.0, 3e3, 23)
    sigma, f = table(vs, s0 * (vs / v0) ** p), table(vf, f0 * (vf / v0) ** r)
    lo, hi, q = 150.0, 3e3, p + r + 2.0
    L = np.log(hi / lo)
    expected = s0 * f0 * v0 ** -(p + r) * lo**q * (L if q == 0.0 else np.expm1(q * L) / q)
    assert ci.R_ik(sigma, f, lo, 1e9) == pytest.approx(1e9 * 1e5 * expected, rel=1e-12, abs=0.0)


def test_maxwellian_and_lotz_on_400_log_spaced_speeds():
    # O I ground term at 1e4 K: both tables on 400 log-spaced speeds from the
    # threshold to 1e5 km/s (the cross section's first column just above it,
    # where it is not 0, as the worked example tabulates it). An evenly spaced
    # resampling of 250 km/s could not follow the Maxwellian tail (about
    # 70 km/s near a 13.6 eV threshold) and gave a third of the rate; the
    # exact integral of the interpolants gives 0.97 of the true Maxwellian
    # rate, the rest lost to the log-log lines between the columns.
    T, chi = 1e4, 13.61805
    v_th = np.sqrt(2 * chi / M_E)
    v = np.geomspace(np.sqrt(2 * 1.0001 * chi / M_E), 1e5, 400)
    sigma, f = table(v, lotz(v, chi)), table(v, maxwellian(v, T))
    R = ci.R_ik(sigma, f, v_th, 1e8) / (1e8 * 1e5)
    assert R == pytest.approx(closed_form(sigma, f, v_th), rel=1e-9, abs=0.0)
    true = integrate.quad(lambda u: lotz(u, chi) * u * maxwellian([u], T)[0], v_th, 1e5,
                          points=[1.01 * v_th, 1.5 * v_th, 3 * v_th], limit=500, epsrel=1e-12)[0]
    assert 0.96 < R / true < 0.975


def test_columns_on_the_tables_own_log_log_lines_change_nothing():
    # Geometric means of neighbouring columns (speed and value) lie on the
    # log-log line between them: the interpolants, and so the rate, stay.
    rng = np.random.default_rng(5)
    sigma = random_table(rng, 20.0, 4000.0, 30, 1e-17)
    f = table(np.linspace(1.0, 5000.0, 200), maxwellian(np.linspace(1.0, 5000.0, 200), 3e4))

    def refined(t, every):
        mid = np.sqrt(t[:, :-1] * t[:, 1:])[:, ::every]
        out = np.hstack([t, mid])
        return out[:, np.argsort(out[0], kind="stable")]

    R = ci.R_ik(sigma, f, 150.0, 1e9)
    for s, d in [(refined(sigma, 1), f), (sigma, refined(f, 3)), (refined(sigma, 2), refined(f, 1))]:
        assert ci.R_ik(s, d, 150.0, 1e9) == pytest.approx(R, rel=1e-12, abs=0.0)


# ---------------------------------------------------------------- edges

@pytest.mark.parametrize(
    "sigma, f, v_ij",
    [
        (table([100.0], 1e-16), table([10.0, 1000.0], 1.0), 10.0),  # one column: no interval
        (table([10.0, 1000.0], 1e-16), table([100.0], 1.0), 10.0),
        (table([100.0], 1e-16), table([100.0], 1.0), 100.0),
        (table([10.0, 100.0], 1e-16), table([10.0, 100.0], 1.0), 100.0),  # start at the common end
        (table([10.0, 100.0], 1e-16), table([10.0, 100.0], 1.0), 150.0),  # start past it
        (table([10.0, 100.0], 1e-16), table([10.0, 100.0], 1.0), np.inf),
        (table([10.0, 100.0], 1e-16), table([200.0, 300.0], 1.0), 10.0),  # tables that do not overlap
        (table([10.0, 100.0], 1e-16), table([100.0, 300.0], 1.0), 10.0),  # ... or touch at one speed
        (EMPTY, table([10.0, 100.0], 1.0), 10.0),  # no cross sections
        (table([10.0, 100.0], 1e-16), EMPTY, 10.0),  # no distribution
        (table([10.0, 50.0, 100.0], [0.0, 1e-16, 0.0]), table([10.0, 100.0], 1.0), 10.0),  # zero at both ends
    ],
)
def test_no_interval_no_ionization(sigma, f, v_ij):
    assert ci.R_ik(sigma, f, v_ij, 1e10) == 0.0


def test_no_electrons_no_ionization():
    assert ci.R_ik(table([10.0, 100.0], 1e-16), table([10.0, 100.0], 1.0), 10.0, 0.0) == 0.0


def piece(a, b, s_a, s_b, f_a, f_b):
    """The integral over [a, b] of sigma v f for power laws through the end
    values given (the columns of both tables at a and b)."""
    return closed_form(table([a, b], [s_a, s_b]), table([a, b], [f_a, f_b]), a)


def test_zero_and_repeated_cross_sections_follow_the_log_log_lines():
    # At the repeated 50 the interval below ends at 4e-17 and the one above
    # starts at 6e-17; the zero at 200 empties both intervals that touch it.
    sigma = np.array([[10.0, 50.0, 50.0, 100.0, 200.0, 300.0, 400.0],
                      [8e-17, 4e-17, 6e-17, 3e-17, 0.0, 2e-17, 1e-17]])
    f = table([10.0, 400.0], [1e-3, 2e-4])
    p = np.log(0.2) / np.log(40.0)

    def f_at(v):
        return 1e-3 * (v / 10.0) ** p

    expected = (piece(10.0, 50.0, 8e-17, 4e-17, f_at(10.0), f_at(50.0))
                + piece(50.0, 100.0, 6e-17, 3e-17, f_at(50.0), f_at(100.0))
                + piece(300.0, 400.0, 2e-17, 1e-17, f_at(300.0), f_at(400.0)))
    assert ci.R_ik(sigma, f, 1.0, 1.0) == pytest.approx(1e5 * expected, rel=1e-12, abs=0.0)
    assert ci.R_ik(sigma, f, 1.0, 1.0) == pytest.approx(1e5 * closed_form(sigma, f, 1.0), rel=1e-12, abs=0.0)


def test_zero_and_repeated_distribution_values_follow_the_log_log_lines():
    sigma = table([10.0, 400.0], 1e-16)
    f = np.array([[10.0, 60.0, 60.0, 150.0, 250.0, 400.0], [1e-4, 1e-3, 2e-3, 0.0, 5e-4, 1e-4]])
    expected = (piece(10.0, 60.0, 1e-16, 1e-16, 1e-4, 1e-3) + piece(250.0, 400.0, 1e-16, 1e-16, 5e-4, 1e-4))
    assert ci.R_ik(sigma, f, 1.0, 1.0) == pytest.approx(1e5 * expected, rel=1e-12, abs=0.0)


def test_tables_from_speed_zero():
    # A positive value at speed 0 holds up to the next column (the limit of
    # the power law as its lower end goes to 0); from speed 0 the integrand
    # sigma f v integrates to sigma f b^2 / 2 up to the first breakpoint b.
    sigma = table([0.0, 100.0, 400.0], [5e-17, 2e-16, 1e-16])
    f = table([0.0, 50.0, 400.0], [7e-4, 1e-3, 1e-4])
    # Above 50 both tables are ordinary power laws.
    rest = piece(50.0, 100.0, 2e-16, 2e-16, 1e-3, 1e-3 * (100.0 / 50.0) ** (np.log(0.1) / np.log(8.0))) \
        + closed_form(sigma[:, 1:], f[:, 1:], 100.0)
    expected = 2e-16 * 1e-3 * 50.0**2 / 2.0 + rest
    assert ci.R_ik(sigma, f, 0.0, 1.0) == pytest.approx(1e5 * expected, rel=1e-12, abs=0.0)
    assert ci.R_ik(sigma, f, -5.0, 1.0) == ci.R_ik(sigma, f, 0.0, 1.0)  # the tables start at 0
    # Starting inside the first interval of both: sigma = 2e-16 up to 100.
    assert ci.R_ik(sigma, f, 20.0, 1.0) == pytest.approx(
        1e5 * (2e-16 * 1e-3 * (50.0**2 - 20.0**2) / 2.0 + rest), rel=1e-12, abs=0.0)
    # A distribution that is 0 at speed 0 (a Maxwellian) adds nothing below its next column.
    f0 = table([0.0, 50.0, 400.0], [0.0, 1e-3, 1e-4])
    assert ci.R_ik(sigma, f0, 0.0, 1.0) == pytest.approx(1e5 * rest, rel=1e-12, abs=0.0)


def test_tables_to_infinite_speed():
    # Up to an infinite speed a table holds the value of its lower column; an
    # integral that runs up to it is infinite.
    f = table([1.0, 30.0, 100.0], [1e-4, 1e-3, 2e-4])
    expected = ci.R_ik(table([10.0, 100.0], 1e-16), f, 10.0, 1e9)
    assert expected > 0.0
    assert ci.R_ik(table([10.0, np.inf], [1e-16, 3e-17]), f, 10.0, 1e9) == pytest.approx(expected, rel=1e-15)
    assert ci.R_ik(table([10.0, np.inf], [1e-16, 3e-17]), table([1.0, np.inf], 1e-4), 10.0, 1e9) == np.inf


@pytest.mark.parametrize("sigma, f, v_ij", [
    (table([-1.0, 10.0, 100.0], 1e-16), table([1.0, 100.0], 1e-3), 10.0),  # a negative speed
    (table([1.0, 100.0], 1e-16), table([1.0, np.nan, 100.0], 1e-3), 10.0),  # a NaN speed
    (table([1.0, 100.0], 1e-16), table([1.0, 100.0], 1e-3), np.nan),  # a NaN start
    (table([1.0, 30.0, 100.0], [1e-16, -1e-16, 1e-16]), table([1.0, 100.0], 1e-3), 10.0),  # a negative value
    (table([1.0, 30.0, 100.0], [1e-16, np.nan, 1e-16]), table([1.0, 100.0], 1e-3), 10.0),  # a NaN value
])
def test_negative_or_nan_inputs_give_nan(sigma, f, v_ij):
    assert np.isnan(ci.R_ik(sigma, f, v_ij, 1e9))


def test_a_start_below_the_tables_is_their_common_start():
    sigma, f = table([100.0, 900.0, 3000.0], [1e-16, 4e-16, 3e-17]), table([50.0, 700.0, 5000.0], [1e-5, 1e-3, 1e-6])
    assert ci.R_ik(sigma, f, -np.inf, 1e9) == ci.R_ik(sigma, f, 100.0, 1e9) == ci.R_ik(sigma, f, 3.0, 1e9)


def test_descending_tables_are_read_as_ascending_ones():
    v = np.geomspace(20.0, 4000.0, 9)
    sigma = table(v, 1e-17 * (v / 20.0) ** -0.7)
    f = table(np.geomspace(1.0, 3000.0, 6), [1e-4, 3e-4, 1e-3, 5e-4, 1e-4, 1e-6])
    expected = ci.R_ik(sigma, f, 30.0, 1e8)
    assert expected > 0.0
    assert ci.R_ik(sigma[:, ::-1], f[:, ::-1], 30.0, 1e8) == expected


# ---------------------------------------------------------------- abscissae a few ulps apart

def up(x, k=1):
    """The double k ulps above x (below for negative k)."""
    for _ in range(abs(k)):
        x = np.nextafter(x, np.inf if k > 0 else -np.inf)
    return float(x)


def exact_in_mpmath(sigma, f, v_ij):
    """1e5 times the integral of sigma v f from max(v_ij, first speeds) to the
    common end, for the log-log interpolants of the two ascending tables
    (positive speeds, none repeated), every double taken as it is and every
    operation at 60 digits: on a piece [a, b] between breakpoints sigma f v^2
    is c a^2 (v / a)^q, which integrates against dv / v to
    c a^2 (e^(q L) - 1) / q, L = ln(b / a); a zero value at either end of a
    table's interval makes its pieces 0."""
    mp = pytest.importorskip("mpmath")
    with mp.workdps(60):
        tables = [([mp.mpf(float(u)) for u in t[0]], [mp.mpf(float(u)) for u in t[1]]) for t in (sigma, f)]
        lo = max([mp.mpf(float(v_ij))] + [x[0] for x, _ in tables])
        hi = min(x[-1] for x, _ in tables)
        nodes = sorted({lo, hi} | {u for x, _ in tables for u in x if lo < u < hi})
        total = mp.mpf(0)
        for a, b in zip(nodes[:-1], nodes[1:]):
            mid, q, c = (a + b) / 2, mp.mpf(2), a * a
            for x, y in tables:
                k = max(j for j in range(len(x) - 1) if x[j] <= mid)
                if y[k] == 0 or y[k + 1] == 0:
                    break
                p = mp.log(y[k + 1] / y[k]) / mp.log(x[k + 1] / x[k])
                c, q = c * y[k] * (a / x[k]) ** p, q + p
            else:
                L = mp.log(b / a)
                total += c * (mp.expm1(q * L) / q if q else L)
        return float(1e5 * total)


@pytest.mark.parametrize("sigma, f, v_ij", [
    # Cross sections 3 ulps apart, rising 1e-16 to 2e-16, with a column of f
    # between them: the slope between the logarithms, which round equal, was
    # undefined and the rate NaN; the rest is 1e5 2e-21 (4e10 - 1e10) / 2 = 3e-6.
    (table([1e5, up(1e5, 3), 2e5], [1e-16, 2e-16, 2e-16]), table([1e4, up(1e5, 1), 3e5], 1e-5), 0.0),
    # v_ij between cross sections 4 ulps apart.
    (table([3e4, 1e5, up(1e5, 4), 2e5], [5e-17, 1e-16, 4e-16, 4e-16]), table([1e4, 1e6], [1e-5, 2e-5]), up(1e5, 1)),
    # v_ij a quarter of the way into the last interval, 8 ulps wide, where the
    # cross section rises tenfold: the range is that quarter alone.
    (table([1e5, up(1e5, 8)], [1e-16, 1e-15]), table([1e4, 1e6], 1e-5), up(1e5, 2)),
    # An interval of relative width 1e-15: its length from the logarithms was
    # half as long again.
    (table([1e5, 1e5 * (1.0 + 1e-15)], [1e-16, 3e-16]), table([1e4, 1e6], [1e-5, 2e-5]), 0.0),
    # Cross sections one ulp apart: the logarithms rounded equal, the rate 0.
    (table([1e5, up(1e5)], [1e-16, 2e-16]), table([1e4, 1e6], [1e-5, 2e-5]), 0.0),
    # v_ij one ulp below the common end: the rate was 0.
    (table([1e4, 1e5], [1e-16, 3e-16]), table([1e4, 1e5], [1e-5, 2e-5]), up(1e5, -1)),
], ids=["3 ulps, a column between", "v_ij between 4 ulps", "v_ij in the last 8 ulps", "width 1e-15",
        "1 ulp", "v_ij 1 ulp below the end"])
def test_speeds_a_few_ulps_apart_give_the_exact_integral(sigma, f, v_ij):
    expected = exact_in_mpmath(sigma, f, v_ij)
    assert expected > 0.0
    assert ci.R_ik(sigma, f, v_ij, 1.0) == pytest.approx(expected, rel=1e-9, abs=0.0)


# ---------------------------------------------------------------- shapes

def test_term_element_and_point_forms():
    s1 = table(np.linspace(10.0, 1000.0, 4), 1e-16)
    s2 = table(np.linspace(50.0, 800.0, 6), 3e-17)
    f = table(np.geomspace(1.0, 1000.0, 8), [1e-4, 2e-4, 5e-4, 1e-3, 8e-4, 3e-4, 1e-4, 1e-5])
    v_K = np.array([12.0, 60.0, 1.0, 5.0])
    R_K = ci.R_K([s1, s2, EMPTY, table([30.0], 1e-16)], f, v_K, 1e9)
    assert R_K.tolist() == [ci.R_ik(s1, f, 12.0, 1e9), ci.R_ik(s2, f, 60.0, 1e9), 0.0, 0.0]

    sigma_ZK = [[s1, s2, EMPTY], [s2], [EMPTY]]
    v_ZK = [v_K[:3], np.array([70.0])]  # the highest stage needs no start speeds
    R_ZK = ci.R_ZK(sigma_ZK, f, v_ZK, 1e9)
    assert len(R_ZK) == 3 and R_ZK[2].shape == (0,)
    np.testing.assert_array_equal(R_ZK[0], R_K[:3])
    assert R_ZK[1].tolist() == [ci.R_ik(s2, f, 70.0, 1e9)]
    assert [r.shape for r in ci.R_ZK([[s1]], f, [], 1e9)] == [(0,)]
    assert ci.R_ZK([], f, [], 1e9) == []

    N_e_X = np.array([1e9, 0.0, 3.5e12])
    R_XZK = ci.R_XZK(sigma_ZK, f, v_ZK, N_e_X)
    assert len(R_XZK) == 3
    for N_e, point in zip(N_e_X, R_XZK):
        for a, b in zip(point, ci.R_ZK(sigma_ZK, f, v_ZK, N_e)):
            np.testing.assert_array_equal(a, b)
    assert ci.R_XZK(sigma_ZK, f, v_ZK, np.zeros(0)) == []


def test_point_form_gives_the_same_bytes_on_1_and_8_threads(monkeypatch):
    rng = np.random.default_rng(8)
    sigma_ZK = [[random_table(rng, 10.0, 4000.0, 120, 1e-17) for _ in range(K)] for K in (37, 9)] + [[]]
    v = np.linspace(1.0, 6000.0, 3000)
    f = table(v, maxwellian(v, 1.2e4))
    v_ZK = [rng.uniform(5.0, 900.0, K) for K in (37, 9)] + [np.zeros(0)]
    N_e_X = np.geomspace(1e5, 1e10, 5)
    results = []
    for threads in ("1", "8"):
        monkeypatch.setenv("OVINTA_NUM_THREADS", threads)
        results.append(b"".join(r.tobytes() for point in ci.R_XZK(sigma_ZK, f, v_ZK, N_e_X) for r in point))
    assert results[0] == results[1]


@pytest.mark.parametrize(
    "call, function, argument",
    [
        (lambda f: ci.R_K([f, f], f, np.ones(1), 1.0), "R_K", "v_K"),
        (lambda f: ci.R_ZK([[f], [f], [f]], f, [np.ones(1)], 1.0), "R_ZK", "v_ZK"),
        (lambda f: ci.R_ZK([[f, f], [f]], f, [np.ones(1)], 1.0), "R_ZK", "v_ZK[0]"),
        (lambda f: ci.R_XZK([[f, f], [f]], f, [np.ones(1)], np.ones(2)), "R_XZK", "v_ZK[0]"),
    ],
)
def test_short_arguments_are_rejected(call, function, argument):
    f = table([1.0, 2.0], 1.0)
    with pytest.raises(ValueError, match="^" + re.escape(f"transition.collisional_ionization.{function}: {argument} ")):
        call(f)
