"""NLTE level populations of one element in gas irradiated by a star.

Gas of temperature T and electron density N_E, at DISTANCE from a star with a
shipped spectrum, starts neutral in its ground term and is stepped in time to
steady state with every transition rate from the library. Prints the fraction
of the element in each stage against time and at the end next to LTE, and, when
matplotlib is installed, saves a figure of the populations against time.

    python examples/nlte_populations.py                      # table and figure
    python examples/nlte_populations.py --no-figure          # table only
    python examples/nlte_populations.py --element hydrogen   # another element
"""

import os
import sys

import numpy as np

import ovinta

# ---------------------------------------------------------------- settings
ELEMENT = "oxygen"  # any key of STAGES whose ions are built (or --element NAME)
T = 1.0e4  # gas temperature in K
N_E = 1.0e8  # electron density in cm-3
SPECTRUM = "sun_travin"  # any submodule of ovinta.spectrum
DISTANCE = 0.05  # orbital distance in au
FIGURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "nlte_populations.png")

STAGES = {
    "hydrogen": ["h_i", "h_ii"],
    "carbon": ["c_i", "c_ii", "c_iii"],
    "nitrogen": ["n_i", "n_ii"],
    "oxygen": ["o_i", "o_ii"],
    "magnesium": ["mg_i", "mg_ii", "mg_iii"],
    "iron": ["fe_i", "fe_ii", "fe_iii"],
}

# Constants (SI) and the electron mass in eV s2 km-2, so that m v^2 is in eV
# for v in km s-1, as math.maxwell_boltzmann_distribution takes it.
H, C, K_B, EV = 6.62607015e-34, 299792458.0, 1.380649e-23, 1.602176634e-19
M_E = 510998.95 / 299792.458**2

tr = ovinta.transition
pop = ovinta.population


# ---------------------------------------------------------------- atomic data
def oscillator_strengths(ion):
    """f_KK of an ion; hydrogen's Doppler and Stark sets hold complementary
    lines (both hold Lyman alpha, with the same value), so take either."""
    if hasattr(ion, "oscillator_strengths_doppler"):
        return np.maximum(ion.oscillator_strengths_doppler.f_KK(), ion.oscillator_strengths_stark.f_KK())
    return ion.f_KK()


def kramers_cross_sections(ion):
    """Hydrogenic photoionization cross sections (Kramers, no Gaunt factor),
    sigma = 7.91e-18 n (nu_n / nu)^3 cm2 above the threshold nu_n of each term;
    for ions that ship none (H I)."""
    tables = []
    for n, E in zip(ion.n_K(), ion.E_K()):
        nu_n = (ion.I() - E) * EV / H
        nu = nu_n * np.geomspace(1.0, 100.0, 400)
        tables.append(np.vstack([nu, 7.91e-18 * n * (nu_n / nu) ** 3]))
    return tables


def element_data(name):
    ions = [getattr(ovinta.element, stage) for stage in STAGES[name]]
    data = dict(
        I_Z=np.array([ion.I() for ion in ions]),
        g_ZK=[ion.g_K() for ion in ions],
        E_ZK=[ion.E_K() for ion in ions],
        f_ZKK=[oscillator_strengths(ion) for ion in ions],
        f_vs_T_ZKK=[ion.f_vs_T_KK() for ion in ions],
        sigma_vs_nu_ZK=[ion.sigma_vs_nu_K() if hasattr(ion, "sigma_vs_nu_K") else kramers_cross_sections(ion)
                        for ion in ions[:-1]] + [[]],
    )
    return ions, data


# ---------------------------------------------------------------- spectra and distributions
def local_photoionizing_spectrum(T):
    """4 pi (2 h c^2 / lambda^5) exp(-h c / (lambda k T)) in W m-2 nm-1 against nm:
    Planck's law at the gas temperature without its stimulated-emission term.
    Photoionization under it, times the LTE ratio, is spontaneous radiative
    recombination."""
    lam_nm = np.geomspace(1.0, 1e5, 3000)
    lam = lam_nm * 1e-9
    with np.errstate(under="ignore"):
        F = 4 * np.pi * 2 * H * C**2 / lam**5 * np.exp(-H * C / (lam * K_B * T)) * 1e-9
    keep = F > 0
    return np.vstack([lam_nm[keep], F[keep]])


def electron_speed_distribution(T):
    """Speed density in km-1 s against km s-1: 4 pi v^2 times the 3-D
    Maxwell-Boltzmann density of the library."""
    v = np.linspace(1.0, 60.0 * np.sqrt(T), 3000)
    f = 4 * np.pi * v**2 * ovinta.math.maxwell_boltzmann_distribution.P_v_X(v, np.full_like(v, T), M_E)
    keep = f > 0
    return np.vstack([v[keep], f[keep]])


def lotz_cross_sections(I_Z, g_ZK, E_ZK):
    """Collisional-ionization cross sections (Lotz-like, 4.5e-14 ln(E / chi) /
    (E chi) cm2 for electron energies E above chi in eV) against speed, and the
    threshold speed of every term; chi reaches the first term of the next stage."""
    sigma_ZK, v_ZK = [], []
    for z in range(len(I_Z) - 1):
        tables, starts = [], []
        for E_i in E_ZK[z]:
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


# ---------------------------------------------------------------- rates
def rates(data, T, N_e, F_star):
    """Upward and downward term-to-term rates, ionization and recombination
    rates, all in s-1, per stage."""
    I_Z, g_ZK, E_ZK = data["I_Z"], data["g_ZK"], data["E_ZK"]
    A = tr.spontaneous_emission.R_ZKK(data["f_ZKK"], g_ZK, E_ZK)
    B = tr.photoexcitation_lorentz.R_ZKK(g_ZK, E_ZK, A, F_star, 0.0)
    C_up = tr.collisional_excitation.R_ZKK(T, N_e, g_ZK, E_ZK, data["f_vs_T_ZKK"])
    C_down = tr.collisional_deexcitation.R_ZKK(T, C_up, g_ZK, E_ZK)

    photo = tr.photoionization.R_ZK(data["sigma_vs_nu_ZK"], F_star, 0.0)
    sigma_vs_v_ZK, v_ZK = lotz_cross_sections(I_Z, g_ZK, E_ZK)
    collisional = tr.collisional_ionization.R_ZK(sigma_vs_v_ZK, electron_speed_distribution(T), v_ZK, N_e)
    # Recombination comes per unit electron density: times N_e.
    local = tr.photoionization.R_ZK(data["sigma_vs_nu_ZK"], local_photoionizing_spectrum(T), 0.0)
    radiative = tr.radiative_recombination.R_ZK(local, T, I_Z, g_ZK, E_ZK)
    three_body = tr.three_body_recombination.R_ZK(collisional, T, I_Z, g_ZK, E_ZK)

    R_ij = [b + c for b, c in zip(B, C_up)]
    R_ji = [a + c for a, c in zip(A, C_down)]
    R_ik = [p + c for p, c in zip(photo, collisional)]
    R_ki = [N_e * (r + t) for r, t in zip(radiative, three_body)]
    return R_ij, R_ji, R_ik, R_ki


# ---------------------------------------------------------------- run
def main(element=ELEMENT, figure=True):
    ions, data = element_data(element)
    F_star = getattr(ovinta.spectrum, SPECTRUM).F_lambda_vs_lambda()
    F_star[1] /= DISTANCE**2  # the spectra are given at 1 au
    R = rates(data, T, N_E, F_star)

    # Neutral gas in its ground term, stepped on a logarithmic time grid; the
    # step is implicit, so long steps are stable and steady state is exact.
    n_ZK = [np.zeros(len(g)) for g in data["g_ZK"]]
    n_ZK[0][0] = 1.0
    t = np.concatenate([[0.0], np.geomspace(1e-6, 1e8, 57)])
    history = [n_ZK]
    for dt in np.diff(t):
        n_ZK = pop.balance_equation.n_t_plus_Delta_t_ZK(n_ZK, *R, dt)
        history.append(n_ZK)
    fractions = np.array([[n.sum() for n in step] for step in history])

    names = STAGES[element]
    print(f"{element}: T = {T:g} K, N_e = {N_E:g} cm-3, {SPECTRUM} at {DISTANCE:g} au")
    print(f"{'t / s':>10}" + "".join(f"{name:>12}" for name in names))
    for k in range(0, len(t), 8):
        print(f"{t[k]:10.3g}" + "".join(f"{x:12.4e}" for x in fractions[k]))

    lte = pop.saha_ionization_equation.N_Z(T, N_E, data["I_Z"], data["g_ZK"], data["E_ZK"])
    print("\nsteady state")
    print(f"{'stage':>10}{'NLTE':>12}{'LTE':>12}")
    for name, x, y in zip(names, fractions[-1], lte):
        print(f"{name:>10}{x:12.4e}{y:12.4e}")
    if element == "hydrogen":
        # Cross-check: ionization of the ground term against the case-A
        # recombination coefficient 4.18e-13 (T / 1e4 K)^-0.7 cm3 s-1.
        alpha_A = 4.18e-13 * (T / 1e4) ** -0.7
        gamma = R[2][0][0]
        print(f"case-A estimate of the neutral fraction: {N_E * alpha_A / (gamma + N_E * alpha_A):.4f}")

    if figure:
        plot(t, history, fractions, names, ions, element)
    return fractions[-1]


def plot(t, history, fractions, names, ions, element):
    try:
        import matplotlib
    except ImportError:
        print("matplotlib not installed: no figure")
        return
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(6.4, 4.2))
    for z, name in enumerate(names):
        ax.loglog(t[1:], fractions[1:, z], lw=2, label=f"{name} (stage)")
    for i in range(1, min(4, len(ions[0].g_K()))):
        term = ions[0].STRUCTURE(i).name
        ax.loglog(t[1:], [step[0][i] for step in history[1:]], "--", lw=1, label=f"{names[0]} {term}")
    ax.set_xlabel("time / s")
    ax.set_ylabel("population (fraction of the element)")
    ax.set_ylim(1e-16, 2)
    ax.set_title(f"{element}, T = {T:g} K, N_e = {N_E:g} cm-3, {SPECTRUM} at {DISTANCE:g} au", fontsize=9)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(FIGURE, dpi=110)
    print(f"figure: {FIGURE}")


if __name__ == "__main__":
    args = sys.argv[1:]
    chosen = args[args.index("--element") + 1] if "--element" in args else ELEMENT
    main(chosen, figure="--no-figure" not in args and not os.environ.get("OVINTA_EXAMPLE_NO_FIGURE"))
