"""LTE is a fixed point of the NLTE step.

Start from Saha-Boltzmann populations, build every process together with its
inverse from the library (collisional excitation and de-excitation,
collisional ionization and three-body recombination, photoionization under the
local Planck spectrum and radiative recombination, both recombinations times
N_e): every pair balances in LTE, so one implicit step of any length must give
the populations back. Recombination into an excited term by the whole-stage
Saha ratio, instead of the term's own ratio, breaks this by orders of
magnitude.

In cold gas (20 to 300 K), where Boltzmann factors overflow, collisions alone
bring neutral gas to LTE, and irradiated gas keeps finite populations."""

import numpy as np
import pytest

import ovinta

pop = getattr(ovinta, "population", None)
tr = getattr(ovinta, "transition", None)
if pop is None or tr is None or not hasattr(ovinta, "math"):
    pytest.skip("population, transition or math not built", allow_module_level=True)

# Electron mass in eV s2 km-2 (m_e c^2 / c^2), so that m v^2 is in eV for v in km s-1.
M_E = 510998.95 / 299792.458**2


def lte_populations(T, N_e, I_Z, g_ZK, E_ZK):
    """Boltzmann populations of every stage times its Saha fraction; they add up
    to 1 over the element."""
    n_ZK = pop.boltzmann_distribution.n_ZK(T, g_ZK, E_ZK)
    return pop.saha_ionization_equation.n_ZK(n_ZK, T, N_e, I_Z, g_ZK, E_ZK)


def maxwell_speed_table(T):
    """Speed density of the electrons in km-1 s against km s-1: 4 pi v^2 times the
    library's 3-D Maxwell-Boltzmann density."""
    v = np.linspace(1.0, 60.0 * np.sqrt(T), 3000)
    f = 4 * np.pi * v**2 * ovinta.math.maxwell_boltzmann_distribution.P_v_X(v, np.full_like(v, T), M_E)
    keep = f > 0
    return np.vstack([v[keep], f[keep]])


def lotz_tables(I_Z, g_ZK, E_ZK):
    """A Lotz-like collisional-ionization cross section, 4.5e-14 ln(E / chi) /
    (E chi) cm2, against electron speed for every term, chi being the energy up
    to the first term of the next stage; a term above it gets no table."""
    sigma_ZK, v_ZK = [], []
    for z in range(len(I_Z) - 1):
        tables, starts = [], []
        for E_i in E_ZK[z][: len(g_ZK[z])]:
            chi = I_Z[z] - E_i + E_ZK[z + 1][0]
            if chi <= 0:
                tables.append(np.zeros((2, 0)))
                starts.append(0.0)
                continue
            E = chi * np.geomspace(1.0001, 1e3, 120)
            v = np.sqrt(2 * E / M_E)
            tables.append(np.vstack([v, 4.5e-14 * np.log(E / chi) / (E * chi)]))
            starts.append(v[0])
        sigma_ZK.append(tables)
        v_ZK.append(np.array(starts))
    return sigma_ZK + [[]], v_ZK + [np.zeros(0)]


def planck_photon_spectrum(T):
    """4 pi (2 h c^2 / lambda^5) exp(-h c / (lambda k T)) in W m-2 nm-1 against nm:
    Planck's law at T without its stimulated-emission term, under which
    photoionization times the LTE ratio is spontaneous radiative recombination."""
    h, c, k = 6.62607015e-34, 299792458.0, 1.380649e-23
    lam_nm = np.geomspace(1.0, 1e5, 3000)
    lam = lam_nm * 1e-9
    with np.errstate(under="ignore"):
        F = 4 * np.pi * 2 * h * c**2 / lam**5 * np.exp(-h * c / (lam * k * T)) * 1e-9
    keep = F > 0
    return np.vstack([lam_nm[keep], F[keep]])


def balanced_rates(T, N_e, I_Z, g_ZK, E_ZK, f_vs_T_ZKK, sigma_vs_nu_ZK=None):
    """Excitation, de-excitation, ionization and recombination rates (s-1) of
    every stage, each process with its inverse."""
    R_ij = tr.collisional_excitation.R_ZKK(T, N_e, g_ZK, E_ZK, f_vs_T_ZKK)
    R_ji = tr.collisional_deexcitation.R_ZKK(T, R_ij, g_ZK, E_ZK)
    sigma_vs_v_ZK, v_ZK = lotz_tables(I_Z, g_ZK, E_ZK)
    R_ik = tr.collisional_ionization.R_ZK(sigma_vs_v_ZK, maxwell_speed_table(T), v_ZK, N_e)
    R_ki = [N_e * r for r in tr.three_body_recombination.R_ZK(R_ik, T, I_Z, g_ZK, E_ZK)]
    if sigma_vs_nu_ZK is not None:
        photo = tr.photoionization.R_ZK(sigma_vs_nu_ZK, planck_photon_spectrum(T), 0.0)
        radiative = tr.radiative_recombination.R_ZK(photo, T, I_Z, g_ZK, E_ZK)
        R_ik = [a + b for a, b in zip(R_ik, photo)]
        R_ki = [a + N_e * b for a, b in zip(R_ki, radiative)]
    for r in R_ik + R_ki:
        assert np.isfinite(r).all() and (r >= 0).all()
    return R_ij, R_ji, R_ik, R_ki


def assert_fixed_point(T, N_e, I_Z, g_ZK, E_ZK, f_vs_T_ZKK, sigma_vs_nu_ZK=None):
    n_ZK = lte_populations(T, N_e, I_Z, g_ZK, E_ZK)
    rates = balanced_rates(T, N_e, I_Z, g_ZK, E_ZK, f_vs_T_ZKK, sigma_vs_nu_ZK)
    Q = pop.balance_equation.Q_KK(pop.balance_equation.S_KK(*rates))
    fastest = np.max(-np.diag(Q))
    assert fastest > 0
    n = np.concatenate(n_ZK)
    # Steps from far below the fastest rate's time scale to the largest
    # double: the step solves without subtractions, so every population, the
    # smallest included, comes back to round-off whatever the step.
    for Delta_t in [1e-2 / fastest, 1.0 / fastest, 1e4 / fastest, 1e8 / fastest, 1e16 / fastest, 1e30,
                    np.finfo(float).max]:
        out = pop.balance_equation.n_t_plus_Delta_t_ZK(n_ZK, *rates, Delta_t)
        assert [len(a) for a in out] == [len(a) for a in n_ZK]
        np.testing.assert_allclose(np.concatenate(out), n, rtol=1e-12, atol=0,
                                   err_msg=f"T={T} N_e={N_e} Delta_t={Delta_t}")


def no_collision_data(K):
    return [[np.zeros((2, 0)) for _ in range(K)] for _ in range(K)]


CONDITIONS = [(4000.0, 1e4), (4000.0, 1e14), (10000.0, 1e10), (30000.0, 1e6), (30000.0, 1e14)]


@pytest.mark.parametrize("T, N_e", CONDITIONS)
def test_two_stages_with_excited_terms_on_both_sides(T, N_e):
    g_ZK = [np.array([1.0, 3.0, 5.0, 3.0]), np.array([2.0, 4.0, 6.0])]
    E_ZK = [np.array([0.0, 1.2, 4.5, 6.1]), np.array([0.0, 2.0, 5.5])]
    f = no_collision_data(4)
    f[0][2] = np.array([[1000.0, 1e5], [0.5, 2.0]])  # one pair with data, the rest Y = 1
    assert_fixed_point(T, N_e, np.array([7.5, 0.0]), g_ZK, E_ZK, [f, no_collision_data(3)])


@pytest.mark.parametrize("T, N_e", CONDITIONS)
def test_three_stages_the_middle_one_starting_above_zero(T, N_e):
    # The first term of stage 1 lies at 0.3 eV with weight 2: its Boltzmann
    # fraction, not 1, sets the rate of recombination out of it.
    g_ZK = [np.array([1.0, 3.0, 5.0]), np.array([2.0, 4.0]), np.array([1.0, 5.0])]
    E_ZK = [np.array([0.0, 1.2, 4.5]), np.array([0.3, 2.0]), np.array([0.0, 3.0])]
    sigma_vs_nu_ZK = [[np.array([[nu, 4 * nu], [1e-18, 2e-19]]) for nu in (1.2e15, 1.0e15, 2.0e14)],
                      [np.array([[nu, 4 * nu], [5e-19, 1e-19]]) for nu in (3.8e15, 3.4e15)], []]
    assert_fixed_point(T, N_e, np.array([7.5, 16.0, 0.0]), g_ZK, E_ZK,
                       [no_collision_data(len(g)) for g in g_ZK], sigma_vs_nu_ZK)


ELEMENTS = {
    "hydrogen": ["h_i", "h_ii"],
    "carbon": ["c_i", "c_ii", "c_iii"],
    "nitrogen": ["n_i", "n_ii"],
    "oxygen": ["o_i", "o_ii"],
    "magnesium": ["mg_i", "mg_ii", "mg_iii"],
    "iron": ["fe_i", "fe_ii", "fe_iii"],
}


def shipped_element(name):
    ions = [getattr(getattr(ovinta, "element", None), ion, None) for ion in ELEMENTS[name]]
    if any(ion is None or not hasattr(ion, "g_K") for ion in ions):
        pytest.skip(f"{name}: not every stage built")
    I_Z = np.array([ion.I() for ion in ions])
    g_ZK = [ion.g_K() for ion in ions]
    E_ZK = [ion.E_K() for ion in ions]
    f_vs_T_ZKK = [ion.f_vs_T_KK() for ion in ions]
    # Photoionization where an ion has cross sections; a term without any (or
    # an ion without any, as hydrogen) keeps collisions and three-body
    # recombination only.
    sigma = [ion.sigma_vs_nu_K() if hasattr(ion, "sigma_vs_nu_K") else [np.zeros((2, 0))] * len(g)
             for ion, g in zip(ions, g_ZK)]
    return I_Z, g_ZK, E_ZK, f_vs_T_ZKK, sigma[:-1] + [[]]


# Temperatures off the tabulated grids of the collision strengths (some tables
# of zeros give NaN exactly at a tabulated temperature).
@pytest.mark.parametrize("element", list(ELEMENTS))
@pytest.mark.parametrize("T, N_e", [(6123.0, 1e8), (11234.0, 1e12), (23456.0, 1e5)])
def test_shipped_elements(element, T, N_e):
    assert_fixed_point(T, N_e, *shipped_element(element))


# ---------------------------------------------------------------- cold gas

# In gas of a few hundred kelvin and below, the Boltzmann factors of
# de-excitation and recombination overflow while the rates they multiply are
# tiny: the step must still see finite rates.

K_EV = 8.617333262e-05  # eV K-1


def speed_table_through_threshold(T, chi_max):
    """The electron speed density in km-1 s from near 0 to 800 kT past the
    highest threshold, so that the Maxwellian tail reaches every term's
    ionization threshold however cold the gas; columns where it underflows to
    0 are left out."""
    v = np.geomspace(1e-3, np.sqrt(2 * (chi_max + 800 * K_EV * T) / M_E), 4000)
    f = 4 * np.pi * v**2 * ovinta.math.maxwell_boltzmann_distribution.P_v_X(v, np.full_like(v, T), M_E)
    keep = f > 0
    return np.vstack([v[keep], f[keep]])


def neutral_ground(g_ZK):
    return [np.eye(len(g_ZK[0]))[0]] + [np.zeros(len(g)) for g in g_ZK[1:]]


@pytest.mark.parametrize("element", ["oxygen", "carbon", "iron"])
@pytest.mark.parametrize("T", [300.0, 200.0, 100.0])
def test_cold_gas_under_collisions_relaxes_to_lte(element, T):
    # From the neutral ground term to the steady state under collisions alone
    # (excitation, de-excitation, collisional ionization, three-body
    # recombination): LTE, to round-off, for every population the doubles can
    # resolve next to the total.
    I_Z, g_ZK, E_ZK, f_vs_T_ZKK, _ = shipped_element(element)
    N_e = 1e9
    R_ij = tr.collisional_excitation.R_ZKK(T, N_e, g_ZK, E_ZK, f_vs_T_ZKK)
    R_ji = tr.collisional_deexcitation.R_ZKK(T, R_ij, g_ZK, E_ZK)
    sigma_vs_v_ZK, v_ZK = lotz_tables(I_Z, g_ZK, E_ZK)
    R_ik = tr.collisional_ionization.R_ZK(sigma_vs_v_ZK, speed_table_through_threshold(T, I_Z.max()),
                                          v_ZK, N_e)
    R_ki = [N_e * r for r in tr.three_body_recombination.R_ZK(R_ik, T, I_Z, g_ZK, E_ZK)]
    for r in R_ij + R_ji + R_ik + R_ki:
        assert np.isfinite(r).all() and (r >= 0).all()
    out = np.concatenate(
        pop.balance_equation.n_t_plus_Delta_t_ZK(neutral_ground(g_ZK), R_ij, R_ji, R_ik, R_ki, 1e300))
    lte = np.concatenate(lte_populations(T, N_e, I_Z, g_ZK, E_ZK))
    resolved = lte > 1e-250
    assert resolved.sum() >= 3
    np.testing.assert_allclose(out[resolved], lte[resolved], rtol=1e-9, atol=0)
    assert np.all(out[~resolved] <= 1e-240)


@pytest.mark.parametrize("element", list(ELEMENTS))
@pytest.mark.parametrize("T", [300.0, 200.0, 100.0, 50.0, 20.0])
def test_cold_gas_under_the_quiet_sun_has_finite_populations(element, T):
    # Collisions, spontaneous emission, photoexcitation and photoionization
    # 0.05 au from the quiet Sun, to the steady state from neutral gas.
    spectrum = getattr(ovinta, "spectrum", None)
    if spectrum is None or not hasattr(spectrum, "sun_travin"):
        pytest.skip("spectrum not built")
    F = spectrum.sun_travin.F_lambda_vs_lambda()
    F[1] /= 0.05**2
    ions = [getattr(ovinta.element, leaf) for leaf in ELEMENTS[element]]
    _, g_ZK, E_ZK, f_vs_T_ZKK, sigma_vs_nu_ZK = shipped_element(element)
    h_i = ovinta.element.h_i
    f_KK = [np.maximum(h_i.oscillator_strengths_doppler.f_KK(), h_i.oscillator_strengths_stark.f_KK())
            if ion is h_i else ion.f_KK() for ion in ions]
    N_e = 1e9
    A = tr.spontaneous_emission.R_ZKK(f_KK, g_ZK, E_ZK)
    C = tr.collisional_excitation.R_ZKK(T, N_e, g_ZK, E_ZK, f_vs_T_ZKK)
    D = tr.collisional_deexcitation.R_ZKK(T, C, g_ZK, E_ZK)
    P = tr.photoexcitation_lorentz.R_ZKK(g_ZK, E_ZK, A, F, 0.0)
    R_ik = tr.photoionization.R_ZK(sigma_vs_nu_ZK, F, 0.0)
    for r in D:
        assert np.isfinite(r).all()
    out = np.concatenate(pop.balance_equation.n_t_plus_Delta_t_ZK(
        neutral_ground(g_ZK), [c + p for c, p in zip(C, P)], [d + a for d, a in zip(D, A)], R_ik,
        [np.zeros_like(r) for r in R_ik], 1e300))
    assert np.isfinite(out).all() and (out >= 0).all()
    assert out.sum() == pytest.approx(1.0, abs=1e-14)
