"""For ascending tables inside their ranges, every rate equals, bit for bit,
the step-by-step computation with the interpolation and trapezoid functions
of ovinta.math: preparing the tables once per call (logarithms, frequencies,
bisection searches) changes no result. (Exponentials from the C library, as
the library uses them: numpy's own may differ in the last bit.) Photoionization
and collisional ionization, the exact integrals of their two interpolants,
equal the integrals built from the interpolants' values to rounding."""

import math as cmath

import numpy as np
import pytest

import ovinta

math = ovinta.math
tr = ovinta.transition
pytestmark = pytest.mark.skipif(
    not hasattr(math, "interp1d_log10xy") or not hasattr(math, "trapezoid"), reason="math topic not built"
)

c = 2.99792458e17
rng = np.random.default_rng(7)


def wavy_table(lo, hi, n, scale):
    x = np.sort(rng.uniform(lo, hi, n))
    return np.vstack([x, scale * np.exp(rng.normal(0.0, 0.5, n))])


def test_collisional_excitation():
    g_K = np.array([2.0, 4.0, 6.0, 4.0])
    E_K = np.array([0.0, 1.3, 2.9, 5.1])
    f = [[wavy_table(1e3, 1e5, 3 + i + j, 1.0) for j in range(4)] for i in range(4)]
    for T in (800.0, 1e3 * np.pi, 1e4, 5e4, 2e5):
        R = tr.collisional_excitation.R_KK(T, 1e10, g_K, E_K, f)
        for i in range(3):
            for j in range(i + 1, 4):
                x, y = f[i][j]
                Y = y[0] if x[0] > T else y[-1] if T > x[-1] else math.interp1d_log10xy.f(x, y, T)
                q = ((1e10 * 8.62913210858377e-06) * T**-0.5) / g_K[i]
                assert R[i, j] == cmath.exp(-(E_K[j] - E_K[i]) / (T * 8.617333262e-05)) * q * Y


def test_photoexcitation():
    spectrum = wavy_table(10.0, 1300.0, 3041, 1e-3)
    g_K = np.array([2.0, 6.0, 10.0])
    E_K = np.array([0.0, 10.2, 12.09])
    A_KK = np.array([[0.0, 0.0, 0.0], [4.7e8, 0.0, 0.0], [5.6e7, 4.4e7, 0.0]])
    R = tr.photoexcitation_lorentz.R_KK(g_K, E_K, A_KK, spectrum, 0.4)
    for i, j in ((0, 1), (0, 2), (1, 2)):
        lam = 1239.84197596064 / (E_K[j] - E_K[i])
        F = math.interp1d_log10xy.f(spectrum[0], spectrum[1], lam)
        P = ((A_KK[j, i] * 6.681326651529935e-22) * g_K[j]) / g_K[i]
        assert R[i, j] == cmath.exp(-0.4) * ((lam**5 * P) * F)


def test_photoionization():
    # Between the merged breakpoints of the two tables the integrand times nu,
    # h = C sigma F_nu, is a power law of nu (both tables are read log-log):
    # from its values at the breakpoints, by math.interp1d_log10xy, the
    # integral over [a, b] is ln(b / a) (h(b) - h(a)) / ln(h(b) / h(a)).
    spectrum = wavy_table(5.0, 120.0, 3041, 1e-4)
    for n in (2, 17, 1200):
        sigma = wavy_table(3e15, 5e16, n, 1e-18)
        nu_F = c / spectrum[0]
        lo = max(sigma[0].min(), nu_F.min())
        hi = min(sigma[0].max(), nu_F.max())
        nu = np.unique(np.concatenate([sigma[0], nu_F, [lo, hi]]))
        nu = nu[(nu >= lo) & (nu <= hi)]
        lam = np.clip(c / nu, spectrum[0, 0], spectrum[0, -1])
        F_nu = (c / nu**2) * math.interp1d_log10xy.f_X(spectrum[0], spectrum[1], lam)
        h = (1.5091901796421518e29 * math.interp1d_log10xy.f_X(sigma[0], sigma[1], nu)) * F_nu
        t, d = np.diff(np.log(nu)), np.diff(np.log(h))
        series = h[:-1] * (1.0 + d / 2.0 + d**2 / 6.0 + d**3 / 24.0)
        pieces = t * np.where(np.abs(d) < 1e-3, series, np.diff(h) / np.where(d == 0.0, 1.0, d))
        expected = cmath.exp(-1.25) * pieces.sum()
        assert tr.photoionization.R_ik(sigma, spectrum, 1.25) == pytest.approx(expected, rel=1e-11, abs=0.0)


def test_collisional_ionization():
    # Between the merged breakpoints of both tables (and v_ij) the integrand
    # times v, h = sigma v^2 f, is a power law of v (both tables are read
    # log-log): from its values at the breakpoints, by math.interp1d_log10xy,
    # the integral over [a, b] is ln(b / a) (h(b) - h(a)) / ln(h(b) / h(a)).
    f = wavy_table(1.0, 3000.0, 40, 1e-4)
    for n, v_ij in ((5, 10.0), (60, 100.0), (300, 2.0)):
        sigma = wavy_table(1.0, 2500.0, n, 1e-16)
        v_max = min(sigma[0].max(), f[0].max())
        lo = max(v_ij, sigma[0, 0], f[0, 0])
        v = np.unique(np.concatenate([sigma[0], f[0], [lo, v_max]]))
        v = v[(v >= lo) & (v <= v_max)]
        h = math.interp1d_log10xy.f_X(sigma[0], sigma[1], v) * v**2 * math.interp1d_log10xy.f_X(f[0], f[1], v)
        t, d = np.diff(np.log(v)), np.diff(np.log(h))
        series = h[:-1] * (1.0 + d / 2.0 + d**2 / 6.0 + d**3 / 24.0)
        pieces = t * np.where(np.abs(d) < 1e-3, series, np.diff(h) / np.where(d == 0.0, 1.0, d))
        expected = pieces.sum() * (3e9 * 100000.0)
        assert tr.collisional_ionization.R_ik(sigma, f, v_ij, 3e9) == pytest.approx(expected, rel=1e-11, abs=0.0)
