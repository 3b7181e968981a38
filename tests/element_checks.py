"""Physics run end to end on the data of one element: LTE populations against
an independent Boltzmann-Saha oracle, and one NLTE step with every transition
process. Shared by the per-element test files."""

import numpy as np
import scipy.constants as sc

import ovinta

K_EV = 8.617333262e-05  # Boltzmann constant in eV K-1
M_E = sc.m_e * sc.c**2 / sc.e / (sc.c / 1e3) ** 2  # electron mass in eV s2 km-2


def stage_data(ions):
    return ([m.g_K() for m in ions], [m.E_K() for m in ions], np.array([m.I() for m in ions]))


def lte_oracle(ions, T, N_e):
    """Term populations per stage, summing to 1 over the element, from the
    Boltzmann distribution and the Saha equation written out with scipy's
    constants."""
    g_ZK, E_ZK, I_Z = stage_data(ions)
    U = [float(np.sum(g * np.exp(-E / (K_EV * T)))) for g, E in zip(g_ZK, E_ZK)]
    h = sc.h / sc.e  # eV s
    lam = h / np.sqrt(2 * np.pi * (sc.m_e * sc.c**2 / sc.e) / (sc.c * 100) ** 2 * K_EV * T)  # cm
    # N_(z+1) / N_z = 2 U_(z+1) / (U_z lambda^3 N_e) exp(-I_z / kT)
    stage = [1.0]
    for z in range(len(ions) - 1):
        ratio = 2 * U[z + 1] / (U[z] * lam**3 * N_e) * np.exp(-I_Z[z] / (K_EV * T))
        stage.append(stage[-1] * ratio)
    total = sum(stage)
    return [s / total * g * np.exp(-E / (K_EV * T)) / u
            for s, g, E, u in zip(stage, g_ZK, E_ZK, U)]


def lte_populations(ions, T, N_e):
    p = ovinta.population
    g_ZK, E_ZK, I_Z = stage_data(ions)
    return p.saha_ionization_equation.n_ZK(p.boltzmann_distribution.n_ZK(T, g_ZK, E_ZK),
                                           T, N_e, I_Z, g_ZK, E_ZK)


def collisional_ionization_inputs(m, T, velocities):
    """A threshold-law cross section per term (not tabulated data; it only has
    to be a valid table), the electron speed distribution and the threshold
    speeds, in km s-1."""
    E, I = m.E_K(), m.I()
    v_th = np.sqrt(2 * (I - E) / M_E)
    tables = []
    for v0 in v_th:
        v = np.geomspace(v0, velocities[-1], 40)
        tables.append(np.array([v, 1e-17 * (1 - (v0 / v) ** 2) + 1e-22]))
    P = ovinta.math.maxwell_boltzmann_distribution.P_v_X(
        velocities, np.full_like(velocities, T), M_E)
    f = np.array([velocities, 4 * np.pi * velocities**2 * P])
    return tables, f, v_th


def nlte_step(ions, T, N_e, F_lambda_vs_lambda, Delta_t):
    """LTE populations and the populations one step later, with the rates of
    all eight transition processes (each checked finite and non-negative)."""
    t = ovinta.transition
    g_ZK, E_ZK, I_Z = stage_data(ions)
    f_ZKK = [m.f_KK() for m in ions]
    A = t.spontaneous_emission.R_ZKK(f_ZKK, g_ZK, E_ZK)
    C = t.collisional_excitation.R_ZKK(T, N_e, g_ZK, E_ZK, [m.f_vs_T_KK() for m in ions])
    D = t.collisional_deexcitation.R_ZKK(T, C, g_ZK, E_ZK)
    P = t.photoexcitation_lorentz.R_ZKK(g_ZK, E_ZK, A, F_lambda_vs_lambda, 0.0)
    photo = t.photoionization.R_ZK([m.sigma_vs_nu_K() for m in ions], F_lambda_vs_lambda, 0.0)
    velocities = np.geomspace(10.0, 3e4, 400)
    collisional = []
    for m in ions[:-1]:
        sigma_vs_v_K, f_vs_v, v_K = collisional_ionization_inputs(m, T, velocities)
        collisional.append(t.collisional_ionization.R_K(sigma_vs_v_K, f_vs_v, v_K, N_e))
    collisional.append(np.zeros(0))
    radiative = t.radiative_recombination.R_ZK(photo, T, I_Z, g_ZK, E_ZK)
    three_body = t.three_body_recombination.R_ZK(collisional, T, I_Z, g_ZK, E_ZK)
    rates = [A, C, D, P, photo, collisional, radiative, three_body]
    for process in rates:
        for r in process:
            assert np.all(np.isfinite(r)) and np.all(r >= 0)
    assert any(np.any(r > 0) for r in collisional) and any(np.any(r > 0) for r in photo)
    R_ij = [c + p for c, p in zip(C, P)]
    R_ji = [d + a for d, a in zip(D, A)]
    R_ik = [p + c for p, c in zip(photo, collisional)]
    R_ki = [N_e * (r + b) for r, b in zip(radiative, three_body)]
    n = lte_populations(ions, T, N_e)
    n_next = ovinta.population.balance_equation.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki,
                                                                     Delta_t)
    return n, n_next
