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
    # Euler leaves each relaxation mode at 1/(1 + lambda Delta_t) of its start, so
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


# ---------------------------------------------------------------- the ends of the double range


def exact_limit(S, p, T=Fraction(10) ** 700):
    """(I - Q T)^-1 p in rational arithmetic for a step T so long that it is
    the steady state (the limit of long steps, which for terms that never
    leave keeps what flows into them) to far below round-off."""
    N = len(S)
    rates = [[Fraction(float(S[j][i])) if i != j else Fraction(0) for j in range(N)] for i in range(N)]
    A = [[(1 + T * sum(rates[k][j] for k in range(N))) if i == j else -T * rates[i][j] for j in range(N)]
         for i in range(N)]
    return np.array([float(v) for v in exact_solve(A, [Fraction(v) for v in p])])


def one_stage(S):
    """The rates of S (S[a, b] from a to b) as one stage: upward above the
    diagonal, downward below it."""
    return [np.triu(S, 1)], [np.tril(S, -1)], [], []


def moderate_rates(rng, N):
    """A rate matrix over six decades, every term reachable from every other."""
    S = 10.0 ** rng.uniform(-3.0, 3.0, (N, N)) * (rng.uniform(size=(N, N)) > 0.4)
    S[np.arange(N), (np.arange(N) + 1) % N] = 10.0 ** rng.uniform(-3.0, 3.0, N)  # a cycle through all
    np.fill_diagonal(S, 0.0)
    return S


@pytest.mark.parametrize("scale", [1e200, 1e250, 1e260, 1e280, 1e290, 1e300])
@pytest.mark.parametrize("Delta_t", [1e100, 1e300, BIGGEST])
def test_steps_whose_products_leave_the_double_range_are_the_steady_state(scale, Delta_t):
    # Delta_t times the rates, up to 1e300 times 1.8e308, at the largest
    # double or far beyond it: the step is the steady state, the same as a
    # step of 1e30 s on the unscaled rates, to round-off, in every column of
    # P and in the populations of any start (populations over 200 decades).
    rng = np.random.default_rng(int(np.log10(scale)))
    N = 6
    S = moderate_rates(rng, N)
    p = rng_populations(rng, N)
    steady = exact_limit(S, p)
    moderate = np.concatenate(be.n_t_plus_Delta_t_ZK([p], *one_stage(S), 1e30))
    np.testing.assert_allclose(moderate, steady, rtol=1e-13, atol=0)
    x = np.concatenate(be.n_t_plus_Delta_t_ZK([p], *one_stage(S * scale), Delta_t))
    assert np.isfinite(x).all() and (x >= 0).all()
    np.testing.assert_allclose(x, steady, rtol=1e-13, atol=0)
    assert x.sum() == pytest.approx(p.sum(), rel=1e-14, abs=0)
    P = be.P_KK(be.Q_KK(S * scale), Delta_t)
    assert np.isfinite(P).all() and (P >= 0).all()
    np.testing.assert_allclose(P.sum(axis=0), 1.0, rtol=0, atol=1e-14)
    unit = exact_limit(S, np.eye(N)[0])  # every column of P is the same steady state
    np.testing.assert_allclose(P, np.repeat(unit[:, None], N, axis=1), rtol=1e-13, atol=0)
    np.testing.assert_allclose(P, be.P_KK(be.Q_KK(S), 1e30), rtol=1e-13, atol=0)


def test_a_long_step_keeps_what_flows_into_terms_that_never_leave():
    # Terms 1 and 2 only receive, from term 0 in the ratio 1 : 2; term 3 has
    # no rate at all and keeps its tiny population to the last bit. Rates of
    # 1e300 over a step of the largest double, and the same at 1 s.
    S = np.zeros((4, 4))
    S[0, 1], S[0, 2] = 1e300, 2e300
    p = np.array([0.75, 0.125, 0.125, 1e-250])
    expected = [0.0, 0.125 + 0.25, 0.125 + 0.5, 1e-250]
    for Delta_t in (1.0, 1e300, BIGGEST):
        x = np.concatenate(be.n_t_plus_Delta_t_ZK([p], *one_stage(S), Delta_t))
        np.testing.assert_allclose(x, expected, rtol=2e-16, atol=1e-300)
        assert x[3] == 1e-250
        P = be.P_KK(be.Q_KK(S), Delta_t)
        np.testing.assert_allclose(P[:, 0], [0.0, 1 / 3, 2 / 3, 0.0], rtol=2e-16, atol=1e-300)
        np.testing.assert_array_equal(P[:, 1:], np.eye(4)[:, 1:])


@pytest.mark.parametrize("form", ["P_KK", "n_t_plus_Delta_t_ZK", "n_t_plus_Delta_t_XZK"])
def test_worked_examples_at_the_ends_of_the_range(form):
    # Two terms, 1e300 s-1 up and 2e300 s-1 down, over 1e300 s: the steady
    # state (2/3, 1/3). A term whose two rates of 1e308 s-1 add up past the
    # largest double: over 1 s it empties into the two terms it feeds, half
    # each; over 1e-300 s it keeps 1 / (1 + 2e8) (exact rational arithmetic).
    def step(S, p, Delta_t):
        if form == "P_KK":
            return be.P_KK(be.Q_KK(S), Delta_t) @ p
        if form == "n_t_plus_Delta_t_ZK":
            return np.concatenate(be.n_t_plus_Delta_t_ZK([p], *one_stage(S), Delta_t))
        out = be.n_t_plus_Delta_t_XZK(np.zeros(2), [[p]] * 2, *[[r] * 2 for r in one_stage(S)], Delta_t)
        np.testing.assert_array_equal(out[0][0], out[1][0])
        return out[0][0]

    two = np.array([[0.0, 1e300], [2e300, 0.0]])
    np.testing.assert_allclose(step(two, np.array([1.0, 0.0]), 1e300), [2 / 3, 1 / 3], rtol=2e-16, atol=0)
    np.testing.assert_allclose(step(two, np.array([0.0, 1.0]), BIGGEST), [2 / 3, 1 / 3], rtol=2e-16, atol=0)

    wide = np.zeros((3, 3))
    wide[0, 1] = wide[0, 2] = 1e308
    start = np.array([1.0, 0.0, 0.0])
    x = step(wide, start, 1.0)
    assert np.isfinite(x).all() and x.sum() == pytest.approx(1.0, rel=2e-16, abs=0)
    np.testing.assert_allclose(x, [0.0, 0.5, 0.5], rtol=2e-16, atol=1e-300)
    for Delta_t in (1e-300, 1e-305, 5e-324):
        A = exact_step_matrix(wide, Delta_t)
        expected = [float(v) for v in exact_solve(A, [Fraction(1), Fraction(0), Fraction(0)])]
        np.testing.assert_allclose(step(wide, start, Delta_t), expected, rtol=1e-15, atol=0)


def test_finite_rates_that_add_up_past_the_largest_double():
    # Stiff rates, some of them near the largest double so that the totals
    # out of several terms overflow, against exact rational arithmetic, over
    # steps short enough to be exact and long enough to be the steady state.
    rng = np.random.default_rng(29)
    N = 7
    S = 10.0 ** rng.uniform(280.0, 308.0, (N, N)) * (rng.uniform(size=(N, N)) > 0.3)
    S[0, 1:] = 1.7e308
    np.fill_diagonal(S, 0.0)
    with np.errstate(over="ignore"):
        assert np.isinf(S.sum(axis=1)).sum() >= 1
    p = rng_populations(rng, N)
    Q = be.Q_KK(S)
    for Delta_t in (1e-310, 1e-300, 1e-290, 1.0, BIGGEST):
        A = exact_step_matrix(S, Delta_t)
        x = np.concatenate(be.n_t_plus_Delta_t_ZK([p], *one_stage(S), Delta_t))
        P = be.P_KK(Q, Delta_t)
        assert np.isfinite(x).all() and np.isfinite(P).all()
        np.testing.assert_allclose(P.sum(axis=0), 1.0, rtol=0, atol=1e-14)
        assert x.sum() == pytest.approx(p.sum(), rel=1e-14, abs=0)
        if Delta_t < BIGGEST / 1e308:  # inside the double range: the step itself
            expected = np.array([float(v) for v in exact_solve(A, [Fraction(v) for v in p])])
        else:  # beyond it: the steady state
            expected = exact_limit(S, p)
        np.testing.assert_allclose(x, expected, rtol=1e-13, atol=0, err_msg=f"Delta_t={Delta_t}")
        np.testing.assert_allclose(P @ p, expected, rtol=1e-12, atol=0, err_msg=f"Delta_t={Delta_t}")


# ---------------------------------------------------------------- the ends of the range of totals


@pytest.mark.parametrize("form", ["n_t_plus_Delta_t_ZK", "n_t_plus_Delta_t_XZK"])
def test_a_small_total_emptied_by_a_fast_rate_is_kept(form):
    # Two stages of one term, 1e-60 in each; the upper one recombines at
    # 1e10 s-1. Over 1e300 s it empties into the lower one: (2e-60, 0), the
    # exact 1e-60 + 1e-60 / (1 + 1e-310) rounded, the upper term's exact
    # 1e-60 / (1 + 1e310) being below the smallest double.
    z = np.zeros((1, 1))
    n = [np.array([1e-60]), np.array([1e-60])]
    rates = [z, z], [z, z], [np.array([0.0]), np.zeros(0)], [np.array([1e10]), np.zeros(0)]
    # The point form with a second point of 1 in each term, which takes its
    # own scale: (2, 1e-310).
    rate_dt = Fraction(1e10) * Fraction(1e300)
    if form == "n_t_plus_Delta_t_ZK":
        out = be.n_t_plus_Delta_t_ZK(n, *rates, 1e300)
    else:
        points = be.n_t_plus_Delta_t_XZK(np.zeros(2), [n, [np.ones(1), np.ones(1)]],
                                         *[[r, r] for r in rates], 1e300)
        np.testing.assert_allclose([points[1][0][0], points[1][1][0]],
                                   [float(1 + rate_dt / (1 + rate_dt)), float(1 / (1 + rate_dt))],
                                   rtol=2e-16, atol=1e-323)
        out = points[0]
    lower = Fraction(1e-60) + Fraction(1e-60) * rate_dt / (1 + rate_dt)
    assert out[0][0] == float(lower) == 2e-60
    assert out[1][0] == 0.0


@pytest.mark.parametrize("Delta_t", [1.0, 1e30, 1e100, 1e300])
@pytest.mark.parametrize("total", [1e-300, 1e-200, 1e-100, 1e-50, 1.0, 1e100, 1e200])
def test_the_total_is_kept_whatever_its_size(total, Delta_t):
    # Stiff chains (rates over 24 decades) with populations over 8 decades
    # that add up to `total`, against exact rational arithmetic: the total to
    # 1e-14, and every population, from the smallest totals to the largest.
    for seed in (11, 12):
        rng = np.random.default_rng(seed)
        K_Z = [[4, 3, 1], [6, 2]][seed - 11]
        rates = stiff_chain(rng, K_Z)
        shares = 10.0 ** rng.uniform(-8.0, 0.0, sum(K_Z))
        p = shares / shares.sum() * total
        expected = exact_solve(exact_step_matrix(be.S_KK(*rates), Delta_t), [Fraction(v) for v in p])
        x = np.concatenate(be.n_t_plus_Delta_t_ZK(np.split(p, np.cumsum(K_Z)[:-1]), *rates, Delta_t))
        assert np.isfinite(x).all() and (x >= 0).all()
        kept = sum(Fraction(v) for v in x) / sum(expected)
        assert abs(kept - 1) <= Fraction(1, 10**14), f"seed {seed}: total off by {float(kept - 1):.1e}"
        np.testing.assert_allclose(x, [float(v) for v in expected], rtol=1e-12, atol=1e-16 * total,
                                   err_msg=f"seed {seed}")


LARGEST_TOTAL = np.array([2.0**1023, (2.0**53 - 5) * 2.0**970, 3 * 2.0**970])  # adds up to the largest double


@pytest.mark.parametrize("order", [(0, 1, 2), (1, 0, 2), (2, 0, 1), (1, 2, 0)])
@pytest.mark.parametrize("Delta_t", [1.0, 1e300])
def test_a_total_at_the_largest_double(order, Delta_t):
    # Populations whose exact sum is the largest double, while adding them up
    # in some orders rounds past it (the first two sum to a tie that rounds
    # up): the step stays finite and keeps them, against exact rational
    # arithmetic, whatever the order of the terms.
    S = np.array([[0.0, 1.0, 0.0], [2.0, 0.0, 1.0], [0.0, 3.0, 0.0]])
    assert sum(Fraction(v) for v in LARGEST_TOTAL) == Fraction(BIGGEST)
    p = LARGEST_TOTAL[list(order)]
    expected = exact_solve(exact_step_matrix(S, Delta_t), [Fraction(v) for v in p])
    x = be.n_t_plus_Delta_t_ZK([p], *one_stage(S), Delta_t)[0]
    assert np.isfinite(x).all() and (x >= 0).all()
    np.testing.assert_allclose(x, [float(v) for v in expected], rtol=1e-15, atol=0)


def test_a_large_total_at_a_step_beyond_the_double_range():
    # 1.1e308 over two terms that exchange 1e300 s-1 both ways, over 1e300 s:
    # half in each (the steady state, exact rational arithmetic).
    S = np.array([[0.0, 1e300], [1e300, 0.0]])
    p = np.array([1e308, 1e307])
    x = be.n_t_plus_Delta_t_ZK([p], *one_stage(S), 1e300)[0]
    assert np.isfinite(x).all()
    np.testing.assert_allclose(x, exact_limit(S, p), rtol=1e-15, atol=0)
