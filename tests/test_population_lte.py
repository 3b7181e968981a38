"""LTE populations: Boltzmann distribution over terms, Saha equation over stages."""

import math
import re

import numpy as np
import pytest

import ovinta

from conftest import argument_names, user_doc

bd = ovinta.population.boltzmann_distribution
se = ovinta.population.saha_ionization_equation

K_EV = 8.617333262e-05  # Boltzmann constant in eV K-1

# Hydrogen-like element: H I terms n = 1 .. 5 (g = 2 n^2), then H II.
H_G = [np.array([2.0 * n * n for n in range(1, 6)]), np.array([1.0])]
H_E = [np.array([13.598434 * (1.0 - 1.0 / (n * n)) for n in range(1, 6)]), np.array([0.0])]
H_I = np.array([13.598434, 0.0])

# Carbon-like element: C I (3P, 1D, 1S), C II (2P, 4P), C III (1S).
C_G = [np.array([9.0, 5.0, 1.0]), np.array([6.0, 12.0]), np.array([1.0])]
C_E = [np.array([0.0, 1.26, 2.68]), np.array([0.0, 5.33]), np.array([0.0])]
C_I = np.array([11.2603, 24.3833, 47.8878])

ELEMENTS = {"hydrogen": (H_I, H_G, H_E), "carbon": (C_I, C_G, C_E)}


# ---------------------------------------------------------------- Boltzmann


def test_boltzmann_single_term_is_one():
    assert bd.n_K(5000.0, [3.0], [1.7]).tolist() == [1.0]


def test_boltzmann_equal_energies_give_weight_fractions():
    g = np.array([1.0, 3.0, 5.0, 7.0])
    np.testing.assert_allclose(bd.n_K(300.0, g, np.full(4, 2.5)), g / g.sum(), rtol=1e-15)


def test_boltzmann_empty_stage_gives_empty_vector():
    assert bd.n_K(1000.0, [], []).shape == (0,)


@pytest.mark.parametrize("T", [300.0, 5000.0, 1e5])
def test_boltzmann_matches_closed_form_and_ignores_energy_shift(T):
    g, E = H_G[0], H_E[0]
    w = g * np.exp(-E / (K_EV * T))
    expected = w / w.sum()
    np.testing.assert_allclose(bd.n_K(T, g, E), expected, rtol=1e-13)
    np.testing.assert_allclose(bd.n_K(T, g, E + 0.75), expected, rtol=1e-12)


def test_boltzmann_high_temperature_approaches_weight_fractions():
    g, E = C_G[0], C_E[0]
    np.testing.assert_allclose(bd.n_K(1e12, g, E), g / g.sum(), rtol=1e-6)


def test_boltzmann_stage_and_point_forms_repeat_the_single_form():
    n_ZK = bd.n_ZK(8000.0, C_G, C_E)
    assert len(n_ZK) == 3
    for z in range(3):
        assert np.array_equal(n_ZK[z], bd.n_K(8000.0, C_G[z], C_E[z]))
    T_X = np.array([500.0, 8000.0, 2e4])
    n_XZK = bd.n_XZK(T_X, C_G, C_E)
    assert len(n_XZK) == 3
    for x, T in enumerate(T_X):
        for z in range(3):
            assert np.array_equal(n_XZK[x][z], bd.n_K(T, C_G[z], C_E[z]))
    assert bd.n_XZK(np.array([]), C_G, C_E) == []


def test_boltzmann_keywords_and_tuples():
    n = bd.n_ZK(T=6000.0, g_ZK=tuple(H_G), E_ZK=tuple(H_E))
    assert isinstance(n, list) and len(n) == 2


# ---------------------------------------------------------------- Saha helpers


def test_partition_function_of_a_single_ground_term_is_its_weight():
    assert se.Sigma_Z(123.0, [np.array([4.0]), np.array([2.0, 1.0])],
                      [np.array([0.0]), np.array([0.0, 1.0])])[0] == 4.0


@pytest.mark.parametrize("name", ELEMENTS)
def test_phi_ends_in_zero_and_pi_in_one(name):
    I_Z, g_ZK, E_ZK = ELEMENTS[name]
    Phi = se.Phi_Z(8000.0, I_Z, g_ZK, E_ZK)
    assert Phi[-1] == 0.0 and np.all(Phi[:-1] > 0)
    Pi = se.Pi_Z(8000.0, 1e12, I_Z, g_ZK, E_ZK)
    assert Pi[-1] == 1.0
    # Pi(i) is the product of N_e Phi(j) over j >= i.
    expected = [np.prod(1e12 * Phi[i:-1]) for i in range(len(I_Z))]
    np.testing.assert_allclose(Pi, expected, rtol=1e-14)
    assert se.Sigma_Pi(8000.0, 1e12, I_Z, g_ZK, E_ZK) == pytest.approx(Pi.sum(), rel=1e-15)


def test_one_stage():
    args = (7000.0, 1e10, np.array([5.0]), [np.array([2.0])], [np.array([0.0])])
    assert se.Phi_Z(7000.0, *args[2:]).tolist() == [0.0]
    assert se.Pi_Z(*args).tolist() == [1.0]
    assert se.Sigma_Pi(*args) == 1.0
    assert se.N_Z(*args).tolist() == [1.0]


def test_stage_without_terms_keeps_a_zero_ratio():
    Phi = se.Phi_Z(5000.0, np.array([10.0, 20.0, 0.0]),
                   [np.array([]), np.array([2.0]), np.array([1.0])],
                   [np.array([]), np.array([0.0]), np.array([0.0])])
    assert Phi[0] == 0.0 and Phi[1] > 0 and Phi[2] == 0.0


def test_hydrogen_saha_ratio_from_textbook_constants():
    # N(H I) / (N_e N(H II)) = (U_I / U_II) (h^2 / (2 pi m_e k T))^(3/2) / 2 exp(I / kT),
    # in SI units with CODATA constants, converted to cm3.
    h, m_e, k, e = 6.62607015e-34, 9.1093837015e-31, 1.380649e-23, 1.602176634e-19
    T, I = 10000.0, 13.598434
    lam = math.sqrt(h * h / (2.0 * math.pi * m_e * k * T)) * 100.0
    expected = (2.0 / 1.0) * lam**3 / 2.0 * math.exp(I * e / (k * T))
    g = [np.array([2.0]), np.array([1.0])]
    E = [np.array([0.0]), np.array([0.0])]
    Phi = se.Phi_Z(T, np.array([I, 0.0]), g, E)
    assert Phi[0] == pytest.approx(expected, rel=1e-8)


def test_two_stage_fractions_closed_form():
    I_Z, g_ZK, E_ZK = ELEMENTS["hydrogen"]
    T, N_e = 9000.0, 3e13
    a = N_e * se.Phi_Z(T, I_Z, g_ZK, E_ZK)[0]
    N = se.N_Z(T, N_e, I_Z, g_ZK, E_ZK)
    np.testing.assert_allclose(N, [a / (1 + a), 1 / (1 + a)], rtol=1e-14)


# ---------------------------------------------------------------- order of operations
#
# Each quantity evaluated step by step with Python floats (the same IEEE
# doubles and the same C library exp, pow and sqrt), in the stated order:
# exponents E / (T k) with the product T k formed first, partition functions
# summed in rising term order, Pi as a running product in rising j and its
# sum in rising z. The results must agree bit for bit.

H2 = 1.710374729173795e-29  # h^2 in eV2 s2
TWO_PI_ME_K = 3.078444719053665e-19  # 2 pi m_e k in eV2 s2 cm-2 K-1


def _weights(T, g, E):
    return [float(gi) * math.exp(-float(Ei) / (T * K_EV)) for gi, Ei in zip(g, E)]


def _partition(T, g, E):
    total = 0.0
    for w in _weights(T, g, E):
        total += w
    return total


def _phi(T, I_Z, g_ZK, E_ZK):
    lam = math.sqrt(H2 / (T * TWO_PI_ME_K))
    U = [_partition(T, g, E) for g, E in zip(g_ZK, E_ZK)]
    Phi = [0.0] * len(I_Z)
    for z in range(len(I_Z) - 1):
        if len(g_ZK[z]):
            Phi[z] = ((U[z] / U[z + 1]) * math.pow(lam, 3) / 2) * math.exp(float(I_Z[z]) / (T * K_EV))
    return Phi


def _pi(T, N_e, I_Z, g_ZK, E_ZK):
    Phi = _phi(T, I_Z, g_ZK, E_ZK)
    Pi = [1.0] * len(I_Z)
    for i in range(len(I_Z)):
        for j in range(i, len(I_Z) - 1):
            Pi[i] = Pi[i] * (Phi[j] * N_e)
    return Pi


def _random_element(rng):
    Z = int(rng.integers(1, 5))
    g_ZK = [rng.integers(1, 30, int(rng.integers(1, 40))).astype(float) for _ in range(Z)]
    E_ZK = [np.concatenate([[0.0], np.sort(rng.uniform(0.0, 25.0, len(g) - 1))]) for g in g_ZK]
    return rng.uniform(5.0, 60.0, Z), g_ZK, E_ZK


@pytest.mark.parametrize("seed", range(6))
def test_boltzmann_and_saha_follow_the_order_of_operations_bit_for_bit(seed):
    rng = np.random.default_rng(seed)
    for _ in range(10):
        I_Z, g_ZK, E_ZK = _random_element(rng)
        T, N_e = 10.0 ** rng.uniform(3.0, 6.0), 10.0 ** rng.uniform(0.0, 20.0)
        Z_B = _partition(T, g_ZK[0], E_ZK[0])
        assert bd.n_K(T, g_ZK[0], E_ZK[0]).tolist() == [w / Z_B for w in _weights(T, g_ZK[0], E_ZK[0])]
        assert se.Sigma_Z(T, g_ZK, E_ZK).tolist() == [_partition(T, g, E) for g, E in zip(g_ZK, E_ZK)]
        assert se.Phi_Z(T, I_Z, g_ZK, E_ZK).tolist() == _phi(T, I_Z, g_ZK, E_ZK)
        Pi = _pi(T, N_e, I_Z, g_ZK, E_ZK)
        assert se.Pi_Z(T, N_e, I_Z, g_ZK, E_ZK).tolist() == Pi
        total = 0.0
        for value in Pi:
            total += value
        assert se.Sigma_Pi(T, N_e, I_Z, g_ZK, E_ZK) == total
        if math.isfinite(total):
            assert se.N_Z(T, N_e, I_Z, g_ZK, E_ZK).tolist() == [value / total for value in Pi]


# ---------------------------------------------------------------- fractions


@pytest.mark.parametrize("name", ELEMENTS)
@pytest.mark.parametrize("T", [10.0, 100.0, 300.0, 1000.0, 8000.0, 2e4, 1e6])
@pytest.mark.parametrize("N_e", [0.0, 1e-3, 1e8, 1e15, 1e25])
def test_fractions_are_finite_and_add_up_to_one(name, T, N_e):
    I_Z, g_ZK, E_ZK = ELEMENTS[name]
    N = se.N_Z(T, N_e, I_Z, g_ZK, E_ZK)
    assert np.all(np.isfinite(N)) and np.all(N >= 0)
    assert N.sum() == pytest.approx(1.0, abs=1e-14)


@pytest.mark.parametrize("name", ELEMENTS)
def test_raising_the_electron_density_moves_fractions_down(name):
    I_Z, g_ZK, E_ZK = ELEMENTS[name]
    low = se.N_Z(1.2e4, 1e10, I_Z, g_ZK, E_ZK)
    high = se.N_Z(1.2e4, 1e14, I_Z, g_ZK, E_ZK)
    assert high[0] > low[0] and high[-1] < low[-1]


@pytest.mark.parametrize(
    "name, T",
    [("hydrogen", 225.0), ("hydrogen", 5000.0), ("carbon", 560.0), ("carbon", 3e4)],
)
def test_fractions_where_finite_are_pi_over_its_sum(name, T):
    # Where the direct formula stays finite (down to just above the overflow)
    # its bits are kept.
    I_Z, g_ZK, E_ZK = ELEMENTS[name]
    N_e = 1e11
    Pi = se.Pi_Z(T, N_e, I_Z, g_ZK, E_ZK)
    s = se.Sigma_Pi(T, N_e, I_Z, g_ZK, E_ZK)
    assert math.isfinite(s)
    assert np.array_equal(se.N_Z(T, N_e, I_Z, g_ZK, E_ZK), Pi / s)


@pytest.mark.parametrize("name", ELEMENTS)
@pytest.mark.parametrize("T", [10.0, 100.0])
def test_cold_gas_sits_in_the_lowest_stage(name, T):
    I_Z, g_ZK, E_ZK = ELEMENTS[name]
    # The direct ratio overflows here ...
    assert math.isinf(se.Sigma_Pi(T, 1e10, I_Z, g_ZK, E_ZK))
    # ... but the fractions stay finite: everything neutral.
    N = se.N_Z(T, 1e10, I_Z, g_ZK, E_ZK)
    assert N.tolist() == [1.0] + [0.0] * (len(I_Z) - 1)
    n_B = bd.n_ZK(T, g_ZK, E_ZK)
    n = se.n_ZK(n_B, T, 1e10, I_Z, g_ZK, E_ZK)
    assert all(np.all(np.isfinite(v)) for v in n)
    assert sum(v.sum() for v in n) == pytest.approx(1.0, abs=1e-15)
    n_X = se.n_XZK([n_B, n_B], np.array([T, T]), np.array([1e10, 1e10]), I_Z, g_ZK, E_ZK)
    assert all(np.array_equal(a, b) for a, b in zip(n_X[0], n))


def _log_phi(T, I_Z, g_ZK, E_ZK):
    """log Phi_z of every stage but the last, with the partition functions summed directly."""
    lam = math.sqrt(1.710374729173795e-29 / (T * 3.078444719053665e-19))
    U = [float(np.sum(g * np.exp(-E / (T * K_EV)))) for g, E in zip(g_ZK, E_ZK)]
    return [math.log(U[j] / U[j + 1]) + 3 * math.log(lam) - math.log(2) + I_Z[j] / (T * K_EV)
            for j in range(len(I_Z) - 1)]


def _log_fractions(T, N_e, I_Z, g_ZK, E_ZK):
    """Fractions from log Pi, scaled by the largest."""
    log_Phi = _log_phi(T, I_Z, g_ZK, E_ZK)
    log_Pi = [0.0] * len(I_Z)
    for j in range(len(I_Z) - 2, -1, -1):
        log_Pi[j] = log_Pi[j + 1] + math.log(N_e) + log_Phi[j]
    top = max(log_Pi)
    w = [math.exp(v - top) for v in log_Pi]
    return [v / sum(w) for v in w]


@pytest.mark.parametrize("T", [200.0, 210.0, 220.0])
def test_cold_fractions_where_the_ratio_overflows_but_fractions_do_not_vanish(T):
    # A tiny electron density balances a huge Saha ratio: both stages populated
    # (N_e Phi = a near e^2, so N(H I) = a / (1 + a)).
    I_Z, g_ZK, E_ZK = ELEMENTS["hydrogen"]
    log_Phi = _log_phi(T, I_Z, g_ZK, E_ZK)[0]
    N_e = math.exp(2.0 - log_Phi)  # subnormal at 200 K: use the value it rounds to
    assert N_e > 0
    assert not math.isfinite(se.Sigma_Pi(T, N_e, I_Z, g_ZK, E_ZK))
    N = se.N_Z(T, N_e, I_Z, g_ZK, E_ZK)
    a = math.exp(math.log(N_e) + log_Phi)
    np.testing.assert_allclose(N, [a / (1 + a), 1 / (1 + a)], rtol=1e-9)
    np.testing.assert_allclose(N, _log_fractions(T, N_e, I_Z, g_ZK, E_ZK), rtol=1e-12)
    assert N.sum() == pytest.approx(1.0, abs=1e-15)


def test_saha_populations_scale_each_stage_by_its_fraction():
    I_Z, g_ZK, E_ZK = ELEMENTS["carbon"]
    T, N_e = 1.5e4, 1e12
    n_B = bd.n_ZK(T, g_ZK, E_ZK)
    N = se.N_Z(T, N_e, I_Z, g_ZK, E_ZK)
    n = se.n_ZK(n_ZK=n_B, T=T, N_e=N_e, I_Z=I_Z, g_ZK=g_ZK, E_ZK=E_ZK)
    assert len(n) == 3
    for z in range(3):
        np.testing.assert_array_equal(n[z], N[z] * n_B[z])
    assert sum(v.sum() for v in n) == pytest.approx(1.0, rel=1e-14)


def test_saha_point_form():
    I_Z, g_ZK, E_ZK = ELEMENTS["carbon"]
    T_X, N_e_X = np.array([6000.0, 1.5e4]), np.array([1e13, 1e9])
    n_XZK = [bd.n_ZK(T, g_ZK, E_ZK) for T in T_X]
    out = se.n_XZK(n_XZK, T_X, N_e_X, I_Z, g_ZK, E_ZK)
    for x in range(2):
        expected = se.n_ZK(n_XZK[x], T_X[x], N_e_X[x], I_Z, g_ZK, E_ZK)
        assert all(np.array_equal(a, b) for a, b in zip(out[x], expected))
    assert se.n_XZK([], np.array([]), np.array([]), I_Z, g_ZK, E_ZK) == []


@pytest.mark.parametrize(
    "T, N_e",
    [(math.nan, 1e10), (math.inf, 1e10), (1e4, math.nan), (1e4, math.inf), (10.0, math.inf),
     (0.0, 1e10), (-50.0, 1e10), (1e4, -1.0)],
)
def test_degenerate_numbers_do_not_crash(T, N_e):
    # Outside what the physics allows; the functions answer with IEEE numbers.
    I_Z, g_ZK, E_ZK = ELEMENTS["carbon"]
    n_B = bd.n_ZK(1e4, g_ZK, E_ZK)
    bd.n_ZK(T, g_ZK, E_ZK)
    for f in (se.Pi_Z, se.N_Z):
        assert f(T, N_e, I_Z, g_ZK, E_ZK).shape == (3,)
    se.Sigma_Pi(T, N_e, I_Z, g_ZK, E_ZK)
    assert len(se.n_ZK(n_B, T, N_e, I_Z, g_ZK, E_ZK)) == 3
    assert len(se.n_XZK([n_B], np.array([T]), np.array([N_e]), I_Z, g_ZK, E_ZK)) == 1


# ---------------------------------------------------------------- size checks


@pytest.mark.parametrize(
    "call, argument",
    [
        (lambda: bd.n_K(1e3, [1.0, 2.0], [0.0]), "E_K"),
        (lambda: bd.n_ZK(1e3, C_G, C_E[:2]), "E_ZK"),
        (lambda: bd.n_ZK(1e3, C_G, [C_E[0], C_E[1][:1], C_E[2]]), "E_ZK[1]"),
        (lambda: bd.n_XZK(np.array([1e3]), C_G[:2], C_E), "E_ZK"),
        (lambda: se.Sigma_Z(1e3, C_G, C_E[:2]), "E_ZK"),
        (lambda: se.Phi_Z(1e3, C_I[:2], C_G, C_E), "I_Z"),
        (lambda: se.Pi_Z(1e3, 1e10, C_I, C_G, [C_E[0][:2], C_E[1], C_E[2]]), "E_ZK[0]"),
        (lambda: se.Sigma_Pi(1e3, 1e10, C_I, C_G[:2], C_E[:2]), "I_Z"),
        (lambda: se.N_Z(1e3, 1e10, C_I, C_G, C_E[:2]), "E_ZK"),
        (lambda: se.n_ZK(C_G[:2], 1e3, 1e10, C_I, C_G, C_E), "n_ZK"),
        (lambda: se.n_XZK([C_G], np.array([1e3, 2e3]), np.array([1e10, 1e10]), C_I, C_G, C_E),
         "n_XZK"),
        (lambda: se.n_XZK([C_G, C_G], np.array([1e3, 2e3]), np.array([1e10]), C_I, C_G, C_E),
         "N_e_X"),
        (lambda: se.n_XZK([C_G, C_G[:1]], np.array([1e3, 2e3]), np.array([1e10, 1e10]), C_I, C_G,
                          C_E), "n_XZK[1]"),
    ],
)
def test_inconsistent_sizes_are_rejected(call, argument):
    with pytest.raises(ValueError, match=r"\." + r"\w+: " + argument.replace("[", r"\[").replace("]", r"\]") + " has"):
        call()


# The number of stages is the count that most of I_Z, g_ZK and E_ZK share;
# the message names the one argument out of line, never one that agrees
# (an I_Z one entry short is I_Z's fault, not g_ZK's).
SAHA_CALLS = {
    "Phi_Z": lambda I, g, E: se.Phi_Z(1e3, I, g, E),
    "Pi_Z": lambda I, g, E: se.Pi_Z(1e3, 1e10, I, g, E),
    "Sigma_Pi": lambda I, g, E: se.Sigma_Pi(1e3, 1e10, I, g, E),
    "N_Z": lambda I, g, E: se.N_Z(1e3, 1e10, I, g, E),
    "n_ZK": lambda I, g, E: se.n_ZK(C_G, 1e3, 1e10, I, g, E),
    "n_XZK": lambda I, g, E: se.n_XZK([C_G], np.array([1e3]), np.array([1e10]), I, g, E),
}
OUT_OF_LINE = [
    ((C_I[:2], C_G, C_E), "I_Z has 2 entries, expected 3 like g_ZK and E_ZK"),
    ((np.append(C_I, 60.0), C_G, C_E), "I_Z has 4 entries, expected 3 like g_ZK and E_ZK"),
    ((C_I, C_G[:2], C_E), "g_ZK has 2 entries, expected 3 like E_ZK and I_Z"),
    ((C_I, C_G, C_E[:2]), "E_ZK has 2 entries, expected 3 like g_ZK and I_Z"),
]


@pytest.mark.parametrize("function", SAHA_CALLS)
@pytest.mark.parametrize("arguments, message", OUT_OF_LINE, ids=["I_Z short", "I_Z long", "g_ZK", "E_ZK"])
def test_the_argument_out_of_line_is_named(function, arguments, message):
    with pytest.raises(ValueError) as raised:
        SAHA_CALLS[function](*arguments)
    assert str(raised.value) == f"population.saha_ionization_equation.{function}: {message}"


def test_longer_energies_than_weights_are_accepted():
    assert bd.n_K(1e3, [1.0], [0.0, 5.0]).tolist() == [1.0]


def test_point_lists_longer_than_the_temperatures_are_accepted():
    I_Z, g_ZK, E_ZK = ELEMENTS["hydrogen"]
    n_B = bd.n_ZK(5e3, g_ZK, E_ZK)
    out = se.n_XZK([n_B, n_B], np.array([5e3]), np.array([1e10, 1e11]), I_Z, g_ZK, E_ZK)
    assert len(out) == 1


# ---------------------------------------------------------------- bindings


def test_leaf_docstrings():
    assert bd.__doc__ == "LTE electrons population calculation."
    assert se.__doc__ == "LTE elements population calculation.\n"


BOLTZMANN_DOCS = {
    "n_K": "Calculates LTE electrons population using Boltzmann distribution.\n\n:param T: Temperature in K.\n:param g_K: Statistical weights in 1.\n:param E_K: Energies in eV.\n:return: Electrons population in 1.\n",
    "n_ZK": "Calculates LTE electrons population using Boltzmann distribution.\n\n:param T: Temperature at coordinate x in K.\n:param g_ZK: Statistical weights in 1.\n:param E_ZK: Energies in eV.\n:return: Electrons population at point x in 1.\n",
    "n_XZK": "Calculates LTE electrons population using Boltzmann distribution.\n\n:param T_X: Temperatures in K.\n:param g_ZK: Statistical weights in 1.\n:param E_ZK: Energies in eV.\n:return: Electrons population in 1.\n",
}

SAHA_DOCS = {
    "Sigma_Z": "Saha equation helper function.\n\n:param T: Temperature in K.\n:param g_ZK: Statistical weights in 1.\n:param E_ZK: Energies in eV.\n:return: Helper quantities in 1.\n",
    "Phi_Z": "Elements population relations N_z / (N_{z + 1} N_e).\n\n:param T: Temperature in K.\n:param I_Z: Ionization energies in eV.\n:param g_ZK: Statistical weights in 1.\n:param E_ZK: Energies in eV.\n:return: Relative elements populations per unit electron density in cm3.\n",
    "Pi_Z": "Saha equation helper function.\n\n:param T: Temperature in K.\n:param N_e: Electron number density in cm-3.\n:param I_Z: Ionization energies in eV.\n:param g_ZK: Statistical weights in 1.\n:param E_ZK: Energies in eV.\n:return: Helper quantities in 1.\n",
    "Sigma_Pi": "Saha equation helper function.\n\n:param T: Temperature in K.\n:param N_e: Electron number density in cm-3.\n:param I_Z: Ionization energies in eV.\n:param g_ZK: Statistical weights in 1.\n:param E_ZK: Energies in eV.\n:return: Helper quantity in 1.\n",
    "N_Z": "Calculates LTE elements population using Saha equation.\n\n:param T: Temperature in K.\n:param N_e: Electron number density in cm-3.\n:param I_Z: Ionization energies in eV.\n:param g_ZK: Statistical weights in 1.\n:param E_ZK: Energies in eV.\n:return: Elements populations in 1.\n",
    "n_ZK": "Calculates LTE electrons population using Saha equation.\n\n:param n_ZK: Per element Boltzmann electrons populations in 1.\nEach element's populations add up to 1, as population.boltzmann_distribution.n_ZK\ngives them.\n:param T: Temperature in K.\n:param N_e: Electron number density in cm-3.\n:param I_Z: Ionization energies in eV.\n:param g_ZK: Statistical weights in 1.\n:param E_ZK: Energies in eV.\n:return: Electrons populations in 1.\n",
    "n_XZK": "Calculates LTE electrons population using Saha equation.\n\n:param n_XZK: Per element Boltzmann electrons populations in 1.\nEach element's populations add up to 1, as population.boltzmann_distribution.n_XZK\ngives them.\n:param T_X: Temperature in K.\n:param N_e_X: Electron number density in cm-3.\n:param I_Z: Ionization energies in eV.\n:param g_ZK: Statistical weights in 1.\n:param E_ZK: Energies in eV.\n:return: Electrons populations in 1.\n",
}


@pytest.mark.parametrize(
    "module, name, doc",
    [(bd, n, d) for n, d in BOLTZMANN_DOCS.items()] + [(se, n, d) for n, d in SAHA_DOCS.items()],
)
def test_function_docstrings_and_argument_names(module, name, doc):
    function = getattr(module, name)
    assert user_doc(function) == doc
    assert argument_names(function) == re.findall(r"^:param (\w+):", doc, re.M)


def test_functions_in_registration_order():
    assert [n for n in vars(bd) if not n.startswith("__")] == list(BOLTZMANN_DOCS)
    assert [n for n in vars(se) if not n.startswith("__")] == list(SAHA_DOCS)
