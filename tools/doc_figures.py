"""The figures that README.md and docs/ quote, computed with the module.

Every figure the documents state about what the library computes (as opposed
to what the data tables hold, which the generators and provenance/ record)
comes from here. Each printed line is `FILE: text`, and the text stands in FILE
word for word (line breaks aside); tests/test_doc_figures.py checks that it
does. After a change of the data or the physics, run

    PYTHONPATH=build/dev python tools/doc_figures.py            # every section
    PYTHONPATH=build/dev python tools/doc_figures.py limits     # one section

and copy the lines that changed into the documents.

Sections:
  quick-start  README quick start: what collisional ionization and three-body
               recombination change in its oxygen run
  limits       README "What it does not do": terms without cross sections,
               sun_elvaroq; docs/recombination.md: the tables that the quick
               start and the example shift to start at the threshold, and what
               the shift changes
  magnesium    docs/data.md: the strong lines the Mg pair lists left out
  iron         docs/data.md: iron's steady state with the Fe II level sums

The rates are those of examples/nlte_populations.py (every process, as the
README's conventions say); a steady state is one step of 1e300 s from neutral
gas.
"""

import argparse
import importlib.util
import pathlib
import sys

import numpy as np

import ovinta

ROOT = pathlib.Path(__file__).resolve().parent.parent


def example():
    spec = importlib.util.spec_from_file_location("nlte_populations", ROOT / "examples" / "nlte_populations.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


EXAMPLE = example()
STEADY_STEP = EXAMPLE.STEADY_STEP  # s: one step this long is the steady state

# Each ion with photoionization cross sections and the stage it ionizes into.
IONIZED = [("C I", "c_i", "c_ii"), ("C II", "c_ii", "c_iii"), ("N I", "n_i", "n_ii"), ("O I", "o_i", "o_ii"),
           ("Mg I", "mg_i", "mg_ii"), ("Mg II", "mg_ii", "mg_iii"), ("Fe I", "fe_i", "fe_ii"),
           ("Fe II", "fe_ii", "fe_iii")]


def ions(lower, upper):
    return getattr(ovinta.element, lower), getattr(ovinta.element, upper)


def steady_state(element, T, N_e, spectrum, distance, f_ZKK=None, collisional=True):
    """Steady-state populations of every term of every stage (list per stage)."""
    _, data = EXAMPLE.element_data(element)
    if f_ZKK is not None:
        data["f_ZKK"] = f_ZKK
    F = getattr(ovinta.spectrum, spectrum).F_lambda_vs_lambda()
    F[1] /= distance**2
    R_ij, R_ji, R_ik, R_ki = EXAMPLE.rates(data, T, N_e, F)
    if not collisional:
        # Photoionization and radiative recombination only, as the quick start
        # builds them.
        tr = ovinta.transition
        R_ik = tr.photoionization.R_ZK(data["sigma_vs_nu_ZK"], F, 0.0)
        local = tr.photoionization.R_ZK(data["sigma_vs_nu_ZK"], EXAMPLE.local_photoionizing_spectrum(T), 0.0)
        R_ki = [N_e * r for r in tr.radiative_recombination.R_ZK(local, T, data["I_Z"], data["g_ZK"],
                                                                   data["E_ZK"])]
    n_ZK = [np.zeros(len(g)) for g in data["g_ZK"]]
    n_ZK[0][0] = 1.0
    return data, ovinta.population.balance_equation.n_t_plus_Delta_t_ZK(n_ZK, R_ij, R_ji, R_ik, R_ki,
                                                                        STEADY_STEP)


# ---------------------------------------------------------------- quick start
def quick_start():
    args = ("oxygen", 8000.0, 1e9, "hd_209458_marlune", 0.047)
    _, with_them = steady_state(*args)
    _, without = steady_state(*args, collisional=False)
    change = abs(with_them[0].sum() - without[0].sum())
    return [("README.md", f"at 8000 K they change the O I fraction by {change:.0e}")]


# ---------------------------------------------------------------- limits
def percent(x):
    return f"{100 * (x - 1):+.0f} %"


def limits():
    lines = []
    without, shifted, kept, lowest = [], [], [], None
    both = {}  # per ion with tables: the ion's own, and the example's shifted onto the thresholds
    for name, lower, upper in IONIZED:
        ion, next_ion = ions(lower, upper)
        tables = ion.sigma_vs_nu_K()
        K = len(ion.g_K())
        empty = [k for k, t in enumerate(tables) if t.shape[1] == 0]
        without.append(f"{name} {len(empty)} of {K}" + (" (ground term included)" if 0 in empty else ""))
        if len(empty) == K:
            continue
        both[name] = (tables, EXAMPLE.threshold_cross_sections(ion, next_ion))
        # Where each table starts, in units of its term's threshold to the
        # channel that spin allows (none: never shifted).
        nu_th = EXAMPLE.channel_thresholds(ion, next_ion)
        held = sum(t.shape[1] > 0 for t in tables)
        start = {k: t[0].min() / nu_th[k] for k, t in enumerate(tables) if t.shape[1] and np.isfinite(nu_th[k])}
        below = sum(r < EXAMPLE.SHIFT_BELOW for r in start.values())
        shifted.append(f"{name} {below} of {held}")
        if below < held:
            kept.append(f"{name} {held - below}" + (f" ({held - len(start)} without a channel)"
                                                     if len(start) < held else ""))
        k = min(start, key=start.get)
        if lowest is None or start[k] < lowest[2]:
            lowest = (name, k, start[k])
    lines.append(("README.md", "Terms without a photoionization cross-section table have neither photoionization "
                               "nor radiative recombination: " + ", ".join(without)))
    lines.append(("docs/recombination.md", "The quick start and the example shift those that start below "
                                           "1.1 chi_i / h (tables shifted of tables held): " + ", ".join(shifted)))
    lines.append(("docs/recombination.md", f"The lowest start is {lowest[0]} term {lowest[1]} at {lowest[2]:.2f}x "
                                           "its threshold; the tables kept as given start further above or have no channel: "
                                           + ", ".join(kept)))

    # Radiative recombination into every term of the ion, summed, under the
    # local Planck spectrum (the README's conventions), from the tables as
    # given against the example's shifted ones.
    tr = ovinta.transition
    as_given = {}
    for T in (1e4, 3000.0, 1000.0):
        planck = EXAMPLE.local_photoionizing_spectrum(T)
        for name, lower, upper in IONIZED:
            if name not in both:
                continue
            ion, next_ion = ions(lower, upper)
            stages = (np.array([ion.I(), next_ion.I()]), [ion.g_K(), next_ion.g_K()],
                      [ion.E_K(), next_ion.E_K()])
            total = [tr.radiative_recombination.R_ZK(tr.photoionization.R_ZK([t, []], planck, 0.0), T, *stages)[0].sum()
                     for t in both[name]]
            as_given.setdefault(T, []).append(f"{name} {total[0] / total[1]:#.3g}".rstrip("."))  # 1.00, 369
    lines.append(("docs/recombination.md", "Radiative recombination into each stage, summed over its terms, from the "
                                           "tables as given over the shifted ones: "
                                           + "; ".join(f"at {T:g} K {', '.join(r)}" for T, r in as_given.items())))

    # Ground-term photoionization under the quiet Sun (the ratio does not
    # depend on the distance).
    sun = ovinta.spectrum.sun_travin.F_lambda_vs_lambda()
    ground = []
    for name, (given, shifted_tables) in both.items():
        if given[0].shape[1] == 0:
            continue
        rate, rate_shifted = tr.photoionization.R_K([given[0], shifted_tables[0]], sun, 0.0)
        ground.append(f"{name} {percent(rate_shifted / rate)}")
    lines.append(("docs/recombination.md", "Ground-term photoionization under the quiet Sun (sun_travin), from the "
                                           "shifted table against the table as given: " + ", ".join(ground)))

    # sun_elvaroq: photons per line or per 1-A interval. Its entries summed
    # give the documented total energy; read as a density they give more.
    elvaroq = ovinta.spectrum.sun_elvaroq
    lam_A, q = elvaroq.E_q_lambda_vs_lambda()
    photon_erg = 6.62607015e-27 * 2.99792458e18 / lam_A  # h c / lambda, lambda in A
    as_lines = (q * photon_erg).sum()
    as_density = np.trapezoid(q * photon_erg, lam_A) if hasattr(np, "trapezoid") else np.trapz(q * photon_erg, lam_A)
    h_i = ovinta.element.h_i
    sigma = EXAMPLE.kramers_cross_sections(h_i)[0]  # hydrogenic ground term
    F = elvaroq.F_lambda_vs_lambda()
    log_log = tr.photoionization.R_K([sigma], F, 0.0)[0]
    lam_nm, F_nm = F
    nu = 2.99792458e17 / lam_nm
    photons_nm = F_nm * 1e-4 / (6.62607015e-34 * 2.99792458e17 / lam_nm)  # s-1 cm-2 nm-1
    integrand = photons_nm * np.interp(nu, sigma[0], sigma[1], left=0.0, right=0.0)
    linear = float(np.sum((integrand[1:] + integrand[:-1]) / 2 * np.diff(lam_nm)))
    per_line = float(np.sum(q * np.interp(2.99792458e18 / lam_A, sigma[0], sigma[1], left=0.0, right=0.0)))
    lines.append(("README.md", f"its entries add up to the documented total energy, {as_lines:.3f} erg cm-2 s-1 at "
                               f"1 au, but read as a spectrum they integrate to {as_density:.1f}, and hydrogen's "
                               f"ground-term photoionization rate comes out {log_log / per_line:.2g} (integrated "
                               f"log-log, as the library does) to {linear / per_line:.2g} (linearly) times that of "
                               "the entries read as photons per line"))
    return lines


# ---------------------------------------------------------------- magnesium
# The strong lines the pair lists leave out, added with their NIST values
# (docs/data.md): stage -> pairs (lower, upper).
ADDED_MG_LINES = {0: [(0, 4), (1, 5), (2, 5), (3, 5), (1, 9), (2, 9), (3, 9), (4, 6), (4, 7), (4, 13), (4, 20)],
                  1: [(0, 1), (1, 2), (1, 3), (3, 8)]}


def magnesium():
    args = ("magnesium", 1e4, 1e8, "sun_travin", 0.05)
    data, n = steady_state(*args)
    f = [np.array(f_KK) for f_KK in data["f_ZKK"]]
    for z, pairs in ADDED_MG_LINES.items():
        for i, j in pairs:
            f[z][i, j] = 0.0
    _, m = steady_state(*args, f_ZKK=f)
    return [("docs/data.md",
             f"at 1e4 K, 1e8 cm-3, 0.05 au from the quiet Sun the steady state holds n(3p)/n(3s) = "
             f"{n[1][1] / n[1][0]:.1e} ({m[1][1] / m[1][0]:.1e} without them), Mg I n(3p 1P)/n(3s2 1S) = "
             f"{n[0][4] / n[0][0]:.1e} ({m[0][4] / m[0][0]:.1e}), and Mg III falls from {m[2].sum():.2f} to "
             f"{n[2].sum():.2g}")]


# ---------------------------------------------------------------- iron
def iron():
    _, a = steady_state("iron", 1e4, 1e8, "sun_travin", 0.05)
    _, b = steady_state("iron", 8000.0, 1e9, "hd_209458_marlune", 0.047)
    a, b = [x.sum() for x in a], [x.sum() for x in b]
    return [("docs/data.md",
             f"at T = 1e4 K, N_e = 1e8 cm-3, 0.05 au from `sun_travin`: Fe II {a[1]:.2e} of the element, Fe I "
             f"{a[0]:.2e}; at 8000 K, 1e9 cm-3, 0.047 au from `hd_209458_marlune`: Fe II {b[1]:.3g}, Fe I "
             f"{b[0]:.2e}, Fe III {b[2]:.3g}")]


SECTIONS = {"quick-start": quick_start, "limits": limits, "magnesium": magnesium, "iron": iron}


def main(argv=None):
    parser = argparse.ArgumentParser(description="Print the figures that README.md and docs/ quote.")
    parser.add_argument("sections", nargs="*", metavar="SECTION",
                        help=f"one or more of {', '.join(SECTIONS)} (default: all)")
    args = parser.parse_args(argv)
    for name in args.sections:
        if name not in SECTIONS:
            parser.error(f"unknown section {name!r}: choose from {', '.join(SECTIONS)}")
    for name in args.sections or SECTIONS:
        for path, text in SECTIONS[name]():
            print(f"{path}: {text}")


if __name__ == "__main__":
    sys.exit(main())
