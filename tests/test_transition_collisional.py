"""Collisional excitation by electrons from effective collision strengths,
and de-excitation from it by detailed balance."""

import math
import re

import numpy as np
import pytest

import ovinta

from conftest import EMPTY

ce = ovinta.transition.collisional_excitation
cd = ovinta.transition.collisional_deexcitation
C = 8.62913210858377e-06  # cm3 s-1 K^0.5
k = 8.617333262e-05  # eV K-1


def bare(T, N_e, g_i, E_ij):
    """The rate with Y = 1."""
    return C * N_e / (g_i * np.sqrt(T)) * np.exp(-E_ij / (k * T))


def table(*pairs):
    return np.array(pairs, dtype=float).T


# ---------------------------------------------------------------- excitation


def test_power_law_between_two_temperatures():
    # Y = T / 1000 between (1000, 1) and (4000, 4): Y(2000) = 2.
    R = ce.R_ij(2000.0, 1.0, 1.0, 0.0, table((1000, 1), (4000, 4)))
    assert R == pytest.approx(2 * C / np.sqrt(2000.0), rel=1e-14)


def test_no_data_means_y_of_one():
    R = ce.R_ij(12000.0, 1e9, 3.0, 2.5, EMPTY)
    assert R == pytest.approx(bare(12000.0, 1e9, 3.0, 2.5), rel=1e-14)


@pytest.mark.parametrize(
    "T, Y",
    [
        (500.0, 2.0),  # below the table: first value
        (1000.0, 2.0),  # first temperature
        (10000.0, 5.0),  # last temperature
        (1e6, 5.0),  # above the table: last value
    ],
)
def test_values_at_and_beyond_the_ends_of_the_table(T, Y):
    R = ce.R_ij(T, 1e8, 2.0, 1.0, table((1000, 2), (3000, 3), (10000, 5)))
    assert R == pytest.approx(Y * bare(T, 1e8, 2.0, 1.0), rel=1e-13)


@pytest.mark.parametrize("T", [10.0, 300.0, 1e5])
def test_a_single_column_holds_at_every_temperature(T):
    assert ce.R_ij(T, 1.0, 1.0, 0.0, table((300, 0.7))) == pytest.approx(0.7 * bare(T, 1.0, 1.0, 0.0), rel=1e-13)


def test_no_electrons_no_excitation():
    assert ce.R_ij(5000.0, 0.0, 1.0, 1.0, table((1000, 1), (4000, 4))) == 0.0


@pytest.mark.parametrize("T", [500.0, 1000.0, 1500.0, 2000.0, 3000.0, 4000.0, 9000.0])
def test_collision_strengths_of_zero_give_zero_rates_not_nan(T):
    zeros = table((1000, 0), (2000, 0), (4000, 0))
    assert ce.R_ij(T, 1e10, 1.0, 0.5, zeros) == 0.0
    # A zero at one end only: the rate stays finite and non-negative.
    R = ce.R_ij(T, 1e10, 1.0, 0.5, table((1000, 0), (2000, 1), (4000, 2)))
    assert np.isfinite(R) and R >= 0.0


@pytest.mark.parametrize("T", [1000.0, 1999.0, 2000.0, 2500.0, 4000.0])
def test_repeated_temperatures_give_finite_rates(T):
    t = table((1000, 1), (2000, 2), (2000, 3), (4000, 4))
    R = ce.R_ij(T, 1.0, 1.0, 0.0, t)
    Y = R / bare(T, 1.0, 1.0, 0.0)
    assert np.isfinite(R) and 1.0 - 1e-12 <= Y <= 4.0 + 1e-12


def test_a_descending_table_is_read_as_the_ascending_one():
    t = table((1000, 1.0), (2000, 1.7), (5000, 2.2), (20000, 3.1))
    for T in (800.0, 1000.0, 1234.5, 2000.0, 4000.0, 20000.0, 30000.0):
        assert ce.R_ij(T, 1e9, 2.0, 1.3, t[:, ::-1]) == ce.R_ij(T, 1e9, 2.0, 1.3, t)


def ion(K=3):
    g_K = np.array([2.0, 4.0, 6.0])[:K]
    E_K = np.array([0.0, 1.1, 3.4])[:K]
    f = [[EMPTY] * K for _ in range(K)]
    if K >= 2:
        f[0][1] = table((1000, 0.5), (10000, 0.9), (100000, 1.2))
    if K >= 3:
        f[1][2] = table((5000, 3.0), (50000, 2.0))
        f[2][0] = table((1000, np.nan))  # below the diagonal: never read
    return g_K, E_K, f


def test_term_form_fills_the_upper_triangle_from_the_scalar_form():
    g_K, E_K, f = ion()
    R = ce.R_KK(8000.0, 1e11, g_K, E_K, f)
    for i in range(3):
        for j in range(3):
            expected = ce.R_ij(8000.0, 1e11, g_K[i], E_K[j] - E_K[i], f[i][j]) if i < j else 0.0
            assert R[i, j] == expected


def test_one_term_ion():
    for f in ([[EMPTY]], []):
        R = ce.R_KK(8000.0, 1e11, np.array([2.0]), np.array([0.0]), f)
        assert R.shape == (1, 1) and R[0, 0] == 0.0


def test_element_and_point_forms_repeat_the_term_form():
    g_K, E_K, f = ion()
    g1, E1, f1 = ion(1)
    g_ZK, E_ZK, f_ZKK = [g_K, g1], [E_K, E1], [f, f1]
    T_X = np.array([3000.0, 8000.0, 3000.0, 2e5])
    N_e_X = np.array([1e8, 1e11, 1e8, 1.0])
    points = ce.R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_ZKK)
    assert len(points) == 4
    for T, N_e, point in zip(T_X, N_e_X, points):
        element = ce.R_ZKK(T, N_e, g_ZK, E_ZK, f_ZKK)
        assert len(point) == len(element) == 2
        np.testing.assert_array_equal(point[0], ce.R_KK(T, N_e, g_K, E_K, f))
        for a, b in zip(point, element):
            np.testing.assert_array_equal(a, b)
    assert ce.R_XZKK(np.zeros(0), np.zeros(0), g_ZK, E_ZK, f_ZKK) == []
    assert ce.R_ZKK(1e4, 1.0, [], [], []) == []


# ---------------------------------------------------------------- de-excitation


def test_detailed_balance_with_boltzmann_populations():
    g_K, E_K, f = ion()
    for T in (2000.0, 8000.0, 60000.0):
        up = ce.R_KK(T, 1e10, g_K, E_K, f)
        down = cd.R_KK(T, up, g_K, E_K)
        n = g_K * np.exp(-E_K / (k * T))
        for i in range(3):
            for j in range(i + 1, 3):
                assert n[i] * up[i, j] == pytest.approx(n[j] * down[j, i], rel=1e-13)
                # The Boltzmann factors cancel: no temperature dependence but T^-0.5 Y.
                Y = up[i, j] / bare(T, 1e10, g_K[i], E_K[j] - E_K[i])
                assert down[j, i] == pytest.approx(C * 1e10 * Y / (g_K[j] * np.sqrt(T)), rel=1e-13)
        assert not np.triu(down).any()


@pytest.mark.parametrize(
    "T, R_ij, g_i, g_j, E_ij",
    [(5000.0, 3.0e-2, 2.0, 6.0, 1.7), (120.0, 7.7e-30, 5.0, 3.0, 0.9), (2e5, 1e3, 1.0, 1.0, 40.0)],
)
def test_de_excitation_order_of_operations(T, R_ij, g_i, g_j, E_ij):
    # ((exp(E / (T k)) R_ij) g_i) / g_j with the exponent formed as E / (T k).
    assert cd.R_x_z_ji(T, R_ij, g_i, g_j, E_ij) == ((math.exp(E_ij / (T * k)) * R_ij) * g_i) / g_j


@pytest.mark.parametrize("T", [700.0, 2000.0, 3333.3, 4000.0, 8000.0])
def test_excitation_order_of_operations(T):
    # (((N_e C) T^-0.5) / g_i) exp(-E / (T k)) Y: inside the table Y = 10 to the
    # power of the line through the logarithms; at and outside its ends the end
    # values themselves.
    t = table((1000, 0.8), (3000, 1.9), (4000, 2.3))
    lx, ly = np.log10(t[0]).tolist(), np.log10(t[1]).tolist()
    if T < 1000.0:
        Y = 0.8
    elif T >= 4000.0:
        Y = 2.3
    else:
        i = 0 if T < 3000.0 else 1
        x = math.log10(T)
        Y = 10.0 ** (((lx[i + 1] - x) * ly[i] + (x - lx[i]) * ly[i + 1]) / (lx[i + 1] - lx[i]))
    N_e, g_i, E_ij = 3.3e10, 4.0, 2.1
    q = ((N_e * C) * T**-0.5) / g_i
    assert ce.R_ij(T, N_e, g_i, E_ij, t) == math.exp(-E_ij / (T * k)) * q * Y


def test_equal_energies():
    assert cd.R_x_z_ji(5000.0, 3.0, 2.0, 6.0, 0.0) == 3.0 * 2.0 / 6.0


def test_zero_excitation_gives_zero_also_where_the_boltzmann_factor_overflows():
    with np.errstate(over="ignore"):
        assert np.isinf(np.exp(np.float64(50.0) / (10.0 * k)))
    assert cd.R_x_z_ji(10.0, 0.0, 1.0, 3.0, 50.0) == 0.0
    g_K, E_K, _ = ion()
    E_K = E_K * 1000.0
    down = cd.R_KK(10.0, np.zeros((3, 3)), g_K, E_K)
    assert not down.any() and np.isfinite(down).all()


# Cold gas: exp(E_ij / (T k)) overflows while R_ij, which carries
# exp(-E_ij / (T k)), is tiny. The reference is the same product of the same
# doubles in 50-digit arithmetic.
@pytest.mark.parametrize(
    "T, R_ij, g_i, g_j, E_ij",
    [
        (20.0, 1e-300, 2.0, 6.0, 1.5),  # exponent 870
        (300.0, 4e-308, 5.0, 3.0, 18.5),  # 716, the product only just past the largest double
        (10.0, 5e-320, 1.0, 9.0, 0.62),  # a subnormal excitation rate
        (1.0, 3e-300, 4.0, 1.0, 0.0612),  # 710.2
        (20.0, 1e-10, 1.0, 1.0, 1.5),  # a rate past the largest double stays infinite
    ],
)
def test_de_excitation_in_cold_gas_is_formed_without_overflow(T, R_ij, g_i, g_j, E_ij):
    mpmath = pytest.importorskip("mpmath")
    with mpmath.workdps(50):
        M = mpmath.mpf
        exact = mpmath.exp(M(E_ij) / (M(T) * M(k))) * M(R_ij) * M(g_i) / M(g_j)
        assert mpmath.exp(M(E_ij) / (M(T) * M(k))) > M(np.finfo(float).max)
        reference = float(exact) if exact < M(np.finfo(float).max) else math.inf
    assert cd.R_x_z_ji(T, R_ij, g_i, g_j, E_ij) == pytest.approx(reference, rel=1e-12)
    down = cd.R_KK(T, np.array([[0.0, R_ij], [0.0, 0.0]]), np.array([g_i, g_j]), np.array([0.0, E_ij]))
    assert down[1, 0] == pytest.approx(reference, rel=1e-12)


def test_de_excitation_reads_only_the_upper_triangle():
    R_KK = np.array([[np.nan, 1.0, 2.0], [np.nan, np.nan, 3.0], [np.nan, np.nan, np.nan]])
    g_K, E_K, _ = ion()
    down = cd.R_KK(9000.0, R_KK, g_K, E_K)
    assert np.isfinite(down).all()
    assert down[2, 1] == cd.R_x_z_ji(9000.0, 3.0, g_K[1], g_K[2], E_K[2] - E_K[1])


def test_de_excitation_element_and_point_forms():
    g_K, E_K, f = ion()
    T_X = np.array([4000.0, 20000.0])
    up = ce.R_XZKK(T_X, np.array([1e9, 1e12]), [g_K], [E_K], [f])
    down = cd.R_XZKK(T_X, up, [g_K], [E_K])
    for T, u, d in zip(T_X, up, down):
        np.testing.assert_array_equal(d[0], cd.R_ZKK(T, u, [g_K], [E_K])[0])
        np.testing.assert_array_equal(d[0], cd.R_KK(T, u[0], g_K, E_K))
    assert cd.R_XZKK(np.zeros(0), [], [g_K], [E_K]) == []
    assert cd.R_ZKK(1e4, [], [], []) == []


# ---------------------------------------------------------------- sizes


def _rejects(call, function, argument):
    with pytest.raises(ValueError, match="^" + re.escape(f"transition.{function}: {argument} ")):
        call()


def test_short_arguments_are_rejected():
    g_K, E_K, f = ion()
    _rejects(lambda: ce.R_KK(1e4, 1.0, g_K, E_K[:2], f), "collisional_excitation.R_KK", "E_K")
    _rejects(lambda: ce.R_KK(1e4, 1.0, g_K, E_K, f[:2]), "collisional_excitation.R_KK", "f_vs_T_KK")
    _rejects(lambda: ce.R_KK(1e4, 1.0, g_K, E_K, [f[0], f[1][:2], f[2]]), "collisional_excitation.R_KK", "f_vs_T_KK[1]")
    _rejects(lambda: ce.R_ZKK(1e4, 1.0, [g_K], [E_K], []), "collisional_excitation.R_ZKK", "f_vs_T_ZKK")
    _rejects(lambda: ce.R_ZKK(1e4, 1.0, [g_K], [], [f]), "collisional_excitation.R_ZKK", "E_ZK")
    _rejects(lambda: ce.R_ZKK(1e4, 1.0, [g_K], [E_K], [f[:1]]), "collisional_excitation.R_ZKK", "f_vs_T_ZKK[0]")
    _rejects(lambda: ce.R_XZKK(np.ones(2), np.ones(1), [g_K], [E_K], [f]), "collisional_excitation.R_XZKK", "N_e_X")
    _rejects(lambda: cd.R_KK(1e4, np.zeros((3, 2)), g_K, E_K), "collisional_deexcitation.R_KK", "R_KK")
    _rejects(lambda: cd.R_KK(1e4, np.zeros((2, 2)), g_K, E_K), "collisional_deexcitation.R_KK", "R_KK")
    _rejects(lambda: cd.R_KK(1e4, np.zeros((3, 3)), g_K, E_K[:1]), "collisional_deexcitation.R_KK", "E_K")
    _rejects(lambda: cd.R_ZKK(1e4, [], [g_K], [E_K]), "collisional_deexcitation.R_ZKK", "R_ZKK")
    _rejects(lambda: cd.R_XZKK(np.ones(2), [[np.zeros((3, 3))]], [g_K], [E_K]), "collisional_deexcitation.R_XZKK", "R_XZKK")
    _rejects(lambda: cd.R_XZKK(np.ones(1), [[np.zeros((2, 2))]], [g_K], [E_K]), "collisional_deexcitation.R_XZKK", "R_XZKK[0][0]")
