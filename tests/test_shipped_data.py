"""Every shipped ion data set and spectrum is usable by the physics.

For each ion under ``ovinta.element`` and each spectrum under
``ovinta.spectrum`` (whatever this build contains), every transition process
over the ion data, with every spectrum and at 1e3, 5e3 and 1e4 K, gives
finite, non-negative rates, and one NLTE step of every element whose stages
are all present gives finite, non-negative populations that keep their sum.
"""

import re

import numpy as np
import pytest

import ovinta

TEMPERATURES = [1e3, 5e3, 1e4]
# Neighbouring terms whose energies fall: C I orders 7d 3Po2 (134) after the 7f
# group _37f5 (133), which lies 1.8e-4 eV above it.
ENERGY_ORDER_EXCEPTIONS = {"c_i": {(133, 134)}}
N_E = 1e10  # electron density, cm-3
DELTA_T = 1e3  # s


def _ions():
    found = {}
    for name in dir(ovinta.element):
        module = getattr(ovinta.element, name)
        if re.fullmatch(r"[a-z]+_i+", name) and hasattr(module, "E_K"):
            found[name] = module
    return found


def _spectra():
    return {name: getattr(ovinta.spectrum, name) for name in dir(ovinta.spectrum)
            if hasattr(getattr(ovinta.spectrum, name), "F_lambda_vs_lambda")}


IONS = _ions()
SPECTRA = _spectra()
STAGES = {"i": 0, "ii": 1, "iii": 2}


def _elements():
    """Elements whose stages are all built, lowest stage first."""
    by_symbol = {}
    for name in IONS:
        symbol, stage = name.rsplit("_", 1)
        by_symbol.setdefault(symbol, []).append((STAGES[stage], name))
    elements = {}
    for symbol, stages in by_symbol.items():
        stages.sort()
        if [s for s, _ in stages] == list(range(len(stages))) and len(stages) >= 2:
            elements[symbol] = [name for _, name in stages]
    return elements


ELEMENTS = _elements()


def f_sets(ion):
    """The oscillator-strength sets of an ion: H I splits them by line profile."""
    module = IONS[ion]
    if hasattr(module, "f_KK"):
        return {"f_KK": module.f_KK()}
    return {name: getattr(module, name).f_KK() for name in dir(module)
            if name.startswith("oscillator_strengths_")}


def f_combined(ion):
    """One oscillator strength per line: the first set that holds a value for it."""
    sets = list(f_sets(ion).values())
    f = np.array(sets[0], dtype=float)
    for other in sets[1:]:
        f = np.where(f != 0, f, other)
    return f


def sigma_vs_nu_K(ion):
    module = IONS[ion]
    if hasattr(module, "sigma_vs_nu_K"):
        return module.sigma_vs_nu_K()
    return None  # no photoionization data: ionization rates are 0


def spectrum(name):
    return SPECTRA[name].F_lambda_vs_lambda()


def _ids(values):
    return [pytest.param(v, id=str(v)) for v in values]


def need(mapping):
    if not mapping:
        pytest.skip("nothing of this kind is built into this module")


def assert_rates(rates, what):
    """Finite and non-negative, with the place of the first offender in the message."""
    for index, values in _leaves(rates):
        values = np.asarray(values, dtype=float)
        bad = ~np.isfinite(values) | (values < 0)
        if bad.any():
            where = tuple(int(i) for i in np.argwhere(bad)[0])
            pytest.fail(f"{what}: entry {index}{where} is {values[where]!r} "
                        f"({int(bad.sum())} of {values.size} not finite or negative)")


def _leaves(value, index=()):
    if isinstance(value, list):
        for i, v in enumerate(value):
            yield from _leaves(v, index + (i,))
    else:
        yield index, value


# ---------------------------------------------------------------- the tables

@pytest.mark.parametrize("name", _ids(SPECTRA) or [pytest.param(None, id="none")])
def test_spectrum_tables_hold_positive_wavelengths_and_non_negative_irradiance(name):
    need(SPECTRA)
    for getter in ("E_q_lambda_vs_lambda", "F_lambda_vs_lambda"):
        table = getattr(SPECTRA[name], getter)()
        assert table.ndim == 2 and table.shape[0] == 2 and table.shape[1] > 0
        assert np.all(np.isfinite(table)), getter
        assert np.all(table[0] > 0), getter
        assert np.all(table[1] >= 0), getter


@pytest.mark.parametrize("ion", _ids(IONS) or [pytest.param(None, id="none")])
def test_ion_data_sizes_agree_and_values_are_finite(ion):
    need(IONS)
    m = IONS[ion]
    E_K, g_K = m.E_K(), m.g_K()
    K = len(E_K)
    assert K >= 1 and g_K.shape == (K,)
    assert np.all(np.isfinite(E_K)) and np.all(E_K >= 0)
    # Energies ascend with the term index, except the neighbours an ion's term
    # order is known to break (pairs (k, k + 1) whose energies fall).
    falling = {(int(k), int(k) + 1) for k in np.nonzero(np.diff(E_K) < 0)[0]}
    assert falling <= ENERGY_ORDER_EXCEPTIONS.get(ion, set()), "energies must ascend"
    assert np.all(g_K > 0)
    if hasattr(m, "n_K"):
        assert m.n_K().shape == (K,)
    for name, f in f_sets(ion).items():
        assert f.shape in ((K, K), (0, 0)), name
        assert np.all(np.isfinite(f)) and np.all(f >= 0), name
    f_vs_T = m.f_vs_T_KK()
    assert len(f_vs_T) == K and all(len(row) == K for row in f_vs_T)
    for row in f_vs_T:
        for table in row:
            assert table.shape[0] == 2 and np.all(np.isfinite(table)) and np.all(table[1] >= 0)
            assert np.all(np.diff(table[0]) > 0), "temperatures must ascend"
    sigma = sigma_vs_nu_K(ion)
    if sigma is not None:
        assert len(sigma) == K
        for table in sigma:
            assert table.shape[0] == 2 and np.all(np.isfinite(table)) and np.all(table[1] >= 0)
    Lambda = m.Lambda_vs_T()
    assert Lambda.shape == (2, 189) and np.all(np.isfinite(Lambda)) and np.all(Lambda > 0)
    for scalar in ("i", "Z", "M", "I", "A_H_sun"):
        assert np.isfinite(getattr(m, scalar)())


# ---------------------------------------------------------------- rates of one ion

@pytest.mark.parametrize("ion", _ids(IONS) or [pytest.param(None, id="none")])
def test_spontaneous_emission(ion):
    need(IONS)
    m = IONS[ion]
    for name, f in f_sets(ion).items():
        assert_rates(ovinta.transition.spontaneous_emission.R_KK(f, m.g_K(), m.E_K()),
                     f"spontaneous_emission.R_KK({ion}.{name})")


@pytest.mark.parametrize("T", _ids(TEMPERATURES))
@pytest.mark.parametrize("ion", _ids(IONS) or [pytest.param(None, id="none")])
def test_collisional_excitation_and_deexcitation(ion, T):
    need(IONS)
    m = IONS[ion]
    t = ovinta.transition
    up = t.collisional_excitation.R_KK(T, N_E, m.g_K(), m.E_K(), m.f_vs_T_KK())
    assert_rates(up, f"collisional_excitation.R_KK({ion}, T={T})")
    down = t.collisional_deexcitation.R_KK(T, up, m.g_K(), m.E_K())
    assert_rates(down, f"collisional_deexcitation.R_KK({ion}, T={T})")


@pytest.mark.parametrize("T", _ids(TEMPERATURES))
@pytest.mark.parametrize("ion", _ids(IONS) or [pytest.param(None, id="none")])
def test_cooling_rate_approximation(ion, T):
    need(IONS)
    L = ovinta.thermodynamics.cooling_rate_approximation.L_X(
        IONS[ion].Lambda_vs_T(), np.array([T]), np.array([N_E]), np.array([1.0]))
    assert_rates(L, f"cooling_rate_approximation.L_X({ion}, T={T})")


@pytest.mark.parametrize("star", _ids(SPECTRA) or [pytest.param(None, id="none")])
@pytest.mark.parametrize("ion", _ids(IONS) or [pytest.param(None, id="none")])
def test_photoexcitation_and_photoionization(ion, star):
    need(IONS)
    need(SPECTRA)
    m = IONS[ion]
    F = spectrum(star)
    A_KK = ovinta.transition.spontaneous_emission.R_KK(f_combined(ion), m.g_K(), m.E_K())
    for tau in (0.0, 1.0):
        R = ovinta.transition.photoexcitation_lorentz.R_KK(m.g_K(), m.E_K(), A_KK, F, tau)
        assert_rates(R,
                     f"photoexcitation_lorentz.R_KK({ion}, {star}, tau={tau})")
    sigma = sigma_vs_nu_K(ion)
    if sigma is not None:
        assert_rates(ovinta.transition.photoionization.R_K(sigma, F, 0.0),
                     f"photoionization.R_K({ion}, {star})")


# ---------------------------------------------------------------- one element

def element_rates(symbol, star, T):
    """Every rate of one element, in the layout of the balance equation."""
    t = ovinta.transition
    ions = [IONS[name] for name in ELEMENTS[symbol]]
    g_ZK = [m.g_K() for m in ions]
    E_ZK = [m.E_K() for m in ions]
    I_Z = np.array([m.I() for m in ions])
    F = spectrum(star)
    f_ZKK = [f_combined(name) for name in ELEMENTS[symbol]]
    A_ZKK = t.spontaneous_emission.R_ZKK(f_ZKK, g_ZK, E_ZK)
    C_ZKK = t.collisional_excitation.R_ZKK(T, N_E, g_ZK, E_ZK, [m.f_vs_T_KK() for m in ions])
    D_ZKK = t.collisional_deexcitation.R_ZKK(T, C_ZKK, g_ZK, E_ZK)
    P_ZKK = t.photoexcitation_lorentz.R_ZKK(g_ZK, E_ZK, A_ZKK, F, 0.0)
    sigma = [sigma_vs_nu_K(name) for name in ELEMENTS[symbol]]
    if all(s is not None for s in sigma[:-1]):
        R_ik_ZK = t.photoionization.R_ZK(sigma, F, 0.0)
    else:
        R_ik_ZK = [np.zeros(len(g)) for g in g_ZK[:-1]] + [np.zeros(0)]
    radiative = t.radiative_recombination.R_ZK(R_ik_ZK, T, I_Z, g_ZK, E_ZK)
    three_body = t.three_body_recombination.R_ZK(R_ik_ZK, T, I_Z, g_ZK, E_ZK)
    R_ki_ZK = [N_E * r for r in radiative]
    return {
        "g_ZK": g_ZK, "E_ZK": E_ZK, "I_Z": I_Z,
        "spontaneous_emission": A_ZKK, "collisional_excitation": C_ZKK,
        "collisional_deexcitation": D_ZKK, "photoexcitation_lorentz": P_ZKK,
        "photoionization": R_ik_ZK, "radiative_recombination": radiative,
        "three_body_recombination": three_body,
        "R_ij_ZKK": [c + p for c, p in zip(C_ZKK, P_ZKK)],
        "R_ji_ZKK": [d + a for d, a in zip(D_ZKK, A_ZKK)],
        "R_ik_ZK": R_ik_ZK, "R_ki_ZK": R_ki_ZK,
    }


PROCESSES = ["spontaneous_emission", "collisional_excitation", "collisional_deexcitation",
             "photoexcitation_lorentz", "photoionization", "radiative_recombination",
             "three_body_recombination"]


@pytest.mark.parametrize("T", _ids(TEMPERATURES))
@pytest.mark.parametrize("star", _ids(SPECTRA) or [pytest.param(None, id="none")])
@pytest.mark.parametrize("symbol", _ids(ELEMENTS) or [pytest.param(None, id="none")])
def test_nlte_step_of_every_element(symbol, star, T):
    need(ELEMENTS)
    need(SPECTRA)
    rates = element_rates(symbol, star, T)
    for process in PROCESSES:
        assert_rates(rates[process], f"{process} of {symbol} with {star} at T={T}")
    p = ovinta.population
    n_ZK = p.saha_ionization_equation.n_ZK(
        p.boltzmann_distribution.n_ZK(T, rates["g_ZK"], rates["E_ZK"]),
        T, N_E, rates["I_Z"], rates["g_ZK"], rates["E_ZK"])
    assert_rates(n_ZK, f"LTE populations of {symbol} at T={T}")
    n_next = p.balance_equation.n_t_plus_Delta_t_ZK(
        n_ZK, rates["R_ij_ZKK"], rates["R_ji_ZKK"], rates["R_ik_ZK"], rates["R_ki_ZK"], DELTA_T)
    assert [len(n) for n in n_next] == [len(n) for n in n_ZK]
    total = sum(float(np.sum(n)) for n in n_ZK)
    total_next = sum(float(np.sum(n)) for n in n_next)
    assert all(np.all(np.isfinite(n)) for n in n_next), (
        f"NLTE step of {symbol} with {star} at T={T} gives non-finite populations")
    assert total_next == pytest.approx(total, rel=1e-6)
    # populations may only turn negative by rounding against the largest one
    scale = max(float(np.max(np.abs(n))) for n in n_next if len(n))
    assert min(float(np.min(n)) for n in n_next if len(n)) >= -1e-9 * scale
