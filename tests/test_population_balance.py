"""NLTE balance equation: rate matrix S, rate operator Q, implicit step P."""

import re
from fractions import Fraction

import numpy as np
import pytest
import scipy.linalg

import ovinta

from conftest import argument_names, user_doc

be = ovinta.population.balance_equation

# Small blocks for layouts and size checks.
M2, M1 = np.zeros((2, 2)), np.zeros((1, 1))
V2, V1, V0 = np.zeros(2), np.zeros(1), np.zeros(0)


def random_element(rng, K_Z, last_empty=True):
    """Non-negative rates of an element with stages of K_Z terms."""
    R_ij, R_ji, R_ik, R_ki, n = [], [], [], [], []
    for z, K in enumerate(K_Z):
        rates = rng.uniform(0.0, 1.0, (K, K)) * 10.0 ** rng.uniform(-3, 3, (K, K))
        R_ij.append(np.triu(rates, 1))
        R_ji.append(np.tril(rates, -1))
        last = z == len(K_Z) - 1
        size = 0 if last and last_empty else K
        R_ik.append(rng.uniform(0.0, 5.0, size))
        R_ki.append(rng.uniform(0.0, 5.0, size))
        n.append(rng.uniform(0.0, 1.0, K))
    return n, R_ij, R_ji, R_ik, R_ki


def dense_S(R_ij, R_ji, R_ik, R_ki):
    """S built independently with numpy block indexing."""
    K_Z = [R.shape[0] for R in R_ij]
    o = np.concatenate([[0], np.cumsum(K_Z)])
    S = np.zeros((o[-1], o[-1]))
    for z, K in enumerate(K_Z):
        S[o[z]:o[z + 1], o[z]:o[z + 1]] = R_ij[z] + R_ji[z]
        if z + 1 < len(K_Z):
            S[o[z]:o[z + 1], o[z + 1]] = R_ik[z]
            S[o[z + 1], o[z]:o[z + 1]] = R_ki[z]
    return S


# ---------------------------------------------------------------- S, Q, P


def test_layout_of_two_stages_of_two_and_one_terms():
    R_ij = [np.array([[0.0, 1.0], [0.0, 0.0]]), np.array([[0.5]])]
    R_ji = [np.array([[0.0, 0.0], [2.0, 0.0]]), np.array([[0.25]])]
    S = be.S_KK(R_ij, R_ji, [np.array([3.0, 4.0]), np.array([])], [np.array([5.0, 6.0]), np.array([])])
    expected = np.array([[0.0, 1.0, 3.0],
                         [2.0, 0.0, 4.0],
                         [5.0, 6.0, 0.75]])
    assert np.array_equal(S, expected)


def test_layout_of_three_stages_matches_block_indexing():
    rng = np.random.default_rng(1)
    _, R_ij, R_ji, R_ik, R_ki = random_element(rng, [4, 3, 1])
    assert np.array_equal(be.S_KK(R_ij, R_ji, R_ik, R_ki), dense_S(R_ij, R_ji, R_ik, R_ki))


@pytest.mark.parametrize("R_ik, R_ki", [([], []), ([np.array([])], [np.array([])]),
                                        ([np.array([7.0, 8.0])], [np.array([9.0, 1.0])])])
def test_single_stage_has_no_coupling(R_ik, R_ki):
    R_ij = [np.array([[0.0, 1.5], [0.0, 0.0]])]
    R_ji = [np.array([[0.0, 0.0], [2.5, 0.0]])]
    assert np.array_equal(be.S_KK(R_ij, R_ji, R_ik, R_ki), R_ij[0] + R_ji[0])


def test_one_term_stage_on_top_is_the_continuum():
    S = be.S_KK([np.zeros((1, 1)), np.zeros((1, 1))], [np.zeros((1, 1)), np.zeros((1, 1))],
                [np.array([2.0]), np.array([])], [np.array([3.0]), np.array([])])
    assert np.array_equal(S, [[0.0, 2.0], [3.0, 0.0]])


def test_Q_of_two_terms():
    a, b = 3.0, 7.0
    assert np.array_equal(be.Q_KK(np.array([[0.0, a], [b, 0.0]])), [[-a, b], [a, -b]])


def test_Q_columns_sum_to_zero_and_ignore_the_diagonal():
    rng = np.random.default_rng(2)
    S = rng.uniform(0.0, 10.0, (6, 6))
    Q = be.Q_KK(S)
    off = S - np.diag(np.diag(S))
    np.testing.assert_allclose(Q - np.diag(np.diag(Q)), off.T, rtol=0, atol=0)
    np.testing.assert_allclose(Q.sum(axis=0), 0.0, atol=1e-13)
    np.testing.assert_allclose(be.Q_KK(off), Q, rtol=1e-14, atol=1e-14)


def sequential_Q(S):
    """Q with every row sum accumulated left to right, then less the diagonal."""
    n = len(S)
    Q = [[float(S[j][i]) for j in range(n)] for i in range(n)]
    for i in range(n):
        row = 0.0
        for j in range(n):
            row += float(S[i][j])
        Q[i][i] = -(row - float(S[i][i]))
    return np.array(Q)


def test_Q_diagonal_is_the_full_row_sum_less_the_diagonal_entry():
    # Row 1 carries a huge diagonal entry: summed in column order it swallows
    # both off-diagonal rates, so the full row sum less the diagonal is 0 and
    # not the -2 that the off-diagonal entries alone would give. In row 2 the
    # two large rates cancel first when summed from the left (Q(2, 2) = 0);
    # summed from the right the 1 would be lost instead (Q(2, 2) = 1).
    S = np.array([[0.0, 2.0, 3.0],
                  [1.0, 1e17, 1.0],
                  [1e16, -1e16, 1.0]])
    Q = be.Q_KK(S)
    assert np.array_equal(Q, sequential_Q(S))
    assert Q[1, 1] == 0.0 and Q[2, 2] == 0.0 and Q[0, 0] == -5.0
    rng = np.random.default_rng(13)
    S = rng.uniform(0.0, 1.0, (40, 40)) * 10.0 ** rng.uniform(-8, 8, (40, 40))
    assert np.array_equal(be.Q_KK(S), sequential_Q(S))


@pytest.mark.parametrize("K_Z", [[5, 3, 1], [30, 20, 1], [2], [1, 1], [150, 60, 1]])
@pytest.mark.parametrize("dt", [0.0, 1e-3, 1.0, 1e5, 1e30, np.finfo(float).max])
def test_step_agrees_with_the_composition_of_the_building_blocks(K_Z, dt):
    # p_K, S_KK, Q_KK, P_KK and p_t_plus_Delta_t_K one by one: the step solves
    # with the factors of I - Q dt instead of forming P, so they agree to
    # round-off, entry by entry, and exactly for dt = 0.
    rng = np.random.default_rng(len(K_Z) * 100 + K_Z[0])
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, K_Z)
    P = be.P_KK(be.Q_KK(be.S_KK(R_ij, R_ji, R_ik, R_ki)), dt)
    expected = be.p_t_plus_Delta_t_K(be.p_K(n), P)
    out = be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, dt)
    np.testing.assert_allclose(np.concatenate(out), expected, rtol=1e-12, atol=0)
    if dt == 0.0:
        assert np.array_equal(np.concatenate(out), expected)


def test_point_form_with_elements_of_different_sizes():
    # Every point on its own, bit for bit, whatever the size of the point before.
    rng = np.random.default_rng(14)
    points = [random_element(rng, K_Z) for K_Z in ([4, 2, 1], [2, 1], [6, 3, 1], [1], [6, 3, 1])]
    args = [list(a) for a in zip(*points)]
    out = be.n_t_plus_Delta_t_XZK(np.zeros(len(points)), *args, 2.5)
    for x, point in enumerate(points):
        expected = be.n_t_plus_Delta_t_ZK(*point, 2.5)
        assert len(out[x]) == len(expected)
        assert all(np.array_equal(a, b) for a, b in zip(out[x], expected))


def test_zero_time_step_is_the_identity():
    rng = np.random.default_rng(3)
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [5, 3, 1])
    Q = be.Q_KK(be.S_KK(R_ij, R_ji, R_ik, R_ki))
    assert np.array_equal(be.P_KK(Q, 0.0), np.eye(9))
    out = be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, 0.0)
    assert all(np.array_equal(a, b) for a, b in zip(out, n))


def test_P_is_the_inverse_of_the_implicit_step():
    rng = np.random.default_rng(4)
    Q = be.Q_KK(rng.uniform(0.0, 3.0, (7, 7)))
    P = be.P_KK(Q_KK=Q, Delta_t=0.4)
    np.testing.assert_allclose(P, np.linalg.inv(np.eye(7) - 0.4 * Q), rtol=1e-12)
    p = rng.uniform(0.0, 1.0, 7)
    np.testing.assert_allclose(be.p_t_plus_Delta_t_K(p, P), P @ p, rtol=1e-14)


@pytest.mark.parametrize("dt", [1e-2, 1e6, 1e300])
def test_P_of_an_iron_sized_element(dt):
    rng = np.random.default_rng(5)
    _, R_ij, R_ji, R_ik, R_ki = random_element(rng, [200, 128, 1])
    Q = be.Q_KK(be.S_KK(R_ij, R_ji, R_ik, R_ki))
    assert Q.shape == (329, 329)
    P = be.P_KK(Q, dt)
    if dt < 1:
        np.testing.assert_allclose(P @ (np.eye(329) - dt * Q), np.eye(329), atol=1e-12)
    # The inverse of an M-matrix whose columns sum to 1: non-negative, with
    # columns that sum to 1 (the total of the populations is kept).
    assert np.all(P >= 0)
    np.testing.assert_allclose(P.sum(axis=0), 1.0, rtol=0, atol=1e-13)


def test_p_K_concatenates_the_stages():
    assert be.p_K([np.array([1.0, 2.0]), np.array([]), np.array([3.0])]).tolist() == [1.0, 2.0, 3.0]
    assert be.p_K([]).shape == (0,)


# ---------------------------------------------------------------- populations


def test_two_level_atom_against_the_closed_form():
    # dp0/dt = -u p0 + d p1; backward Euler: (I - Q dt) p' = p, det = 1 + (u + d) dt.
    u, d, dt = 2.0, 0.5, 0.3
    p0, p1 = 0.9, 0.1
    out = be.n_t_plus_Delta_t_ZK([np.array([p0, p1])], [np.array([[0.0, u], [0.0, 0.0]])],
                                 [np.array([[0.0, 0.0], [d, 0.0]])], [np.array([])],
                                 [np.array([])], dt)
    det = 1.0 + (u + d) * dt
    expected = [((1 + d * dt) * p0 + d * dt * p1) / det, (u * dt * p0 + (1 + u * dt) * p1) / det]
    np.testing.assert_allclose(out[0], expected, rtol=1e-15)


@pytest.mark.parametrize("dt", [1e12, 1e30, 1e300, np.finfo(float).max])
def test_two_level_atom_reaches_the_steady_state(dt):
    # The step is s + (p - s) / (1 + (u + d) dt), s = (d, u) / (u + d) the
    # steady state (exact rational arithmetic): from about 1e17 s on, s to
    # the last bit.
    u, d = 2.0, 0.5
    out = be.n_t_plus_Delta_t_ZK([np.array([1.0, 0.0])], [np.array([[0.0, u], [0.0, 0.0]])],
                                 [np.array([[0.0, 0.0], [d, 0.0]])], [], [], dt)
    U, D, T = Fraction(u), Fraction(d), Fraction(dt)
    steady = [D / (U + D), U / (U + D)]
    exact = [s + (p - s) / (1 + (U + D) * T) for s, p in zip(steady, [1, 0])]
    np.testing.assert_allclose(out[0], [float(v) for v in exact], rtol=2e-16, atol=0)


def test_small_step_follows_the_exact_evolution():
    # Backward Euler agrees with exp(Q dt) p to second order in dt.
    rng = np.random.default_rng(6)
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [3, 2, 1])
    Q = be.Q_KK(be.S_KK(R_ij, R_ji, R_ik, R_ki))
    p = be.p_K(n)
    scale = np.abs(Q).max()
    for dt in (1e-3 / scale, 1e-4 / scale):
        out = np.concatenate(be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, dt))
        exact = scipy.linalg.expm(Q * dt) @ p
        assert np.abs(out - exact).max() < 2 * (scale * dt) ** 2 * np.abs(p).sum()


@pytest.mark.parametrize("K_Z, dt", [([3, 2, 1], 0.1), ([10, 6, 1], 10.0), ([30, 20, 1], 1e4)])
def test_step_solves_the_linear_system_and_conserves_the_total(K_Z, dt):
    rng = np.random.default_rng(sum(K_Z))
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, K_Z)
    out = be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, dt)
    assert [v.shape for v in out] == [v.shape for v in n]
    S = dense_S(R_ij, R_ji, R_ik, R_ki)
    Q = S.T - np.diag(S.sum(axis=1) - np.diag(S))
    expected = np.linalg.solve(np.eye(len(Q)) - dt * Q, np.concatenate(n))
    np.testing.assert_allclose(np.concatenate(out), expected, rtol=1e-9, atol=1e-12)
    # Every column of Q sums to zero: the step keeps the total to round-off,
    # however stiff (rates times dt up to ~1e8 here).
    assert np.concatenate(out).sum() == pytest.approx(np.concatenate(n).sum(), rel=1e-14)


def test_diagonal_rates_have_no_effect():
    rng = np.random.default_rng(7)
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [4, 2, 1])
    plain = be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, 0.5)
    R_ij_d = [R + np.diag(rng.uniform(0, 3, len(R))) for R in R_ij]
    R_ji_d = [R + np.diag(rng.uniform(0, 3, len(R))) for R in R_ji]
    noisy = be.n_t_plus_Delta_t_ZK(n, R_ij_d, R_ji_d, R_ik, R_ki, 0.5)
    for a, b in zip(plain, noisy):
        np.testing.assert_allclose(a, b, rtol=1e-12)


def test_populations_may_be_split_unlike_the_stages():
    rng = np.random.default_rng(8)
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [3, 2, 1])
    flat = [np.concatenate(n)]
    out = be.n_t_plus_Delta_t_ZK(flat, R_ij, R_ji, R_ik, R_ki, 0.2)
    assert len(out) == 1
    np.testing.assert_array_equal(out[0], np.concatenate(be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, 0.2)))


def test_stage_without_terms_has_no_coupling():
    S = be.S_KK([np.zeros((0, 0)), M1], [np.zeros((0, 0)), M1], [V0, V0], [V0, V0])
    assert np.array_equal(S, np.zeros((1, 1)))


def test_last_ionization_entries_of_full_length_are_accepted():
    rng = np.random.default_rng(9)
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [3, 2], last_empty=False)
    S = be.S_KK(R_ij, R_ji, R_ik, R_ki)
    assert np.array_equal(S, dense_S(R_ij, R_ji, R_ik, R_ki))


def test_point_form_repeats_the_step_and_ignores_x_values():
    rng = np.random.default_rng(10)
    points = [random_element(rng, [3, 2, 1]) for _ in range(3)]
    args = [list(a) for a in zip(*points)]
    out = be.n_t_plus_Delta_t_XZK(np.array([np.nan, -5.0, 1e300]), *args, 0.7)
    assert len(out) == 3
    for x, point in enumerate(points):
        expected = be.n_t_plus_Delta_t_ZK(*point, 0.7)
        assert all(np.array_equal(a, b) for a, b in zip(out[x], expected))
    assert be.n_t_plus_Delta_t_XZK(np.array([]), [], [], [], [], [], 0.7) == []
    # Point lists longer than x_X: the extra points are not read.
    assert len(be.n_t_plus_Delta_t_XZK(np.array([0.0]), *args, 0.7)) == 1


@pytest.mark.parametrize("bad", [np.nan, np.inf, -np.inf, -1.0, -1e300, 1e300])
@pytest.mark.parametrize("dt", [1.0, 1e300])
def test_non_finite_or_negative_rates_do_not_crash(bad, dt):
    # Outside the contract (a rate is finite and >= 0, or too big for any
    # step): whatever comes out, of the right shape.
    rng = np.random.default_rng(11)
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [4, 2, 1])
    R_ij[0][0, 2] = bad
    out = be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, dt)
    assert [v.shape for v in out] == [(4,), (2,), (1,)]
    assert be.P_KK(np.full((5, 5), bad), dt).shape == (5, 5)
    Q = be.Q_KK(np.abs(rng.uniform(0.0, 1.0, (130, 130))))
    Q[7, 3] = bad
    assert be.P_KK(Q, dt).shape == (130, 130)


@pytest.mark.parametrize("Delta_t", [-1.0, -1e-300, -5e-324, -0.1, np.nan, np.inf, -np.inf])
def test_negative_or_non_finite_time_steps_are_rejected(Delta_t):
    shown = "%.17g" % Delta_t
    rng = np.random.default_rng(11)
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [4, 2, 1])
    message = re.escape(f"Delta_t is {shown}, expected a finite value >= 0")
    with pytest.raises(ValueError, match=r"^population\.balance_equation\.P_KK: " + message):
        be.P_KK(np.zeros((3, 3)), Delta_t)
    with pytest.raises(ValueError, match=r"^population\.balance_equation\.n_t_plus_Delta_t_ZK: " + message):
        be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, Delta_t)
    with pytest.raises(ValueError, match=r"^population\.balance_equation\.n_t_plus_Delta_t_XZK: " + message):
        be.n_t_plus_Delta_t_XZK(np.zeros(1), [n], [R_ij], [R_ji], [R_ik], [R_ki], Delta_t)
    # also where there is no point to step
    with pytest.raises(ValueError, match=message):
        be.n_t_plus_Delta_t_XZK(np.zeros(0), [], [], [], [], [], Delta_t)


@pytest.mark.parametrize("Delta_t", [0.0, -0.0, 5e-324, 1e300, np.finfo(float).max])
def test_time_steps_at_the_ends_of_the_valid_range_are_accepted(Delta_t):
    rng = np.random.default_rng(11)
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [4, 2, 1])
    out = be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, Delta_t)
    assert [v.shape for v in out] == [(4,), (2,), (1,)]
    x = np.concatenate(out)
    assert np.all(x >= 0) and x.sum() == pytest.approx(np.concatenate(n).sum(), rel=1e-14)
    assert np.array_equal(be.P_KK(np.zeros((3, 3)), Delta_t), np.eye(3))


def test_the_diagonal_of_Q_is_taken_as_minus_its_columns_rates():
    # P_KK treats Q as a rate operator: only the off-diagonal entries count,
    # whatever the diagonal holds (Q = I is no rate at all: P = I, where
    # I - Q dt would be singular).
    assert np.array_equal(be.P_KK(np.eye(2), 1.0), np.eye(2))
    rng = np.random.default_rng(15)
    Q = be.Q_KK(rng.uniform(0.0, 3.0, (40, 40)))
    noisy = Q + np.diag(rng.uniform(-5.0, 5.0, 40))
    assert np.array_equal(be.P_KK(noisy, 0.7), be.P_KK(Q, 0.7))


def test_result_is_new_and_inputs_unchanged():
    rng = np.random.default_rng(12)
    n, R_ij, R_ji, R_ik, R_ki = random_element(rng, [3, 1])
    before = [v.copy() for v in n]
    out = be.n_t_plus_Delta_t_ZK(tuple(n), R_ij, R_ji, R_ik, R_ki, 1.0)
    assert isinstance(out, list)
    out[0][:] = -1.0
    assert all(np.array_equal(a, b) for a, b in zip(n, before))
    assert all(v.flags.writeable for v in out)


# ---------------------------------------------------------------- size checks


@pytest.mark.parametrize(
    "R_ij, R_ji, R_ik, R_ki, message",
    [
        # the count most lists share is the one expected
        ([M2], [M2, M1], [V2, V0], [V2, V0],
         "R_ij_ZKK has 1 entries, expected 2 like R_ji_ZKK, R_ik_ZK and R_ki_ZK"),
        ([M2, M1], [M2], [V2, V0], [V2, V0],
         "R_ji_ZKK has 1 entries, expected 2 like R_ij_ZKK, R_ik_ZK and R_ki_ZK"),
        ([M2, M1], [M2, M1], [V2, V0, V0], [V2, V0],
         "R_ik_ZK has 3 entries, expected 2 like R_ij_ZKK, R_ji_ZKK and R_ki_ZK"),
        ([M2, M1], [M2, M1], [V2, V0], [V2],
         "R_ki_ZK has 1 entries, expected 2 like R_ij_ZKK, R_ji_ZKK and R_ik_ZK"),
        # a tie: the first list fixes the count
        ([M2, M1], [M2], [V2], [V2, V0], "R_ji_ZKK has 1 entries, expected 2 like R_ij_ZKK and R_ki_ZK"),
        ([M2], [M2, M1], [], [], "R_ji_ZKK has 2 entries, expected 1 like R_ij_ZKK"),
        # only a single stage may leave out the ionization and recombination lists
        ([M2, M1], [M2, M1], [], [], "R_ik_ZK has 0 entries, expected 2 like R_ij_ZKK and R_ji_ZKK"),
    ],
)
def test_a_list_of_another_length_is_named_against_the_others(R_ij, R_ji, R_ik, R_ki, message):
    with pytest.raises(ValueError, match=r"^population\.balance_equation\.S_KK: " + re.escape(message) + "$"):
        be.S_KK(R_ij, R_ji, R_ik, R_ki)
    with pytest.raises(ValueError, match=r"n_t_plus_Delta_t_ZK: " + re.escape(message) + "$"):
        be.n_t_plus_Delta_t_ZK([np.zeros(3)], R_ij, R_ji, R_ik, R_ki, 1.0)
    point = re.sub(r"R_(\w\w)_Z(K+)", r"R_\1_XZ\2[0]", message)
    with pytest.raises(ValueError, match=r"n_t_plus_Delta_t_XZK: " + re.escape(point) + "$"):
        be.n_t_plus_Delta_t_XZK(np.zeros(1), [[np.zeros(3)]], [R_ij], [R_ji], [R_ik], [R_ki], 1.0)


@pytest.mark.parametrize(
    "R_ij, R_ji, R_ik, R_ki, argument",
    [
        ([M2, M1], [M2], [V2, V0], [V2, V0], "R_ji_ZKK"),
        ([np.zeros((2, 3)), M1], [np.zeros((2, 3)), M1], [V2, V0], [V2, V0], "R_ij_ZKK[0]"),
        ([M2, M1], [M2, M2], [V2, V0], [V2, V0], "R_ji_ZKK[1]"),
        ([M2, M1], [M2, M1], [V2], [V2, V0], "R_ik_ZK"),
        ([M2, M1], [M2, M1], [V2, V0], [V2, V0, V0], "R_ki_ZK"),
        ([M2, np.zeros((0, 0))], [M2, np.zeros((0, 0))], [V2, V0], [V2, V0], "R_ij_ZKK[1]"),
        ([M2, M1], [M2, M1], [], [], "R_ik_ZK"),
        ([M2, M1], [M2, M1], [V1, V0], [V2, V0], "R_ik_ZK[0]"),
        ([M2, M1], [M2, M1], [V2, V0], [np.zeros(3), V0], "R_ki_ZK[0]"),
        ([M2, M1], [M2, M1], [V2, V2], [V2, V0], "R_ik_ZK[1]"),
    ],
)
def test_inconsistent_rates_are_rejected(R_ij, R_ji, R_ik, R_ki, argument):
    pattern = re.escape(argument) + " (has|is)"
    with pytest.raises(ValueError, match=r"population\.balance_equation\.S_KK: " + pattern):
        be.S_KK(R_ij, R_ji, R_ik, R_ki)
    with pytest.raises(ValueError, match=r"n_t_plus_Delta_t_ZK: " + pattern):
        be.n_t_plus_Delta_t_ZK([np.zeros(3)], R_ij, R_ji, R_ik, R_ki, 1.0)


def test_population_count_must_match_the_terms():
    with pytest.raises(ValueError, match=r"n_ZK has 4 populations in all stages, expected 3"):
        be.n_t_plus_Delta_t_ZK([V2, V2], [M2, M1], [M2, M1], [V2, V0], [V2, V0], 1.0)


def test_square_operators_are_required():
    with pytest.raises(ValueError, match=r"Q_KK: S_KK is 2 x 3"):
        be.Q_KK(np.zeros((2, 3)))
    with pytest.raises(ValueError, match=r"P_KK: Q_KK is 3 x 2"):
        be.P_KK(np.zeros((3, 2)), 1.0)
    with pytest.raises(ValueError, match=r"p_t_plus_Delta_t_K: P_KK has 2 columns, expected 3"):
        be.p_t_plus_Delta_t_K(np.zeros(3), np.zeros((3, 2)))


@pytest.mark.parametrize("drop", ["n_t_XZK", "R_ij_XZKK", "R_ji_XZKK", "R_ik_XZK", "R_ki_XZK"])
def test_point_lists_shorter_than_x_are_rejected(drop):
    point = ([V2, V1], [M2, M1], [M2, M1], [V2, V0], [V2, V0])
    names = ["n_t_XZK", "R_ij_XZKK", "R_ji_XZKK", "R_ik_XZK", "R_ki_XZK"]
    args = [[a, a] if name != drop else [a] for name, a in zip(names, point)]
    with pytest.raises(ValueError, match=drop + " has 1 entries, expected at least 2"):
        be.n_t_plus_Delta_t_XZK(np.zeros(2), *args, 1.0)


def test_point_form_names_the_point_of_a_bad_entry():
    good = ([V2, V1], [M2, M1], [M2, M1], [V2, V0], [V2, V0])
    bad = ([V2, V1], [M2, M1], [M2, M1], [V1, V0], [V2, V0])
    args = [list(a) for a in zip(good, bad)]
    with pytest.raises(ValueError, match=re.escape("R_ik_XZK[1][0] has 1 entries, expected 2")):
        be.n_t_plus_Delta_t_XZK(np.zeros(2), *args, 1.0)
    bad = ([V2, V2], [M2, M1], [M2, M1], [V2, V0], [V2, V0])
    args = [list(a) for a in zip(good, bad)]
    with pytest.raises(ValueError, match=re.escape("n_t_XZK[1] has 4 populations")):
        be.n_t_plus_Delta_t_XZK(np.zeros(2), *args, 1.0)


# ---------------------------------------------------------------- bindings

DOCS = {
    "Q_KK": "Builds single transitions rates matrix Q from S.\n\n:param S_KK: Transitions rates matrix in s-1.\n:return: Single transitions rates matrix in s-1.\n",
    "P_KK": "Calculates single transition operator using transition rates matrix.\n\n:param Q_KK: Transition rates matrix in s-1.\n:param Delta_t: Time difference in s.\n:return: Transition operator in 1.\n",
    "p_t_plus_Delta_t_K": "Calculates current electrons populations single vector using previous\nelectrons populations single vector and single transition operator P.\n\n:param p_K: Previous electrons population in 1.\n:param P_KK: Transition operator in 1.\n:return: Single electrons population vector in 1.\n",
    "p_K": "Builds single electrons population vector p_t from set of n_t vectors.\n\n:param n_ZK: Previous electrons population in 1.\n:return: Single electrons population vector in 1.\n",
    "S_KK": "Builds single transitions rates matrix S from set of R matrices.\n\n:param R_ij_ZKK: Excitation transitions rates in s-1.\n:param R_ji_ZKK: De-excitation transitions rates in s-1.\n:param R_ik_ZK: Ionization transitions rates in s-1.\n:param R_ki_ZK: Recombination transitions rates in s-1.\n:return: Single transitions rates matrix in s-1.\n",
    "n_t_plus_Delta_t_ZK": "Calculates NLTE electrons population using balance equation.\n\n:param n_ZK: Previous electrons population in 1.\n:param R_ij_ZKK: Excitation transitions rates in s-1.\n:param R_ji_ZKK: De-excitation transitions rates in s-1.\n:param R_ik_ZK: Ionization transitions rates in s-1.\n:param R_ki_ZK: Recombination transitions rates in s-1.\n:param Delta_t: Time difference in s.\n:return: Electrons population in 1.\n",
    "n_t_plus_Delta_t_XZK": "Calculates NLTE electrons population using balance equation across all\nspatial points.\n\n:param x_X: Any vector with shape corresponding to spatial points.\n:param n_t_XZK: Previous electrons population.\n:param R_ij_XZKK: Excitation transitions rates.\n:param R_ji_XZKK: De-excitation transitions rates.\n:param R_ik_XZK: Ionization transitions rates.\n:param R_ki_XZK: Recombination transitions rates.\n:param Delta_t: Time difference in s.\n:return: Electrons population in 1.\n",
}


def test_leaf_docstring_and_registration_order():
    assert be.__doc__ == "NLTE electrons population calculation using balance equation.\n"
    assert [n for n in vars(be) if not n.startswith("__")] == list(DOCS)


@pytest.mark.parametrize("name", DOCS)
def test_function_docstrings_and_argument_names(name):
    function = getattr(be, name)
    assert user_doc(function) == DOCS[name]
    assert argument_names(function) == re.findall(r"^:param (\w+):", DOCS[name], re.M)
