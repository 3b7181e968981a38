"""Time one NLTE step of the balance equation for iron (Fe I, Fe II, Fe III:
239 + 89 + 1 = 329 terms) at 100 spatial points, and report the time per point.

Run after building the module, e.g.
    PYTHONPATH=build/dev python benchmarks/bench_population.py
"""

import os
import time

# The numpy reference below runs single-threaded, like the library.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

import ovinta  # noqa: E402

K_Z = [239, 89, 1]
X = 100
REPEATS = 3


def element(rng):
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


def main():
    rng = np.random.default_rng(0)
    points = [element(rng) for _ in range(X)]
    n_t_XZK, R_ij_XZKK, R_ji_XZKK, R_ik_XZK, R_ki_XZK = (list(a) for a in zip(*points))
    x_X = np.linspace(0.0, 1.0, X)
    step = ovinta.population.balance_equation.n_t_plus_Delta_t_XZK

    best = float("inf")
    for _ in range(REPEATS):
        start = time.perf_counter()
        out = step(x_X, n_t_XZK, R_ij_XZKK, R_ji_XZKK, R_ik_XZK, R_ki_XZK, 1.0)
        best = min(best, time.perf_counter() - start)
    assert len(out) == X and [len(v) for v in out[0]] == K_Z

    N = sum(K_Z)
    start = time.perf_counter()
    for _ in range(10):
        np.linalg.inv(np.eye(N) + rng.uniform(0.0, 1.0, (N, N)))
    numpy_inv = (time.perf_counter() - start) / 10

    print(f"n_t_plus_Delta_t_XZK, N = {N} terms, X = {X} points: "
          f"{best * 1e3:.1f} ms per call, {best / X * 1e3:.2f} ms per point (best of {REPEATS})")
    print(f"for reference, numpy.linalg.inv of one {N} x {N} matrix: {numpy_inv * 1e3:.2f} ms")


if __name__ == "__main__":
    main()
