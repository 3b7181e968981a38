"""Time per call of the interpolation leaves on a 3000-point table at 10^5
query points, and of the numerical Voigt function at 1000 points with
Y = 1000 integration points.

Run with the built module on the path, e.g.
    PYTHONPATH=build/dev-math python benchmarks/bench_math.py
"""

import timeit

import numpy as np

import ovinta


def per_call(func, *args, repeat=5, number=None):
    timer = timeit.Timer(lambda: func(*args))
    if number is None:
        number, _ = timer.autorange()
    return min(timer.repeat(repeat=repeat, number=number)) / number


def main():
    rng = np.random.default_rng(0)
    n, m = 3000, 100_000
    x_Y = np.sort(rng.uniform(1.0, 1e4, n))
    y_Y = rng.uniform(1e-3, 1e3, n)
    x_X = rng.uniform(0.5, 1.1e4, m)  # a few outside the table
    print(f"interpolation, {n}-point table, {m} query points (f_X):")
    for name in ("interp1d_linear", "interp1d_log10x", "interp1d_log10y", "interp1d_log10xy",
                 "interp1d_nearest"):
        leaf = getattr(ovinta.math, name)
        print(f"  {name:18s} ascending table {per_call(leaf.f_X, x_Y, y_Y, x_X) * 1e3:9.3f} ms/call")
    # a table in another order takes the nearest-sample scan for every point
    shuffled = rng.permutation(n)
    t = per_call(ovinta.math.interp1d_linear.f_X, x_Y[shuffled], y_Y[shuffled], x_X, repeat=1, number=1)
    print(f"  {'interp1d_linear':18s} shuffled table  {t * 1e3:9.3f} ms/call")
    t = per_call(ovinta.math.interp1d_log10xy.f, x_Y, y_Y, 123.0)
    print(f"  {'interp1d_log10xy':18s} one point (f)   {t * 1e6:9.3f} us/call")

    u_X = np.linspace(-10.0, 10.0, 1000)
    t = per_call(ovinta.math.voigt_function.H_X, u_X, 0.1, 1000)
    print(f"numerical Voigt function, 1000 points, Y = 1000: {t * 1e3:.3f} ms/call")
    t = per_call(ovinta.math.voigt_function_tasitsiomi.H_X, u_X, 0.1)
    print(f"Tasitsiomi Voigt function, 1000 points: {t * 1e6:.3f} us/call")


if __name__ == "__main__":
    main()
