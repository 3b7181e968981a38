"""Voigt function (Tasitsiomi approximation and numerical integral) and Voigt profile."""

import math

import numpy as np
import pytest
from scipy import special

from ovinta.math import voigt_function, voigt_function_tasitsiomi, voigt_profile

from conftest import doc_body


def _voigt_H(u, a):
    """H(a, u) = Re w(u + i a), the real part of the Faddeeva function."""
    return special.wofz(np.asarray(u) + 1j * a).real


@pytest.mark.parametrize("leaf, doc", [
    (voigt_function_tasitsiomi,
     "Voigt function Tasitsiomi approximation.\n\n:param u_X: u points.\n"
     ":param a: Normalized scaled parameter.\n:return: Distribution.\n"),
    (voigt_function,
     "Voigt function.\n\n:param u_X: u points.\n:param a: Normalized scaled parameter.\n"
     ":param Y: Number of integration points.\n:return: Distribution.\n"),
])
def test_function_docstrings(leaf, doc):
    assert doc_body(leaf.H_X) == doc
    assert leaf.__doc__ is None
    assert leaf.H_X.__module__ == leaf.__name__


def test_profile_docstring():
    assert doc_body(voigt_profile.V_E) == (
        "Voigt profile.\n\n:param H_E: Voigt function.\n:param sigma: Standard deviation.\n"
        ":return: Distribution.\n")
    assert voigt_profile.__doc__ is None


# --- Tasitsiomi ------------------------------------------------------------------------


def test_tasitsiomi_at_line_centre_is_exactly_one():
    for a in (0.0, 1e-4, 0.3, 5.0):
        assert voigt_function_tasitsiomi.H_X([0.0], a)[0] == 1.0


def test_tasitsiomi_core_and_symmetry():
    u = np.linspace(0.0, 0.92, 50)  # z <= 0: a Gaussian core whatever a is
    np.testing.assert_allclose(voigt_function_tasitsiomi.H_X(u, 0.7), np.exp(-u**2), rtol=1e-15)
    w = np.linspace(0.0, 12.0, 97)
    np.testing.assert_allclose(voigt_function_tasitsiomi.H_X(w, 0.0), np.exp(-w**2), rtol=1e-15, atol=0)
    np.testing.assert_array_equal(voigt_function_tasitsiomi.H_X(-w, 0.01), voigt_function_tasitsiomi.H_X(w, 0.01))


@pytest.mark.parametrize("a", [1e-4, 1e-3, 1e-2])
def test_tasitsiomi_approximates_the_faddeeva_function(a):
    u = np.linspace(-15.0, 15.0, 3001)
    np.testing.assert_allclose(voigt_function_tasitsiomi.H_X(u, a), _voigt_H(u, a), rtol=2.5e-2)


def test_tasitsiomi_bit_for_bit_in_the_stated_grouping():
    # z, then q in its grouping with pi = 3.141592653589793, q reset to 0
    # where z <= 0, then sqrt(pi) (q + exp(-u^2) / sqrt(pi)) with sqrt(pi)
    # stored as 1.772453850905516 (not the nearest double 1.7724538509055159)
    rng = np.random.default_rng(29)
    u = np.concatenate([rng.normal(size=60) * 4.0, [0.0, -0.5, 0.9246, 0.9248, 1.0, -30.0]])
    for a in (0.0, 1e-3, 0.37):
        expected = []
        for x in u:
            u2 = x * x
            z = (u2 - 0.855) / (u2 + 3.42)
            q = 0.0
            if z > 0:
                q = ((z * (1 + 21 / u2)) * (a / (3.141592653589793 * (u2 + 1)))) * \
                    (0.1117 + z * (4.421 + z * (-9.207 + 5.674 * z)))
            expected.append(1.772453850905516 * (q + math.exp(-u2) / 1.772453850905516))
        assert voigt_function_tasitsiomi.H_X(u, a).tolist() == expected


def test_tasitsiomi_calls():
    r = voigt_function_tasitsiomi.H_X(a=0.01, u_X=[1.0, 2.0])
    assert r.dtype == np.float64 and r.flags.writeable
    np.testing.assert_array_equal(r, voigt_function_tasitsiomi.H_X(np.array([1.0, 2.0]), 0.01))
    assert voigt_function_tasitsiomi.H_X([], 0.1).shape == (0,)


# --- numerical Voigt function -------------------------------------------------------


@pytest.mark.parametrize("a, Y", [(0.05, 20001), (0.5, 1000), (1.0, 4001), (3.0, 2001)])
def test_numerical_voigt_matches_the_faddeeva_function_on_a_wide_grid(a, Y):
    u = np.linspace(-10.0, 10.0, 401)  # the integral spans the points passed
    np.testing.assert_allclose(voigt_function.H_X(u, a, Y), _voigt_H(u, a), rtol=1e-6)


def test_numerical_voigt_default_and_keywords():
    u = np.linspace(-5.0, 5.0, 51)
    default = voigt_function.H_X(u, 0.2)
    np.testing.assert_array_equal(default, voigt_function.H_X(u, 0.2, 1000))
    np.testing.assert_array_equal(default, voigt_function.H_X(Y=1000, a=0.2, u_X=u))
    np.testing.assert_array_equal(voigt_function.H_X(u, 0.2, Y=50), voigt_function.H_X(list(u), 0.2, 50))
    assert not np.array_equal(default, voigt_function.H_X(u, 0.2, 999))
    assert default.dtype == np.float64 and default.ndim == 1 and default.flags.writeable


@pytest.mark.parametrize("Y", [1000.0, 3.5, "1000"])
def test_numerical_voigt_rejects_a_non_integer_Y(Y):
    with pytest.raises(TypeError):
        voigt_function.H_X([0.0, 1.0], 0.1, Y)


def test_numerical_voigt_rejects_a_negative_Y():
    with pytest.raises(ValueError, match=r"^math\.voigt_function\.H_X: Y is -1, expected at least 0$"):
        voigt_function.H_X([0.0, 1.0], 0.1, -1)
    with pytest.raises(ValueError, match=r"Y is -5"):
        voigt_function.H_X([], 0.1, Y=-5)


def test_numerical_voigt_edge_cases():
    assert voigt_function.H_X([], 0.1).shape == (0,)
    assert voigt_function.H_X([], 0.1, 0).shape == (0,)
    u = [-1.0, 0.0, 2.0]
    assert list(voigt_function.H_X(u, 0.1, 0)) == [0.0] * 3
    assert list(voigt_function.H_X(u, 0.1, 1)) == [0.0] * 3
    assert list(voigt_function.H_X([0.7], 0.3)) == [0.0]  # one point: zero span
    # a = 0: points on the grid (always the smallest and largest) give NaN,
    # points between grid points give 0
    r = voigt_function.H_X([-1.0, 0.123456, 1.0], 0.0, 4)
    assert math.isnan(r[0]) and r[1] == 0.0 and math.isnan(r[2])


def test_numerical_voigt_depends_on_the_span_of_the_points():
    u = np.array([-2.0, -1.0, 0.0, 1.0, 2.0])
    near = voigt_function.H_X(u, 0.3, 2001)
    wide = voigt_function.H_X(np.append(u, 30.0), 0.3, 2001)[:5]
    assert not np.array_equal(near, wide)
    # over [-2, 2] the Gaussian wings beyond the span are left out
    assert np.all(near < _voigt_H(u, 0.3))


# --- Voigt profile ----------------------------------------------------------------------


def test_profile_against_scipy():
    sigma, gamma = 0.8, 0.3
    x = np.linspace(-6.0, 6.0, 121)
    u, a = x / (sigma * math.sqrt(2.0)), gamma / (sigma * math.sqrt(2.0))
    V = voigt_profile.V_E(_voigt_H(u, a), sigma)
    # scipy's profile is normalised in x; ours takes H over u = x / (sigma sqrt 2)
    np.testing.assert_allclose(V, special.voigt_profile(x, sigma, gamma), rtol=1e-13)


def test_profile_edge_cases():
    assert voigt_profile.V_E([], 1.0).shape == (0,)
    assert voigt_profile.V_E([1.0], 1.0)[0] == 1.0 / (1.0 * 2.5066282746310002)
    r = voigt_profile.V_E([1.0, 0.0, -1.0], 0.0)
    assert r[0] == math.inf and math.isnan(r[1]) and r[2] == -math.inf
    np.testing.assert_array_equal(voigt_profile.V_E(sigma=2.0, H_E=[1.0, 3.0]), voigt_profile.V_E([1.0, 3.0], 2.0))


def test_numerical_voigt_sums_the_integrand_matrix_in_grid_order():
    # the integration grid is numpy's linspace from the smallest to the largest
    # point; each row of the N x Y integrand is summed by the trapezoidal rule
    # (k step + lo, the last point hi), also when the span leans to negative
    # u, where a grid counted back from hi would differ in the last bits
    for u, a, Y in [([-1.3, 0.2, 2.5, 0.9], 0.4, 7), ([-8.3, 0.1, 2.9, -3.3], 0.05, 400)]:
        y = np.linspace(min(u), max(u), Y)
        expected = []
        for ui in u:
            f = [math.exp(-(yk * yk)) / ((ui - yk) ** 2 + a * a) for yk in y]
            s = 0.0
            for k in range(Y - 1):
                s += ((f[k] + f[k + 1]) / 2) * (y[k + 1] - y[k])
            expected.append((a / 3.141592653589793) * s)
        assert voigt_function.H_X(u, a, Y).tolist() == expected
