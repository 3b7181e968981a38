"""An exoplanet upper atmosphere of many radial points: ovinta against a
vectorised numpy transcription of the same work, measured in one run.

The model, as a user would build it: X radial points (1000 by default) from
the deep layer to the top, the temperature rising linearly from 3000 K to
12000 K, the electron density falling geometrically from 1e10 to 1e5 cm-3 and
the optical depth of the stellar light falling linearly from 20 to 0, the
element starting in LTE at each point; `sun_travin` at 0.05 au. Every rate of
the eight processes is computed through the point forms where they fit
(`R_XZKK`, `R_XZK`, with the optical depth or the temperature of each point);
collisional ionization takes a Maxwellian at each point's temperature and
radiative recombination photoionization rates under a local Planck spectrum
at each point's temperature, so those two run per point (`R_ZK` in a Python
loop). Then one NLTE step of --dt seconds (`n_t_plus_Delta_t_XZK`; 1 s by
default, short enough for LAPACK's solve to keep the populations to 1e-13,
since its round-off grows with the step times the fastest rate). The rates
are built as the README's conventions say (recombination times N_e, three-
body recombination from the collisional-ionization rates), with the
collisional-ionization cross sections, Maxwellians and Planck spectra of
examples/nlte_populations.py, and its photoionization cross sections (those
that start below 1.1 times their term's threshold shifted onto it).

The reference is numpy written with care: tables prepared once, every
interpolation vectorised over the terms (or over the pairs) of an ion, BLAS on
one thread (set before numpy is imported), the step as
numpy.linalg.solve(I - Q dt, p). Photoionization and collisional ionization
are transcribed as the exact integrals of their two log-log interpolants
(cross section in frequency and spectrum in wavelength; cross section and
speed distribution in speed) over the merged breakpoints of both tables inside
the range of the integral: the integrand is a power law between neighbouring
breakpoints. An ovinta that still integrates either on an evenly spaced grid
gives other rates, and so other populations; the agreement lines say so.

Each phase is timed on its own (argument and result conversion included),
best of REPEAT, ovinta at every thread count asked for and numpy alternately.
The default thread counts are 1, 2 and the CPUs this process may run on (its
CPU affinity, and its cgroup's CPU quota where one is set), as ovinta counts
them when OVINTA_NUM_THREADS is unset.

    PYTHONPATH=build/dev python benchmarks/bench_atmosphere.py
        [--elements oxygen,iron] [--points 1000] [--threads 1,2,8,default]
        [--repeat 3] [--dt 1]

Prints per element a table of the phases (seconds) and a summary line per
thread count: total time and numpy's time divided by it (above 1, ovinta is
faster), then the agreement of every phase's rates (all points, or the first,
middle and last point for the matrices) and of the populations, the agreement
of the NLTE step alone (numpy's solve on ovinta's rates at every 97th point),
and whether the populations are the same bytes for every thread count.
"""

import argparse
import importlib.util
import math
import os
import pathlib
import platform
import time

for _variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_variable] = "1"

import numpy as np  # noqa: E402

import ovinta  # noqa: E402
from cpus import available_cpus  # noqa: E402
from tables import ascending_columns  # noqa: E402

tr = ovinta.transition
pop = ovinta.population

STAGES = {"oxygen": ["o_i", "o_ii"], "iron": ["fe_i", "fe_ii", "fe_iii"]}
SPECTRUM, DISTANCE = "sun_travin", 0.05

# Constants as the library takes them (see the docstrings and README).
H, C_SI, K_B_SI, EV = 6.62607015e-34, 299792458.0, 1.380649e-23, 1.602176634e-19
M_E = 510998.95 / 299792.458**2  # electron mass in eV s2 km-2
C_NM = 2.99792458e17  # speed of light in nm s-1
K_B = 8.617333262e-05  # eV K-1
HC = 1239.84197596064  # eV nm
PHOTO = 1.5091901796421518e29  # 1e-4 / h, h in J s
EXCITE = 8.62913210858377e-06
EMIT = 43391988.531763464
ABSORB = 6.681326651529935e-22
LN10 = math.log(10.0)
LN_PC = math.log(PHOTO * C_NM)
H_SQUARED, TWO_PI_M_E_K = 1.710374729173795e-29, 3.078444719053665e-19


def oscillator_strengths(ion):
    if hasattr(ion, "oscillator_strengths_doppler"):
        return np.maximum(ion.oscillator_strengths_doppler.f_KK(), ion.oscillator_strengths_stark.f_KK())
    return ion.f_KK()


def planck(T):
    """Local photoionizing spectrum (W m-2 nm-1 against nm), as in the example."""
    lam_nm = np.geomspace(1.0, 1e5, 3000)
    lam = lam_nm * 1e-9
    with np.errstate(under="ignore", over="ignore"):
        F = 4 * np.pi * 2 * H * C_SI**2 / lam**5 * np.exp(-H * C_SI / (lam * K_B_SI * T)) * 1e-9
    keep = F > 0
    return np.vstack([lam_nm[keep], F[keep]])


# The electron speed distribution, the Lotz-type collisional-ionization cross
# sections and the photoionization cross sections shifted onto their terms'
# thresholds are the worked example's own.
_spec = importlib.util.spec_from_file_location(
    "nlte_populations", pathlib.Path(__file__).resolve().parent.parent / "examples" / "nlte_populations.py")
_example = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_example)
maxwellian = _example.electron_speed_distribution
lotz = _example.lotz_cross_sections


def model(element, X):
    ions = [getattr(ovinta.element, s) for s in STAGES[element]]
    m = dict(
        I_Z=np.array([ion.I() for ion in ions]),
        g_ZK=[ion.g_K() for ion in ions],
        E_ZK=[ion.E_K() for ion in ions],
        f_ZKK=[oscillator_strengths(ion) for ion in ions],
        f_vs_T_ZKK=[ion.f_vs_T_KK() for ion in ions],
        sigma_vs_nu_ZK=_example.element_data(element)[1]["sigma_vs_nu_ZK"],
    )
    m["sigma_vs_v_ZK"], m["v_ZK"] = lotz(m["I_Z"], m["g_ZK"], m["E_ZK"])
    F = getattr(ovinta.spectrum, SPECTRUM).F_lambda_vs_lambda()
    F[1] /= DISTANCE**2
    m["F"] = F
    m["x_X"] = np.linspace(0.0, 1.0, X)
    m["T_X"] = np.linspace(3000.0, 12000.0, X)
    m["N_e_X"] = np.geomspace(1e10, 1e5, X)
    m["tau_X"] = np.linspace(20.0, 0.0, X)
    m["f_vs_v_X"] = [maxwellian(T) for T in m["T_X"]]
    m["planck_X"] = [planck(T) for T in m["T_X"]]
    m["n_XZK"] = []
    for T, N_e in zip(m["T_X"], m["N_e_X"]):
        b = pop.boltzmann_distribution.n_ZK(T, m["g_ZK"], m["E_ZK"])
        m["n_XZK"].append(pop.saha_ionization_equation.n_ZK(b, T, N_e, m["I_Z"], m["g_ZK"], m["E_ZK"]))
    return m


PHASES = ["spontaneous emission", "photoexcitation", "collisional excitation", "collisional de-excitation",
          "photoionization", "collisional ionization", "radiative recombination", "three-body recombination",
          "sums", "NLTE step"]


# ---------------------------------------------------------------- ovinta

def run_ovinta(m, dt, clock):
    x_X, T_X, N_e_X, tau_X = m["x_X"], m["T_X"], m["N_e_X"], m["tau_X"]
    g, E, I_Z = m["g_ZK"], m["E_ZK"], m["I_Z"]
    X, Z = len(x_X), len(g)
    out = {}
    with clock("spontaneous emission"):
        A = tr.spontaneous_emission.R_XZKK(x_X, m["f_ZKK"], g, E)
    with clock("photoexcitation"):
        pe = tr.photoexcitation_lorentz.R_XZKK(x_X, g, E, A[0], m["F"], tau_X)
    with clock("collisional excitation"):
        ce = tr.collisional_excitation.R_XZKK(T_X, N_e_X, g, E, m["f_vs_T_ZKK"])
    with clock("collisional de-excitation"):
        cd = tr.collisional_deexcitation.R_XZKK(T_X, ce, g, E)
    with clock("photoionization"):
        pi = tr.photoionization.R_XZK(x_X, m["sigma_vs_nu_ZK"], m["F"], tau_X)
    with clock("collisional ionization"):
        ci = [tr.collisional_ionization.R_ZK(m["sigma_vs_v_ZK"], m["f_vs_v_X"][x], m["v_ZK"], N_e_X[x])
              for x in range(X)]
    with clock("radiative recombination"):
        local = [tr.photoionization.R_ZK(m["sigma_vs_nu_ZK"], m["planck_X"][x], 0.0) for x in range(X)]
        rr = tr.radiative_recombination.R_XZK(local, T_X, I_Z, g, E)
    with clock("three-body recombination"):
        tb = tr.three_body_recombination.R_XZK(ci, T_X, I_Z, g, E)
    R_ij, R_ji, R_ik, R_ki = keep_and_sum(out, clock, X, Z, pe, ce, A, cd, pi, ci, rr, tb, N_e_X)
    del pe, ce, cd, A
    with clock("NLTE step"):
        n = pop.balance_equation.n_t_plus_Delta_t_XZK(x_X, m["n_XZK"], R_ij, R_ji, R_ik, R_ki, dt)
    out["n"] = n
    out["rates"] = (R_ij[::97], R_ji[::97], R_ik[::97], R_ki[::97])
    return out


def keep_and_sum(out, clock, X, Z, pe, ce, A, cd, pi, ci, rr, tb, N_e_X):
    """Keeps the rates for the agreement lines (the matrices at the first,
    middle and last point, copied before the sums add into them), then times
    the sums."""
    few = [0, X // 2, X - 1]
    out.update(A=A[0], pe=[pe[x] for x in few], ce=[[r.copy() for r in ce[x]] for x in few],
               cd=[[r.copy() for r in cd[x]] for x in few],
               pi=[pi[x] for x in few], ci=ci, rr=rr, tb=tb)
    with clock("sums"):
        return sums(X, Z, pe, ce, A, cd, pi, ci, rr, tb, N_e_X)


def sums(X, Z, pe, ce, A, cd, pi, ci, rr, tb, N_e_X):
    """Upward and downward rates added in place (the point forms return new
    matrices), ionization and recombination (times N_e) per stage."""
    for x in range(X):
        for z in range(Z):
            ce[x][z] += pe[x][z]
            cd[x][z] += A[x][z]
    R_ik = [[pi[x][z] + ci[x][z] for z in range(Z)] for x in range(X)]
    R_ki = [[N_e_X[x] * (rr[x][z] + tb[x][z]) for z in range(Z)] for x in range(X)]
    return ce, cd, R_ik, R_ki


# ---------------------------------------------------------------- numpy

def np_line(lx, ly, j, lq):
    """The log-log line of the bracket [j, j+1] at lq (arrays of brackets)."""
    x0, x1, y0, y1 = lx[j], lx[j + 1], ly[j], ly[j + 1]
    with np.errstate(invalid="ignore", divide="ignore"):
        return ((x1 - lq) * y0 + (lq - x0) * y1) / (x1 - x0)


class TermTables:
    """The tables of an ion's terms that have at least `least` columns, in
    ascending order, concatenated term after term: `terms` (the terms'
    indices), the columns `x`, `y` and their logarithms `lx`, `ly` (`log`
    of each), `n` (columns per term), `start` (each term's first column),
    `tid` (each column's place in `terms`) and, per interval [c, c+1] (the
    last of each term spans two terms and is never used), the `slope` of
    its log-log line and whether it holds a zero sample (`zero`)."""

    def __init__(self, tables, least, log):
        self.terms = np.array([k for k, t in enumerate(tables) if t.shape[1] >= least], dtype=int)
        tabs = [ascending_columns(tables[k]) for k in self.terms]
        self.n = np.array([t.shape[1] for t in tabs], dtype=int)
        self.start = np.cumsum(self.n) - self.n
        self.tid = np.repeat(np.arange(len(tabs)), self.n)
        self.x = np.concatenate([t[0] for t in tabs]) if tabs else np.zeros(0)
        self.y = np.concatenate([t[1] for t in tabs]) if tabs else np.zeros(0)
        with np.errstate(divide="ignore", invalid="ignore"):
            self.lx, self.ly = log(self.x), log(self.y)
            self.slope = np.append(np.diff(self.ly) / np.diff(self.lx), 0.0)
        self.zero = np.append((self.y[:-1] <= 0) | (self.y[1:] <= 0), True)


def merged_pieces(tab, grid, floor=None):
    """The pieces of the exact integrals of all terms of `tab` (TermTables)
    at once, against one ascending table of abscissae `grid` shared by every
    term. A term's range runs from the larger of both tables' first
    abscissae (and of `floor`, per term, where given) to the smaller of
    their last; the breakpoints of both tables strictly inside it are merged
    per term (positions from counts, no sort), the range's ends included.
    Returns, per piece [a, b] between neighbouring breakpoints: its term
    (place in tab.terms), a, b, the bracket i of the term's table (global
    column; i and i + 1 enclose the piece), the bracket k of the grid, and
    whether the piece gives 0 by the term's table (a zero sample in its
    bracket) or by being empty."""
    X, start, n, tid = tab.x, tab.start, tab.n, tab.tid
    T, M = len(tab.terms), len(grid)
    lo = np.maximum(X[start], grid[0])
    if floor is not None:
        lo = np.maximum(lo, floor)
    hi = np.minimum(X[start + n - 1], grid[-1])
    live = lo < hi
    # breakpoints of the term's table strictly inside the range
    inner = (X > lo[tid]) & (X < hi[tid]) & live[tid]
    gi = np.flatnonzero(inner)
    ki = tid[gi]
    n_in = np.bincount(ki, minlength=T)
    in_start = np.concatenate([[0], np.cumsum(n_in)[:-1]])
    # breakpoints of the grid strictly inside: grid[a_k:a_k + m_k]
    a_k = np.searchsorted(grid, lo, "right")
    m_k = np.where(live, np.maximum(np.searchsorted(grid, hi, "left") - a_k, 0), 0)
    m_start = np.concatenate([[0], np.cumsum(m_k)[:-1]])
    total = np.where(live, 2 + n_in + m_k, 0)
    off = np.concatenate([[0], np.cumsum(total)[:-1]])
    N = int(total.sum())
    nodes = np.empty(N)
    sb = np.zeros(N, dtype=np.int64)  # last column of the term's table <= node (global index)
    fb = np.zeros(N, dtype=np.int64)  # grid columns <= node
    below = np.add.reduceat((X <= lo[tid]).astype(np.int64), start)  # columns <= lo
    L_ = np.flatnonzero(live)
    nodes[off[L_]] = lo[L_]
    sb[off[L_]] = start[L_] + below[L_] - 1
    fb[off[L_]] = np.searchsorted(grid, lo[L_], "right")
    nodes[off[L_] + total[L_] - 1] = hi[L_]
    xs = X[gi]
    c_s = np.searchsorted(grid, xs, "left")  # grid columns < xs
    pos = off[ki] + 1 + (np.arange(len(gi)) - in_start[ki]) + (c_s - a_k[ki])
    nodes[pos] = xs
    sb[pos] = gi
    fb[pos] = np.searchsorted(grid, xs, "right")
    kk = np.repeat(np.arange(T), m_k)
    j = a_k[kk] + (np.arange(len(kk)) - m_start[kk])
    # the term's breakpoints inside with xs <= grid[j], i.e. c_s <= j: a
    # running count over the grid's inner breakpoints of each term
    r = c_s - a_k[ki]
    keep = r < m_k[ki]
    seen = np.cumsum(np.bincount(m_start[ki[keep]] + r[keep], minlength=len(kk)))
    cnt = seen - np.concatenate([[0], seen])[m_start[kk]]
    pos = off[kk] + 1 + (j - a_k[kk]) + cnt
    nodes[pos] = grid[j]
    sb[pos] = start[kk] + below[kk] - 1 + cnt
    fb[pos] = j + 1
    # pieces: every node but the last of its term starts one
    first = np.ones(N, dtype=bool)
    first[off[L_] + total[L_] - 1] = False
    q0 = np.flatnonzero(first)
    term = np.repeat(np.arange(T), total)[q0]
    a, b = nodes[q0], nodes[q0 + 1]
    i = np.clip(sb[q0], start[term], start[term] + n[term] - 2)
    k = np.clip(fb[q0] - 1, 0, M - 2)
    return term, a, b, i, k, tab.zero[i] | ~(b > a)


def power_law_sums(T, term, L, La, Lb, zero):
    """Per term (T of them) the sum of its pieces' integrals over [a, b] of
    h(x) / x for h a power law of x, from L = ln(b / a) and the natural
    logarithms La, Lb of h(a), h(b): L (h(b) - h(a)) / q with q = Lb - La
    (h(a) (e^q - 1) / q for |q| <= 0.5, so that nothing cancels); 0 for the
    pieces marked in `zero`."""
    with np.errstate(invalid="ignore", divide="ignore", over="ignore", under="ignore"):
        q = Lb - La
        Ea, Eb = np.exp(La), np.exp(Lb)
        qs = np.where(q == 0.0, 1.0, q)
        piece = L * np.where(np.abs(q) <= 0.5, Ea * np.where(q == 0.0, 1.0, np.expm1(q) / qs), (Eb - Ea) / qs)
    return np.bincount(term, weights=np.where(zero, 0.0, piece), minlength=T)


class NpIon:
    """One ion's tables, prepared once."""

    def __init__(self, g_K, E_K, f_KK, f_vs_T_KK, sigma_vs_nu_K, sigma_vs_v_K, v_K):
        K = len(g_K)
        self.K, self.g, self.E = K, g_K, E_K
        self.i, self.j = np.triu_indices(K, 1)
        # Collision strengths: pairs grouped by column count, logarithms taken once.
        self.Y_groups = []
        pairs = {}
        for p, (a, b) in enumerate(zip(self.i, self.j)):
            pairs.setdefault(f_vs_T_KK[a][b].shape[1], []).append(p)
        for n, members in pairs.items():
            members = np.array(members)
            if n == 0:
                self.Y_groups.append((members, None))
                continue
            t = np.array([ascending_columns(f_vs_T_KK[a][b]) for a, b in zip(self.i[members], self.j[members])])
            with np.errstate(divide="ignore"):
                self.Y_groups.append((members, (t[:, 0], t[:, 1], np.log10(t[:, 0]), np.log10(t[:, 1]))))
        self.A = np.zeros((K, K))
        self.A[self.j, self.i] = (f_KK[self.i, self.j] * EMIT * g_K[self.i] / g_K[self.j]
                                  * (E_K[self.j] - E_K[self.i]) ** 2)
        # Photoionization cross sections against frequency (base-10
        # logarithms) and collisional-ionization cross sections against
        # speed (natural logarithms; the terms with two or more columns).
        self.pi = TermTables(sigma_vs_nu_K, 1, np.log10)
        self.ci = TermTables(sigma_vs_v_K, 2, np.log)
        self.v_K = v_K

    def collisional_excitation(self, T, N_e):
        lT = np.log10(T)
        Y = np.empty(len(self.i))
        for members, tab in self.Y_groups:
            if tab is None:
                Y[members] = 1.0
                continue
            x, y, lx, ly = tab
            n = x.shape[1]
            b = np.clip((x <= T).sum(axis=1) - 1, 0, n - 2)
            r = np.arange(len(b))
            x0, x1, y0, y1 = lx[r, b], lx[r, b + 1], ly[r, b], ly[r, b + 1]
            with np.errstate(invalid="ignore", divide="ignore"):
                inside = 10.0 ** (((x1 - lT) * y0 + (lT - x0) * y1) / (x1 - x0))
            # at a sample its value (also a zero strength, whose logarithm is -inf)
            inside = np.where(lT == x0, y[r, b], np.where(lT == x1, y[r, b + 1], inside))
            Y[members] = np.where(x[:, 0] > T, y[:, 0], np.where(T > x[:, -1], y[:, -1], inside))
        q = (N_e * EXCITE) * T ** -0.5
        R = np.zeros((self.K, self.K))
        R[self.i, self.j] = np.exp(-(self.E[self.j] - self.E[self.i]) / (T * K_B)) * (q / self.g[self.i]) * Y
        return R

    def collisional_deexcitation(self, T, R_KK):
        out = np.zeros_like(R_KK)
        i, j = self.i, self.j
        out[j, i] = np.exp((self.E[j] - self.E[i]) / (T * K_B)) * R_KK[i, j] * self.g[i] / self.g[j]
        return out

    def photoexcitation(self, spectrum):
        lam, llam, lF = spectrum["lam"], spectrum["llam"], spectrum["lF"]
        i, j = self.i, self.j
        keep = self.A[j, i] != 0.0
        i, j = i[keep], j[keep]
        lam_ij = HC / (self.E[j] - self.E[i])
        lq = np.log10(lam_ij)
        b = np.clip(np.searchsorted(lam, lam_ij, "right") - 1, 0, len(lam) - 2)
        with np.errstate(over="ignore"):
            F = 10.0 ** np_line(llam, lF, b, lq)
        F[(lam_ij < lam[0]) | (lam_ij > lam[-1])] = 0.0
        R = np.zeros((self.K, self.K))
        R[i, j] = lam_ij**5 * (self.A[j, i] * ABSORB * self.g[j] / self.g[i]) * F
        return R

    def photoionization(self, sp):
        """Exact integral of PHOTO sigma(nu) F_nu(nu) / nu over the
        frequencies that both a term's table and the spectrum cover, for all
        terms at once, over the merged breakpoints of both tables
        (`merged_pieces`): between neighbouring breakpoints the integrand is
        y_a (nu / a)^p, whose integral from a to b is y_a a L (e^q - 1) / q =
        L (y_b b - y_a a) / q with L = ln(b / a) and q = ln(y_b b / (y_a a))
        = (p + 1) L. A piece whose bracket holds a zero sample gives 0 (the
        log-log interpolant is 0 inside it)."""
        R = np.zeros(self.K)
        tab = self.pi
        T = len(tab.terms)
        if T == 0:
            return R
        F = sp["F"]
        M = len(F)
        term, a, b, i, k, zero = merged_pieces(tab, sp["nu_asc"])
        jl = M - 2 - k  # bracket in ascending wavelength
        la, lb = np.log10(a), np.log10(b)
        sa, sb_ = np_line(tab.lx, tab.ly, i, la), np_line(tab.lx, tab.ly, i, lb)
        Fa = np_line(sp["llam"], sp["lF"], jl, np.log10(C_NM / a))
        Fb = np_line(sp["llam"], sp["lF"], jl, np.log10(C_NM / b))
        with np.errstate(invalid="ignore", divide="ignore", over="ignore"):
            # ln(y nu) with y nu = PHOTO c sigma F_lambda / nu^2 (no underflow)
            ya_a = LN_PC + LN10 * (sa + Fa - 2.0 * la)
            yb_b = LN_PC + LN10 * (sb_ + Fb - 2.0 * lb)
            Lg = np.log(b / a)
        zero |= (F[jl] <= 0) | (F[jl + 1] <= 0)
        R[tab.terms] = power_law_sums(T, term, Lg, ya_a, yb_b, zero)
        return R

    def collisional_ionization(self, f, N_e):
        """Exact integral of sigma(v) v f(v) from v_ij up to the highest speed
        both tables reach, for all terms at once; f is the prepared speed
        distribution (v, ln v, ln f, the slope of each interval and whether
        it holds a zero sample), one table for every term. Over the merged
        breakpoints of both tables (`merged_pieces`) h = sigma v^2 f is a
        power law of v between neighbours, and the integrand h / v
        integrates over [a, b] to L (h_b - h_a) / q with L = ln(b / a) and
        q = ln(h_b / h_a) (h_a (e^q - 1) / q for small q). A piece whose
        bracket holds a zero sample gives 0."""
        R = np.zeros(self.K)
        tab = self.ci
        T = len(tab.terms)
        if T == 0:
            return R
        fv, lfv, lff, slope_f, zero_f = f
        term, a, b, i, k, zero = merged_pieces(tab, fv, floor=self.v_K[tab.terms])
        la, lb = np.log(a), np.log(b)
        # ln h = ln sigma + ln f + 2 ln v on the lines of both brackets
        x0, y0, s0 = tab.lx[i], tab.ly[i], tab.slope[i]
        x1, y1, s1 = lfv[k], lff[k], slope_f[k]
        with np.errstate(invalid="ignore", divide="ignore", over="ignore", under="ignore"):
            Lh_a = (y0 + s0 * (la - x0)) + (y1 + s1 * (la - x1)) + 2.0 * la
            Lh_b = (y0 + s0 * (lb - x0)) + (y1 + s1 * (lb - x1)) + 2.0 * lb
        R[tab.terms] = power_law_sums(T, term, lb - la, Lh_a, Lh_b, zero | zero_f[k]) * (N_e * 100000.0)
        return R


def np_spectrum(F):
    lam, F_lam = ascending_columns(F)
    nu = C_NM / lam
    with np.errstate(divide="ignore"):
        return dict(lam=lam, F=F_lam, llam=np.log10(lam), lF=np.log10(F_lam), nu_asc=nu[::-1],
                    nu_min=nu.min(), nu_max=nu.max())


def np_recombination(R_ZK, T, I_Z, g_ZK, E_ZK):
    lambda3_half = np.sqrt(H_SQUARED / (T * TWO_PI_M_E_K)) ** 3 / 2
    out = []
    for z in range(len(I_Z) - 1):
        x = ((I_Z[z] - E_ZK[z]) + E_ZK[z + 1][0]) / (T * K_B)
        out.append(R_ZK[z] * ((g_ZK[z] / g_ZK[z + 1][0]) * lambda3_half) * np.exp(x))
    return out + [np.zeros(0)]


def np_step(n_ZK, R_ij_ZKK, R_ji_ZKK, R_ik_ZK, R_ki_ZK, dt):
    K_Z = [len(r) for r in R_ij_ZKK]
    N = sum(K_Z)
    S = np.zeros((N, N))
    o = 0
    for z, K in enumerate(K_Z):
        S[o:o + K, o:o + K] = R_ij_ZKK[z] + R_ji_ZKK[z]
        if z + 1 < len(K_Z):
            S[o:o + K, o + K] = R_ik_ZK[z]
            S[o + K, o:o + K] = R_ki_ZK[z]
        o += K
    M = -dt * S.T
    M[np.diag_indices(N)] = 1.0 + dt * (S.sum(axis=1) - np.diag(S))
    p = np.linalg.solve(M, np.concatenate(n_ZK))
    return np.split(p, np.cumsum(K_Z)[:-1])


def run_numpy(m, dt, clock, ions):
    X, Z = len(m["x_X"]), len(m["g_ZK"])
    T_X, N_e_X, tau_X = m["T_X"], m["N_e_X"], m["tau_X"]
    out = {}
    with clock("spontaneous emission"):
        A = [[ion.A.copy() for ion in ions] for _ in range(X)]
    with clock("photoexcitation"):
        F = np_spectrum(m["F"])
        R0 = [ion.photoexcitation(F) for ion in ions]
        pe = [[np.exp(-tau) * r for r in R0] for tau in tau_X]
    with clock("collisional excitation"):
        ce = [[ion.collisional_excitation(T, N_e) for ion in ions] for T, N_e in zip(T_X, N_e_X)]
    with clock("collisional de-excitation"):
        cd = [[ion.collisional_deexcitation(T, r) for ion, r in zip(ions, ce[x])] for x, T in enumerate(T_X)]
    with clock("photoionization"):
        I0 = [ion.photoionization(F) for ion in ions[:-1]] + [np.zeros(0)]
        pi = [[np.exp(-tau) * r for r in I0] for tau in tau_X]
    with clock("collisional ionization"):
        ci = []
        for x in range(X):
            fv, ff = ascending_columns(m["f_vs_v_X"][x])
            with np.errstate(divide="ignore", invalid="ignore"):
                lfv, lff = np.log(fv), np.log(ff)
                f = (fv, lfv, lff, np.diff(lff) / np.diff(lfv), (ff[:-1] <= 0) | (ff[1:] <= 0))
            ci.append([ion.collisional_ionization(f, N_e_X[x]) for ion in ions[:-1]] + [np.zeros(0)])
    with clock("radiative recombination"):
        rr = []
        for x in range(X):
            P = np_spectrum(m["planck_X"][x])
            local = [ion.photoionization(P) for ion in ions[:-1]] + [np.zeros(0)]
            rr.append(np_recombination(local, T_X[x], m["I_Z"], m["g_ZK"], m["E_ZK"]))
    with clock("three-body recombination"):
        tb = [np_recombination(ci[x], T_X[x], m["I_Z"], m["g_ZK"], m["E_ZK"]) for x in range(X)]
    R_ij, R_ji, R_ik, R_ki = keep_and_sum(out, clock, X, Z, pe, ce, A, cd, pi, ci, rr, tb, N_e_X)
    del pe, ce, cd, A
    with clock("NLTE step"):
        n = [np_step(m["n_XZK"][x], R_ij[x], R_ji[x], R_ik[x], R_ki[x], dt) for x in range(X)]
    out["n"] = n
    return out


# ---------------------------------------------------------------- timing

class Clock:
    def __init__(self):
        self.t = {}

    def __call__(self, phase):
        clock = self

        class Phase:
            def __enter__(self):
                self.start = time.perf_counter()

            def __exit__(self, *exc):
                clock.t[phase] = time.perf_counter() - self.start

        return Phase()


def with_threads(count, function):
    """function() with OVINTA_NUM_THREADS set to count (unset for "default")."""
    saved = os.environ.get("OVINTA_NUM_THREADS")
    if count == "default":
        os.environ.pop("OVINTA_NUM_THREADS", None)
    else:
        os.environ["OVINTA_NUM_THREADS"] = str(count)
    try:
        return function()
    finally:
        if saved is None:
            os.environ.pop("OVINTA_NUM_THREADS", None)
        else:
            os.environ["OVINTA_NUM_THREADS"] = saved


def flatten(r):
    if isinstance(r, (list, tuple)):
        return np.concatenate([flatten(e) for e in r]) if len(r) else np.zeros(0)
    return np.ravel(np.asarray(r, dtype=float))


def deviation(a, b):
    """Largest |a - b| / max(|a|, |b|) over the entries (0 where both are 0)."""
    a, b = flatten(a), flatten(b)
    scale = np.maximum(np.abs(a), np.abs(b))
    with np.errstate(invalid="ignore", divide="ignore"):
        d = np.where(scale > 0, np.abs(a - b) / scale, 0.0)
    return float(np.max(d)) if d.size else 0.0


def bench(element, X, threads, repeat, dt):
    m = model(element, X)
    K_Z = [len(g) for g in m["g_ZK"]]
    ions = [NpIon(m["g_ZK"][z], m["E_ZK"][z], m["f_ZKK"][z], m["f_vs_T_ZKK"][z],
                  m["sigma_vs_nu_ZK"][z], m["sigma_vs_v_ZK"][z], m["v_ZK"][z]) for z in range(len(K_Z))]
    best = {t: {} for t in threads}
    best["numpy"] = {}
    results, ref = {}, None
    for _ in range(repeat):
        for t in threads:
            clock = Clock()
            results[t] = with_threads(t, lambda: run_ovinta(m, dt, clock))
            for p, s in clock.t.items():
                best[t][p] = min(best[t].get(p, math.inf), s)
        clock = Clock()
        ref = run_numpy(m, dt, clock, ions)
        for p, s in clock.t.items():
            best["numpy"][p] = min(best["numpy"].get(p, math.inf), s)

    print(f"\n{element} ({sum(K_Z)} terms: {' + '.join(map(str, K_Z))}), {X} points, step {dt:g} s, "
          f"best of {repeat}, seconds")
    columns = [t if t == "default" else f"{t} thr" for t in threads] + ["numpy"]
    print(f"| {'phase':26s} | " + " | ".join(f"{c:>8s}" for c in columns) + " |")
    print(f"|{'-' * 28}|" + "|".join("-" * 9 + ":" for _ in columns) + "|")
    for p in PHASES:
        print(f"| {p:26s} | " + " | ".join(f"{best[c][p]:8.3f}" for c in threads + ["numpy"]) + " |")
    totals = {c: sum(best[c].values()) for c in threads + ["numpy"]}
    print(f"| {'total':26s} | " + " | ".join(f"{totals[c]:8.3f}" for c in threads + ["numpy"]) + " |")
    for t in threads:
        print(f"SUMMARY | {element} ({sum(K_Z)}) | {t} threads | {totals[t]:.2f} s | "
              f"{totals['numpy'] / totals[t]:.2f}x numpy | numpy {totals['numpy']:.2f} s |")

    # Agreement: the last runs of ovinta (on the fewest threads) and numpy.
    one = results[threads[0]]
    print("agreement, largest relative deviation ovinta - numpy:")
    for key, label in [("A", "spontaneous emission"), ("pe", "photoexcitation (3 points)"),
                       ("ce", "collisional excitation (3 points)"),
                       ("cd", "collisional de-excitation (3 points)"),
                       ("pi", "photoionization (3 points)"), ("ci", "collisional ionization"),
                       ("rr", "radiative recombination"), ("tb", "three-body recombination"),
                       ("n", "populations")]:
        print(f"  {label:42s} {deviation(one[key], ref[key]):9.2e}")
    absolute = float(np.max(np.abs(flatten(one["n"]) - flatten(ref["n"]))))
    print(f"  {'populations, largest absolute deviation':42s} {absolute:9.2e}")
    # The step alone: numpy's solve on ovinta's own rates, every 97th point.
    R_ij, R_ji, R_ik, R_ki = one["rates"]
    alone = [np_step(m["n_XZK"][x], R_ij[k], R_ji[k], R_ik[k], R_ki[k], dt)
             for k, x in enumerate(range(0, X, 97))]
    print(f"  {'NLTE step alone on the same rates':42s} {deviation(one['n'][::97], alone):9.2e}")
    same = all(flatten(results[t]["n"]).tobytes() == flatten(one["n"]).tobytes() for t in threads)
    print(f"  populations identical for threads {threads}: {same}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--elements", default="oxygen,iron")
    parser.add_argument("--points", type=int, default=1000)
    parser.add_argument("--threads", default=None,
                        help="comma-separated thread counts; 'default' leaves OVINTA_NUM_THREADS unset")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--dt", type=float, default=1.0, help="time step in s")
    args = parser.parse_args()
    cpus = available_cpus()
    threads = ([t if t == "default" else int(t) for t in args.threads.split(",")] if args.threads
               else sorted({1, min(2, cpus), cpus}))
    print(f"machine: {platform.machine()}, {os.cpu_count()} cores, {cpus} available to this process; "
          f"Python {platform.python_version()}, numpy {np.__version__}")
    for element in args.elements.split(","):
        bench(element, args.points, threads, args.repeat, args.dt)


if __name__ == "__main__":
    main()
