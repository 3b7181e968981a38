"""Speed of the atomic-data getters of every built ion, and of handing the
largest collision-strength list (Fe I: 239 x 239 tables) to the collisional
excitation rate. Every getter builds its tables anew on each call, so this is
the price of reading an ion's data once.

    PYTHONPATH=build/dev python benchmarks/bench_element.py
"""

import re
import time

import ovinta

GETTERS = ["Lambda_vs_T", "f_vs_T_KK", "E_K", "f_KK", "sigma_vs_nu_K", "n_K", "g_K"]


def best(function, repeat=10):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    for name in sorted(dir(ovinta.element)):
        m = getattr(ovinta.element, name)
        if not re.fullmatch(r"[a-z]+_i+", name) or not hasattr(m, "E_K"):
            continue
        times = {g: best(getattr(m, g)) * 1e3 for g in GETTERS if hasattr(m, g)}
        print(f"{name:7s} " + "  ".join(f"{g} {t:7.3f} ms" for g, t in times.items()))
    fe_i = getattr(ovinta.element, "fe_i", None)
    if fe_i is not None:
        g_K, E_K, f_vs_T_KK = fe_i.g_K(), fe_i.E_K(), fe_i.f_vs_T_KK()
        R_KK = ovinta.transition.collisional_excitation.R_KK
        t = best(lambda: R_KK(5000.0, 1e10, g_K, E_K, f_vs_T_KK))
        print(f"fe_i collisional_excitation.R_KK(f_vs_T_KK) {t * 1e3:7.3f} ms")


if __name__ == "__main__":
    main()
