"""Photoexcitation by the stellar irradiance at the line centre."""

import re

import numpy as np
import pytest

import ovinta

pe = ovinta.transition.photoexcitation_lorentz
hc = 1239.84197596064  # eV nm


def flat(F0=2.0, lo=50.0, hi=500.0, n=4):
    return np.vstack([np.linspace(lo, hi, n), np.full(n, F0)])


def expected(g_i, g_j, E_ij, A_ji, F, tau):
    # (g_j / g_i) A lambda^5 F exp(-tau) / (8 pi h c^2) in SI units, lambda
    # from E = h c / lambda (CODATA 2018; the stored h c differs in the 9th digit).
    h, c = 6.62607015e-34, 2.99792458e8
    lam = h * c / (E_ij * 1.602176634e-19)  # m
    return (g_j / g_i) * A_ji * lam**5 * (F * 1e9) * np.exp(-tau) / (8 * np.pi * h * c**2)


@pytest.mark.parametrize("tau", [0.0, 0.5, 3.0])
def test_constant_spectrum(tau):
    R = pe.R_ij(2.0, 6.0, 10.2, 4.7e8, flat(), tau)
    assert R == pytest.approx(expected(2.0, 6.0, 10.2, 4.7e8, 2.0, tau), rel=1e-7)


def test_optical_depth_attenuates_by_exp_minus_tau():
    R0 = pe.R_ij(1.0, 3.0, 5.0, 1e7, flat(), 0.0)
    assert pe.R_ij(1.0, 3.0, 5.0, 1e7, flat(), 1.0) == pytest.approx(R0 * np.exp(-1.0), rel=1e-15)
    assert pe.R_ij(1.0, 3.0, 5.0, 1e7, flat(), 800.0) == 0.0


@pytest.mark.parametrize("E_ij", [3.0, 7.77, 12.0, 20.0])
def test_power_law_spectrum_is_interpolated_exactly(E_ij):
    lam = np.geomspace(40.0, 600.0, 7)
    spectrum = np.vstack([lam, 5e3 * lam**-2.0])
    F = 5e3 * (hc / E_ij) ** -2.0
    R = pe.R_ij(2.0, 2.0, E_ij, 1e6, spectrum, 0.0)
    assert R == pytest.approx(expected(2.0, 2.0, E_ij, 1e6, F, 0.0), rel=1e-7)


@pytest.mark.parametrize("E_ij", [1.0, 2.0, 30.0, 100.0])  # 1240, 620, 41 and 12 nm
def test_a_line_outside_the_spectrum_receives_no_irradiance(E_ij):
    assert pe.R_ij(1.0, 1.0, E_ij, 1e8, flat(lo=50.0, hi=500.0), 0.0) == 0.0


def test_lines_at_the_first_and_last_wavelength():
    E_first, E_last = 20.0, 4.0
    spectrum = np.array([[hc / E_first, 200.0, hc / E_last], [3.0, 1.0, 7.0]])
    for E, F in ((E_first, 3.0), (E_last, 7.0)):
        R = pe.R_ij(1.0, 1.0, E, 1e8, spectrum, 0.0)
        assert R == pytest.approx((hc / E) ** 5 * 1e8 * 6.681326651529935e-22 * F, rel=1e-14)


def test_no_emission_no_absorption_and_degenerate_lines():
    assert pe.R_ij(1.0, 1.0, 10.0, 0.0, flat(), 0.0) == 0.0
    # A line at zero or negative energy has no finite rate; without emission
    # such a pair is no line at all and its rate is 0 (two C I terms are stated
    # at equal energies, another pair out of order).
    for E_ij in (0.0, -0.0, -3.0):
        assert not np.isfinite(pe.R_ij(1.0, 1.0, E_ij, 1e8, flat(lo=1.0, hi=1e4), 0.0))
        assert pe.R_ij(1.0, 1.0, E_ij, 0.0, flat(lo=1.0, hi=1e4), 0.0) == 0.0
    assert np.isnan(pe.R_ij(1.0, 1.0, np.nan, 0.0, flat(lo=1.0, hi=1e4), 0.0))


def test_terms_at_equal_energies_without_a_line_give_zero_rates():
    g_K = np.array([1.0, 3.0, 3.0, 5.0])
    E_K = np.array([0.0, 2.0, 2.0, 1.5])  # 1 and 2 equal, 3 below 2
    A_KK = np.zeros((4, 4))
    A_KK[1, 0] = A_KK[3, 0] = 1e8
    R = pe.R_KK(g_K, E_K, A_KK, flat(lo=1.0, hi=1e4), 0.0)
    assert np.all(np.isfinite(R))
    assert R[1, 2] == 0.0 and R[2, 3] == 0.0 and R[1, 3] == 0.0
    assert R[0, 1] > 0.0 and R[0, 3] > 0.0


def test_a_descending_spectrum_is_read_as_the_ascending_one():
    lam = np.geomspace(10.0, 900.0, 50)
    spectrum = np.vstack([lam, 1e-3 * (1.0 + np.sin(lam / 17.0) ** 2)])
    for E in (2.0, 5.5, 9.9, 13.6, 40.0, 100.0):
        assert pe.R_ij(2.0, 4.0, E, 1e8, spectrum[:, ::-1], 0.3) == pe.R_ij(2.0, 4.0, E, 1e8, spectrum, 0.3)


def test_a_repeated_wavelength_gives_finite_rates():
    spectrum = np.array([[50.0, 100.0, 100.0, 200.0], [1.0, 2.0, 3.0, 4.0]])
    for lam in (100.0, 100.5, 120.0, 199.0):
        R = pe.R_ij(1.0, 1.0, hc / lam, 1e8, spectrum, 0.0)
        assert np.isfinite(R) and R > 0.0


def ion():
    g_K = np.array([2.0, 6.0, 10.0])
    E_K = np.array([0.0, 10.2, 12.09])
    A_KK = np.full((3, 3), np.nan)  # only the cells below the diagonal are read
    A_KK[1, 0], A_KK[2, 0], A_KK[2, 1] = 4.7e8, 5.6e7, 4.4e7
    return g_K, E_K, A_KK


def test_term_form_fills_the_upper_triangle_from_the_scalar_form():
    g_K, E_K, A_KK = ion()
    spectrum = flat(lo=50.0, hi=700.0)
    R = pe.R_KK(g_K, E_K, A_KK, spectrum, 0.2)
    for i in range(3):
        for j in range(3):
            if i < j:
                assert R[i, j] == pe.R_ij(g_K[i], g_K[j], E_K[j] - E_K[i], A_KK[j, i], spectrum, 0.2)
                assert R[i, j] > 0.0
            else:
                assert R[i, j] == 0.0


def test_one_term_ion():
    R = pe.R_KK(np.array([1.0]), np.array([0.0]), np.zeros((0, 0)), flat(), 0.0)
    assert R.shape == (1, 1) and R[0, 0] == 0.0


def test_element_and_point_forms():
    g_K, E_K, A_KK = ion()
    g_ZK, E_ZK, A_ZKK = [g_K, np.array([1.0])], [E_K, np.array([0.0])], [A_KK, np.zeros((0, 0))]
    spectrum = flat(lo=50.0, hi=700.0)
    tau_X = np.array([0.0, 1.5, 0.0, np.inf])
    points = pe.R_XZKK(np.zeros(4), g_ZK, E_ZK, A_ZKK, spectrum, tau_X)
    assert len(points) == 4
    for tau, point in zip(tau_X, points):
        element = pe.R_ZKK(g_ZK, E_ZK, A_ZKK, spectrum, tau)
        np.testing.assert_array_equal(element[0], pe.R_KK(g_K, E_K, A_KK, spectrum, tau))
        assert len(point) == 2
        for a, b in zip(point, element):
            np.testing.assert_array_equal(a, b)
    assert not points[3][0].any()
    assert pe.R_XZKK(np.zeros(0), g_ZK, E_ZK, A_ZKK, spectrum, np.zeros(0)) == []
    assert pe.R_ZKK([], [], [], spectrum, 0.0) == []


@pytest.mark.parametrize(
    "call, function, argument",
    [
        (lambda g, E, A, F: pe.R_ij(1.0, 1.0, 1.0, 1.0, np.zeros((2, 0)), 0.0), "R_ij", "F_lambda_vs_lambda"),
        (lambda g, E, A, F: pe.R_KK(g, E, A, np.zeros((2, 0)), 0.0), "R_KK", "F_lambda_vs_lambda"),
        (lambda g, E, A, F: pe.R_KK(g, E[:2], A, F, 0.0), "R_KK", "E_K"),
        (lambda g, E, A, F: pe.R_KK(g, E, A[:, :2], F, 0.0), "R_KK", "A_KK"),
        (lambda g, E, A, F: pe.R_ZKK([g], [E], [], F, 0.0), "R_ZKK", "A_ZKK"),
        (lambda g, E, A, F: pe.R_ZKK([g], [E], [A[:2, :2]], F, 0.0), "R_ZKK", "A_ZKK[0]"),
        (lambda g, E, A, F: pe.R_XZKK(np.zeros(3), [g], [E], [A], F, np.zeros(2)), "R_XZKK", "tau_X"),
    ],
)
def test_short_arguments_are_rejected(call, function, argument):
    g_K, E_K, A_KK = ion()
    with pytest.raises(ValueError, match="^" + re.escape(f"transition.photoexcitation_lorentz.{function}: {argument} ")):
        call(g_K, E_K, A_KK, flat())
