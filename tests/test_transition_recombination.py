"""Radiative and three-body recombination: the ionization rate of each term
times the LTE ratio n_i* / (N_e n_(z+1),0*) of that term to the first term of
the next stage, per unit electron density."""

import re

import numpy as np
import pytest

import ovinta

rr = ovinta.transition.radiative_recombination
tb = ovinta.transition.three_body_recombination
LEAVES = [rr, tb]


def saha_ratio(T, I, U_lower, U_upper):
    """N_z / (N_e N_(z+1)) in cm3 from CGS constants (CODATA 2018)."""
    h, m_e, k_erg, k_eV = 6.62607015e-27, 9.1093837015e-28, 1.380649e-16, 8.617333262e-05
    lam = h / np.sqrt(2 * np.pi * m_e * k_erg * T)
    return U_lower / U_upper * lam**3 / 2 * np.exp(I / (k_eV * T))


def term_ratio(T, I, g_i, E_i, g_0, E_0):
    """n_i* / (N_e n_(z+1),0*) in cm3 from CGS constants (CODATA 2018): the
    Saha-Boltzmann ratio of term i of stage z to the first term of stage z + 1."""
    return g_i / g_0 * saha_ratio(T, I - E_i + E_0, 1.0, 1.0)


def lte_ratio_from_populations(T, I_Z, g_ZK, E_ZK):
    """The same ratio per term of every stage but the highest, from the library's
    own LTE populations: Phi_z times the Boltzmann fraction of term i over that
    of the first term of stage z + 1."""
    Phi = ovinta.population.saha_ionization_equation.Phi_Z(T, I_Z, g_ZK, E_ZK)
    b_ZK = ovinta.population.boltzmann_distribution.n_ZK(T, g_ZK, E_ZK)
    return [Phi[z] * b_ZK[z] / b_ZK[z + 1][0] for z in range(len(I_Z) - 1)]


HYDROGEN = dict(I_Z=np.array([13.598434, 0.0]), g_ZK=[np.array([2.0, 8.0]), np.array([1.0])],
                E_ZK=[np.array([0.0, 10.19880]), np.array([0.0])])


@pytest.mark.parametrize("leaf", LEAVES, ids=["radiative", "three_body"])
@pytest.mark.parametrize("T", [5000.0, 10000.0, 40000.0])
def test_hydrogen(leaf, T):
    R_ZK = [np.array([1e-3, 2.5e-2]), np.zeros(0)]
    out = leaf.R_ZK(R_ZK, T, **HYDROGEN)
    expected = [term_ratio(T, 13.598434, g, E, 1.0, 0.0) for g, E in [(2.0, 0.0), (8.0, 10.19880)]]
    assert len(out) == 2 and out[1].shape == (0,)
    np.testing.assert_allclose(out[0], np.array(expected) * R_ZK[0], rtol=1e-7)


def test_the_whole_stage_saha_ratio_holds_only_for_a_stage_that_is_its_ground_term():
    # At 1e4 K the partition function of H I is 2.0008: the Saha ratio of the
    # stage overstates recombination into n = 1 by that over 2, and into n = 2
    # by about 3.5e4, the inverse of its Boltzmann fraction over n = 1's.
    Phi = saha_ratio(1e4, 13.598434, 2.0 + 8.0 * np.exp(-10.19880 / (8.617333262e-05 * 1e4)), 1.0)
    out = rr.R_ZK([np.ones(2)], 1e4, **HYDROGEN)[0]
    np.testing.assert_allclose(Phi / out, [1.0004, 3.5e4], rtol=2e-2)
    one_term = dict(I_Z=np.array([13.598434, 0.0]), g_ZK=[np.array([2.0]), np.array([1.0])],
                    E_ZK=[np.array([0.0]), np.array([0.0])])
    np.testing.assert_allclose(rr.R_ZK([np.ones(1)], 1e4, **one_term)[0], [saha_ratio(1e4, 13.598434, 2.0, 1.0)],
                               rtol=1e-7)


def test_both_leaves_give_identical_results():
    args = ([np.array([1e-3, 2.5e-2]), np.array([7.0])], 8000.0)
    for a, b in zip(rr.R_ZK(*args, **HYDROGEN), tb.R_ZK(*args, **HYDROGEN)):
        np.testing.assert_array_equal(a, b)
    R_XZK = [[np.array([1.0, 2.0])], [np.array([3.0, 0.0])]]
    T_X = np.array([6000.0, 20000.0])
    for pa, pb in zip(rr.R_XZK(R_XZK, T_X, **HYDROGEN), tb.R_XZK(R_XZK, T_X, **HYDROGEN)):
        for a, b in zip(pa, pb):
            np.testing.assert_array_equal(a, b)


@pytest.mark.parametrize("leaf", LEAVES, ids=["radiative", "three_body"])
def test_stages(leaf):
    assert [r.shape for r in leaf.R_ZK([], 1e4, np.array([5.0]), [np.ones(1)], [np.zeros(1)])] == [(0,)]
    assert leaf.R_ZK([], 1e4, np.zeros(0), [], []) == []
    # A stage without terms has no Saha ratio: zeros of the length of its rates.
    out = leaf.R_ZK([np.ones(3), np.ones(2)], 1e4, np.array([5.0, 9.0, 0.0]),
                    [np.zeros(0), np.ones(2), np.ones(1)], [np.zeros(0), np.array([0.0, 1.0]), np.zeros(1)])
    assert out[0].tolist() == [0.0, 0.0, 0.0] and out[1].shape == (2,) and (out[1] > 0).all()
    # Zero and absent ionization rates.
    out = leaf.R_ZK([np.zeros(2)], 1e4, **HYDROGEN)
    assert out[0].tolist() == [0.0, 0.0]
    assert leaf.R_ZK([np.zeros(0)], 1e4, **HYDROGEN)[0].shape == (0,)


@pytest.mark.parametrize("leaf", LEAVES, ids=["radiative", "three_body"])
def test_point_form(leaf):
    R_XZK = [[np.array([1.0, 2.0])], [np.array([3.0, 0.5]), np.zeros(0)], [np.array([0.0, 1.0])]]
    T_X = np.array([6000.0, 20000.0, 6000.0])
    out = leaf.R_XZK(R_XZK, T_X, **HYDROGEN)
    assert len(out) == 3
    for R_ZK, T, point in zip(R_XZK, T_X, out):
        for a, b in zip(point, leaf.R_ZK(R_ZK, T, **HYDROGEN)):
            np.testing.assert_array_equal(a, b)
    assert leaf.R_XZK([], np.zeros(0), **HYDROGEN) == []


# A small ion whose stages all have excited terms, the first term of stage 1
# not at 0 eV and not of weight 1.
SYNTHETIC = dict(I_Z=np.array([7.5, 16.0, 0.0]),
                 g_ZK=[np.array([1.0, 3.0, 5.0]), np.array([2.0, 4.0]), np.array([1.0, 5.0])],
                 E_ZK=[np.array([0.0, 1.2, 4.5]), np.array([0.3, 2.0]), np.array([0.0, 3.0])])


@pytest.mark.parametrize("leaf", LEAVES, ids=["radiative", "three_body"])
@pytest.mark.parametrize("stages", [HYDROGEN, SYNTHETIC], ids=["hydrogen", "synthetic"])
@pytest.mark.parametrize("T", [3000.0, 12000.0, 80000.0])
def test_lte_ratio_of_the_population_topic(leaf, stages, T):
    if getattr(ovinta, "population", None) is None:
        pytest.skip("population topic not built")
    R_ZK = [np.linspace(1.0, 3.0, len(g)) for g in stages["g_ZK"][:-1]]
    expected = lte_ratio_from_populations(T, **stages)
    out = leaf.R_ZK(R_ZK, T, **stages)
    assert out[-1].shape == (0,)
    for a, r, b in zip(out, R_ZK, expected):
        np.testing.assert_allclose(a, r * b, rtol=1e-12)


def test_terms_without_a_weight_or_a_stage_to_recombine_from():
    # Rates past the listed terms of a stage have no weight to recombine into,
    # and a stage above without terms has no first term to recombine from.
    out = rr.R_ZK([np.ones(3), np.ones(2)], 1e4, np.array([5.0, 9.0, 0.0]),
                  [np.ones(1), np.ones(2), np.zeros(0)], [np.zeros(1), np.array([0.0, 1.0]), np.zeros(0)])
    assert out[0][0] > 0.0 and out[0][1:].tolist() == [0.0, 0.0]
    assert out[1].tolist() == [0.0, 0.0]


def log_oracle(T, I, g_i, E_i, R):
    """ratio * R for hydrogen's first stage from logarithms, with the library's
    stored h^2 and 2 pi m_e k, so that it stays finite where exp overflows."""
    lam3_half = np.sqrt(1.710374729173795e-29 / (T * 3.078444719053665e-19)) ** 3 / 2
    log_out = np.log(g_i / 1.0) + np.log(lam3_half) + (I - E_i) / (T * 8.617333262e-05) + np.log(R)
    with np.errstate(over="ignore"):
        return np.exp(log_out)


@pytest.mark.parametrize("leaf", LEAVES, ids=["radiative", "three_body"])
@pytest.mark.parametrize("T", [1.0, 50.0, 200.0, 220.0, 300.0])
def test_below_the_overflow_of_the_saha_exponential_rates_come_from_logarithms(leaf, T):
    # exp(I / (T k)) of hydrogen overflows below about 222 K. The rate into a
    # term is still formed where it is representable (n = 1 at 220 K, n = 2
    # from 200 K), is infinite only where it is not, and a term
    # with no ionization gets no recombination (0 with its sign, not the NaN of
    # infinity times 0).
    rates = np.array([0.0, 1e-3, -0.0, 1e-3])
    g = np.array([2.0, 2.0, 2.0, 8.0])
    E = np.array([0.0, 0.0, 0.0, 10.19880])
    stages = dict(I_Z=HYDROGEN["I_Z"], g_ZK=[g, np.ones(1)], E_ZK=[E, np.zeros(1)])
    out = leaf.R_ZK([rates], T, **stages)[0]
    assert out[0] == 0.0 and out[2] == 0.0
    assert np.signbit(out[2]) and not np.signbit(out[0])
    expected = log_oracle(T, 13.598434, g[1::2], E[1::2], rates[1::2])
    assert (np.isinf(out[1::2]) == np.isinf(expected)).all() and np.isfinite(out[3]) == (T >= 200.0)
    np.testing.assert_allclose(out[1::2], expected, rtol=1e-10)
    with np.errstate(over="ignore"):
        assert np.isinf(np.exp(13.598434 / (8.617333262e-05 * 220.0)))
    assert np.isfinite(leaf.R_ZK([rates], 220.0, **stages)[0]).all()
    point = leaf.R_XZK([[rates], [rates]], np.array([T, 8000.0]), **stages)
    np.testing.assert_array_equal(point[0][0], out)
    assert np.isfinite(point[1][0]).all() and point[1][0][1] > 0.0


@pytest.mark.parametrize("leaf", LEAVES, ids=["radiative", "three_body"])
@pytest.mark.parametrize("T", [230.0, 300.0, 5000.0])
def test_tiny_and_signed_rates(leaf, T):
    if getattr(ovinta, "population", None) is None:
        pytest.skip("population topic not built")
    ratio = lte_ratio_from_populations(T, **HYDROGEN)[0][0]
    rates = np.array([0.0, 1e-3, 2.5e-300, -0.0])
    out = np.array([leaf.R_ZK([np.array([r, 0.0])], T, **HYDROGEN)[0][0] for r in rates])
    np.testing.assert_allclose(out, ratio * rates, rtol=1e-12)
    assert out[2] > 0.0 and np.signbit(out[3])


@pytest.mark.parametrize("leaf, name", [(rr, "radiative_recombination"), (tb, "three_body_recombination")])
@pytest.mark.parametrize(
    "call, function, argument",
    [
        (lambda m: m.R_ZK([np.ones(1)], 1e4, np.ones(2), [np.ones(1)], [np.zeros(1), np.zeros(1)]), "R_ZK", "g_ZK"),
        (lambda m: m.R_ZK([np.ones(1)], 1e4, np.ones(2), [np.ones(1), np.ones(1)], [np.zeros(1)]), "R_ZK", "E_ZK"),
        (lambda m: m.R_ZK([np.ones(1)], 1e4, np.ones(2), [np.ones(2), np.ones(1)], [np.zeros(1), np.zeros(1)]), "R_ZK", "E_ZK[0]"),
        (lambda m: m.R_ZK([np.ones(1)], 1e4, np.ones(3), [np.ones(1)] * 3, [np.zeros(1)] * 3), "R_ZK", "R_ZK"),
        (lambda m: m.R_XZK([[np.ones(1)]], np.ones(2), np.ones(2), [np.ones(1)] * 2, [np.zeros(1)] * 2), "R_XZK", "R_XZK"),
        (lambda m: m.R_XZK([[np.ones(1)], []], np.ones(2), np.ones(2), [np.ones(1)] * 2, [np.zeros(1)] * 2), "R_XZK", "R_XZK[1]"),
    ],
)
def test_inconsistent_sizes_are_rejected(leaf, name, call, function, argument):
    with pytest.raises(ValueError, match="^" + re.escape(f"transition.{name}.{function}: {argument} ")):
        call(leaf)


# The number of stages is the count that most of I_Z, g_ZK and E_ZK share;
# the message names the one argument out of line, never one that agrees.
STAGE_COUNTS = [
    ((1, 2, 2), "I_Z has 1 entries, expected 2 like g_ZK and E_ZK"),
    ((3, 2, 2), "I_Z has 3 entries, expected 2 like g_ZK and E_ZK"),
    ((2, 1, 2), "g_ZK has 1 entries, expected 2 like E_ZK and I_Z"),
    ((2, 2, 3), "E_ZK has 3 entries, expected 2 like g_ZK and I_Z"),
]


@pytest.mark.parametrize("leaf, name", [(rr, "radiative_recombination"), (tb, "three_body_recombination")])
@pytest.mark.parametrize("function", ["R_ZK", "R_XZK"])
@pytest.mark.parametrize("counts, message", STAGE_COUNTS, ids=[m.split()[0] + str(c) for c, m in STAGE_COUNTS])
def test_the_argument_out_of_line_is_named(leaf, name, function, counts, message):
    n_I, n_g, n_E = counts
    stages = (np.full(n_I, 10.0), [np.ones(1)] * n_g, [np.zeros(1)] * n_E)
    rates = [np.ones(1)] * 2
    with pytest.raises(ValueError) as raised:
        if function == "R_ZK":
            leaf.R_ZK(rates, 1e4, *stages)
        else:
            leaf.R_XZK([rates], np.array([1e4]), *stages)
    assert str(raised.value) == f"transition.{name}.{function}: {message}"
