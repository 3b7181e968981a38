"""The standard approximations of the element data, each written once.

The element modules in tools/element_data/ fall back on these where neither a
value the library fixes nor a published table covers an entry. Which pairs,
terms and columns an approximation fills, which bounds its values are clipped
into and how many digits they keep stay with each element module: the
functions here only evaluate the formulas.

Energies are in eV, temperatures in K, frequencies in s-1, cross sections in
cm2.
"""

from __future__ import annotations

import bisect
import math
from decimal import Decimal, localcontext

from scipy.special import exp1

# ---------------------------------------------------------------------------
# Constants

RYDBERG_EV_TEXT = "13.605693122994"  # Rydberg energy in eV (CODATA 2018), as decimal text
RYDBERG_EV = float(RYDBERG_EV_TEXT)
BOLTZMANN_EV = 8.617333262e-05  # Boltzmann's constant in eV K-1 (CODATA 2018)
# The constant of the collisional-excitation rate, q = C T^-1/2 Y / g_i e^(-dE / kT)
# (cm3 s-1 K^1/2), as the library's rate takes it.
RATE_CONSTANT = 8.62913210858377e-06


# ---------------------------------------------------------------------------
# Exponential integral and van Regemorter's collision strength

def exp_E1(y: float) -> float:
    """e^y E1(y), the exponential integral E1(y) = int_y^inf e^-t / t dt
    scaled by e^y, for y > 0.

    Below y = 700 the product of e^y and E1(y) (scipy's E1, accurate to a few
    units of the last digit); above, where e^y overflows, the continued
    fraction e^y E1(y) = 1 / (y + 1 - 1 / (y + 3 - 4 / (y + 5 - ...))),
    evaluated by the modified Lentz method, which converges within a few
    terms there.
    """
    if y <= 0:
        raise ValueError(f"exp_E1 needs y > 0, not {y}")
    if y < 700:
        return math.exp(y) * float(exp1(y))
    b = y + 1.0
    c, d = 1e300, 1.0 / b
    h = d
    for k in range(1, 200):
        a = -k * k
        b += 2.0
        d = 1.0 / (a * d + b)
        c = b + a / c
        delta = c * d
        h *= delta
        if abs(delta - 1.0) < 1e-16:
            break
    return h


def van_regemorter(g_i: float, f: float, dE: float, T: float, ion: bool = False) -> float:
    """Van Regemorter's effective collision strength of an allowed line,

        Y = (8 pi / sqrt 3) g_i f (Ry / dE) P(dE / kT),  P(y) = 0.276 e^y E1(y),

    with P not below 0.2 for an ion (`ion` true). g_i is the weight of the
    lower term, f the absorption oscillator strength, dE = E_j - E_i in eV.
    """
    y = dE / (T * BOLTZMANN_EV)
    P = 0.276 * exp_E1(y)
    if ion:
        P = max(P, 0.2)
    return 8 * math.pi / math.sqrt(3) * g_i * f * (RYDBERG_EV / dE) * P


# ---------------------------------------------------------------------------
# Hydrogenic (Kramers) estimates

KRAMERS_F = 32 / (3 * math.sqrt(3) * math.pi)
KRAMERS_SIGMA_0 = Decimal("7.91e-18")  # cm2, Kramers' threshold cross section of hydrogen


def effective_n(E: float, I: float, charge: int = 0) -> float:
    """Effective principal quantum number n* = (i + 1) sqrt(Ry / (I - E)) of a
    term at E below the ionization energy I of an ion of charge i."""
    return (charge + 1) * math.sqrt(RYDBERG_EV / (I - E))


def kramers_f(n_i: float, n_j: float) -> float:
    """Kramers' hydrogenic absorption oscillator strength between effective
    principal quantum numbers n_i < n_j,

        f = 32 / (3 sqrt(3) pi) / (n_i^5 n_j^3) / (1 / n_i^2 - 1 / n_j^2)^3;

    it grows without bound as the two terms approach. Evaluated as
    32 / (3 sqrt(3) pi) n_i n_j^3 / ((n_j - n_i) (n_j + n_i))^3, which does not
    lose digits to the difference of 1 / n_i^2 and 1 / n_j^2 of close terms."""
    return KRAMERS_F * n_i * n_j ** 3 / ((n_j - n_i) * (n_j + n_i)) ** 3


def kramers_sigma(n_star: Decimal, charge: int, threshold: Decimal, nu: Decimal) -> Decimal:
    """Kramers' hydrogenic photoionization cross section above the threshold
    frequency nu_th = (I - E) / h,

        sigma = 7.91e-18 cm2 (n* / (i + 1)^2) (nu_th / nu)^3,

    in decimal arithmetic of 40 digits."""
    with localcontext() as ctx:
        ctx.prec = 40
        return KRAMERS_SIGMA_0 * (n_star / (charge + 1) ** 2) * (threshold / nu) ** 3


def hydrogenic_energy(I: Decimal, n: int) -> Decimal:
    """The hydrogenic term energy E = I - Ry / n^2 (eV) of a term whose outer
    electron has principal quantum number n, in decimal arithmetic of 40
    digits."""
    with localcontext() as ctx:
        ctx.prec = 40
        return I - Decimal(RYDBERG_EV_TEXT) / n ** 2


def upsilon_from_rate(q: float, g_i: float, dE: float, T: float) -> float:
    """The effective collision strength Y that the collisional-excitation rate
    turns into the rate coefficient q (cm3 s-1) of a pair with lower weight g_i
    and energy gap dE (eV) at T: Y = q g_i sqrt(T) e^(dE / kT) / C."""
    return q * g_i * math.sqrt(T) * math.exp(dE / (T * BOLTZMANN_EV)) / RATE_CONSTANT


def multiplet_f(lines, term_of, G, dipole):
    """Term-to-term absorption oscillator strengths from fine-structure lines:
    f(I -> J) = sum of g_l f over the lines between the levels of terms I and J,
    divided by G_I, the sum of the weights of the levels of the lower term I.

    `lines` yields (E_l, g_l, E_u, g_u, f); `term_of(E, g)` is the term of a
    level (None outside the model); `dipole(i, j)` says whether two terms can
    be joined by an electric-dipole line. gf is the same in both directions,
    so a line counts for the pair (min, max) of its terms even where its lower
    level belongs to the higher term. Returns the values and the number of
    lines used."""
    sums: dict[tuple[int, int], float] = {}
    used = 0
    for E_l, g_l, E_u, g_u, f in lines:
        i, j = term_of(E_l, g_l), term_of(E_u, g_u)
        if i is None or j is None or not dipole(i, j):
            continue
        pair = (min(i, j), max(i, j))
        sums[pair] = sums.get(pair, 0.0) + g_l * f
        used += 1
    return {p: v / G[p[0]] for p, v in sums.items()}, used


# ---------------------------------------------------------------------------
# Tables


def clip(text: str, low: str, high: str) -> str:
    """`text` moved into [low, high]: the bound it lies beyond, else itself."""
    value = Decimal(text)
    return low if value < Decimal(low) else high if value > Decimal(high) else text


def loglog_between(x: float, x_a: float, y_a: float, x_b: float, y_b: float) -> float:
    """y at x on the straight line through (x_a, y_a) and (x_b, y_b) in
    log x - log y."""
    t = (math.log(x) - math.log(x_a)) / (math.log(x_b) - math.log(x_a))
    return math.exp((1 - t) * math.log(y_a) + t * math.log(y_b))


def loglog_interpolate(x: float, xs: list[float], ys: list[float]) -> float:
    """y at x on the broken line through the points (xs, ys) (xs rising) in
    log x - log y; the end values beyond the ends."""
    k = bisect.bisect_right(xs, x)
    if k == 0:
        return ys[0]
    if k == len(xs):
        return ys[-1]
    if x == xs[k - 1]:
        return ys[k - 1]
    return loglog_between(x, xs[k - 1], ys[k - 1], xs[k], ys[k])


def read_topbase(text: str) -> dict[tuple[int, int], tuple[str, list[tuple[str, str]]]]:
    """The states of a TOPbase (Opacity Project) photoionization table, in file
    order: (ISLP, ILV) -> (binding energy in Ry, [(photon energy in Ry, sigma in
    Mb), ...] ascending in energy), all as printed. ISLP = 100 S + 10 L + parity
    (S = 2S+1). The table opens with one header line; each state is a line
    `S L P ILV`, a line whose second field is the number of points, a line
    whose first field is the binding energy, then one line per point; a state
    line with S = 0 (or a short line) ends the table."""
    lines = text.split("\n")
    states: dict[tuple[int, int], tuple[str, list[tuple[str, str]]]] = {}
    n = 1
    while n < len(lines):
        head = lines[n].split()
        if len(head) < 4 or int(head[0]) == 0:
            break
        S, L, parity, ilv = (int(v) for v in head)
        points = int(lines[n + 1].split()[1])
        binding = lines[n + 2].split()[0]
        rows = [tuple(lines[n + 3 + m].split()[:2]) for m in range(points)]
        states[(100 * S + 10 * L + parity, ilv)] = (binding, rows)
        n += 3 + points
    return states


# ---------------------------------------------------------------------------
# Analytic fits of ground-state photoionization cross sections


VERNER_FIELDS = ("E_th", "E_max", "E_0", "sigma_0", "y_a", "P", "y_w", "y_0", "y_1")
# Planck's constant in eV s (h / e, both exact in the SI), for photon energies
# of frequencies.
PLANCK_EV_S = Decimal("6.62607015e-34") / Decimal("1.602176634e-19")


def read_verner_fits(text: str) -> dict[tuple[int, int], dict[str, Decimal]]:
    """The fits of Verner, Ferland, Korista & Yakovlev (1996, ApJ 465, 487,
    Table 1) as their table of outer-shell parameters lists them, one line per
    ion: Z, N (number of electrons), then E_th, E_max, E_0 (eV), sigma_0 (Mb),
    y_a, P, y_w, y_0, y_1. Returns (Z, N) -> the nine parameters as printed."""
    fits = {}
    for line in text.splitlines():
        fields = line.split()
        if len(fields) != 2 + len(VERNER_FIELDS):
            continue
        fits[(int(fields[0]), int(fields[1]))] = dict(zip(VERNER_FIELDS, map(Decimal, fields[2:])))
    return fits


def verner_sigma(E: Decimal, fit: dict[str, Decimal]) -> Decimal:
    """The ground-state photoionization cross section (cm2) of a fit of Verner
    et al. (1996) at photon energy E (eV),

        sigma(E) = sigma_0 F(y) Mb,
        F(y) = [(x - 1)^2 + y_w^2] y^(0.5 P - 5.5) (1 + sqrt(y / y_a))^(-P),
        x = E / E_0 - y_0,  y = sqrt(x^2 + y_1^2),  1 Mb = 1e-18 cm2,

    in decimal arithmetic of 40 digits. The fit holds from E_th to E_max;
    outside that range a ValueError is raised."""
    if not fit["E_th"] <= E <= fit["E_max"]:
        raise ValueError(f"E = {E} eV lies outside the fit's range "
                         f"[{fit['E_th']}, {fit['E_max']}] eV")
    with localcontext() as ctx:
        ctx.prec = 40
        x = E / fit["E_0"] - fit["y_0"]
        y = (x * x + fit["y_1"] ** 2).sqrt()
        F = (((x - 1) ** 2 + fit["y_w"] ** 2) * y ** (Decimal("0.5") * fit["P"] - Decimal("5.5"))
             * (1 + (y / fit["y_a"]).sqrt()) ** (-fit["P"]))
        return fit["sigma_0"] * F * Decimal("1e-18")


def photon_energy(nu: Decimal) -> Decimal:
    """The energy h nu (eV) of a photon of frequency nu (s-1), 40 digits."""
    with localcontext() as ctx:
        ctx.prec = 40
        return PLANCK_EV_S * nu
