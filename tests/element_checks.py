"""Physics run end to end on the data of one element: LTE populations against
an independent Boltzmann-Saha oracle, and one NLTE step with every transition
process. Shared by the per-element test files."""

import csv
import json
import pathlib
import re

import numpy as np
import pytest
import scipy.constants as sc

import ovinta

K_EV = 8.617333262e-05  # Boltzmann constant in eV K-1
M_E = sc.m_e * sc.c**2 / sc.e / (sc.c / 1e3) ** 2  # electron mass in eV s2 km-2


def stage_data(ions):
    return ([m.g_K() for m in ions], [m.E_K() for m in ions], np.array([m.I() for m in ions]))


def assert_boltzmann(n_ZK, g_ZK, E_ZK, kT, rtol):
    """Within each stage, n_k is proportional to g_k exp(-E_k / kT) (kT in eV)."""
    for n, g, E in zip(n_ZK, g_ZK, E_ZK):
        w = g * np.exp(-E / kT)
        np.testing.assert_allclose(n, w / w.sum(), rtol=rtol)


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


def check_lte_against_oracle(ions, T, N_e):
    """The library's LTE populations add up to 1 and agree with the oracle."""
    n = lte_populations(ions, T, N_e)
    assert sum(float(np.sum(x)) for x in n) == pytest.approx(1.0, rel=1e-12)
    for got, expected in zip(n, lte_oracle(ions, T, N_e)):
        np.testing.assert_allclose(got, expected, rtol=1e-6, atol=1e-300)


def lte_populations(ions, T, N_e):
    p = ovinta.population
    g_ZK, E_ZK, I_Z = stage_data(ions)
    return p.saha_ionization_equation.n_ZK(p.boltzmann_distribution.n_ZK(T, g_ZK, E_ZK),
                                           T, N_e, I_Z, g_ZK, E_ZK)


def maxwell_vs_v(T, v):
    """The Maxwell-Boltzmann speed distribution of electrons at T, in km-1 s,
    on the speeds v in km s-1, written out with scipy's constants."""
    a = sc.m_e / (2 * sc.k * T)  # s2 m-2
    v_m = v * 1e3
    return np.vstack([v, 4 * np.pi * v_m**2 * (a / np.pi) ** 1.5 * np.exp(-a * v_m**2) * 1e3])


def lotz_vs_v(chi, u):
    """A made-up Lotz-type collisional-ionization cross section in cm2,
    4.5e-14 ln(u) / (u chi^2), of a term chi eV below the continuum, against
    the electron speed in km s-1 at the energies u chi (u >= 1)."""
    v = np.sqrt(2 * u * chi * sc.e / sc.m_e) / 1e3
    return np.vstack([v, 4.5e-14 * np.log(u) / (u * chi**2)])


def threshold_speed(chi):
    """The electron speed in km s-1 of kinetic energy chi eV."""
    return np.sqrt(2 * chi * sc.e / sc.m_e) / 1e3


def excitation_and_photo_rates(ions, T, N_e, F_lambda_vs_lambda):
    """The rates of spontaneous emission A, collisional excitation C and
    de-excitation D, photoexcitation P and photoionization of the ions' own
    tables under the spectrum."""
    t = ovinta.transition
    g_ZK, E_ZK, _ = stage_data(ions)
    A = t.spontaneous_emission.R_ZKK([m.f_KK() for m in ions], g_ZK, E_ZK)
    C = t.collisional_excitation.R_ZKK(T, N_e, g_ZK, E_ZK, [m.f_vs_T_KK() for m in ions])
    D = t.collisional_deexcitation.R_ZKK(T, C, g_ZK, E_ZK)
    P = t.photoexcitation_lorentz.R_ZKK(g_ZK, E_ZK, A, F_lambda_vs_lambda, 0.0)
    photo = t.photoionization.R_ZK([m.sigma_vs_nu_K() for m in ions], F_lambda_vs_lambda, 0.0)
    return A, C, D, P, photo


def recombination_rates(ions, T, photo, collisional):
    """Radiative recombination (from photoionization) and three-body
    recombination (from collisional ionization) rates."""
    t = ovinta.transition
    g_ZK, E_ZK, I_Z = stage_data(ions)
    return (t.radiative_recombination.R_ZK(photo, T, I_Z, g_ZK, E_ZK),
            t.three_body_recombination.R_ZK(collisional, T, I_Z, g_ZK, E_ZK))


def assert_rates_valid(named_rates):
    """Every rate of every process (name -> per-stage rates) finite and non-negative."""
    for name, rates in named_rates.items():
        for r in rates:
            assert np.all(np.isfinite(r)) and np.all(r >= 0), name


def balance_step(n_ZK, rates, N_e, Delta_t):
    """The populations Delta_t later under the eight processes' rates
    (A, C, D, P, photo, collisional, radiative, three_body)."""
    A, C, D, P, photo, collisional, radiative, three_body = rates
    return ovinta.population.balance_equation.n_t_plus_Delta_t_ZK(
        n_ZK, [c + q for c, q in zip(C, P)], [d + a for d, a in zip(D, A)],
        [a + b for a, b in zip(photo, collisional)],
        [N_e * (a + b) for a, b in zip(radiative, three_body)], Delta_t)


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
    A, C, D, P, photo = excitation_and_photo_rates(ions, T, N_e, F_lambda_vs_lambda)
    velocities = np.geomspace(10.0, 3e4, 400)
    collisional = []
    for m in ions[:-1]:
        sigma_vs_v_K, f_vs_v, v_K = collisional_ionization_inputs(m, T, velocities)
        collisional.append(t.collisional_ionization.R_K(sigma_vs_v_K, f_vs_v, v_K, N_e))
    collisional.append(np.zeros(0))
    radiative, three_body = recombination_rates(ions, T, photo, collisional)
    rates = [A, C, D, P, photo, collisional, radiative, three_body]
    assert_rates_valid(dict(zip("A C D P photo collisional radiative three_body".split(), rates)))
    assert any(np.any(r > 0) for r in collisional) and any(np.any(r > 0) for r in photo)
    n = lte_populations(ions, T, N_e)
    return n, balance_step(n, rates, N_e, Delta_t)


def check_nlte_step(ions, sizes, T=8000.0, N_e=1e11, Delta_t=1e2):
    """One NLTE step under the solar spectrum from LTE: the populations of the
    stages have the given sizes, stay finite and non-negative, and keep their
    total."""
    F = ovinta.spectrum.sun_travin.F_lambda_vs_lambda()
    n, n_next = nlte_step(ions, T, N_e, F, Delta_t)
    assert [len(x) for x in n_next] == sizes
    assert all(np.all(np.isfinite(x)) for x in n_next)
    assert min(float(x.min()) for x in n_next) >= 0
    total = sum(float(np.sum(x)) for x in n)
    assert sum(float(np.sum(x)) for x in n_next) == pytest.approx(total, rel=1e-9)


# --- selection rules of the estimated oscillator strengths ----------------------

TERM_SYMBOL = re.compile(r"[a-z]?(\d)([SPDFGHIKLMNOQ])(o?)(\d*)")
RYDBERG_EV = 13.605693122994
PROVENANCE = pathlib.Path(__file__).resolve().parent.parent / "provenance" / "elements.json"
LEVELS = pathlib.Path(__file__).resolve().parent.parent.parent / "shared" / "data" / "levels"


def symbol_terms(labels, g_K, odd=None):
    """(odd, 2S+1, 2J) of each label that ends in a term symbol and weighs no
    more than its term (2J only where it is one level), else None. The parity
    is the symbol's o, or `odd(label)` where an ion writes some otherwise."""
    out = []
    for label, g in zip(labels, g_K):
        m = TERM_SYMBOL.fullmatch(label.rsplit("_", 1)[-1])
        if m is None:
            out.append(None)
            continue
        S2, L = int(m[1]) - 1, "SPDFGHIKLMNOQ".index(m[2])
        whole = (S2 + 1) * (2 * L + 1)
        if g > whole:
            out.append(None)
            continue
        Js = list(range(abs(2 * L - S2), 2 * L + S2 + 1, 2))
        one = g - 1 in Js and (len(Js) == 1 or (m[4] != "" and g < whole))
        parity = odd(label) if odd is not None else m[3] == "o"
        out.append((parity, S2 + 1, int(g) - 1 if one else None))
    return out


def forbidden(a, b):
    if a[0] == b[0]:
        return True
    return a[2] is not None and b[2] is not None and (
        a[2] == b[2] == 0 or abs(a[2] - b[2]) > 2)


def published_factor(csv_name, terms):
    """Median NIST f of spin-changing pairs over that of spin-allowed E1 pairs
    (1e-4 below five spin-changing values)."""
    changing, allowed = [], []
    if not (LEVELS / "derived" / csv_name).exists():
        pytest.skip("the shared data folder is not beside the repository")
    with open(LEVELS / "derived" / csv_name) as handle:
        for row in csv.DictReader(handle):
            i, j, f = int(row["i"]), int(row["j"]), float(row["f_NIST"] or 0)
            a, b = terms[i], terms[j]
            if f <= 0 or a is None or b is None:
                continue
            if a[1] != b[1]:
                changing.append(f)
            elif not forbidden(a, b):
                allowed.append(f)
    return 1e-4 if len(changing) < 5 else float(np.median(changing) / np.median(allowed))


def estimated_pairs(name):
    """The pairs of an ion's f_KK that its provenance records as estimates
    (approximations without a source)."""
    record = json.loads(PROVENANCE.read_text())["ions"][name]["getters"]["f_KK"]
    return {tuple(int(x) for x in e.split(",")) for part in record["parts"]
            if part["origin"] == "approximation" and "source" not in part
            for e in part["entries"]}


def radiative_rate_pairs(name):
    """The pairs of an ion's f_KK that hold the oscillator strengths of the
    published radiative rates of forbidden and intercombination lines: those
    added to the pair set and the estimates they replaced."""
    record = json.loads(PROVENANCE.read_text())["ions"][name]["getters"]["f_KK"]
    return {tuple(int(x) for x in e.split(",")) for part in record["parts"]
            if part.get("kind") == "forbidden and intercombination lines"
            for e in part["added"] + part["estimates replaced"]}


def without_radiative_rates(f, name):
    """A copy of f_KK as it stands without the forbidden and intercombination
    lines of radiative_rate_pairs: the pairs they add at 0, the estimates they
    replace at their former values. This is the table the stated structure
    (counts, rows, columns, bounds) describes, and the one the
    collision-strength estimates (van Regemorter) are taken from."""
    record = json.loads(PROVENANCE.read_text())["ions"][name]["getters"]["f_KK"]
    f = f.copy()
    for p in radiative_rate_pairs(name):
        f[p] = 0.0
    for part in record["parts"]:
        for key, value in part.get("former values", {}).items():
            f[tuple(int(x) for x in key.split(","))] = float(value)
    return f


def check_estimates_obey_selection_rules(m, name, charge, csv_name=None, factor=None,
                                         ceiling=None, odd=None):
    """Every estimated f of an ion that E1 strictly forbids lies at the
    table's smallest value (within 1 %); every spin-changing one is at most the
    published spin-changing factor times its Kramers value (or, with `ceiling`,
    times that largest spin-allowed estimate), or at the smallest value.
    Returns the counts of forbidden and spin-changing estimates checked."""
    labels = list(m.STRUCTURE.__members__)
    f, g, E, I = m.f_KK(), m.g_K(), m.E_K(), m.I()
    terms = symbol_terms(labels, g, odd)
    if csv_name is not None:
        factor = published_factor(csv_name, terms)
    stated = without_radiative_rates(f, name)
    floor = stated[stated > 0].min() * 1.01
    n_star = (charge + 1) * np.sqrt(RYDBERG_EV / (I - E))
    counts = [0, 0]
    for i, j in sorted(estimated_pairs(name) - radiative_rate_pairs(name)):
        a, b = terms[i], terms[j]
        if a is None or b is None:
            continue
        if forbidden(a, b):
            counts[0] += 1
            assert f[i, j] <= floor, (name, i, j, f[i, j])
        elif a[1] != b[1]:
            counts[1] += 1
            ni, nj = sorted((n_star[i], n_star[j]))
            kramers = 32 / (3 * np.sqrt(3) * np.pi) / (ni**5 * nj**3) / (1 / ni**2 - 1 / nj**2) ** 3
            top = factor * (ceiling if ceiling is not None else kramers) * 1.006  # 3-digit rounding
            assert f[i, j] <= max(top, floor), (name, i, j, f[i, j], top)
    return counts
