"""Photoionization: the integral over frequency of cross section times photon
flux of the star, attenuated by the optical depth. The cross section is read
log-log in frequency, the spectrum log-log in wavelength; the rate is the
exact integral of those two interpolants over the frequencies both cover."""

import re

import numpy as np
import pytest
from scipy import integrate

import ovinta

from conftest import EMPTY

pi = ovinta.transition.photoionization
c = 2.99792458e17  # nm s-1
C = 1.5091901796421518e29  # 1e-4 / h, h in J s


def flat_in_frequency(a=1e4, lo=1.0, hi=1000.0, n=300):
    """F_lambda = a lambda^-2 (exact in log-log): F_nu = (c / nu^2) F_lambda = a / c."""
    lam = np.geomspace(lo, hi, n)
    return np.vstack([lam, a * lam**-2.0])


def shipped(group, name):
    module = getattr(getattr(ovinta, group, None), name, None)
    if module is None:
        pytest.skip(f"{group}.{name} not built")
    return module


def integral_of_power(a, b, q):
    """The integral of nu^(q - 1) from a to b, also for q at or near 0."""
    t = np.log(b / a)
    return a**q * (t if q == 0.0 else np.expm1(q * t) / q)


# ---------------------------------------------------------------- closed forms

@pytest.mark.parametrize("alpha, beta", [
    (-3.0, 0.0),           # rising spectrum in frequency
    (-3.0, -2.0),          # flat in frequency
    (-2.5, -1.3),
    (1.0, -3.0),           # a cross section rising with frequency
    (-3.0, -5.0),          # integrand nu^-1 exactly: y1 nu1 ln(nu2 / nu1)
    (-3.0 + 1e-9, -5.0),   # integrand nu^(-1 + 1e-9): the limit form, no cancellation
])
@pytest.mark.parametrize("tau", [0.0, 1.3])
def test_power_law_cross_section_under_a_power_law_spectrum(alpha, beta, tau):
    # sigma = s0 (nu / nu0)^alpha, F_lambda = A lambda^beta, so that
    # F_nu = A c^(1 + beta) nu^(-2 - beta) and the integrand
    # C sigma F_nu / nu = C s0 nu0^-alpha A c^(1 + beta) nu^(q - 1), q = alpha - beta - 2.
    # The spectrum (10 to 1000 nm) ends below the table's highest frequency.
    s0, nu0, A = 6.3e-18, 3.3e15, 2e-3
    nu = np.geomspace(nu0, 10.0 * nu0, 12)
    sigma = np.vstack([nu, s0 * (nu / nu0) ** alpha])
    lam = np.geomspace(10.0, 1000.0, 57)
    spectrum = np.vstack([lam, A * lam**beta])
    q = alpha - beta - 2.0
    expected = np.exp(-tau) * C * s0 * nu0**-alpha * A * c ** (1.0 + beta) * integral_of_power(nu0, c / 10.0, q)
    assert pi.R_ik(sigma, spectrum, tau) == pytest.approx(expected, rel=1e-10, abs=0.0)


def test_two_columns_give_the_power_law_integral_whatever_the_spectrum():
    # sigma = 2e-18 (nu / nu_0)^-3 between two columns, F_nu = a / c: the
    # integrand C sigma a / (c nu) = K nu^-4 with K = C 2e-18 nu_0^3 a / c,
    # whose integral is K / 3 (nu_0^-3 - nu_1^-3), on any sampling of the
    # spectrum.
    a, nu_0, nu_1 = 1e4, 1e15, 3e15
    sigma = np.array([[nu_0, nu_1], [2e-18, 2e-18 * 27.0**-1.0]])
    K = C * 2e-18 * nu_0**3 * a / c
    expected = K / 3.0 * (nu_0**-3.0 - nu_1**-3.0)
    for n in (5, 300, 3041):
        assert pi.R_ik(sigma, flat_in_frequency(a, n=n), 0.0) == pytest.approx(expected, rel=1e-12, abs=0.0)


def test_constant_integrand():
    # sigma proportional to nu against a flat F_nu: y = C sigma_0 a / (c nu_0)
    # everywhere, so R = exp(-tau) y (hi - lo) over the common range. The
    # spectrum (1 to 1000 nm) ends at c / 1 nm.
    a, sigma_0, nu_0 = 1e4, 1e-18, 1e15
    nu = np.array([1e15, 1e16, 1e17, 1e18])
    sigma = np.vstack([nu, sigma_0 * nu / nu_0])
    y0 = C * sigma_0 * a / (c * nu_0)
    for tau in (0.0, 0.7, 5.0):
        R = pi.R_ik(sigma, flat_in_frequency(a), tau)
        assert R == pytest.approx(np.exp(-tau) * y0 * (c / 1.0 - 1e15), rel=1e-12, abs=0.0)


def power_law_pieces(x0, x1, y0, y1):
    """Integral of y(x) dx / x over [x0, x1] for the power law through the two
    ends, (y1 - y0) / p with p = ln(y1 / y0) / ln(x1 / x0); 0 with a zero end."""
    if y0 == 0.0 or y1 == 0.0:
        return 0.0
    if y0 == y1:
        return y0 * np.log(x1 / x0)
    return (y1 - y0) * np.log(x1 / x0) / np.log(y1 / y0)


def test_zero_and_repeated_cross_sections_follow_the_log_log_lines():
    # Against F_nu = a / c the rate is C a / c times the integral of sigma / nu.
    # At the repeated 2e15 the interval below ends at 4e-18 and the one above
    # starts at 6e-18; a zero at 5e15 empties both intervals that touch it.
    nu = np.array([1.0, 2.0, 2.0, 4.0, 5.0, 6.0, 7.0, 9.0]) * 1e15
    s = np.array([8.0, 4.0, 6.0, 3.0, 0.0, 2.0, 2.0, 1.0]) * 1e-18
    a = 1e4
    expected = C * a / c * sum(power_law_pieces(*p) for p in [
        (1e15, 2e15, 8e-18, 4e-18), (2e15, 4e15, 6e-18, 3e-18), (6e15, 7e15, 2e-18, 2e-18),
        (7e15, 9e15, 2e-18, 1e-18)])
    assert pi.R_ik(np.vstack([nu, s]), flat_in_frequency(a), 0.0) == pytest.approx(expected, rel=1e-12, abs=0.0)


def test_zero_and_repeated_irradiances_follow_the_log_log_lines():
    # sigma = s0 nu / nu0 makes the integrand C s0 / nu0 (c / nu^2) F_lambda,
    # and (c / nu^2) dnu = dlambda: the rate is C s0 / nu0 times the integral of
    # F_lambda over wavelength, (F2 l2 - F1 l1) / (q + 1) per power law
    # F_lambda ~ lambda^q, 0 next to the zero at 50 nm.
    s0, nu0 = 1e-18, 1e15
    nu = np.array([c / 200.0, c / 5.0])
    sigma = np.vstack([nu, s0 * nu / nu0])
    lam = np.array([10.0, 20.0, 20.0, 40.0, 50.0, 80.0, 100.0])
    F = np.array([1.0, 2.0, 3.0, 1.0, 0.0, 1.0, 0.5]) * 1e-3

    def piece(l1, l2, F1, F2):
        q = np.log(F2 / F1) / np.log(l2 / l1)
        return (F2 * l2 - F1 * l1) / (q + 1.0)

    expected = C * s0 / nu0 * (piece(10.0, 20.0, 1e-3, 2e-3) + piece(20.0, 40.0, 3e-3, 1e-3)
                               + piece(80.0, 100.0, 1e-3, 0.5e-3))
    assert pi.R_ik(sigma, np.vstack([lam, F]), 0.0) == pytest.approx(expected, rel=1e-12, abs=0.0)


# ---------------------------------------------------------------- quadrature of the interpolants

def loglog(x, y):
    """The log-log line through ascending samples x, y, on (x[0], x[-1]),
    evaluated away from the samples."""
    lx, ly = np.log(x), np.log(y)
    return lambda q: np.exp(np.interp(np.log(q), lx, ly))


def hydrogenic_1s(nu, nu_0=3.2880e15, sigma_0=6.304e-18):
    """Photoionization cross section of hydrogen's ground state (cm2)."""
    eps = np.sqrt(nu / nu_0 - 1.0)
    return sigma_0 * (nu_0 / nu) ** 4 * np.exp(4.0 - 4.0 * np.arctan(eps) / eps) / (1.0 - np.exp(-2.0 * np.pi / eps))


def test_hydrogenic_table_under_a_blackbody_against_quadrature():
    nu = np.geomspace(3.2880e15 * 1.001, 3.2880e17, 40)
    sigma = np.vstack([nu, hydrogenic_1s(nu)])
    lam = np.geomspace(1.0, 400.0, 150)  # nm
    h, k, T = 6.62607015e-34, 1.380649e-23, 3.0e4
    planck = 2.0 * np.pi * h * (c * 1e-9) ** 2 / (lam * 1e-9) ** 5 / np.expm1(h * c / (lam * k * T)) * 1e-9
    spectrum = np.vstack([lam, 1e-5 * planck])  # diluted, W m-2 nm-1
    s_at, F_at = loglog(*sigma), loglog(lam, spectrum[1])

    def y(x):  # integrand against ln nu: C sigma F_nu
        return C * s_at(x) * (c / x**2) * F_at(c / x)

    breaks = np.unique(np.concatenate([nu, c / lam]))
    lo, hi = max(nu[0], c / lam[-1]), min(nu[-1], c / lam[0])  # the spectrum ends at c / 1 nm
    breaks = breaks[(breaks >= lo) & (breaks <= hi)]
    expected = sum(integrate.quad(lambda u: y(np.exp(u)), np.log(a), np.log(b), epsabs=0.0, epsrel=1e-13)[0]
                   for a, b in zip(breaks[:-1], breaks[1:]))
    assert pi.R_ik(sigma, spectrum, 0.0) == pytest.approx(expected, rel=1e-10, abs=0.0)


# ---------------------------------------------------------------- column counts

def rippled(nu, nu_0=3e15, sigma_0=1e-17):
    return sigma_0 * (nu_0 / nu) ** 3 * (1.0 + 0.5 * np.sin(2.0 * np.log(nu / nu_0)))


def test_samplings_of_one_function_converge_on_its_integral():
    # sigma = s0 (nu0 / nu)^3 (1 + sin(2u) / 2), u = ln(nu / nu0), from nu0 to
    # 10 nu0 under F_nu = a / c: the rate is C a s0 / c times the integral of
    # e^(-3u) (1 + sin(2u) / 2) du from 0 to U = ln 10, in closed form. The
    # log-log lines miss it by about h^2 / 12 times the curvature of
    # ln(1 + sin(2u) / 2) (at most 4), for a largest spacing h in u, however
    # the columns are placed.
    a, s0, nu0, U = 1e4, 1e-17, 3e15, np.log(10.0)
    E = np.exp(-3.0 * U)
    exact = C * a * s0 / c * ((1.0 - E) / 3.0 + 0.5 * (2.0 - E * (3.0 * np.sin(2 * U) + 2.0 * np.cos(2 * U))) / 13.0)
    rng = np.random.default_rng(7)
    errors = {}
    for n in (20, 80, 320, 1280):
        for placing in ("even", "random"):
            u = np.linspace(0.0, U, n) if placing == "even" else np.r_[0.0, np.sort(rng.uniform(0.0, U, n - 2)), U]
            nu = nu0 * np.exp(u)
            h = np.diff(u).max()
            error = pi.R_ik(np.vstack([nu, rippled(nu)]), flat_in_frequency(a), 0.0) / exact - 1.0
            assert abs(error) < h**2 / 3.0
            errors[placing, n] = error
    for n in (20, 80, 320):  # second order: a quarter of the spacing, a sixteenth of the error
        assert 12.0 < errors["even", n] / errors["even", 4 * n] < 20.0


def test_extra_columns_on_the_log_log_lines_change_nothing():
    # Columns inserted on the table's own log-log lines (geometric means of
    # neighbouring frequencies and of their cross sections) leave the
    # interpolant, and so the rate, as they were, under any spectrum.
    nu = np.geomspace(3e15, 3e16, 25)
    sigma = np.vstack([nu, rippled(nu)])
    mid = np.sqrt(sigma[:, :-1] * sigma[:, 1:])
    refined = np.empty((2, 2 * nu.size - 1))
    refined[:, 0::2], refined[:, 1::2] = sigma, mid
    lam = np.geomspace(5.0, 400.0, 120)
    spectrum = np.vstack([lam, 1e-4 * (1.0 + np.cos(lam / 3.0) ** 2)])
    assert pi.R_ik(refined, spectrum, 0.0) == pytest.approx(pi.R_ik(sigma, spectrum, 0.0), rel=1e-13, abs=0.0)


# ---------------------------------------------------------------- shipped data

def as_written(table):
    """The columns in ascending order of the abscissa, as the table is written:
    kept when they ascend, reversed when they never rise (a repeated abscissa
    then marks a jump from the value above it to the value below it), and
    otherwise stably sorted, from the last column to the first where the
    table falls more often than it rises (C II term 54: a descending table
    with a stray column)."""
    step = np.diff(table[0])
    if np.all(step >= 0.0):
        return table
    if np.all(step <= 0.0):
        return table[:, ::-1]
    if np.count_nonzero(step < 0.0) > np.count_nonzero(step > 0.0):
        table = table[:, ::-1]
    return table[:, np.argsort(table[0], kind="stable")]


def exact_rate(sigma_vs_nu, F_lambda_vs_lambda):
    """The exact integral in plain numpy. The breakpoints of both tables are
    merged inside the common range; each interval [a, b] lies between two
    neighbouring columns of either table (the last at or below its middle,
    and the next), where sigma ~ nu^p_s and F_lambda ~ lambda^p_F. Then
    h(nu) = C c sigma(nu) F_lambda(c / nu) / nu^2, the integrand times nu, is
    h(a) (nu / a)^q with q = p_s - p_F - 2, and the integral over [a, b] of
    h / nu is h(a) (e^(q t) - 1) / q, t = ln(b / a). An interval with a zero
    at one end of either table contributes 0."""
    x, s = as_written(sigma_vs_nu)
    lam, F = as_written(F_lambda_vs_lambda)
    if x.size < 2:
        return 0.0
    lo, hi = max(x[0], c / lam[-1]), min(x[-1], c / lam[0])
    if not lo < hi:
        return 0.0
    nodes = np.unique(np.concatenate([x, c / lam, [lo, hi]]))
    nodes = nodes[(nodes >= lo) & (nodes <= hi)]
    a, b = nodes[:-1], nodes[1:]
    mid = np.sqrt(a * b)
    i = np.searchsorted(x, mid, side="right") - 1
    m = np.searchsorted(lam, c / mid, side="right") - 1
    s0, s1, x0, x1 = s[i], s[i + 1], x[i], x[i + 1]
    F0, F1, l0, l1 = F[m], F[m + 1], lam[m], lam[m + 1]
    live = (s0 > 0.0) & (s1 > 0.0) & (F0 > 0.0) & (F1 > 0.0)
    with np.errstate(divide="ignore", invalid="ignore"):
        p_s = np.log(s1 / s0) / np.log(x1 / x0)
        p_F = np.log(F1 / F0) / np.log(l1 / l0)
        q = p_s - p_F - 2.0
        t = np.log(b / a)
        h_a = C * c * s0 * (a / x0) ** p_s * F0 * (c / a / l0) ** p_F / a**2
        piece = h_a * np.where(q * t == 0.0, t, np.expm1(q * t) / np.where(q == 0.0, 1.0, q))
    return float(np.sum(np.where(live, piece, 0.0)))


def test_the_exact_integral_of_a_descending_table_with_a_gap():
    # As C I writes its cross sections: from high to low frequency, a jump to
    # 0 at 5e15 and back at 4e15 (each frequency written twice), so that no
    # cross section lies between them. Against F_nu = a / c the rate is
    # C a / c times the integral of sigma / nu over 2e15 .. 8e15 less the gap.
    nu = np.array([8.0, 6.0, 5.0, 5.0, 4.0, 4.0, 3.0, 2.0]) * 1e15
    s = np.array([1.0, 2.0, 3.0, 0.0, 0.0, 6.0, 5.0, 7.0]) * 1e-18
    a = 1e4
    expected = C * a / c * sum(power_law_pieces(*p) for p in [
        (2e15, 3e15, 7e-18, 5e-18), (3e15, 4e15, 5e-18, 6e-18),
        (5e15, 6e15, 3e-18, 2e-18), (6e15, 8e15, 2e-18, 1e-18)])
    spectrum = flat_in_frequency(a)
    written = np.vstack([nu, s])
    assert pi.R_ik(written, spectrum, 0.0) == pytest.approx(expected, rel=1e-12, abs=0.0)
    assert exact_rate(written, spectrum) == pytest.approx(expected, rel=1e-12, abs=0.0)
    # Sorted stably instead, the columns at 5e15 and at 4e15 would swap: the
    # gap would fill with 6e-18 down to 3e-18 and the intervals beside it
    # would hold nothing, a rate 22 % short.
    stable = C * a / c * sum(power_law_pieces(*p) for p in [
        (2e15, 3e15, 7e-18, 5e-18), (4e15, 5e15, 6e-18, 3e-18), (6e15, 8e15, 2e-18, 1e-18)])
    assert stable < 0.8 * expected
    assert pi.R_ik(written[:, np.argsort(nu, kind="stable")], spectrum, 0.0) == pytest.approx(stable, rel=1e-12)


SHIPPED_SPECTRA = ["sun_travin", "hd_85512_muscles", "kelt_9_marlune"]
IONS_WITH_TABLES = ["c_i", "c_ii", "n_i", "o_i", "mg_i", "mg_ii", "fe_i"]


@pytest.mark.parametrize("ion", IONS_WITH_TABLES)
@pytest.mark.parametrize("star", SHIPPED_SPECTRA)
def test_every_shipped_table_under_shipped_spectra_equals_the_exact_integral(ion, star):
    # Every cross-section table of the ion, read as written: C and Mg tables
    # run from high to low frequency and mark jumps and gaps by repeated
    # frequencies, a few C tables rise once. The spectrum of HD 85512 repeats
    # a wavelength, steps back once and holds a zero; that of KELT-9 reaches
    # 1029 nm, past the thresholds of the excited terms.
    sigma_K = shipped("element", ion).sigma_vs_nu_K()
    spectrum = shipped("spectrum", star).F_lambda_vs_lambda()
    R_K = pi.R_K(sigma_K, spectrum, 0.0)
    expected = np.array([exact_rate(t, spectrum) for t in sigma_K])
    assert np.count_nonzero(expected) > 0
    np.testing.assert_allclose(R_K, expected, rtol=1e-9, atol=0.0)


@pytest.mark.parametrize("ion, term", [("o_i", 0), ("o_i", 2), ("c_i", 0), ("c_i", 87), ("c_i", 141),
                                       ("mg_ii", 0), ("fe_i", 5)])
@pytest.mark.parametrize("star", ["sun_travin", "hd_85512_muscles"])
def test_shipped_tables_under_shipped_spectra_against_quadrature(ion, term, star):
    # The same integrals by adaptive quadrature of the two log-log
    # interpolants between the merged breakpoints, in ln nu.
    sigma = shipped("element", ion).sigma_vs_nu_K()[term]
    spectrum = shipped("spectrum", star).F_lambda_vs_lambda()
    x, s = as_written(sigma)
    lam, F = as_written(spectrum)
    lo, hi = max(x[0], c / lam[-1]), min(x[-1], c / lam[0])
    nodes = np.unique(np.concatenate([x, c / lam, [lo, hi]]))
    nodes = nodes[(nodes >= lo) & (nodes <= hi)]

    total = 0.0
    for a, b in zip(nodes[:-1], nodes[1:]):
        mid = np.sqrt(a * b)
        j = np.searchsorted(x, mid, side="right") - 1
        m = np.searchsorted(lam, c / mid, side="right") - 1
        if 0.0 in (s[j], s[j + 1], F[m], F[m + 1]):
            continue
        p_s = np.log(s[j + 1] / s[j]) / np.log(x[j + 1] / x[j])
        p_F = np.log(F[m + 1] / F[m]) / np.log(lam[m + 1] / lam[m])

        def h(u):
            nu = np.exp(u)
            return C * s[j] * (nu / x[j]) ** p_s * (c / nu**2) * F[m] * (c / nu / lam[m]) ** p_F

        total += integrate.quad(h, np.log(a), np.log(b), epsabs=0.0, epsrel=1e-12)[0]
    assert total > 0.0
    assert pi.R_ik(sigma, spectrum, 0.0) == pytest.approx(total, rel=1e-9, abs=0.0)


# ---------------------------------------------------------------- abscissae a few ulps apart, zeros at the origin

def up(x, k=1):
    """The double k ulps above x (below for negative k)."""
    for _ in range(abs(k)):
        x = np.nextafter(x, np.inf if k > 0 else -np.inf)
    return float(x)


def exact_in_mpmath(sigma_vs_nu, F_lambda_vs_lambda):
    """The rate for the log-log interpolants of the two ascending tables as
    written, every double taken as it is and every operation at 60 digits:
    the cross section a power law of the frequency between its columns, the
    spectrum a power law of the wavelength between its columns, which stand
    at the frequencies c / lambda (infinity at wavelength 0). On a piece
    [a, b] between breakpoints h = C c sigma F_lambda / nu^2 is h_a (nu / a)^q,
    which integrates against dnu / nu to h_a (e^(q L) - 1) / q, L = ln(b / a);
    a zero value at either end of a table's interval, also at frequency 0 or
    wavelength 0, makes its pieces 0."""
    mp = pytest.importorskip("mpmath")
    with mp.workdps(60):
        cc = mp.mpf(c)
        x, s = ([mp.mpf(float(u)) for u in row] for row in sigma_vs_nu)
        lam, F = ([mp.mpf(float(u)) for u in row] for row in F_lambda_vs_lambda)
        nu = [cc / u if u else mp.inf for u in lam]
        lo, hi = max(x[0], nu[-1]), min(x[-1], nu[0])
        nodes = sorted({lo, hi} | {u for u in x + nu if lo < u < hi})
        total = mp.mpf(0)
        for a, b in zip(nodes[:-1], nodes[1:]):
            mid = (a + b) / 2
            k = max(j for j in range(len(x) - 1) if x[j] <= mid)
            m = max(j for j in range(len(lam) - 1) if lam[j] <= cc / mid)
            if 0 in (s[k], s[k + 1], F[m], F[m + 1]):
                continue
            p_s = mp.log(s[k + 1] / s[k]) / mp.log(x[k + 1] / x[k])
            p_F = mp.log(F[m + 1] / F[m]) / mp.log(lam[m + 1] / lam[m])
            h_a = C * cc * s[k] * (a / x[k]) ** p_s * F[m] * (cc / a / lam[m]) ** p_F / a**2
            q, L = p_s - p_F - 2, mp.log(b / a)
            total += h_a * (mp.expm1(q * L) / q if q else L)
        return float(total)


NU_200 = c / 200.0  # the column of the spectrum at 200 nm, in frequency


@pytest.mark.parametrize("sigma, spectrum", [
    # Cross sections 6 ulps apart, rising fourfold, with the spectrum's column
    # at 200 nm between them: the slope between logarithms that round equal
    # was undefined and the rate NaN.
    (np.array([[1e15, up(NU_200, -3), up(NU_200, 3), 3e15], [1e-18, 1e-18, 4e-18, 2e-18]]),
     np.array([[100.0, 200.0, 400.0], [1e-3, 2e-3, 1e-3]])),
    # The spectrum's columns 6 ulps apart in wavelength, its irradiance
    # rising fourfold, with a cross section between them in frequency.
    (np.array([[1e15, up(c / up(200.0, 3), 0), 3e15], [1e-18, 2e-18, 1e-18]]),
     np.array([[100.0, 200.0, up(200.0, 6), 400.0], [1e-3, 1e-3, 4e-3, 1e-3]])),
    # A cross-section table of relative width 1e-15: its length from the
    # logarithms was 0 here.
    (np.array([[2e16, 2e16 * (1.0 + 1e-15)], [1e-18, 3e-18]]), np.array([[1.0, 3000.0], [1.0, 1.0]])),
    # One ulp wide.
    (np.array([[2e16, up(2e16)], [1e-18, 3e-18]]), np.array([[1.0, 3000.0], [1.0, 1.0]])),
], ids=["cross sections 6 ulps apart", "wavelengths 6 ulps apart", "width 1e-15", "1 ulp"])
def test_abscissae_a_few_ulps_apart_give_the_exact_integral(sigma, spectrum):
    expected = exact_in_mpmath(sigma, spectrum)
    assert expected > 0.0
    assert pi.R_ik(sigma, spectrum, 0.0) == pytest.approx(expected, rel=1e-9, abs=0.0)


def only_below_10_nm(p_s=np.log(2.0) / np.log(100.0), p_F=np.log(3.0) / np.log(100.0)):
    """sigma = 1e-18 (nu / 1e16)^p_s and F_lambda = (lambda / 10 nm)^p_F from
    1e16 Hz to c / 10 nm: the integrand C c sigma F_lambda nu^-3 is
    K nu^(q - 1), q = p_s - p_F - 2, K = C c 1e-18 1e16^-p_s (c / 10)^p_F."""
    q = p_s - p_F - 2.0
    K = C * c * 1e-18 * 1e16**-p_s * (c / 10.0) ** p_F
    return K * ((c / 10.0) ** q - 1e16**q) / q


@pytest.mark.parametrize("sigma, spectrum, expected", [
    # A cross section 0 at frequency 0: nothing below 1e16 Hz. Above it
    # sigma = 1e-18 against F_nu = c / nu^2, C 1e-18 c (1e-32 - 1e-34) / 2.
    (np.array([[0.0, 1e16, 1e17], [0.0, 1e-18, 1e-18]]), np.array([[1.0, 3000.0], [1.0, 1.0]]),
     C * 1e-18 * c * (1e16**-2 - 1e17**-2) / 2.0),
    # An irradiance 0 at wavelength 0: nothing above c / 10 nm, which is below
    # the cross sections.
    (np.array([[3e16, 1e18], [1e-18, 1e-18]]), np.array([[0.0, 10.0, 1000.0], [0.0, 1.0, 1.0]]), 0.0),
    # ... and with cross sections from 1e16 Hz, only what lies below c / 10 nm.
    (np.array([[1e16, 1e18], [1e-18, 2e-18]]), np.array([[0.0, 10.0, 1000.0], [0.0, 1.0, 3.0]]),
     only_below_10_nm()),
], ids=["sigma 0 at frequency 0", "F 0 at wavelength 0, nothing else", "F 0 at wavelength 0"])
def test_a_zero_at_frequency_0_or_wavelength_0_empties_its_interval(sigma, spectrum, expected):
    assert exact_in_mpmath(sigma, spectrum) == pytest.approx(expected, rel=1e-12, abs=0.0)
    assert pi.R_ik(sigma, spectrum, 0.0) == pytest.approx(expected, rel=1e-9, abs=0.0)


# ---------------------------------------------------------------- edge cases

@pytest.mark.parametrize(
    "sigma",
    [
        np.array([[3e15], [1e-18]]),  # a single column
        np.array([[c / 1.0, 1e18], [1e-18, 1e-19]]),  # touches the spectrum at its highest frequency only
        np.array([[1e18, 1e19], [1e-18, 1e-19]]),  # above the spectrum
        np.array([[1e12, 1e13], [1e-18, 1e-19]]),  # below the spectrum
        EMPTY,  # a term without data
    ],
)
def test_no_common_range_no_ionization(sigma):
    assert pi.R_ik(sigma, flat_in_frequency(), 0.0) == 0.0


def test_descending_tables_and_spectra_are_read_as_ascending_ones():
    nu = np.geomspace(2e15, 4e16, 40)
    sigma = np.vstack([nu, 1e-17 * (nu / 2e15) ** -2.5 * (1.0 + 0.3 * np.sin(nu / 1e15))])
    lam = np.geomspace(5.0, 400.0, 120)
    spectrum = np.vstack([lam, 1e-4 * (1.0 + np.cos(lam / 9.0) ** 2)])
    R = pi.R_ik(sigma, spectrum, 0.0)
    assert R > 0.0
    assert pi.R_ik(sigma[:, ::-1], spectrum, 0.0) == R
    assert pi.R_ik(sigma, spectrum[:, ::-1], 0.0) == R
    assert pi.R_ik(sigma[:, ::-1], spectrum[:, ::-1], 0.0) == R
    # A descending table read as it comes would see no cross section at all
    # (or 1 cm2 everywhere); its rate is that of the ascending one.
    assert pi.R_K([sigma[:, ::-1], sigma], spectrum, 0.0).tolist() == [R, R]


def test_repeated_abscissae_give_finite_rates():
    nu = np.array([3e15, 5e15, 5e15, 8e15, 1e16, 1e16, 2e16])
    sigma = np.vstack([nu, [1e-17, 8e-18, 6e-18, 4e-18, 0.0, 3e-18, 1e-18]])
    lam = np.array([10.0, 20.0, 20.0, 40.0, 60.0, 60.0, 100.0, 200.0])
    spectrum = np.vstack([lam, [1e-3, 2e-3, 3e-3, 1e-3, 0.0, 5e-4, 1e-4, 1e-5]])
    R = pi.R_ik(sigma, spectrum, 0.0)
    assert np.isfinite(R) and R > 0.0


def test_term_element_and_point_forms():
    spectrum = flat_in_frequency()
    s1 = np.vstack([np.geomspace(3e15, 3e16, 30), 1e-17 * np.geomspace(1.0, 1e-3, 30)])
    s2 = np.vstack([np.geomspace(1e15, 1e17, 7), np.full(7, 2e-18)])
    R_K = pi.R_K([s1, EMPTY, s2], spectrum, 0.25)
    assert R_K.tolist() == [pi.R_ik(s1, spectrum, 0.25), 0.0, pi.R_ik(s2, spectrum, 0.25)]

    sigma_ZK = [[s1, EMPTY, s2], [s2], [EMPTY]]
    R_ZK = pi.R_ZK(sigma_ZK, spectrum, 0.25)
    assert [r.shape for r in R_ZK] == [(3,), (1,), (0,)]
    np.testing.assert_array_equal(R_ZK[0], R_K)
    assert [r.shape for r in pi.R_ZK([[s1]], spectrum, 0.0)] == [(0,)]
    assert pi.R_ZK([], spectrum, 0.0) == []

    tau_X = np.array([0.0, 0.25, 2.0, 0.25])
    points = pi.R_XZK(np.zeros(4), sigma_ZK, spectrum, tau_X)
    assert len(points) == 4
    for tau, point in zip(tau_X, points):
        for a, b in zip(point, pi.R_ZK(sigma_ZK, spectrum, tau)):
            np.testing.assert_array_equal(a, b)
    assert pi.R_XZK(np.zeros(0), sigma_ZK, spectrum, np.zeros(0)) == []


@pytest.mark.parametrize(
    "call, function, argument",
    [
        (lambda s: pi.R_ik(s, EMPTY, 0.0), "R_ik", "F_lambda_vs_lambda"),
        (lambda s: pi.R_K([s], EMPTY, 0.0), "R_K", "F_lambda_vs_lambda"),
        (lambda s: pi.R_ZK([[s], [s]], EMPTY, 0.0), "R_ZK", "F_lambda_vs_lambda"),
        (lambda s: pi.R_XZK(np.zeros(2), [[s], [s]], flat_in_frequency(), np.zeros(1)), "R_XZK", "tau_X"),
    ],
)
def test_short_arguments_are_rejected(call, function, argument):
    s = np.array([[1e15, 1e16], [1e-18, 1e-18]])
    with pytest.raises(ValueError, match="^" + re.escape(f"transition.photoionization.{function}: {argument} ")):
        call(s)
