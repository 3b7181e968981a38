"""Line optics: absorption coefficient, Doppler and natural widths, optical depth."""

import math
import os
import subprocess
import sys

import numpy as np
import pytest
from scipy import integrate

import ovinta
from ovinta.optics import absorption_coefficient, doppler_line_width, natural_line_width, optical_depth

from conftest import doc_body

AU_CM = 1.495978707e13  # one astronomical unit in cm
C_CM = 2.99792458e10  # speed of light in cm s-1
K_EV = 8.617333262e-05  # eV K-1


ALPHA_DOC = (
    "Absorption coefficients.\n\n:param {n}\n:param g_j: Statistical weight of level j in 1.\n"
    ":param g_i: Statistical weight of level i in 1.\n:param nu_ij: Frequency in s-1.\n"
    ":param A_ji: Spontaneous emission rate in s-1.\n:param H_E: Voigt function in s.\n"
    ":return: Absorption coefficients in au-1.\n"
)
TAU_DOC = (
    "Optical depth.\n\n:param x_X: Coordinates (positive, over single axis in ascending order) in au.\n"
    ":param {a}: Absorption coefficients in au-1.\n:return: Optical depth in 1.\n"
)

FUNCTIONS = [
    (absorption_coefficient, "Absorption coefficient.\n", "alpha_nu_E",
     ALPHA_DOC.format(n="n: Element number density in cm-3."),
     {"n": 1e8, "g_j": 6.0, "g_i": 2.0, "nu_ij": 2.466e15, "A_ji": 4.699e8, "H_E": [2e-12, 1e-13]}),
    (absorption_coefficient, "Absorption coefficient.\n", "alpha_nu_XE",
     ALPHA_DOC.format(n="n_X: Element number densities in cm-3."),
     {"n_X": [1e8, 3e7], "g_j": 6.0, "g_i": 2.0, "nu_ij": 2.466e15, "A_ji": 4.699e8, "H_E": [2e-12, 1e-13]}),
    (doppler_line_width, "Doppler line width.\n", "Delta_nu_D_X",
     "Doppler line widths.\n\n:param T_X: Temperatures in K.\n:param m_i: Mass in Da.\n"
     ":param nu_ij: Line center frequency in s-1.\n:return: Line width in s-1.\n",
     {"T_X": [1e4, 2e4], "m_i": 1.00794, "nu_ij": 2.466e15}),
    (natural_line_width, "Natural line width.\n", "Delta_nu_L",
     "Natural (Lorentz) line width.\n\n:param A_ji: Spontaneous emission rate in s-1.\n"
     ":return: Line width in s-1.\n",
     {"A_ji": 4.699e8}),
    (optical_depth, "Optical depth.\n", "tau", TAU_DOC.format(a="alpha_nu_X"),
     {"x_X": [1.0, 2.0, 4.0], "alpha_nu_X": [3.0, 1.0, 2.0]}),
    (optical_depth, "Optical depth.\n", "tau_E", TAU_DOC.format(a="alpha_nu_XE"),
     {"x_X": [1.0, 2.0, 4.0], "alpha_nu_XE": [[3.0, 1.0], [1.0, 1.0], [2.0, 5.0]]}),
]


@pytest.mark.parametrize("leaf, leaf_doc, name, doc, kwargs", FUNCTIONS, ids=[f[2] for f in FUNCTIONS])
def test_docstrings_names_and_calls(leaf, leaf_doc, name, doc, kwargs):
    func = getattr(leaf, name)
    assert leaf.__doc__ == leaf_doc
    assert doc_body(func) == doc
    assert func.__module__ == leaf.__name__
    positional = func(*kwargs.values())
    by_keyword = func(**dict(reversed(list(kwargs.items()))))
    np.testing.assert_array_equal(positional, by_keyword)
    if isinstance(positional, np.ndarray):
        assert positional.dtype == np.float64 and positional.flags.writeable
    else:
        assert isinstance(positional, float)
    with pytest.raises(TypeError):
        func(*kwargs.values(), 1.0)
    with pytest.raises(TypeError):
        func(*(["x"] + list(kwargs.values())[1:]))


def test_optics_group_has_no_docstring():
    assert ovinta.optics.__doc__ is None
    assert [n for n in vars(ovinta.optics) if not n.startswith("_")] == [
        "absorption_coefficient", "doppler_line_width", "natural_line_width", "optical_depth"]


# --- absorption coefficient -----------------------------------------------------------


def test_absorption_coefficient_hand_computed_in_inverse_au():
    # Lyman alpha-like line: n = 1e8 cm-3, g_j / g_i = 3, A = 4.699e8 s-1,
    # nu = 2.466e15 s-1, H = 2e-12 s:
    # c^2 / (8 pi nu^2) = 8.98755e20 / 1.52833e32 = 5.88060e-12 cm2
    # alpha = 1e8 * 3 * 4.699e8 * 5.88060e-12 * 2e-12 = 1.65795e-6 cm-1
    # and one au is 1.495978707e13 cm, so alpha = 2.48026e7 au-1.
    alpha = absorption_coefficient.alpha_nu_E(1e8, 6.0, 2.0, 2.466e15, 4.699e8, [2e-12])
    assert alpha[0] == pytest.approx(2.48026e7, rel=1e-5)
    per_cm = 1e8 * 3.0 * 4.699e8 * C_CM**2 / (8 * math.pi * 2.466e15**2) * 2e-12
    assert alpha[0] == pytest.approx(per_cm * AU_CM, rel=1e-7)


def test_absorption_coefficient_order_of_operations():
    # s = (((A_ji / 6.684587e-14) g_j) / g_i) c^2, d = nu_ij^2 8 pi,
    # alpha = ((s / d) n) H_E, bit for bit; the cm-to-au factor divides in
    # the first step
    rng = np.random.default_rng(31)
    H_E = rng.uniform(0.0, 1e-11, 7)
    n_X = rng.uniform(1.0, 1e12, 5)
    lines = [(6.0, 2.0, 2.466e15, 4.699e8)] + [
        (float(rng.integers(1, 10)), float(rng.integers(1, 10)), rng.uniform(1e14, 1e16), rng.uniform(1e5, 1e9))
        for _ in range(20)]
    for g_j, g_i, nu, A in lines:
        s = (((A / 6.684587e-14) * g_j) / g_i) * 8.987551787368177e20
        d = (nu * nu) * 25.132741228718345
        expected = [[((s / d) * n) * h for h in H_E] for n in n_X]
        assert absorption_coefficient.alpha_nu_XE(n_X, g_j, g_i, nu, A, H_E).tolist() == expected
        assert absorption_coefficient.alpha_nu_E(n_X[0], g_j, g_i, nu, A, H_E).tolist() == expected[0]


def test_absorption_coefficient_scales_and_shapes():
    H_E = np.array([1e-12, 3e-12, 0.0, 2e-13])
    n_X = np.array([1e6, 2e9, 0.0])
    line = (3.0, 1.0, 1e15, 1e8)
    M = absorption_coefficient.alpha_nu_XE(n_X, *line, H_E)
    assert M.shape == (3, 4)
    for i, n in enumerate(n_X):
        np.testing.assert_array_equal(M[i], absorption_coefficient.alpha_nu_E(n, *line, H_E))
    row = absorption_coefficient.alpha_nu_E(1.0, *line, H_E)
    np.testing.assert_allclose(row / H_E[0], H_E / H_E[0] * (row[0] / H_E[0]), rtol=1e-15)
    assert absorption_coefficient.alpha_nu_E(1e6, *line, []).shape == (0,)
    assert absorption_coefficient.alpha_nu_XE(n_X, *line, []).shape == (3, 0)
    assert absorption_coefficient.alpha_nu_XE([], *line, H_E).shape == (0, 4)


def test_absorption_coefficient_degenerate_line_data():
    assert np.all(np.isinf(absorption_coefficient.alpha_nu_E(1.0, 3.0, 1.0, 0.0, 1e8, [1e-12, 2e-12])))
    assert np.all(np.isinf(absorption_coefficient.alpha_nu_E(1.0, 3.0, 0.0, 1e15, 1e8, [1e-12])))
    assert math.isnan(absorption_coefficient.alpha_nu_E(1.0, 0.0, 0.0, 1e15, 1e8, [1e-12])[0])


# --- line widths -------------------------------------------------------------------------


def test_doppler_width_closed_form():
    T = np.array([0.0, 100.0, 1e4, 1e6])
    m_i, nu = 15.999, 3.0e15
    expected = nu * np.sqrt(2 * K_EV * T / (m_i * 938.27e6))
    np.testing.assert_allclose(doppler_line_width.Delta_nu_D_X(T, m_i, nu), expected, rtol=1e-14)
    assert doppler_line_width.Delta_nu_D_X([0.0], 1.0, 1e15)[0] == 0.0
    assert math.isnan(doppler_line_width.Delta_nu_D_X([-1.0], 1.0, 1e15)[0])
    assert doppler_line_width.Delta_nu_D_X([], 1.0, 1e15).shape == (0,)


def test_doppler_width_order_of_operations():
    # sqrt((2k T) / (m_i * 938270000)) * nu, bit for bit
    T = np.random.default_rng(37).uniform(10.0, 1e7, 50)
    m_i, nu = 24.305, 1.07e15
    expected = [math.sqrt((0.00017234666524 * t) / (m_i * 938270000.0)) * nu for t in T]
    assert doppler_line_width.Delta_nu_D_X(T, m_i, nu).tolist() == expected


def test_natural_width_works_without_numpy():
    code = (
        "import sys; sys.modules['numpy'] = None\n"
        "import ovinta\n"
        "r = ovinta.optics.natural_line_width.Delta_nu_L(4.699e8)\n"
        "assert type(r) is float and r == 4.699e8 / 6.283185307179586, r\n"
        "print('ok')\n"
    )
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([os.path.dirname(ovinta.__file__)] + [p for p in sys.path if p]))
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env, timeout=120)
    assert result.returncode == 0 and result.stdout == "ok\n", result.stderr


def test_natural_width():
    assert natural_line_width.Delta_nu_L(6.283185307179586) == 1.0
    assert natural_line_width.Delta_nu_L(A_ji=4.699e8) == pytest.approx(4.699e8 / (2 * math.pi), rel=1e-15)
    assert natural_line_width.Delta_nu_L(7) == 7 / 6.283185307179586


# --- optical depth -------------------------------------------------------------------------


def test_optical_depth():
    assert optical_depth.tau([1.0, 2.0], [5.0, 5.0]) == 5.0
    assert optical_depth.tau([], []) == optical_depth.tau([1.0], [3.0]) == 0.0
    assert optical_depth.tau([2.0, 1.0], [5.0, 5.0]) == -5.0
    rng = np.random.default_rng(2)
    x = np.cumsum(rng.uniform(0.0, 0.1, 200)) + 1.0
    alpha = rng.uniform(0.0, 10.0, 200)
    assert optical_depth.tau(x, alpha) == pytest.approx(integrate.trapezoid(alpha, x), rel=1e-13)
    # longer coordinates: the extra ones are not read
    assert optical_depth.tau([1.0, 2.0, 9.0], [5.0, 5.0]) == 5.0


def test_optical_depth_per_node():
    rng = np.random.default_rng(4)
    x = np.linspace(1.0, 2.0, 30)
    M = absorption_coefficient.alpha_nu_XE(rng.uniform(1e3, 1e6, 30), 3.0, 1.0, 1e15, 1e8,
                                           rng.uniform(0.0, 1e-12, 5))
    t = optical_depth.tau_E(x, M)
    assert t.shape == (5,)
    np.testing.assert_array_equal(t, [optical_depth.tau(x, M[:, e]) for e in range(5)])
    assert optical_depth.tau_E(x, np.zeros((30, 0))).shape == (0,)
    np.testing.assert_array_equal(optical_depth.tau_E([], np.zeros((0, 3))), np.zeros(3))


def test_optical_depth_rejects_short_coordinates():
    with pytest.raises(ValueError, match=r"^optics\.optical_depth\.tau: x_X has 1 entries, expected at least 2$"):
        optical_depth.tau([1.0], [1.0, 2.0])
    with pytest.raises(ValueError, match=r"^optics\.optical_depth\.tau_E: x_X has 2 entries, expected at least 3$"):
        optical_depth.tau_E([1.0, 2.0], np.ones((3, 2)))
