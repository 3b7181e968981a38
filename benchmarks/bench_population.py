"""Time the NLTE step of the balance equation for an iron-sized element (Fe I,
Fe II, Fe III: 239 + 89 + 1 = 329 terms) against LAPACK, on 1, 2 and 4
threads (OVINTA_NUM_THREADS), and the point form at 100 spatial points.

- one step, n_t_plus_Delta_t_ZK (argument conversion and the assembly of the
  system from the rates included), against numpy.linalg.solve of the same
  system I - Q Delta_t, formed beforehand;
- the transition operator P_KK against numpy.linalg.inv of I - Q Delta_t;
- n_t_plus_Delta_t_XZK at 100 points, time per point.

BLAS runs on one thread (set before numpy is imported). Every row takes the
best of several repeats, ovinta and the reference measured alternately.

Run after building the module, e.g.
    PYTHONPATH=build/dev python benchmarks/bench_population.py [--quick]
"""

import os
import sys
import time

for _variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_variable] = "1"

import numpy as np  # noqa: E402

import ovinta  # noqa: E402
from synthetic import element_rates  # noqa: E402

be = ovinta.population.balance_equation
K_Z = [239, 89, 1]
X = 100
REPEAT = 5 if "--quick" in sys.argv else 21
THREADS = ["1", "2", "4"]



def timed(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def on_threads(count, function):
    def run():
        os.environ["OVINTA_NUM_THREADS"] = count
        try:
            function()
        finally:
            del os.environ["OVINTA_NUM_THREADS"]
    return run


def compare(name, ours, reference, label):
    """Best times of `ours` on every thread count and of the reference,
    measured alternately."""
    t_ref = float("inf")
    t = {count: float("inf") for count in THREADS}
    for _ in range(REPEAT):
        for count in THREADS:
            t[count] = min(t[count], timed(on_threads(count, ours)))
        t_ref = min(t_ref, timed(reference))
    cells = "".join(f" | {t[count] * 1e3:8.3f} ms {t_ref / t[count]:5.2f}" for count in THREADS)
    print(f"| {name:44s}{cells} | {t_ref * 1e3:8.3f} ms | {label} |", flush=True)


def main():
    rng = np.random.default_rng(0)
    N = sum(K_Z)
    n, R_ij, R_ji, R_ik, R_ki = element_rates(rng, K_Z)
    Q = be.Q_KK(be.S_KK(R_ij, R_ji, R_ik, R_ki))
    p = np.concatenate(n)
    print(f"N = {N} terms; ratio = reference time / ovinta time; BLAS on one thread")
    print(f"| {'workload':44s}" + "".join(f" | {count + ' thread(s)':>17s}" for count in THREADS)
          + " | reference | reference |")
    print("|" + "-" * 46 + "|------------------:" * len(THREADS) + "|-----------:|---|")
    for Delta_t in (1.0, 1e30):
        A = np.eye(N) - Q * Delta_t
        compare(f"n_t_plus_Delta_t_ZK, Delta_t = {Delta_t:g} s",
                lambda: be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, Delta_t),
                lambda: np.linalg.solve(A, p), "numpy.linalg.solve")
    A = np.eye(N) - Q
    compare("P_KK, Delta_t = 1 s", lambda: be.P_KK(Q, 1.0), lambda: np.linalg.inv(A), "numpy.linalg.inv")

    points = [element_rates(rng, K_Z) for _ in range(X)]
    n_t_XZK, R_ij_XZKK, R_ji_XZKK, R_ik_XZK, R_ki_XZK = (list(a) for a in zip(*points))
    x_X = np.linspace(0.0, 1.0, X)
    for count in THREADS + [""]:
        best = float("inf")
        for _ in range(3):
            os.environ["OVINTA_NUM_THREADS"] = count
            start = time.perf_counter()
            out = be.n_t_plus_Delta_t_XZK(x_X, n_t_XZK, R_ij_XZKK, R_ji_XZKK, R_ik_XZK, R_ki_XZK, 1.0)
            best = min(best, time.perf_counter() - start)
        del os.environ["OVINTA_NUM_THREADS"]
        assert len(out) == X and [len(v) for v in out[0]] == K_Z
        print(f"n_t_plus_Delta_t_XZK, {X} points, {count or 'all'} thread(s): {best * 1e3:.1f} ms, "
              f"{best / X * 1e3:.3f} ms per point")


if __name__ == "__main__":
    main()
