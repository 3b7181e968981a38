"""Speed of the transition rates per spatial point, on synthetic data of the
size of the largest ions and spectra:

- photoexcitation R_ZKK: a 239-term ion with about 3000 lines against a
  3041-column spectrum;
- photoionization R_ZK: a 158-term ion with 1200-point cross-section tables
  against the same spectrum;
- collisional excitation R_ZKK: a 239-term ion with a collision-strength
  table for every pair.

Each is timed as one call of the element form (one point) and as the point
form over many points (time per point). Times include the conversion of the
arguments from Python.

    PYTHONPATH=build/dev python benchmarks/bench_transition.py
"""

import time

import numpy as np

import ovinta
from synthetic import ion, spectrum

tr = ovinta.transition
rng = np.random.default_rng(2024)


def best(function, repeat=5):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)



def photoexcitation(F, K=239, lines=3000):
    g_K, E_K = ion(rng, K)
    A_KK = np.zeros((K, K))
    lower = np.array(np.tril_indices(K, -1)).T
    for j, i in lower[rng.choice(len(lower), lines, replace=False)]:
        A_KK[j, i] = 10.0 ** rng.uniform(4.0, 9.0)
    args = ([g_K], [E_K], [A_KK], F)
    one = best(lambda: tr.photoexcitation_lorentz.R_ZKK(*args, 0.1))
    X = 200
    many = best(lambda: tr.photoexcitation_lorentz.R_XZKK(np.zeros(X), *args, np.linspace(0.0, 3.0, X)), 3) / X
    return one, many


def photoionization(F, K=158, columns=1200):
    tables = []
    for _ in range(K):
        nu = np.geomspace(10.0 ** rng.uniform(14.5, 15.5), 1e17, columns)
        tables.append(np.vstack([nu, 1e-17 * (nu / nu[0]) ** -2.5]))
    sigma_ZK = [tables, []]
    one = best(lambda: tr.photoionization.R_ZK(sigma_ZK, F, 0.1))
    X = 200
    many = best(lambda: tr.photoionization.R_XZK(np.zeros(X), sigma_ZK, F, np.linspace(0.0, 3.0, X)), 3) / X
    return one, many


def collisional_excitation(K=239, columns=8):
    g_K, E_K = ion(rng, K)
    T = np.geomspace(1e3, 1e5, columns)
    f = [[np.vstack([T, rng.uniform(0.1, 3.0, columns)]) if j > i else np.zeros((2, 0)) for j in range(K)]
         for i in range(K)]
    one = best(lambda: tr.collisional_excitation.R_ZKK(8000.0, 1e10, [g_K], [E_K], [f]))
    X = 50
    T_X = np.geomspace(2e3, 5e4, X)
    many = best(lambda: tr.collisional_excitation.R_XZKK(T_X, np.full(X, 1e10), [g_K], [E_K], [f]), 3) / X
    return one, many


def main():
    F = spectrum(rng)
    rows = [
        ("photoexcitation R_ZKK, 239 terms, 3000 lines, 3041-column spectrum", photoexcitation(F)),
        ("photoionization R_ZK, 158 terms x 1200-point tables, same spectrum", photoionization(F)),
        ("collisional excitation R_ZKK, 239 terms, 8-column table per pair", collisional_excitation()),
    ]
    print(f"{'rate':70s} {'one point':>12s} {'per point of many':>18s}")
    for name, (one, many) in rows:
        print(f"{name:70s} {one * 1e3:9.2f} ms {many * 1e3:15.3f} ms")


if __name__ == "__main__":
    main()
