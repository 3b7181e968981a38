"""Synthetic data of the size of the largest ions and spectra, shared by the
benchmarks; every function draws from the generator it is given."""

import numpy as np


def spectrum(rng, columns=3041):
    """A spectrum in nm and W m-2 nm-1: smooth with 30 % scatter."""
    lam = np.linspace(0.5, 1200.0, columns)  # nm
    return np.vstack([lam, 1e-4 * np.exp(rng.normal(0.0, 0.3, columns))])


def ion(rng, K):
    """Statistical weights and ascending term energies (eV) from 0."""
    E_K = np.sort(rng.uniform(0.0, 15.0, K))
    E_K[0] = 0.0
    g_K = rng.integers(1, 12, K).astype(float)
    return g_K, E_K


def element_rates(rng, K_Z):
    """Populations and the four rate lists of an element whose stages have
    K_Z terms: rates over eight decades, the highest stage without
    ionization or recombination."""
    R_ij, R_ji, R_ik, R_ki, n = [], [], [], [], []
    for z, K in enumerate(K_Z):
        rates = rng.uniform(0.0, 1.0, (K, K)) * 10.0 ** rng.uniform(-4, 4, (K, K))
        R_ij.append(np.triu(rates, 1))
        R_ji.append(np.tril(rates, -1))
        last = z == len(K_Z) - 1
        R_ik.append(np.zeros(0) if last else rng.uniform(0.0, 1e2, K))
        R_ki.append(np.zeros(0) if last else rng.uniform(0.0, 1e2, K))
        n.append(rng.uniform(0.0, 1.0, K))
    return n, R_ij, R_ji, R_ik, R_ki
