"""Cooling and heating rates, cooling function, tabulated cooling-rate approximation."""

import re

import numpy as np
import pytest

import ovinta

from conftest import argument_names, user_doc

cr = ovinta.thermodynamics.cooling_rate
hr = ovinta.thermodynamics.heating_rate
cf = ovinta.thermodynamics.cooling_function
cra = ovinta.thermodynamics.cooling_rate_approximation

ERG = 1.602176634e-12  # erg per eV
K_EV = 8.617333262e-05  # Boltzmann constant in eV K-1


def stage(rng, K):
    """Populations, rates and ascending energies of one stage."""
    E = np.sort(rng.uniform(0.0, 10.0, K))
    E[0] = 0.0
    return rng.uniform(0.0, 1.0, K), rng.uniform(0.0, 1e3, (K, K)), E


def pair_sums(n, R, E):
    """Cooling and heating rates by numpy masks over the upper and lower triangles."""
    dE = (E[None, :] - E[:, None]) * ERG  # dE[j, i] = E_i - E_j
    up = np.triu(np.ones_like(R, dtype=bool), 1)
    L = np.sum((n[:, None] * R * dE)[up])
    H = np.sum((n[:, None] * R * -dE)[up.T])
    return L, H


# ---------------------------------------------------------------- one point


@pytest.mark.parametrize("K", [0, 1])
def test_fewer_than_two_terms_give_zero(K):
    n, R, E = np.ones(K), np.full((K, K), 5.0), np.zeros(K)
    assert cr.L(n, R, E) == 0.0 and hr.H(n, R, E) == 0.0 and cf.Lambda(n, R, E) == 0.0


def test_two_terms():
    a, b, u, d = 0.7, 0.2, 3.0, 11.0
    n, R, E = np.array([a, b]), np.array([[0.0, u], [d, 0.0]]), np.array([0.0, 1.0])
    assert cr.L(n, R, E) == pytest.approx(a * u * ERG, rel=1e-15)
    assert hr.H(n, R, E) == pytest.approx(b * d * ERG, rel=1e-15)
    assert cf.Lambda(n, R, E) == cr.L(n, R, E) - hr.H(n, R, E)


def test_diagonal_never_contributes():
    rng = np.random.default_rng(1)
    n, R, E = stage(rng, 5)
    R2 = R + np.diag(rng.uniform(1e3, 1e6, 5))
    for f in (cr.L, hr.H, cf.Lambda):
        assert f(n, R2, E) == f(n, R, E)


def test_rates_match_triangle_sums():
    rng = np.random.default_rng(2)
    n, R, E = stage(rng, 12)
    L, H = pair_sums(n, R, E)
    assert cr.L(n, R, E) == pytest.approx(L, rel=1e-13)
    assert hr.H(n, R, E) == pytest.approx(H, rel=1e-13)
    assert cf.Lambda(n, R, E) == cr.L(n, R, E) - hr.H(n, R, E)


@pytest.mark.parametrize("T", [3000.0, 1e4, 1e5])
def test_detailed_balance_with_boltzmann_populations_gives_no_net_cooling(T):
    rng = np.random.default_rng(3)
    g = rng.integers(1, 10, 8).astype(float)
    E = np.sort(rng.uniform(0.0, 12.0, 8))
    E[0] = 0.0
    n = ovinta.population.boltzmann_distribution.n_K(T, g, E)
    R = np.zeros((8, 8))
    for j in range(8):
        for i in range(j + 1, 8):
            R[j, i] = rng.uniform(0.0, 1e4)  # upward
            R[i, j] = R[j, i] * n[j] / n[i]  # downward, n_i R_ij = n_j R_ji
    L = cr.L(n, R, E)
    assert hr.H(n, R, E) == pytest.approx(L, rel=1e-12)
    assert abs(cf.Lambda(n, R, E)) <= 1e-12 * L


def test_unsorted_energies_contribute_with_negative_sign():
    n, R = np.array([1.0, 1.0]), np.array([[0.0, 2.0], [0.0, 0.0]])
    assert cr.L(n, R, np.array([1.0, 0.0])) == -2.0 * ERG


def test_larger_rate_matrix_and_energy_vector_are_accepted():
    n = np.array([0.5, 0.5])
    R = np.array([[0.0, 1.0, 9.0], [4.0, 0.0, 9.0], [9.0, 9.0, 9.0]])
    assert cr.L(n, R, np.array([0.0, 2.0, 7.0])) == 0.5 * 1.0 * (2.0 * ERG)


def _sequential(n, R, E):
    """L and H pair by pair: i rising, j rising below it, each term
    n * (R * ((E_i - E_j) * erg)), added to a running sum."""
    L = H = 0.0
    for i in range(len(n)):
        for j in range(i):
            dE = (float(E[i]) - float(E[j])) * ERG
            L += float(n[j]) * (float(R[j, i]) * dE)
            H += float(n[i]) * (float(R[i, j]) * dE)
    return L, H


@pytest.mark.parametrize("seed", range(5))
def test_pairs_are_summed_in_order_bit_for_bit(seed):
    # Magnitudes over 16 decades and unsorted energies (terms of both signs):
    # any other order or grouping of the sums changes the last bits.
    rng = np.random.default_rng(seed)
    K = 25
    n = rng.uniform(0.0, 1.0, K) * 10.0 ** rng.uniform(-8, 8, K)
    R = rng.uniform(0.0, 1.0, (K, K)) * 10.0 ** rng.uniform(-8, 8, (K, K))
    E = rng.uniform(0.0, 20.0, K)
    L, H = _sequential(n, R, E)
    assert cr.L(n, R, E) == L
    assert hr.H(n, R, E) == H
    assert cf.Lambda(n, R, E) == L - H


# ---------------------------------------------------------------- point and element forms


def test_point_forms_repeat_the_single_form():
    rng = np.random.default_rng(4)
    E = np.sort(rng.uniform(0, 5, 4))
    n_XK = [rng.uniform(0, 1, 4) for _ in range(3)]
    R_XKK = [rng.uniform(0, 10, (4, 4)) for _ in range(3)]
    x_X = np.array([np.nan, 1.0, -3.0])
    for form, single in ((cr.L_X, cr.L), (hr.H_X, hr.H), (cf.Lambda_X, cf.Lambda)):
        out = form(x_X, n_XK, R_XKK, E)
        assert out.tolist() == [single(n_XK[x], R_XKK[x], E) for x in range(3)]
        assert form(np.array([]), [], [], E).shape == (0,)
        assert form(x_X[:2], n_XK, R_XKK, E).shape == (2,)  # longer point lists are fine


def test_element_forms_are_stage_by_point():
    rng = np.random.default_rng(5)
    K_Z = [4, 2, 1]
    E_ZK = [np.sort(rng.uniform(0, 5, K)) for K in K_Z]
    n_XZK = [[rng.uniform(0, 1, K) for K in K_Z] for _ in range(3)]
    R_XZKK = [[rng.uniform(0, 10, (K, K)) for K in K_Z] for _ in range(3)]
    x_X = np.zeros(3)
    for form, single in ((cr.L_ZX, cr.L), (hr.H_ZX, hr.H), (cf.Lambda_ZX, cf.Lambda)):
        out = form(x_X=x_X, n_XZK=n_XZK, R_XZKK=R_XZKK, E_ZK=E_ZK)
        assert isinstance(out, list) and len(out) == 3
        for z in range(3):
            assert out[z].tolist() == [single(n_XZK[x][z], R_XZKK[x][z], E_ZK[z]) for x in range(3)]
        empty = form(np.array([]), [], [], E_ZK)
        assert len(empty) == 3 and all(v.shape == (0,) for v in empty)


# ---------------------------------------------------------------- approximation

# A 2 x 189 table on a log grid from 10^4 to 10^8.5 K (the layout of an ion's
# cooling-efficiency table), with a smooth positive efficiency.
T_TABLE = np.logspace(4.0, 8.5, 189)
LAMBDA_TABLE = np.vstack([T_TABLE, 1e-22 * (T_TABLE / 1e5) ** 0.5 / (1 + (T_TABLE / 1e6) ** 2)])


def test_tabulated_temperatures_give_tabulated_efficiencies():
    idx = [0, 1, 50, 100, 188]
    T_X = T_TABLE[idx]
    N_e_X, N_A_X = np.array([1e8, 2e9, 3e10, 4e7, 5e6]), np.array([1e3, 1e4, 1e2, 7e5, 1e1])
    out = cra.L_X(LAMBDA_TABLE, T_X, N_e_X, N_A_X)
    np.testing.assert_allclose(out, LAMBDA_TABLE[1, idx] * N_A_X * N_e_X, rtol=1e-12)


def test_between_samples_the_efficiency_is_a_power_law():
    table = np.array([[1e4, 1e5], [1e-23, 1e-21]])
    out = cra.L_X(table, np.array([10 ** 4.5]), np.array([1.0]), np.array([1.0]))
    assert out[0] == pytest.approx(1e-22, rel=1e-12)


@pytest.mark.parametrize("T", [10.0, 1000.0, 9999.999, 3.2e8 * 10, 1e12, 0.0])
def test_outside_the_table_there_is_no_cooling(T):
    out = cra.L_X(LAMBDA_TABLE, np.array([T, 1e5]), np.array([1e10, 1e10]), np.array([1e5, 1e5]))
    assert out[0] == 0.0 and out[1] > 0.0


def test_range_ends_are_inside():
    out = cra.L_X(LAMBDA_TABLE, T_TABLE[[0, -1]], np.ones(2), np.ones(2))
    assert np.all(out > 0.0)
    np.testing.assert_allclose(out, LAMBDA_TABLE[1, [0, -1]], rtol=1e-12)


def test_inside_the_table_the_interpolation_is_unchanged():
    T_X = np.logspace(4.0, 8.5, 57)[1:-1] * 1.0001
    N = np.full(len(T_X), 10.0)
    log_x, log_y = np.log10(LAMBDA_TABLE[0]), np.log10(LAMBDA_TABLE[1])
    expected = 10.0 ** np.interp(np.log10(T_X), log_x, log_y) * 10.0 * 10.0
    np.testing.assert_allclose(cra.L_X(LAMBDA_TABLE, T_X, N, N), expected, rtol=1e-12)


def test_extra_table_rows_and_longer_densities_are_ignored():
    table3 = np.vstack([LAMBDA_TABLE, np.full(189, np.nan)])
    T_X = np.array([2e4, 3e6])
    a = cra.L_X(table3, T_X, np.ones(3), np.ones(4))
    b = cra.L_X(LAMBDA_TABLE, T_X, np.ones(2), np.ones(2))
    assert np.array_equal(a, b) and a.shape == (2,)
    assert cra.L_X(LAMBDA_TABLE, np.array([]), np.array([]), np.array([])).shape == (0,)


def test_nan_temperature_gives_nan():
    assert np.isnan(cra.L_X(LAMBDA_TABLE, np.array([np.nan]), np.ones(1), np.ones(1))[0])


def _built_ions():
    element = getattr(ovinta, "element", None)
    names = ["c_i", "c_ii", "c_iii", "h_i", "h_ii", "mg_i", "n_i", "o_i", "fe_i"]
    return [name for name in names if hasattr(getattr(element, name, None), "Lambda_vs_T")]


@pytest.mark.skipif(not _built_ions(), reason="no ion data was built")
@pytest.mark.parametrize("ion", _built_ions() or ["none"])
def test_an_ions_cooling_table_passes_unchanged(ion):
    table = getattr(ovinta.element, ion).Lambda_vs_T()
    assert table.shape == (2, 189)
    inside = table[1] > 0.0
    T_X = np.concatenate([table[0, inside], [10.0, 5e3, 1e9]])
    N = np.full(len(T_X), 1e5)
    out = cra.L_X(table, T_X, N, N)
    np.testing.assert_allclose(out[:-3], table[1, inside] * 1e10, rtol=1e-12)
    assert out[-3:].tolist() == [0.0, 0.0, 0.0]


# ---------------------------------------------------------------- size checks


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: cr.L(np.ones(3), np.ones((2, 3)), np.ones(3)), "cooling_rate.L: R_KK has 2 rows"),
        (lambda: hr.H(np.ones(3), np.ones((3, 2)), np.ones(3)), "heating_rate.H: R_KK has 2 columns"),
        (lambda: cf.Lambda(np.ones(3), np.ones((3, 3)), np.ones(2)), "Lambda: E_K has 2 entries"),
        (lambda: cr.L_X(np.ones(2), [np.ones(1)], [np.ones((1, 1))] * 2, np.ones(1)),
         "L_X: n_XK has 1 entries, expected at least 2"),
        (lambda: hr.H_X(np.ones(2), [np.ones(1)] * 2, [np.ones((1, 1))], np.ones(1)),
         "H_X: R_XKK has 1 entries, expected at least 2"),
        (lambda: cf.Lambda_X(np.ones(1), [np.ones(2)], [np.ones((1, 1))], np.ones(2)),
         "Lambda_X: R_XKK[0] has 1 rows"),
        (lambda: cr.L_ZX(np.ones(2), [[np.ones(1)]], [[np.ones((1, 1))]] * 2, [np.ones(1)]),
         "L_ZX: n_XZK has 1 entries, expected at least 2"),
        (lambda: hr.H_ZX(np.ones(1), [[np.ones(1)]], [[np.ones((1, 1))]], [np.ones(1)] * 2),
         "H_ZX: n_XZK[0] has 1 entries, expected at least 2"),
        (lambda: cf.Lambda_ZX(np.ones(1), [[np.ones(1), np.ones(2)]], [[np.ones((1, 1))] * 2],
                              [np.ones(1), np.ones(2)]),
         "Lambda_ZX: R_XZKK[0][1] has 1 rows"),
        (lambda: cf.Lambda_ZX(np.ones(1), [[np.ones(1), np.ones(2)]],
                              [[np.ones((1, 1)), np.ones((2, 2))]], [np.ones(1), np.ones(1)]),
         "Lambda_ZX: E_ZK[1] has 1 entries"),
        (lambda: cra.L_X(np.ones((1, 5)), np.ones(1), np.ones(1), np.ones(1)),
         "L_X: Lambda_vs_T has 1 rows, expected at least 2"),
        (lambda: cra.L_X(np.ones((2, 1)), np.ones(1), np.ones(1), np.ones(1)),
         "L_X: Lambda_vs_T has 1 columns, expected at least 2"),
        (lambda: cra.L_X(LAMBDA_TABLE, np.ones(3), np.ones(2), np.ones(3)),
         "L_X: N_e_X has 2 entries, expected at least 3"),
        (lambda: cra.L_X(LAMBDA_TABLE, np.ones(3), np.ones(3), np.ones(1)),
         "L_X: N_A_X has 1 entries, expected at least 3"),
    ],
)
def test_inconsistent_sizes_are_rejected(call, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        call()


# ---------------------------------------------------------------- bindings

LEAF_DOCS = {
    "cooling_function": "Cooling function.\n",
    "cooling_rate_approximation": "Cooling rate approximation.\n",
    "cooling_rate": "Cooling rate.\n",
    "heating_rate": "Heating rate.\n",
}


def _family(title, result, many):
    point = f"{title}\n\n:param n_K: Electrons population in 1.\nMust be sorted over energies!\n:param R_KK: Transitions rates in s-1.\nMust be sorted over energies!\n:param E_K: Energies of element z in eV.\nMust be sorted!\n:return: {result} in erg s-1 cm-3.\n"
    per_point = f"{title}\n\n:param x_X: Any array with coordinates shape.\n:param n_XK: Electrons population in 1.\nMust be sorted over energies!\n:param R_XKK: Transitions rates in s-1.\nMust be sorted over energies!\n:param E_K: Energies of element z in eV.\nMust be sorted!\n:return: {many} in erg s-1 cm-3.\n"
    element = f"{title}\n\n:param x_X: Any array with coordinates shape.\n:param n_XZK: Electrons population in 1.\nMust be sorted over energies!\n:param R_XZKK: Transitions rates in s-1.\nMust be sorted over energies!\n:param E_ZK: Energies of elements in eV.\nMust be sorted!\n:return: {many} in erg s-1 cm-3.\n"
    return [point, per_point, element]


DOCS = {
    "cooling_function": dict(zip(["Lambda", "Lambda_X", "Lambda_ZX"],
                                 _family("Cooling function.", "Cooling rate", "Cooling rates"))),
    "cooling_rate_approximation": {
        "L_X": "Cooling rate approximation.\n\n:param Lambda_vs_T: Cooling efficiency.\nAxis 0: Bivariate data (row).\n  0: Temperature in K.\n  1: Cooling efficiency in erg s-1 cm3.\nAxis 1: Bivariate pair index (column).\n:param T_X: Temperatures in K.\n:param N_e_X: Electron number densities in cm-3.\n:param N_A_X: Element number densities in cm-3.\n:return: Cooling rates in erg s-1 cm-3.\n",
    },
    "cooling_rate": dict(zip(["L", "L_X", "L_ZX"],
                             _family("Cooling rate.", "Cooling rate", "Cooling rates"))),
    "heating_rate": dict(zip(["H", "H_X", "H_ZX"],
                             _family("Heating rate.", "Heating rate", "Heating rates"))),
}


def test_leaves_in_order_with_docstrings():
    leaves = [n for n, v in vars(ovinta.thermodynamics).items()
              if not n.startswith("__") and type(v) is type(ovinta)]
    assert leaves == list(LEAF_DOCS)
    for leaf, doc in LEAF_DOCS.items():
        module = getattr(ovinta.thermodynamics, leaf)
        assert module.__doc__ == doc
        assert [n for n in vars(module) if not n.startswith("__")] == list(DOCS[leaf])


@pytest.mark.parametrize("leaf, name", [(leaf, name) for leaf in DOCS for name in DOCS[leaf]])
def test_function_docstrings_and_argument_names(leaf, name):
    function = getattr(getattr(ovinta.thermodynamics, leaf), name)
    doc = DOCS[leaf][name]
    assert user_doc(function) == doc
    assert argument_names(function) == re.findall(r"^:param (\w+):", doc, re.M)
