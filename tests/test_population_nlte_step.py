"""The NLTE step keeps every population non-negative and their total, for any
time step from 0 to the largest double, and a long step is the steady state.

Shipped elements under a shipped stellar spectrum with all eight processes
(the rates built by examples/nlte_populations.py, as the README's conventions
say), against an independent steady-state solve; random stiff chains against
exact rational arithmetic."""

import importlib.util
import pathlib
from fractions import Fraction

import numpy as np
import pytest

import ovinta

pop = getattr(ovinta, "population", None)
if pop is None or not all(hasattr(ovinta, m) for m in ("transition", "spectrum", "math")):
    pytest.skip("population, transition, spectrum or math not built", allow_module_level=True)
be = pop.balance_equation

BIGGEST = np.finfo(float).max
STEPS = [0.0, 5e-324, 1e-8, 1e-3, 1.0, 1e4, 1e8, 1e12, 1e16, 1e30, 1e100, 1e300, BIGGEST]


def example_module():
    path = pathlib.Path(__file__).resolve().parent.parent / "examples" / "nlte_populations.py"
    spec = importlib.util.spec_from_file_location("nlte_populations_example", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


EXAMPLE = example_module()


def steady_state(S, total):
    """Steady state of the rates S (S[a, b] from term a to term b; the diagonal
    is not a rate) by the elimination of Grassmann, Taksar and Heyman: terms
    are folded away from the last one down, each time routing the flow through
    the removed term onto the others; nothing is subtracted."""
    R = np.array(S, dtype=float)
    np.fill_diagonal(R, 0.0)
    N = len(R)
    out = np.zeros(N)
    for n in range(N - 1, 0, -1):
        out[n] = R[n, :n].sum()
        R[:n, :n] += np.outer(R[:n, n], R[n, :n] / out[n])
    x = np.zeros(N)
    x[0] = 1.0
    for n in range(1, N):
        x[n] = x[:n] @ R[:n, n] / out[n]
    return x / x.sum() * total


# ---------------------------------------------------------------- shipped elements

CONDITIONS = [(8000.0, 1e9), (1e4, 1e10), (2e4, 1e13)]


@pytest.fixture(scope="module")
def star():
    F = ovinta.spectrum.hd_209458_marlune.F_lambda_vs_lambda()
    F[1] /= 0.047**2  # the spectra are given at 1 au
    return F


@pytest.mark.parametrize("T, N_e", CONDITIONS)
@pytest.mark.parametrize("element", list(EXAMPLE.STAGES))
def test_every_step_of_a_shipped_element_keeps_the_populations(element, T, N_e, star):
    stages = EXAMPLE.STAGES[element]
    if not all(hasattr(getattr(ovinta, "element", None), s) for s in stages):
        pytest.skip(f"{element}: not every stage built")
    _, data = EXAMPLE.element_data(element)
    rates = EXAMPLE.rates(data, T, N_e, star)
    # Neutral gas in its ground term, and LTE populations.
    neutral = [np.zeros(len(g)) for g in data["g_ZK"]]
    neutral[0][0] = 1.0
    lte = pop.saha_ionization_equation.n_ZK(pop.boltzmann_distribution.n_ZK(T, data["g_ZK"], data["E_ZK"]),
                                            T, N_e, data["I_Z"], data["g_ZK"], data["E_ZK"])
    S = be.S_KK(*rates)
    for n_ZK in (neutral, lte):
        p = np.concatenate(n_ZK)
        for Delta_t in STEPS:
            out = be.n_t_plus_Delta_t_ZK(n_ZK, *rates, Delta_t)
            x = np.concatenate(out)
            where = f"{element} T={T} N_e={N_e} Delta_t={Delta_t}"
            assert [len(a) for a in out] == [len(a) for a in n_ZK]
            assert np.isfinite(x).all() and (x >= 0).all(), where
            assert abs(x.sum() - p.sum()) <= 1e-13 * p.sum(), where
            if Delta_t == 0.0:
                assert np.array_equal(x, p)
        # With these rates a step of 1e30 s is already the steady state,
        # whatever the start (slower gas needs longer: the next test).
        x = np.concatenate(be.n_t_plus_Delta_t_ZK(n_ZK, *rates, 1e30))
        np.testing.assert_allclose(x, steady_state(S, p.sum()), rtol=1e-12, atol=0,
                                   err_msg=f"{element} T={T} N_e={N_e}")


def collision_only_carbon(T, N_e):
    """Carbon's rates without radiation: collisional excitation and
    de-excitation from the shipped collision strengths, ionization at
    N_e 1e-8 exp(-chi / kT) s-1 (chi from each term to the next stage's first
    term; a stand-in, any rate would do) and three-body recombination, its
    detailed balance."""
    stages = [getattr(ovinta.element, s) for s in EXAMPLE.STAGES["carbon"]]
    I_Z = np.array([ion.I() for ion in stages])
    g_ZK, E_ZK = [ion.g_K() for ion in stages], [ion.E_K() for ion in stages]
    tr = ovinta.transition
    up = tr.collisional_excitation.R_ZKK(T, N_e, g_ZK, E_ZK, [ion.f_vs_T_KK() for ion in stages])
    down = tr.collisional_deexcitation.R_ZKK(T, up, g_ZK, E_ZK)
    k = 8.617333262e-05
    ionization = [N_e * 1e-8 * np.exp(-(I_Z[z] - E_ZK[z] + E_ZK[z + 1][0]) / (k * T)) for z in range(2)]
    ionization.append(np.zeros(0))
    recombination = [N_e * r for r in tr.three_body_recombination.R_ZK(ionization, T, I_Z, g_ZK, E_ZK)]
    return (I_Z, g_ZK, E_ZK), (up, down, ionization, recombination)


def saha_boltzmann(T, N_e, I_Z, g_ZK, E_ZK):
    """LTE populations in closed form, with the library's constants (k in eV
    K-1, h^2 and 2 pi m_e k of the thermal wavelength as it stores them)."""
    k = 8.617333262e-05
    lambda3_half = np.sqrt(1.710374729173795e-29 / (T * 3.078444719053665e-19)) ** 3 / 2
    b_ZK = [g * np.exp(-E / (k * T)) for g, E in zip(g_ZK, E_ZK)]
    U = [b.sum() for b in b_ZK]
    Pi = np.ones(len(U))
    for z in range(len(U) - 2, -1, -1):
        Pi[z] = Pi[z + 1] * N_e * U[z] / U[z + 1] * lambda3_half * np.exp(I_Z[z] / (k * T))
    return np.concatenate([P / Pi.sum() * b / u for P, b, u in zip(Pi, b_ZK, U)])


def test_a_step_to_the_largest_double_reaches_the_steady_state_of_slow_gas():
    # Collision-only carbon at 5000 K and 100 electrons per cm3: total rates
    # out of a term down to 1e-22 s-1 and populations down to 2e-25. Backward
    # Euler leaves each relaxation mode at 1/(lambda Delta_t) of its start, so
    # a step of 1e30 s is still 9e-8 off; from 1e100 s on the step is the
    # steady state to round-off, which detailed balance makes LTE.
    if not all(hasattr(getattr(ovinta, "element", None), s) for s in EXAMPLE.STAGES["carbon"]):
        pytest.skip("carbon not built")
    import mpmath

    T, N_e = 5000.0, 100.0
    (I_Z, g_ZK, E_ZK), rates = collision_only_carbon(T, N_e)
    S = be.S_KK(*rates)
    lte = saha_boltzmann(T, N_e, I_Z, g_ZK, E_ZK)
    assert lte.min() < 1e-24
    # Two independent steady states: the null vector of Q by the elimination
    # above, and LTE, whose balance of in- and outflow in every term is
    # confirmed in 40 digits.
    np.testing.assert_allclose(steady_state(S, 1.0), lte, rtol=2e-14, atol=0)
    mpmath.mp.dps = 40
    R = np.array(S)
    np.fill_diagonal(R, 0.0)
    for i in range(len(R)):
        inflow = mpmath.fsum(mpmath.mpf(R[j, i]) * mpmath.mpf(lte[j]) for j in np.flatnonzero(R[:, i]))
        outflow = mpmath.mpf(lte[i]) * mpmath.fsum(mpmath.mpf(x) for x in R[i][R[i] > 0])
        assert abs(inflow - outflow) <= 1e-14 * outflow
    neutral = [np.zeros(len(g)) for g in g_ZK]
    neutral[0][0] = 1.0
    for Delta_t in (1e100, 1e300, BIGGEST):
        x = np.concatenate(be.n_t_plus_Delta_t_ZK(neutral, *rates, Delta_t))
        np.testing.assert_allclose(x, lte, rtol=2e-14, atol=0, err_msg=f"Delta_t={Delta_t}")
    x = np.concatenate(be.n_t_plus_Delta_t_ZK(neutral, *rates, 1e30))
    assert np.abs(x / lte - 1).max() > 1e-8


def test_P_of_a_shipped_element_is_a_transition_operator(star):
    if not all(hasattr(getattr(ovinta, "element", None), s) for s in EXAMPLE.STAGES["carbon"]):
        pytest.skip("carbon not built")
    _, data = EXAMPLE.element_data("carbon")
    rates = EXAMPLE.rates(data, 8000.0, 1e9, star)
    Q = be.Q_KK(be.S_KK(*rates))
    p = rng_populations(np.random.default_rng(3), len(Q))
    for Delta_t in (1e-3, 1e8, 1e30, BIGGEST):
        P = be.P_KK(Q, Delta_t)
        assert (P >= 0).all() and np.isfinite(P).all()
        np.testing.assert_allclose(P.sum(axis=0), 1.0, rtol=0, atol=1e-13)
        x = np.concatenate(be.n_t_plus_Delta_t_ZK(np.split(p, np.cumsum([len(g) for g in data["g_ZK"]])[:-1]),
                                                  *rates, Delta_t))
        np.testing.assert_allclose(be.p_t_plus_Delta_t_K(p, P), x, rtol=1e-12, atol=0)


def rng_populations(rng, N):
    """Populations over 200 decades, some of them zero."""
    p = 10.0 ** rng.uniform(-200.0, 0.0, N)
    p[rng.uniform(size=N) < 0.2] = 0.0
    p[0] = 1.0
    return p


# ---------------------------------------------------------------- exact arithmetic


def exact_solve(A, b):
    """x with A x = b, in rational arithmetic (Gauss-Jordan, rows swapped
    to a nonzero pivot)."""
    N = len(A)
    M = [list(row) + [value] for row, value in zip(A, b)]
    for k in range(N):
        r = next(i for i in range(k, N) if M[i][k] != 0)
        M[k], M[r] = M[r], M[k]
        pivot = M[k][k]
        M[k] = [v / pivot for v in M[k]]
        for i in range(N):
            if i != k and M[i][k] != 0:
                f = M[i][k]
                M[i] = [a - f * c for a, c in zip(M[i], M[k])]
    return [M[i][N] for i in range(N)]


def exact_step_matrix(S, Delta_t):
    """I - Q Delta_t with Q from the off-diagonal rates of S, every product
    Delta_t times a rate rounded to a double as the library forms it (or, where
    that overflows, taken exactly)."""
    N = len(S)
    dt = Fraction(Delta_t)
    with np.errstate(over="ignore"):
        a = [[Fraction(float(Delta_t * S[j][i])) if np.isfinite(Delta_t * S[j][i]) else dt * Fraction(S[j][i])
              for j in range(N)] for i in range(N)]
    return [[(1 + sum(a[k][j] for k in range(N) if k != j)) if i == j else -a[i][j] for j in range(N)]
            for i in range(N)]


def stiff_chain(rng, K_Z):
    """Rates over 24 decades, about a third of them zero, of an element with
    stages of K_Z terms."""
    R_ij, R_ji, R_ik, R_ki = [], [], [], []
    for z, K in enumerate(K_Z):
        rates = 10.0 ** rng.uniform(-12.0, 12.0, (K, K)) * (rng.uniform(size=(K, K)) > 0.35)
        R_ij.append(np.triu(rates, 1))
        R_ji.append(np.tril(rates, -1))
        last = z == len(K_Z) - 1
        R_ik.append(np.zeros(0) if last else 10.0 ** rng.uniform(-12.0, 12.0, K) * (rng.uniform(size=K) > 0.35))
        R_ki.append(np.zeros(0) if last else 10.0 ** rng.uniform(-12.0, 12.0, K) * (rng.uniform(size=K) > 0.35))
    return R_ij, R_ji, R_ik, R_ki


@pytest.mark.parametrize("seed", range(6))
def test_stiff_chains_against_exact_arithmetic(seed):
    rng = np.random.default_rng(seed)
    K_Z = [[4, 3, 1], [6, 2], [3, 3, 2, 1], [5, 4, 1], [2, 5, 1], [7, 1]][seed]
    rates = stiff_chain(rng, K_Z)
    S = be.S_KK(*rates)
    p = rng_populations(rng, len(S))
    n_ZK = np.split(p, np.cumsum(K_Z)[:-1])
    for Delta_t in (1e-9, 1e-3, 1.0, 1e3, 1e9, 1e30, 1e300, BIGGEST):
        A = exact_step_matrix(S, Delta_t)
        expected = np.array([float(v) for v in exact_solve(A, [Fraction(v) for v in p])])
        x = np.concatenate(be.n_t_plus_Delta_t_ZK(n_ZK, *rates, Delta_t))
        np.testing.assert_allclose(x, expected, rtol=1e-12, atol=0, err_msg=f"Delta_t={Delta_t}")
        # The transition operator column by column: the inverse of I - Q Delta_t.
        P = be.P_KK(be.Q_KK(S), Delta_t)
        for j in rng.choice(len(S), 2, replace=False):
            column = exact_solve(A, [Fraction(int(i == j)) for i in range(len(S))])
            np.testing.assert_allclose(P[:, j], [float(v) for v in column], rtol=1e-12, atol=0)
