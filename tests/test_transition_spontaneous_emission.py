"""Spontaneous emission: Einstein coefficients from oscillator strengths, and
the term, element and point forms that every transition process shares."""

import re

import numpy as np
import pytest

import ovinta

se = ovinta.transition.spontaneous_emission
A = 43391988.531763464  # s-1 eV-2


@pytest.mark.parametrize(
    "g_j, expected",
    [
        (6.0, 6.2649e8),  # 2p 2P -> 1s 2S: the measured A of the 2p term
        (8.0, 4.699e8),  # the whole n = 2 level (g = 2 n^2) -> n = 1
    ],
)
def test_lyman_alpha(g_j, expected):
    # f = 0.4162 of 1s -> 2p, E = 10.1988 eV (121.567 nm), g_i = 2.
    assert se.R_ji(0.4162, 2.0, g_j, 10.19880) == pytest.approx(expected, rel=2e-3)


def test_two_terms():
    R = se.R_KK(np.array([[0.0, 1.0], [0.0, 0.0]]), np.array([1.0, 3.0]), np.array([0.0, 1.0]))
    assert R[1, 0] == A / 3
    assert R[0, 0] == R[0, 1] == R[1, 1] == 0.0


@pytest.mark.parametrize(
    "f_ij, g_i, g_j, E_ij",
    [(0.4162, 2.0, 8.0, 10.1988), (0.1, 3.0, 7.0, 0.7), (1e-5, 9.0, 5.0, 123.456), (0.31, 1.0, 3.0, -2.2)],
)
def test_order_of_operations(f_ij, g_i, g_j, E_ij):
    # ((f A g_i) / g_j) E^2, the product taken left to right, the square by pow.
    expected = ((f_ij * A * g_i) / g_j) * E_ij**2.0
    assert se.R_ji(f_ij, g_i, g_j, E_ij) == expected
    R = se.R_KK(np.array([[0.0, f_ij], [0.0, 0.0]]), np.array([g_i, g_j]), np.array([1.5, 1.5 + E_ij]))
    assert R[1, 0] == ((f_ij * A * g_i) / g_j) * ((1.5 + E_ij) - 1.5) ** 2.0


def test_scalar_form_scales_with_the_square_of_the_energy_and_the_weight_ratio():
    assert se.R_ji(0.5, 2.0, 4.0, 3.0) == pytest.approx(0.5 * A * 2.0 / 4.0 * 9.0, rel=1e-15)
    assert se.R_ji(0.5, 2.0, 4.0, -3.0) == se.R_ji(0.5, 2.0, 4.0, 3.0)
    assert se.R_ji(0.0, 2.0, 4.0, 3.0) == 0.0


def test_only_the_upper_triangle_of_f_is_read_and_only_the_lower_triangle_written():
    K = 4
    rng = np.random.default_rng(1)
    f_KK = np.full((K, K), np.nan)
    f_KK[np.triu_indices(K, 1)] = rng.uniform(0.0, 1.0, K * (K - 1) // 2)
    g_K = np.array([2.0, 4.0, 6.0, 2.0])
    E_K = np.array([0.0, 1.5, 2.0, 7.25])
    R = se.R_KK(f_KK, g_K, E_K)
    for i in range(K):
        for j in range(K):
            if i > j:
                assert R[i, j] == se.R_ji(f_KK[j, i], g_K[j], g_K[i], E_K[i] - E_K[j])
            else:
                assert R[i, j] == 0.0


@pytest.mark.parametrize("K, f_KK", [(0, np.zeros((0, 0))), (1, np.zeros((0, 0))), (1, np.ones((1, 1)))])
def test_no_pairs(K, f_KK):
    R = se.R_KK(f_KK, np.ones(K), np.zeros(K))
    assert R.shape == (K, K) and not R.any()


def test_energies_in_the_wrong_order_still_fill_row_j():
    R = se.R_KK(np.array([[0.0, 1.0], [0.0, 0.0]]), np.array([1.0, 1.0]), np.array([2.0, 0.0]))
    assert R[1, 0] == pytest.approx(4 * A) and R[0, 1] == 0.0


def test_longer_arguments_are_allowed_and_their_extra_entries_unread():
    f_KK = np.array([[0.0, 1.0, np.nan], [0.0, 0.0, np.nan], [np.nan, np.nan, np.nan]])
    R = se.R_KK(f_KK, np.array([1.0, 3.0]), np.array([0.0, 1.0, np.nan]))
    assert R.shape == (2, 2) and R[1, 0] == pytest.approx(A / 3)


def test_element_and_point_forms():
    f = [np.array([[0.0, 1.0], [0.0, 0.0]]), np.zeros((0, 0))]
    g = [np.array([1.0, 3.0]), np.array([1.0])]
    E = [np.array([0.0, 1.0]), np.array([0.0])]
    M = se.R_ZKK(f, g, E)
    assert len(M) == 2
    np.testing.assert_array_equal(M[0], se.R_KK(f[0], g[0], E[0]))
    np.testing.assert_array_equal(M[1], np.zeros((1, 1)))
    assert se.R_ZKK([], [], []) == []

    P = se.R_XZKK(np.array([5.0, -1.0, 0.0]), f, g, E)
    assert len(P) == 3
    for point in P:
        assert len(point) == 2
        for a, b in zip(point, M):
            np.testing.assert_array_equal(a, b)
    P[0][0][1, 0] = -1.0  # the copies are independent of each other
    assert P[1][0][1, 0] == M[0][1, 0]
    assert se.R_XZKK(np.zeros(0), f, g, E) == []


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: se.R_KK(np.zeros((1, 1)), np.ones(2), np.zeros(2)), "f_KK"),
        (lambda: se.R_KK(np.zeros((2, 3)), np.ones(2), np.zeros(2)), "f_KK"),
        (lambda: se.R_KK(np.zeros((2, 2)), np.ones(2), np.zeros(1)), "E_K"),
        (lambda: se.R_ZKK([np.zeros((2, 2))], [np.ones(2), np.ones(1)], [np.zeros(2), np.zeros(1)]), "f_ZKK"),
        (lambda: se.R_ZKK([np.zeros((2, 2))], [np.ones(2)], []), "E_ZK"),
        (lambda: se.R_ZKK([np.zeros((2, 2)), np.zeros((1, 1))], [np.ones(2), np.ones(3)], [np.zeros(2), np.zeros(3)]), "f_ZKK[1]"),
        (lambda: se.R_XZKK(np.zeros(2), [np.zeros((2, 2))], [np.ones(2)], [np.zeros(1)]), "E_ZK[0]"),
    ],
)
def test_short_arguments_are_rejected(call, message):
    with pytest.raises(ValueError, match=r"^transition\.spontaneous_emission\.R_\w+: " + re.escape(message) + " "):
        call()
