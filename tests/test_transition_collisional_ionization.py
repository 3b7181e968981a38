"""Collisional ionization: the integral of cross section times velocity times
the electron velocity distribution, times the electron density."""

import re

import numpy as np
import pytest

import ovinta

from conftest import EMPTY

ci = ovinta.transition.collisional_ionization


def table(v, values):
    v = np.asarray(v, dtype=float)
    return np.vstack([v, np.broadcast_to(np.asarray(values, dtype=float), v.shape)])


def trapezoid(y, x):
    return float(np.sum((y[1:] + y[:-1]) / 2 * np.diff(x)))


def test_constant_tables_give_the_closed_form():
    sigma = table(np.linspace(100.0, 3000.0, 7), 2e-16)
    f = table(np.linspace(50.0, 2000.0, 5), 1e-3)
    R = ci.R_ik(sigma, f, 200.0, 1e9)
    # The trapezoidal rule is exact for the integrand sigma_0 f_0 v.
    assert R == pytest.approx(1e5 * 1e9 * 2e-16 * 1e-3 * (2000.0**2 - 200.0**2) / 2, rel=1e-13)


def test_grid_of_the_longer_table():
    # sigma = 1e-20 v (a power law, exact in log-log), f constant: the
    # integrand 1e-20 f_0 v^2 summed on max(columns) equally spaced velocities.
    v = np.array([10.0, 100.0, 1000.0])
    sigma = table(v, 1e-20 * v)
    f = table(np.linspace(1.0, 500.0, 11), 0.01)
    grid = np.linspace(20.0, 500.0, 11)
    expected = 1e5 * 3.0 * trapezoid(1e-20 * grid * grid * 0.01, grid)
    assert ci.R_ik(sigma, f, 20.0, 3.0) == pytest.approx(expected, rel=1e-12)


@pytest.mark.parametrize(
    "sigma, f, v_ij",
    [
        (table([100.0], 1e-16), table([100.0], 1.0), 100.0),  # one column each: a single grid point
        (table([100.0], 1e-16), table([100.0], 1.0), 10.0),  # the single point is v_max, not v_ij
        (table([10.0, 100.0], 1e-16), table([10.0, 100.0], 1.0), 100.0),  # start at v_max
        (table([10.0, 100.0], 1e-16), table([10.0, 100.0], 1.0), 150.0),  # start above v_max
        (table([10.0, 100.0], 1e-16), table([200.0, 300.0], 1.0), 10.0),  # tables that do not overlap
        (EMPTY, table([10.0, 100.0], 1.0), 10.0),  # no cross sections
        (table([10.0, 100.0], 1e-16), EMPTY, 10.0),  # no distribution
    ],
)
def test_no_overlap_no_ionization(sigma, f, v_ij):
    assert ci.R_ik(sigma, f, v_ij, 1e10) == 0.0


def test_no_electrons_no_ionization():
    assert ci.R_ik(table([10.0, 100.0], 1e-16), table([10.0, 100.0], 1.0), 10.0, 0.0) == 0.0


def test_below_its_table_the_cross_section_is_zero():
    # Grid from 100 to 2000 on 20 points; the cross section starts at 500.
    sigma = table(np.linspace(500.0, 2000.0, 20), 1e-16)
    f = table(np.linspace(1.0, 2000.0, 3), 1e-3)
    grid = np.linspace(100.0, 2000.0, 20)
    y = np.where(grid >= 500.0, 1e-16, 0.0) * grid * 1e-3
    assert ci.R_ik(sigma, f, 100.0, 1.0) == pytest.approx(1e5 * trapezoid(y, grid), rel=1e-13)


def test_descending_tables_are_read_as_ascending_ones():
    v = np.geomspace(20.0, 4000.0, 9)
    sigma = table(v, 1e-17 * (v / 20.0) ** -0.7)
    f = table(np.geomspace(1.0, 3000.0, 6), [1e-4, 3e-4, 1e-3, 5e-4, 1e-4, 1e-6])
    expected = ci.R_ik(sigma, f, 30.0, 1e8)
    assert expected > 0.0
    assert ci.R_ik(sigma[:, ::-1], f[:, ::-1], 30.0, 1e8) == expected


def test_repeated_velocities_and_zero_cross_sections_give_finite_rates():
    sigma = np.array([[10.0, 50.0, 50.0, 100.0, 200.0], [0.0, 1e-16, 2e-16, 0.0, 1e-16]])
    f = table(np.linspace(10.0, 200.0, 9), 1e-3)
    R = ci.R_ik(sigma, f, 10.0, 1e6)
    assert np.isfinite(R) and R > 0.0


def test_term_element_and_point_forms():
    s1 = table(np.linspace(10.0, 1000.0, 4), 1e-16)
    s2 = table(np.linspace(50.0, 800.0, 6), 3e-17)
    f = table(np.geomspace(1.0, 1000.0, 8), [1e-4, 2e-4, 5e-4, 1e-3, 8e-4, 3e-4, 1e-4, 1e-5])
    v_K = np.array([12.0, 60.0, 1.0])
    R_K = ci.R_K([s1, s2, EMPTY], f, v_K, 1e9)
    assert R_K.tolist() == [ci.R_ik(s1, f, 12.0, 1e9), ci.R_ik(s2, f, 60.0, 1e9), 0.0]

    sigma_ZK = [[s1, s2, EMPTY], [s2], [EMPTY]]
    v_ZK = [v_K, np.array([70.0])]  # the highest stage needs no start velocities
    R_ZK = ci.R_ZK(sigma_ZK, f, v_ZK, 1e9)
    assert len(R_ZK) == 3 and R_ZK[2].shape == (0,)
    np.testing.assert_array_equal(R_ZK[0], R_K)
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


def single_point_integral(sigma, f, v_ij):
    """The integral as its definition reads: on the evenly spaced grid, every
    sample the single-point log-log interpolation of both tables at that
    velocity (0 outside a table), the trapezoidal rule summed in grid order."""
    import math

    loglog = ovinta.math.interp1d_log10xy.f

    def value(t, v):
        lv = math.log10(v)
        with np.errstate(divide="ignore"):  # an abscissa 0 reaches down to -inf
            if lv < np.log10(t[0].min()) or lv > np.log10(t[0].max()):
                return 0.0
        return loglog(t[0], t[1], v)

    sigma, f = (t[:, np.argsort(t[0], kind="stable")] for t in (sigma, f))  # tables are read ascending
    grid = np.linspace(v_ij, min(sigma[0].max(), f[0].max()), max(sigma.shape[1], f.shape[1]))
    y = [(value(sigma, v) * v) * value(f, v) for v in grid]
    integral = 0.0
    for i in range(len(grid) - 1):
        integral += ((y[i] + y[i + 1]) / 2) * (grid[i + 1] - grid[i])
    return integral


def test_integrand_is_the_single_point_log_log_value_bit_for_bit():
    # The integral walks both tables along its ascending grid and takes the
    # powers of ten by its own kernel; every sample must still be the
    # single-point log-log interpolation at that velocity.
    rng = np.random.default_rng(23)
    for case in range(40):
        n_sigma, n_f = int(rng.integers(2, 60)), int(rng.integers(2, 200))
        sigma = np.vstack([np.sort(rng.uniform(5.0, 3000.0, n_sigma)), 10.0 ** rng.uniform(-18, -15, n_sigma)])
        v_f = np.sort(rng.uniform(1.0, 2500.0, n_f))
        f = np.vstack([v_f, 1e-3 * np.exp(-((v_f / 700.0) ** 2)) + 1e-30])
        v_ij = rng.uniform(1.0, 800.0) if case % 3 else sigma[0, 0]
        if v_ij > min(sigma[0, -1], f[0, -1]):
            continue
        assert ci.R_ik(sigma, f, v_ij, 3e9) == single_point_integral(sigma, f, v_ij) * (3e9 * 100000.0), case


def _maxwellian(v):
    return 1e-3 * (v / 400.0) ** 2 * np.exp(-((v / 400.0) ** 2))


@pytest.mark.parametrize("sigma, f", [
    # repeated abscissae: the table is read by the general search
    (table([20.0, 100.0, 100.0, 400.0, 900.0, 900.0, 2000.0], [1e-17, 3e-17, 5e-17, 4e-17, 2e-17, 1e-17, 5e-18]),
     np.vstack([np.linspace(1.0, 2500.0, 90), _maxwellian(np.linspace(1.0, 2500.0, 90))])),
    # zero cross sections inside the table (the log-log line is 0 next to them)
    (table([20.0, 150.0, 300.0, 700.0, 2000.0], [1e-17, 0.0, 4e-17, 0.0, 5e-18]),
     np.vstack([np.linspace(1.0, 2500.0, 90), _maxwellian(np.linspace(1.0, 2500.0, 90))])),
    # two samples a double apart: their distances to a query round alike
    (table([20.0, 1.0, np.nextafter(1.0, 2.0), 2000.0][1:], [2e-17, 3e-17, 5e-18]),
     np.vstack([np.linspace(1.0, 2500.0, 90), _maxwellian(np.linspace(1.0, 2500.0, 90))])),
    # a descending speed table, and an abscissa 0 (log10 is -inf)
    (table([2000.0, 700.0, 50.0], [5e-18, 3e-17, 1e-17]),
     np.vstack([np.linspace(0.0, 2500.0, 60), _maxwellian(np.linspace(0.0, 2500.0, 60))])),
])
def test_awkward_tables_give_the_single_point_values(sigma, f):
    for v_ij in [sigma[0].min(), 35.0, 500.0]:
        assert ci.R_ik(sigma, f, v_ij, 1e9) == single_point_integral(sigma, f, v_ij) * (1e9 * 100000.0)
