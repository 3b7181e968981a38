"""Photoionization: the integral over frequency of cross section times photon
flux of the star, attenuated by the optical depth."""

import re

import numpy as np
import pytest

import ovinta

from conftest import EMPTY

pi = ovinta.transition.photoionization
c = 2.99792458e17  # nm s-1
C = 1.5091901796421518e29  # 1e-4 / h, h in J s


def flat_in_frequency(a=1e4, lo=1.0, hi=1000.0, n=300):
    """F_lambda = a lambda^-2 (exact in log-log): F_nu = (c / nu^2) F_lambda = a / c."""
    lam = np.geomspace(lo, hi, n)
    return np.vstack([lam, a * lam**-2.0])


@pytest.mark.parametrize("tau", [0.0, 1.0])
def test_power_law_cross_section_against_a_flat_spectrum(tau):
    # sigma = sigma_0 (nu / nu_0)^-3 from nu_0 to nu_1, F_nu = a / c: the
    # integrand is K nu^-4 with K = C sigma_0 nu_0^3 a / c, whose integral
    # from nu_0 to nu_1 is K / 3 (nu_0^-3 - nu_1^-3).
    a, sigma_0, nu_0, nu_1 = 1e4, 6.3e-18, 3.3e15, 3.3e16
    nu = np.geomspace(nu_0, nu_1, 12)
    sigma = np.vstack([nu, sigma_0 * (nu / nu_0) ** -3.0])
    K = C * sigma_0 * nu_0**3 * a / c
    analytic = np.exp(-tau) * K / 3.0 * (nu_0**-3.0 - nu_1**-3.0)
    # The integral runs on as many frequencies as the table has columns:
    # resample the same power law on 10000 of them.
    fine = np.linspace(nu_0, nu_1, 10000)
    sigma_fine = np.vstack([fine, sigma_0 * (fine / nu_0) ** -3.0])
    assert pi.R_ik(sigma_fine, flat_in_frequency(a), tau) == pytest.approx(analytic, rel=5e-6)
    # On the 12-column table the trapezoidal sum overestimates the convex integrand.
    assert pi.R_ik(sigma, flat_in_frequency(a), tau) > analytic


def test_two_columns_give_one_trapezoid_whatever_the_spectrum():
    a, nu_0, nu_1 = 1e4, 1e15, 3e15
    sigma = np.array([[nu_0, nu_1], [2e-18, 2e-18 * 27.0**-1.0]])
    y = lambda nu, s: C * s * (a / c) / nu  # noqa: E731
    expected = (y(nu_0, 2e-18) + y(nu_1, 2e-18 / 27.0)) / 2 * (nu_1 - nu_0)
    for n in (5, 300, 3041):
        assert pi.R_ik(sigma, flat_in_frequency(a, n=n), 0.0) == pytest.approx(expected, rel=1e-12)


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
        assert R == pytest.approx(np.exp(-tau) * y0 * (c / 1.0 - 1e15), rel=1e-12)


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
