"""NLTE level populations of one element in gas irradiated by a star.

Gas of temperature T and electron density N_e, at a distance from a star with a
shipped spectrum, starts neutral in its ground term and is stepped in time with
every transition rate from the library; one last implicit step of 1e300 s gives
the steady state. (A backward-Euler step leaves each relaxation mode at
1 / (1 + lambda Delta_t) of its start, and in slow gas a step of 1e30 s is not
enough, tests/test_population_nlte_step.py shows one; the library takes any
step up to the largest double.) Prints the fraction of the element in each
stage against time, how far the last time was from the steady state, and the
steady state next to LTE; with matplotlib installed it saves a figure of the
populations against time. The photoionization cross sections are those of
the ion, each table that starts below 1.1 times its term's threshold shifted
in frequency to start at it, the threshold measured to the lowest term of the
next ion that spin allows (threshold_cross_sections says why), for
photoionization and recombination alike. The library ships no
collisional-ionization cross sections: the example estimates them (Lotz-like)
on a table that follows the curve near the threshold, so that the rates equal
the closed form of the estimate under a Maxwellian to 1e-3
(lotz_cross_sections says how). Gas colder than the element's floor, the
highest ionization energy of its stages that recombine over 700 k (226 K for
oxygen, 405 K for carbon, rounded up), is refused with one line and exit
status 2: below it Planck's law is 0 or subnormal in doubles at a ground
term's threshold, and the radiative recombination that detailed balance takes
from it is lost (cold_floor).

    python examples/nlte_populations.py                      # oxygen: table and figure
    python examples/nlte_populations.py --element iron --no-figure
    python examples/nlte_populations.py --help               # every option

The figure goes to nlte_populations_<element>.png in the working directory
(e.g. nlte_populations_oxygen.png), or to --output PATH, whose folder is
created if need be. No default run writes nlte_populations.png, so the figure
committed with the repository stays as it is; it is made, on purpose only, by

    python examples/nlte_populations.py --output examples/nlte_populations.png
"""

import argparse
import math
import os
import re

import numpy as np

import ovinta

STAGES = {
    "hydrogen": ["h_i", "h_ii"],
    "carbon": ["c_i", "c_ii", "c_iii"],
    "nitrogen": ["n_i", "n_ii"],
    "oxygen": ["o_i", "o_ii"],
    "magnesium": ["mg_i", "mg_ii", "mg_iii"],
    "iron": ["fe_i", "fe_ii", "fe_iii"],
}
SPECTRA = sorted(name for name in dir(ovinta.spectrum) if not name.startswith("_"))
# s: one implicit step this long gives the steady state. It must be long
# against 1 / lambda of the slowest relaxation mode; at least 1e100 s leaves
# nothing of slow gas, and any step up to the largest double is exact.
STEADY_STEP = 1e300

# Constants (SI) and the electron mass in eV s2 km-2, so that m v^2 is in eV
# for v in km s-1, as math.maxwell_boltzmann_distribution takes it.
H, C, K_B, EV = 6.62607015e-34, 299792458.0, 1.380649e-23, 1.602176634e-19
M_E = 510998.95 / 299792.458**2
# The library's Boltzmann constant (eV K-1), h c (eV nm) and speed of light
# (nm s-1): a threshold of chi eV lies at chi C_NM / HC_EV_NM s-1, as the
# library turns a spectrum's wavelengths into frequencies.
K_EV, HC_EV_NM, C_NM = 8.617333262e-05, 1239.84197596064, 2.99792458e17
# A photoionization cross-section table that starts below SHIFT_BELOW times
# its term's threshold is shifted to start at it (threshold_cross_sections).
SHIFT_BELOW = 1.1
# An LS term symbol in a STRUCTURE label, e.g. 3P0, 5So2, a5D, z7Do: an
# optional letter that orders terms of one symbol, the multiplicity 2S + 1,
# L, "o" for odd parity, and a number that tells J-levels apart.
TERM_SYMBOL = re.compile(r"[a-z]?(\d+)[SPDFGHIKLMN]o?\d*")
# Gas is refused where h nu / k T at the threshold of a ground term that is
# recombined into passes COLD_EXPONENT (cold_floor).
COLD_EXPONENT = 700.0
# The Lotz-like cross sections are tabulated at E - chi log-spaced from
# LOTZ_FROM chi to LOTZ_TO chi (lotz_cross_sections says why).
LOTZ_FROM, LOTZ_TO, LOTZ_COLUMNS = 1e-4, 1e3, 200

tr = ovinta.transition
pop = ovinta.population


# ---------------------------------------------------------------- names
def ion_name(stage):
    """'fe_ii' -> 'Fe II'."""
    symbol, roman = stage.split("_")
    return f"{symbol.capitalize()} {roman.upper()}"


def term_name(stage, label):
    """Spectroscopic name of a STRUCTURE label: 'LS_He_2s2_2p4_1D' of o_i is
    'O I 2p4 1D', 'LS_He_2s2_2p3_4So_3s_5So' is 'O I 2p3(4So) 3s 5So'; the
    noble-gas core and a closed ns2 under np are left out, parent terms go in
    parentheses, hydrogen's terms are named by n, superlevels by their label."""
    if not label.startswith("LS_"):
        return f"{ion_name(stage)} {label.strip('_')}"
    parts = label[3:].split("_")
    if parts and parts[0] in ("He", "Ne", "Ar"):
        parts = parts[1:]
    if len(parts) == 1 and parts[0].isdigit():
        return f"{ion_name(stage)} n = {parts[0]}"
    words = []
    for k, part in enumerate(parts):
        last = k == len(parts) - 1
        closed = re.fullmatch(r"(\d+)s2", part)
        if closed and not last and parts[k + 1].startswith(closed.group(1) + "p"):
            continue  # 2s2 under 2p4: left out, as usual
        if part in ("He", "Ne", "Ar"):
            words.append("-")  # a group of terms: first - last
        elif not last and words and TERM_SYMBOL.fullmatch(part):
            words[-1] += f"({part})"  # parent term
        else:
            words.append(part)
    return f"{ion_name(stage)} {' '.join(words)}"


def spectrum_name(spectrum):
    """The first sentence of the spectrum's module doc, e.g. 'Solar EUV
    spectrum by Travin+2013'."""
    return getattr(ovinta.spectrum, spectrum).__doc__.strip().splitlines()[0].rstrip(".")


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


def multiplicity(label):
    """2S + 1 of a term, the number in the LS term symbol that ends its
    STRUCTURE label ('LS_Ar_3d6_4s2_a5D' 5, 'LS_He_2s_2p_3Po_3s_4Po2' 4,
    'LS_He_2s2_2p4_1D' 1), or None for a label that ends in no term symbol:
    groups of terms and superlevels ('_s6D05g', 'LS_He_2s2_7g_He_2s2_7i',
    'LS_Ne_3s_2S_4f')."""
    match = TERM_SYMBOL.fullmatch(label.rsplit("_", 1)[-1])
    return int(match.group(1)) if match else None


def channels(ion, next_ion):
    """The channel of every term of ion: the index of the lowest term of
    next_ion that photoionization can leave behind, or None where there is
    none. Ionization removes one electron, of spin 1/2, so in LS coupling the
    remaining ion's multiplicity differs from the term's by one: a triplet of
    Fe I ionizes to Fe II a4F, not to its ground term a6D, a singlet to a2G;
    O I 2p4 1D and 1S have no channel among O II's one term 4S. A term
    without a multiplicity may leave any term of next_ion, and a term of
    next_ion without one may be left by any term."""
    spins = [multiplicity(next_ion.STRUCTURE(j).name) for j in range(len(next_ion.g_K()))]
    order = np.argsort(next_ion.E_K(), kind="stable")  # lowest first
    found = []
    for i in range(len(ion.g_K())):
        m = multiplicity(ion.STRUCTURE(i).name)
        found.append(next((int(j) for j in order if m is None or spins[j] is None or abs(spins[j] - m) == 1),
                          None))
    return found


def channel_thresholds(ion, next_ion):
    """chi_i / h in s-1 of every term of ion, chi_i = I - E_i + E_(z+1),j to
    its channel j (channels), or NaN where it has none. h is the library's
    h c / c, so that the threshold is the frequency of the wavelength
    h c / chi_i at which the library reads a spectrum."""
    E_channel = np.array([np.nan if j is None else next_ion.E_K()[j] for j in channels(ion, next_ion)])
    return (ion.I() - ion.E_K() + E_channel) * C_NM / HC_EV_NM


def threshold_cross_sections(ion, next_ion):
    """The photoionization cross sections of ion, each table that starts
    below SHIFT_BELOW times its term's threshold frequency shifted in
    frequency, by one constant, to start at it; the cross sections stay as
    they are, and every other table is the ion's own.

    The threshold of term i is chi_i = I - E_i + E_(z+1),j, the energy that
    takes it to its channel j, the lowest term of next_ion that spin allows
    (channels): the first term of next_ion, except for Fe I's triplets and
    singlets (a4F and a2G) and C I 2s2p3 5S (C II 2s2p2 4P). Many shipped
    tables start at their calculation's own threshold instead: below chi_i
    (39 of O I's 51 below 0.9 chi_i, Fe I term 52 at 0.48 chi_i) or a little
    above it. Read as given, a table that starts below the threshold lets
    photons below it ionize, and radiative recombination, which detailed
    balance takes from photoionization under Planck's law, comes out too high
    by a factor that grows like exp((chi_i - h nu_0) / k T) as the gas cools;
    a table that starts a little above has lost the columns next to the
    threshold. Shifting computed cross sections onto the term's threshold is
    the usual mend. A table that starts further above is kept as it is, and
    so is the table of a term that no term of next_ion can be left from
    (O I 2p4 1D and 1S, the C II quartets): shifting them would open a
    channel that LS coupling keeps closed."""
    tables = []
    for table, nu in zip(ion.sigma_vs_nu_K(), channel_thresholds(ion, next_ion)):
        if table.shape[1] and table[0].min() < SHIFT_BELOW * nu:  # never where nu is NaN
            table = np.vstack([table[0] + (nu - table[0].min()), table[1]])
        tables.append(table)
    return tables


def cold_floor(I_Z):
    """The lowest temperature (K) at which the example runs, and the stage
    that sets it: the highest ionization energy of the stages that are
    recombined into (all but the last), over COLD_EXPONENT k. Colder, h nu /
    k T at that ground term's threshold passes 700: Planck's law there is 0
    or subnormal in doubles, and the radiative recombination into it that
    detailed balance takes from it is lost (hydrogen 225.4 K, carbon 404.2 K,
    nitrogen 240.9 K, oxygen 225.8 K, magnesium 249.2 K, iron 267.5 K; the
    refusal prints them rounded up, so that a run at the printed value goes
    through). Three-body recombination into these ground terms is lost well
    above the floor, where electron_speed_distribution stops short of their
    thresholds."""
    z = int(np.argmax(I_Z[:-1]))
    return I_Z[z] / (COLD_EXPONENT * K_EV), z


def element_data(name):
    ions = [getattr(ovinta.element, stage) for stage in STAGES[name]]
    data = dict(
        I_Z=np.array([ion.I() for ion in ions]),
        g_ZK=[ion.g_K() for ion in ions],
        E_ZK=[ion.E_K() for ion in ions],
        f_ZKK=[oscillator_strengths(ion) for ion in ions],
        f_vs_T_ZKK=[ion.f_vs_T_KK() for ion in ions],
        sigma_vs_nu_ZK=[threshold_cross_sections(ion, next_ion) if hasattr(ion, "sigma_vs_nu_K")
                        else kramers_cross_sections(ion) for ion, next_ion in zip(ions, ions[1:])] + [[]],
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
    Maxwell-Boltzmann density of the library, up to 60 sqrt(T) km s-1, an
    energy of 119 k T: a term whose threshold lies higher is neither ionized
    by collisions here nor recombined into by three bodies (the ground terms
    of H and O below about 1330 K, of N below 1420 K, Mg II 1470 K, Fe II
    1580 K, C II 2380 K)."""
    v = np.linspace(1.0, 60.0 * np.sqrt(T), 3000)
    f = 4 * np.pi * v**2 * ovinta.math.maxwell_boltzmann_distribution.P_v_X(v, np.full_like(v, T), M_E)
    keep = f > 0
    return np.vstack([v[keep], f[keep]])


def lotz_cross_sections(I_Z, g_ZK, E_ZK):
    """Collisional-ionization cross sections (Lotz-like, 4.5e-14 ln(E / chi) /
    (E chi) cm2 for electron energies E above chi in eV) against speed, and the
    threshold speed sqrt(2 chi / m) of every term; chi reaches the first term
    of the next stage. The library ships no collisional-ionization cross
    sections: this estimate stands in for them.

    The library integrates the log-log interpolant of the table exactly, so
    the table must follow the curve where a Maxwellian weighs it most: just
    above the threshold, where ln(E / chi) grows like (E - chi) / chi. There a
    log-log piece rises like a power of the ratio of its ends, below the
    straight line, by about ln(r)^2 / 12 of the integral for ends a ratio r
    apart in E - chi. The table is log-spaced in E - chi, on LOTZ_COLUMNS
    columns from LOTZ_FROM chi to LOTZ_TO chi (r = 1.084). With
    electron_speed_distribution, the rate of a term is then within 6e-4 below
    the closed form of the same cross section under a Maxwellian,
    1e5 (4.5e-14 / chi) sqrt(8 / (pi m k T)) E1(chi / k T) cm3 s-1 per unit
    N_e (m in eV s2 km-2, k T in eV), for the ground terms of O I and C I from
    3000 to 20000 K (tests/test_examples.py checks it against scipy's exp1);
    a table log-spaced in E from 1.0001 chi, on 120 columns, gave 0.30 of it
    for O I at 3000 K and 0.80 at 10000 K."""
    sigma_ZK, v_ZK = [], []
    above = np.geomspace(LOTZ_FROM, LOTZ_TO, LOTZ_COLUMNS)  # (E - chi) / chi
    for z in range(len(I_Z) - 1):
        tables, starts = [], []
        for E_i in E_ZK[z]:
            chi = I_Z[z] - E_i + E_ZK[z + 1][0]
            if chi <= 0:
                tables.append(np.zeros((2, 0)))
                starts.append(0.0)
                continue
            E = chi * (1.0 + above)
            v = np.sqrt(2 * E / M_E)
            tables.append(np.vstack([v, 4.5e-14 * np.log1p(above) / (E * chi)]))
            starts.append(np.sqrt(2 * chi / M_E))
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
    # Recombination: radiative from photoionization under the local Planck
    # spectrum, three-body from collisional ionization; both come per unit
    # electron density (cm3 s-1), so times N_e.
    # Below about 0.2 K Planck's law is 0 in doubles at every wavelength of
    # the local spectrum, and nothing recombines radiatively.
    planck = local_photoionizing_spectrum(T)
    local = (tr.photoionization.R_ZK(data["sigma_vs_nu_ZK"], planck, 0.0) if planck.shape[1]
             else [np.zeros_like(p) for p in photo])
    radiative = tr.radiative_recombination.R_ZK(local, T, I_Z, g_ZK, E_ZK)
    three_body = tr.three_body_recombination.R_ZK(collisional, T, I_Z, g_ZK, E_ZK)

    R_ij = [b + c for b, c in zip(B, C_up)]
    R_ji = [a + c for a, c in zip(A, C_down)]
    R_ik = [p + c for p, c in zip(photo, collisional)]
    R_ki = [N_e * (r + t) for r, t in zip(radiative, three_body)]
    return R_ij, R_ji, R_ik, R_ki


# ---------------------------------------------------------------- run
def parse(argv=None):
    parser = argparse.ArgumentParser(
        description="NLTE populations of one element in gas irradiated by a star, stepped in time from "
                    "neutral gas to the steady state, next to LTE.",
        epilog="Without --output the figure goes to nlte_populations_ELEMENT.png in the working "
               "directory. The committed figure is made, on purpose only, with "
               "--output examples/nlte_populations.png.")
    parser.add_argument("--element", choices=sorted(STAGES), default="oxygen", help="default: %(default)s")
    parser.add_argument("--spectrum", choices=SPECTRA, default="sun_travin",
                        help="spectrum of the star, at 1 au (default: %(default)s)")
    parser.add_argument("--distance", type=float, default=0.05, metavar="AU",
                        help="distance from the star in au (default: %(default)s)")
    parser.add_argument("--temperature", type=float, default=1.0e4, metavar="K",
                        help="gas temperature in K (default: %(default)g)")
    parser.add_argument("--density", type=float, default=1.0e8, metavar="CM-3",
                        help="electron density in cm-3 (default: %(default)g)")
    parser.add_argument("--output", metavar="PATH",
                        help="where the figure goes; its folder is created if need be (default: "
                             "nlte_populations_ELEMENT.png in the working directory)")
    parser.add_argument("--no-figure", action="store_true", help="print the tables only")
    args = parser.parse_args(argv)
    for name in ("distance", "temperature", "density"):
        value = getattr(args, name)
        if not np.isfinite(value) or value <= 0:
            parser.error(f"--{name} must be a positive number, not {value:g}")
    I_Z = np.array([getattr(ovinta.element, stage).I() for stage in STAGES[args.element]])
    floor, z = cold_floor(I_Z)
    if args.temperature < floor:  # one line, without the usage, as for --output below
        # The floor printed rounded up: a run at the printed value goes through.
        parser.exit(2, f"{parser.prog}: error: --temperature {args.temperature:.15g}: too cold for {args.element}: "
                       f"below {math.ceil(floor)} K (the ionization energy of {ion_name(STAGES[args.element][z])}, "
                       f"{I_Z[z]:.2f} eV, over {COLD_EXPONENT:g} k, rounded up), Planck's law at its threshold is "
                       "0 or subnormal in doubles, and the radiative recombination into it that detailed balance "
                       "takes from it is lost\n")
    if args.output is None:
        args.output = f"nlte_populations_{args.element}.png"
    if not args.no_figure:
        problem = unwritable(args.output)
        if problem:  # one line, without the usage: the option itself is fine
            parser.exit(2, f"{parser.prog}: error: --output {args.output or repr('')}: {problem}\n")
        args.output = figure_path(args.output)
    return args


def figure_path(path):
    """The file matplotlib writes for path: a name without an extension gets
    ".png" (the format it then writes), as matplotlib adds it."""
    return path if os.path.splitext(path)[1][1:] else path.rstrip(".") + ".png"


def figure_formats():
    """The file extensions matplotlib writes, or None without matplotlib."""
    try:
        from matplotlib.backend_bases import FigureCanvasBase
    except ImportError:
        return None
    return set(FigureCanvasBase.get_supported_filetypes())


def unwritable(path):
    """Why a figure cannot be written to path, or None: checked before the
    run, so that a bad path costs no time; missing folders are made later."""
    if not path:
        return "is empty, expected a file name"
    if os.path.isdir(path):
        return "is a folder, expected a file name"
    if not os.path.basename(path):
        return "ends in a folder separator, expected a file name"
    extension = os.path.splitext(figure_path(path))[1][1:].lower()
    formats = figure_formats()
    if formats is not None and extension not in formats:
        return f"unsupported format '{extension}', expected one of {', '.join(sorted(formats))}"
    folder = os.path.dirname(os.path.abspath(path))
    while not os.path.exists(folder):
        folder = os.path.dirname(folder)
    if not os.path.isdir(folder):
        return f"{folder} is a file, not a folder"
    if not os.access(folder, os.W_OK | os.X_OK):
        return f"cannot write in {folder}"
    return None


def main(argv=None):
    args = parse(argv)
    T, N_e = args.temperature, args.density
    ions, data = element_data(args.element)
    F_star = getattr(ovinta.spectrum, args.spectrum).F_lambda_vs_lambda()
    F_star[1] /= args.distance**2  # the spectra are at 1 au
    R = rates(data, T, N_e, F_star)

    # Neutral gas in its ground term, stepped on a logarithmic time grid; the
    # step is implicit (backward Euler), so any step is stable, and one step of
    # STEADY_STEP from the last time gives the steady state.
    n_ZK = [np.zeros(len(g)) for g in data["g_ZK"]]
    n_ZK[0][0] = 1.0
    t = np.concatenate([[0.0], np.geomspace(1e-6, 1e8, 57)])
    history = [n_ZK]
    for dt in np.diff(t):
        n_ZK = pop.balance_equation.n_t_plus_Delta_t_ZK(n_ZK, *R, dt)
        history.append(n_ZK)
    steady = pop.balance_equation.n_t_plus_Delta_t_ZK(n_ZK, *R, STEADY_STEP)
    fractions = np.array([[n.sum() for n in step] for step in history])
    steady_fractions = np.array([n.sum() for n in steady])

    stages = STAGES[args.element]
    names = [ion_name(stage) for stage in stages]
    print(f"{args.element}: T = {T:g} K, N_e = {N_e:g} cm-3, {spectrum_name(args.spectrum)} "
          f"at {args.distance:g} au")
    print(f"{'t / s':>10}" + "".join(f"{name:>12}" for name in names))
    for k in sorted({*range(0, len(t), 8), len(t) - 1}):  # every 8th time and the last, cited below
        print(f"{t[k]:10.3g}" + "".join(f"{x:12.4e}" for x in fractions[k]))

    last_terms = np.concatenate(history[-1]) - np.concatenate(steady)
    print(f"\nt = {t[-1]:g} s is from the steady state (one step of {STEADY_STEP:g} s) by at most "
          f"{np.abs(fractions[-1] - steady_fractions).max():.2e} in a stage fraction, "
          f"{np.abs(last_terms).max():.2e} in a term population")

    lte = pop.saha_ionization_equation.N_Z(T, N_e, data["I_Z"], data["g_ZK"], data["E_ZK"])
    print("\nsteady state")
    print(f"{'stage':>10}{'NLTE':>12}{'LTE':>12}")
    for stage, x, y in zip(stages, steady_fractions, lte):
        print(f"{stage:>10}{x:12.4e}{y:12.4e}")
    if args.element == "hydrogen":
        # Cross-check: ionization of the ground term against the case-A
        # recombination coefficient 4.18e-13 (T / 1e4 K)^-0.7 cm3 s-1.
        alpha_A = 4.18e-13 * (T / 1e4) ** -0.7
        gamma = R[2][0][0]
        print(f"case-A estimate of the neutral fraction: {N_e * alpha_A / (gamma + N_e * alpha_A):.4f}")

    if not args.no_figure:
        plot(args, t, history, fractions, lte, stages, ions)
    return steady_fractions


def plot(args, t, history, fractions, lte, stages, ions):
    try:
        import matplotlib
    except ImportError:
        print("matplotlib not installed: no figure")
        return
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(8.4, 4.4))
    terms = range(1, min(4, len(ions[0].g_K())))
    shown = np.concatenate([fractions[1:].ravel(), [step[0][i] for step in history[1:] for i in terms]])
    floor = max(1e-16, shown[shown > 0].min() / 3)  # LTE fractions below it are drawn at it
    for z, stage in enumerate(stages):
        line, = ax.loglog(t[1:], fractions[1:, z], lw=2, label=f"{ion_name(stage)} (all terms)")
        ax.axhline(max(lte[z], floor), color=line.get_color(), ls=":", lw=1.2,
                   label=f"{ion_name(stage)} LTE" + (f" ({lte[z]:.0e})" if lte[z] < floor else ""))
    for i in terms:
        label = term_name(stages[0], ions[0].STRUCTURE(i).name)
        ax.loglog(t[1:], [step[0][i] for step in history[1:]], "--", lw=1, label=label)
    ax.set_xlabel("time / s")
    ax.set_ylabel("population (fraction of the element)")
    ax.set_ylim(floor / 2, 3)
    ax.set_title(f"{args.element.capitalize()}, T = {args.temperature:g} K, N_e = {args.density:g} cm-3, "
                 f"{args.distance:g} au\n{spectrum_name(args.spectrum)}", fontsize=9)
    ax.legend(fontsize=8, loc="upper left", bbox_to_anchor=(1.01, 1.0), borderaxespad=0.0)
    fig.tight_layout()
    try:
        folder = os.path.dirname(args.output)
        if folder:
            os.makedirs(folder, exist_ok=True)
        fig.savefig(args.output, dpi=110)
    except OSError as error:
        raise SystemExit(f"nlte_populations.py: cannot write the figure to {args.output}: "
                         f"{error.strerror or error}")
    except RuntimeError as error:  # a format whose tool is missing, e.g. pgf without LaTeX
        raise SystemExit(f"nlte_populations.py: cannot write the figure to {args.output}: {error}")
    finally:
        plt.close(fig)
    print(f"figure: {args.output}")


if __name__ == "__main__":
    main()
