"""The standard approximations the element-data generator shares
(tools/approximations.py), against closed forms and known values."""

import math
import pathlib
import sys
from decimal import Decimal

import pytest

pytest.importorskip("scipy")
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tools"))
import approximations as ap  # noqa: E402


@pytest.mark.parametrize("y, value", [
    (1.0, 0.5963473623231940),  # e E1(1), E1(1) = 0.21938393439552027
    (0.01, 4.0379295765381135 * math.exp(0.01)),  # E1(0.01)
    (10.0, 0.09156333393978809),
])
def test_exp_E1_known_values(y, value):
    assert ap.exp_E1(y) == pytest.approx(value, rel=1e-14)


@pytest.mark.parametrize("y", [699.999, 700.0, 1000.0, 1e4])
def test_exp_E1_on_both_sides_of_the_overflow_of_e_y(y):
    # asymptotic series 1/y (1 - 1/y + 2/y^2 - 6/y^3 + 24/y^4)
    series = (1 - 1 / y + 2 / y**2 - 6 / y**3 + 24 / y**4) / y
    assert ap.exp_E1(y) == pytest.approx(series, rel=1e-12)


def test_van_regemorter():
    g, f, dE, T = 3.0, 0.2, 2.0, 8000.0
    y = dE / (T * ap.BOLTZMANN_EV)
    expected = 8 * math.pi / math.sqrt(3) * g * f * ap.RYDBERG_EV / dE * 0.276 * ap.exp_E1(y)
    assert ap.van_regemorter(g, f, dE, T) == pytest.approx(expected, rel=1e-14)
    # ions: P never below 0.2 (here 0.276 e^y E1(y) is about 0.015)
    P_ion = ap.van_regemorter(g, f, dE, T, ion=True) / (expected / (0.276 * ap.exp_E1(y)))
    assert P_ion == pytest.approx(0.2, rel=1e-14)


def test_kramers_f_equals_the_textbook_form():
    for n_i, n_j in [(1.0, 2.0), (1.7, 2.3), (2.0, 2.001)]:
        textbook = 32 / (3 * math.sqrt(3) * math.pi) / (n_i**5 * n_j**3) / (
            1 / n_i**2 - 1 / n_j**2) ** 3
        assert ap.kramers_f(n_i, n_j) == pytest.approx(textbook, rel=1e-9)
    # hydrogen Lyman alpha: 1 / (2^3 (3/4)^3) = 8/27 of the constant (0.581; quantum value 0.416)
    assert ap.kramers_f(1.0, 2.0) == pytest.approx(32 / (3 * math.sqrt(3) * math.pi) * 8 / 27)
    assert ap.effective_n(13.6 - 13.605693122994 / 4, 13.6) == pytest.approx(2.0)
    assert ap.effective_n(0.0, 4 * 13.605693122994, charge=1) == pytest.approx(1.0)


def test_hydrogenic_energy_and_cross_section():
    assert ap.hydrogenic_energy(Decimal("13.605693122994"), 2) == Decimal("10.2042698422455")
    sigma = ap.kramers_sigma(Decimal(2), 1, Decimal("1e15"), Decimal("2e15"))
    assert sigma == Decimal("7.91e-18") * Decimal(2) / 4 / 8


def test_clip_and_loglog():
    assert [ap.clip(v, "0.1", "10") for v in ("0.05", "0.1", "3", "10", "12")] == [
        "0.1", "0.1", "3", "10", "10"]
    assert ap.loglog_between(10.0, 1.0, 1.0, 100.0, 1e4) == pytest.approx(100.0)
    xs, ys = [1.0, 10.0, 100.0], [1.0, 100.0, 10.0]
    assert ap.loglog_interpolate(0.5, xs, ys) == 1.0
    assert ap.loglog_interpolate(10.0, xs, ys) == 100.0
    assert ap.loglog_interpolate(math.sqrt(1000.0), xs, ys) == pytest.approx(math.sqrt(1000.0))
    assert ap.loglog_interpolate(500.0, xs, ys) == 10.0


def test_multiplet_f():
    # two levels of the lower term (g 2 and 4), one of the upper (g 2)
    levels = {(0.0, 2): 0, (10.0, 4): 0, (5000.0, 2): 1}
    lines = [(0.0, 2, 5000.0, 2, 0.3), (10.0, 4, 5000.0, 2, 0.1), (0.0, 2, 10.0, 4, 1e-6)]
    f, used = ap.multiplet_f(lines, lambda E, g: levels.get((E, g)), {0: 6, 1: 2},
                             lambda i, j: i != j)
    assert used == 2 and f == {(0, 1): pytest.approx((2 * 0.3 + 4 * 0.1) / 6)}


def test_read_topbase():
    text = "\n".join([
        " header",
        "  2 0 0 1",
        "  1 3",
        " -5.0E-01",
        "  0.5 1.0E+01",
        "  0.6 9.0E+00",
        "  0.7 8.0E+00",
        "  4 1 1 2",
        "  1 1",
        " -2.5E-01",
        "  0.3 2.0E+00",
        "  0 0 0 0",
    ])
    states = ap.read_topbase(text)
    assert list(states) == [(200, 1), (411, 2)]
    assert states[(200, 1)] == ("-5.0E-01", [("0.5", "1.0E+01"), ("0.6", "9.0E+00"),
                                             ("0.7", "8.0E+00")])
    assert states[(411, 2)] == ("-2.5E-01", [("0.3", "2.0E+00")])


def test_upsilon_from_rate_inverts_the_rate():
    g_i, dE, T, Y = 4.0, 2.5, 10000.0, 1.7
    q = ap.RATE_CONSTANT * T**-0.5 * Y / g_i * math.exp(-dE / (T * ap.BOLTZMANN_EV))
    assert ap.upsilon_from_rate(q, g_i, dE, T) == pytest.approx(Y, rel=1e-13)
