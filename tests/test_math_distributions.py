"""Probability densities and trapezoidal integration of ovinta.math."""

import math

import numpy as np
import pytest
from scipy import integrate, stats

from ovinta.math import (
    cauchy_lorentz_distribution,
    maxwell_boltzmann_distribution,
    normal_distribution,
    trapezoid,
)

from conftest import doc_body

K_EV = 8.617333262e-05  # Boltzmann's constant in eV K-1


DOCS = [
    (cauchy_lorentz_distribution, "P_X", {"x_X": [0.5, 2.0], "x_0": 1.0, "gamma": 0.5},
     "Cauchy-Lorentz distribution.\n\n:param x_X: x points.\n:param x_0: Center.\n"
     ":param gamma: Scale parameter.\n:return: Distribution.\n"),
    (maxwell_boltzmann_distribution, "P_v_X", {"v_X": [0.5, 2.0], "T_X": [1e4, 2e4], "m": 1.5},
     "Maxwell-Boltzmann velocity distribution.\n\n:param v_X: Velocities in km s-1.\n"
     ":param T_X: Temperatures in K.\n:param m: Mass in eV s2 km-2 (electron: 5.686e-6).\n"
     "Any units do whose product m v^2 is in eV; the result is then in the inverse cube\n"
     "of the velocity unit.\n"
     ":return: Distribution per unit volume of velocity space (no 4 pi v^2)\nin km-3 s3.\n"),
    (normal_distribution, "P_X", {"x_X": [0.5, 2.0], "x_0": 1.0, "sigma": 0.5},
     "Normal distribution.\n\n:param x_X: x points.\n:param x_0: Center.\n"
     ":param sigma: Standard deviation.\n:return: Distribution.\n"),
    (trapezoid, "F_dx", {"y_X": [0.5, 2.0, 3.0], "dx": 0.25},
     "Trapezoidal integration.\n\n:param y_X: Input array.\n"
     ":param dx: Spacing between sample points.\n:return: Definite integral.\n"),
    (trapezoid, "F", {"y_X": [0.5, 2.0, 3.0], "x_X": [1.0, 2.0, 4.0]},
     "Trapezoidal integration.\n\n:param y_X: Input array.\n"
     ":param x_X: Sample points corresponding to y values.\n:return: Definite integral.\n"),
]


@pytest.mark.parametrize("leaf, name, kwargs, doc", DOCS, ids=[d[1] + "@" + d[0].__name__ for d in DOCS])
def test_docstrings_and_argument_names(leaf, name, kwargs, doc):
    func = getattr(leaf, name)
    assert doc_body(func) == doc
    assert leaf.__doc__ is None
    assert func.__module__ == leaf.__name__
    positional = func(*kwargs.values())
    by_keyword = func(**dict(reversed(list(kwargs.items()))))
    np.testing.assert_array_equal(positional, by_keyword)
    if isinstance(positional, np.ndarray):
        assert positional.dtype == np.float64 and positional.ndim == 1 and positional.flags.writeable
    else:
        assert isinstance(positional, float)
    with pytest.raises(TypeError):
        func(*kwargs.values(), 1.0)
    with pytest.raises(TypeError):
        func(**dict(kwargs, extra=1.0))


def test_trapezoid_registration_order():
    names = [n for n in vars(trapezoid) if n in ("F", "F_dx")]
    assert names == ["F_dx", "F"]


# --- Cauchy-Lorentz --------------------------------------------------------------


def test_cauchy_lorentz_against_scipy():
    x = np.linspace(-20.0, 25.0, 301)
    for x_0, gamma in [(0.0, 1.0), (2.5, 0.3), (-4.0, 7.0)]:
        p = cauchy_lorentz_distribution.P_X(x, x_0, gamma)
        np.testing.assert_allclose(p, stats.cauchy.pdf(x, loc=x_0, scale=gamma), rtol=1e-14)
        assert cauchy_lorentz_distribution.P_X(x_X=list(x), gamma=gamma, x_0=x_0).tolist() == p.tolist()


def test_cauchy_lorentz_edge_cases():
    assert cauchy_lorentz_distribution.P_X([3.0], 3.0, 2.0)[0] == 0.3183098861837907 * (2.0 / 4.0)
    zero = cauchy_lorentz_distribution.P_X([1.0, 3.0, -2.0], 3.0, 0.0)
    assert zero[0] == 0.0 and zero[2] == 0.0 and math.isnan(zero[1])
    np.testing.assert_array_equal(
        cauchy_lorentz_distribution.P_X([0.5, 2.0], 1.0, -2.0),
        -cauchy_lorentz_distribution.P_X([0.5, 2.0], 1.0, 2.0))
    assert cauchy_lorentz_distribution.P_X([], 1.0, 1.0).shape == (0,)


# --- normal ------------------------------------------------------------------------


def test_normal_against_scipy():
    x = np.linspace(-10.0, 10.0, 401)
    for x_0, sigma in [(0.0, 1.0), (1.5, 0.2), (-3.0, 4.0)]:
        p = normal_distribution.P_X(x, x_0, sigma)
        np.testing.assert_allclose(p, stats.norm.pdf(x, loc=x_0, scale=sigma), rtol=1e-13, atol=1e-300)


def test_normal_edge_cases():
    assert np.all(np.isnan(normal_distribution.P_X([-1.0, 0.0, 2.0], 0.0, 0.0)))
    np.testing.assert_array_equal(normal_distribution.P_X([0.5, 2.0], 1.0, -2.0),
                                  -normal_distribution.P_X([0.5, 2.0], 1.0, 2.0))
    # the peak uses the stored sqrt(2 pi) = 2.506628274631001
    assert normal_distribution.P_X([0.0], 0.0, 1.0)[0] == 1 / (1.0 * 2.506628274631001)
    assert normal_distribution.P_X([], 0.0, 1.0).shape == (0,)


# --- Maxwell-Boltzmann -------------------------------------------------------------


def test_maxwell_boltzmann_closed_form():
    v = np.array([0.0, 0.1, 1.0, 3.0, -2.0])
    T = np.array([1e4, 2e4, 5e3, 1e5, 1e4])
    m = 0.7
    expected = (m / (2 * math.pi * K_EV * T)) ** 1.5 * np.exp(-m * v**2 / (2 * K_EV * T))
    np.testing.assert_allclose(maxwell_boltzmann_distribution.P_v_X(v, T, m), expected, rtol=1e-13)


def test_densities_bit_for_bit_in_the_stated_order():
    # Python floats are IEEE doubles and math.exp / ** are the C library's
    # exp and pow, so the densities evaluated in the documented grouping with
    # the stored constants must agree to the last bit.
    rng = np.random.default_rng(17)
    x, x_0, gamma, sigma = rng.normal(size=40) * 4.0, 0.37, 0.81, 1.3
    lorentz = [0.3183098861837907 * (gamma / ((xi - x_0) * (xi - x_0) + gamma * gamma)) for xi in x]
    c = 1 / (sigma * 2.506628274631001)
    gauss = [c * math.exp(-0.5 * (((xi - x_0) / sigma) * ((xi - x_0) / sigma))) for xi in x]
    v, T, m = rng.normal(size=40), rng.uniform(1e3, 1e5, 40), 0.93
    maxwell = [(m / (0.0005414430173886833 * Ti)) ** 1.5 * math.exp((-m * (vi * vi)) / (0.00017234666524 * Ti))
               for vi, Ti in zip(v, T)]
    assert cauchy_lorentz_distribution.P_X(x, x_0, gamma).tolist() == lorentz
    assert normal_distribution.P_X(x, x_0, sigma).tolist() == gauss
    assert maxwell_boltzmann_distribution.P_v_X(v, T, m).tolist() == maxwell
    # at v = 0 the exponential is exactly 1
    assert maxwell_boltzmann_distribution.P_v_X([0.0], [5e3], m)[0] == (m / (0.0005414430173886833 * 5e3)) ** 1.5


def test_maxwell_boltzmann_normalises_over_velocity_space():
    # a density per unit volume of velocity space: 4 pi v^2 P integrates to 1
    T, m = 8000.0, 2.0
    v = np.linspace(0.0, 6.0, 60001)  # about 10 thermal speeds
    p = maxwell_boltzmann_distribution.P_v_X(v, np.full_like(v, T), m)
    assert integrate.trapezoid(4 * math.pi * v**2 * p, v) == pytest.approx(1.0, rel=1e-9)


def test_maxwell_boltzmann_edge_cases():
    p = maxwell_boltzmann_distribution.P_v_X([0.0, 1.0], [0.0, 1e4], 1.0)
    assert math.isnan(p[0]) and p[1] > 0
    assert np.all(np.isnan(maxwell_boltzmann_distribution.P_v_X([0.0, 1.0], [1e4, 1e4], -1.0)))
    # longer T_X: the extra temperatures are not read
    assert maxwell_boltzmann_distribution.P_v_X([0.5], [1e4, -1.0], 1.0)[0] == \
        maxwell_boltzmann_distribution.P_v_X([0.5], [1e4], 1.0)[0]
    assert maxwell_boltzmann_distribution.P_v_X([], [], 1.0).shape == (0,)


def test_maxwell_boltzmann_rejects_short_temperatures():
    with pytest.raises(ValueError, match=r"^math\.maxwell_boltzmann_distribution\.P_v_X: T_X has 1 entries, "
                                         r"expected at least 2$"):
        maxwell_boltzmann_distribution.P_v_X([0.0, 1.0], [1e4], 1.0)


# --- trapezoid ----------------------------------------------------------------------


def test_trapezoid_against_scipy():
    rng = np.random.default_rng(5)
    for n in (2, 3, 10, 1000):
        x = np.sort(rng.uniform(-3.0, 8.0, n))
        y = rng.normal(size=n)
        assert trapezoid.F(y, x) == pytest.approx(integrate.trapezoid(y, x), rel=1e-12, abs=1e-12)
        assert trapezoid.F_dx(y, 0.37) == pytest.approx(integrate.trapezoid(y, dx=0.37), rel=1e-12, abs=1e-12)
        assert trapezoid.F(y[::-1], x[::-1]) == pytest.approx(-trapezoid.F(y, x), rel=1e-12, abs=1e-12)


def test_trapezoid_small_cases():
    assert trapezoid.F([], []) == trapezoid.F([4.0], [1.0]) == 0.0
    assert trapezoid.F_dx([], 1.0) == trapezoid.F_dx([4.0], 1.0) == 0.0
    assert trapezoid.F([3.0, 5.0], [1.0, 1.5]) == (3.0 + 5.0) / 2 * 0.5
    assert trapezoid.F_dx([3.0, 5.0], 0.5) == (3.0 + 5.0) / 2 * 0.5
    # equal neighbouring abscissae add nothing
    assert trapezoid.F([1.0, 2.0, 9.0, 3.0], [0.0, 1.0, 1.0, 2.0]) == 1.5 + 6.0
    # longer x_X: the extra abscissae are not read; keywords work
    assert trapezoid.F(x_X=[0.0, 1.0, 7.0], y_X=[1.0, 1.0]) == 1.0
    assert isinstance(trapezoid.F_dx(y_X=[1.0, 2.0], dx=1.0), float)


@pytest.mark.parametrize("integrate_unit_spacing", [
    lambda y: trapezoid.F_dx(y, 1.0),
    lambda y: trapezoid.F(y, np.arange(float(len(y)))),
], ids=["F_dx", "F"])
def test_trapezoid_sums_in_order(integrate_unit_spacing):
    # an ordered sum: 1 + 1e16 - 1e16 is 0 when added in this order
    y = [2.0, 0.0, 2e16, 0.0, -2e16, 0.0]
    assert integrate_unit_spacing(y) == ((((1.0 + 1e16) + 1e16) - 1e16) - 1e16)


def test_trapezoid_adds_each_pair_before_halving_and_weighting():
    # ((y0 + y1) / 2) * w: the pair sum 2^1023 + 2^1023 overflows before it is
    # halved, where y0 / 2 + y1 / 2 or y0 * w / 2 + y1 * w / 2 would stay finite
    big = 2.0**1023
    assert trapezoid.F_dx([big, big], 0.5) == math.inf
    assert trapezoid.F([big, big], [0.0, 0.5]) == math.inf
    # the same grouping, bit for bit, on random samples
    rng = np.random.default_rng(23)
    y, x, dx = rng.normal(size=50), np.sort(rng.normal(size=50)), 0.173
    by_x = by_dx = 0.0
    for i in range(49):
        by_x += ((y[i] + y[i + 1]) / 2) * (x[i + 1] - x[i])
        by_dx += ((y[i] + y[i + 1]) / 2) * dx
    assert trapezoid.F(y, x) == by_x
    assert trapezoid.F_dx(y, dx) == by_dx
    # negative spacings are used as they come, interval by interval
    assert trapezoid.F([1.0, 3.0, 5.0], [0.0, 2.0, 1.0]) == 4.0 - 4.0


def test_trapezoid_rejects_short_abscissae():
    with pytest.raises(ValueError, match=r"^math\.trapezoid\.F: x_X has 2 entries, expected at least 3$"):
        trapezoid.F([1.0, 2.0, 3.0], [0.0, 1.0])
    with pytest.raises(ValueError, match=r"x_X has 0 entries, expected at least 1$"):
        trapezoid.F([1.0], [])
