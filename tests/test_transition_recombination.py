"""Radiative and three-body recombination: the ionization rates of each stage
times the Saha ratio of that stage to the next, per unit electron density."""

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


HYDROGEN = dict(I_Z=np.array([13.598434, 0.0]), g_ZK=[np.array([2.0, 8.0]), np.array([1.0])],
                E_ZK=[np.array([0.0, 10.19880]), np.array([0.0])])


@pytest.mark.parametrize("leaf", LEAVES, ids=["radiative", "three_body"])
@pytest.mark.parametrize("T", [5000.0, 10000.0, 40000.0])
def test_hydrogen(leaf, T):
    R_ZK = [np.array([1e-3, 2.5e-2]), np.zeros(0)]
    out = leaf.R_ZK(R_ZK, T, **HYDROGEN)
    U_0 = 2.0 + 8.0 * np.exp(-10.19880 / (8.617333262e-05 * T))
    Phi = saha_ratio(T, 13.598434, U_0, 1.0)
    assert len(out) == 2 and out[1].shape == (0,)
    np.testing.assert_allclose(out[0], Phi * R_ZK[0], rtol=1e-7)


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


def test_saha_ratio_of_the_population_topic():
    saha = getattr(getattr(ovinta.population, "saha_ionization_equation", None), "Phi_Z", None)
    if saha is None:
        pytest.skip("population topic not built")
    Phi = saha(12000.0, **HYDROGEN)
    out = rr.R_ZK([np.array([1.0, 3.0])], 12000.0, **HYDROGEN)
    assert out[0].tolist() == [Phi[0] * 1.0, Phi[0] * 3.0]


@pytest.mark.parametrize("leaf", LEAVES, ids=["radiative", "three_body"])
@pytest.mark.parametrize("T", [1.0, 50.0, 200.0, 220.0])
def test_below_the_overflow_of_the_saha_ratio_unionized_terms_stay_unrecombined(leaf, T):
    # exp(I / (T k)) of hydrogen overflows below about 222 K: the Saha ratio is
    # infinite. A term with no ionization gets no recombination (0, not the NaN
    # of infinity times 0); a term with ionization gets the overflowed rate.
    with np.errstate(over="ignore"):
        assert np.isinf(np.exp(13.598434 / (8.617333262e-05 * T)))
    out = leaf.R_ZK([np.array([0.0, 1e-3, -0.0])], T, **HYDROGEN)
    assert out[0][0] == 0.0 and out[0][2] == 0.0
    assert np.signbit(out[0][2]) and not np.signbit(out[0][0])
    assert out[0][1] == np.inf
    point = leaf.R_XZK([[np.array([0.0, 1e-3])], [np.array([0.0, 1e-3])]], np.array([T, 8000.0]), **HYDROGEN)
    assert point[0][0].tolist() == [0.0, np.inf]
    assert np.isfinite(point[1][0]).all() and point[1][0][0] == 0.0 and point[1][0][1] > 0.0


@pytest.mark.parametrize("leaf", LEAVES, ids=["radiative", "three_body"])
@pytest.mark.parametrize("T", [230.0, 300.0, 5000.0])
def test_finite_saha_ratios_multiply_every_rate_as_they_are(leaf, T):
    saha = getattr(getattr(ovinta.population, "saha_ionization_equation", None), "Phi_Z", None)
    if saha is None:
        pytest.skip("population topic not built")
    Phi = saha(T, **HYDROGEN)[0]
    assert np.isfinite(Phi)
    rates = np.array([0.0, 1e-3, 2.5e-300, -0.0])
    out = leaf.R_ZK([rates], T, **HYDROGEN)[0]
    assert out.tolist() == [Phi * r for r in rates.tolist()]
    assert np.signbit(out[3])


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
