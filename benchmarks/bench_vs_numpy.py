"""ovinta against what a user would write in numpy, measured side by side in
one run.

Every row times one call of an ovinta function (conversion of the arguments
from Python and of the result back included) and one call of a vectorised
numpy transcription of the same formulas on the same arguments, takes the
best of several repeats of each, interleaved, and prints both times and their
ratio (reference / ovinta: above 1 means ovinta is faster), once with the
default thread count (OVINTA_NUM_THREADS unset: all cores) and once on one
thread. The data are
synthetic, of the size of the largest ions and spectra:

- a 3041-column spectrum;
- a 158-term ion with 1200-column photoionization cross-section tables;
- a 239-term ion with a collision-strength table of 10 columns for every
  pair (57,121 tables) and about 3000 lines;
- a 329-term, 3-stage element (239 + 89 + 1 terms) for the NLTE step.

Two rows time the conversion of tables alone, in and out of the module,
against copying the same nested lists of arrays in Python.

The last rows are one NLTE time step of such an element at 100 spatial
points with all eight processes, from the rates to the populations, once
serial (OVINTA_NUM_THREADS=1) and once on all cores; the reference of the
threaded row is the serial row.

BLAS runs single-threaded (set before numpy is imported).

    PYTHONPATH=build/dev python benchmarks/bench_vs_numpy.py [--quick] [--no-end-to-end]

--quick repeats fewer times; --no-end-to-end leaves out the end-to-end rows
(about 10 s). The output is a Markdown table.
"""

import os
import platform
import sys
import time

for _variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_variable] = "1"

import numpy as np  # noqa: E402

import ovinta  # noqa: E402
from cpus import available_cpus  # noqa: E402
from synthetic import element_rates, ion, spectrum  # noqa: E402
from tables import ascending_columns  # noqa: E402

tr = ovinta.transition
be = ovinta.population.balance_equation
rng = np.random.default_rng(2024)

QUICK = "--quick" in sys.argv
REPEAT = 3 if QUICK else 7


def timed(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def serially(function):
    """`function` run with OVINTA_NUM_THREADS=1 (the plain loops)."""
    def run():
        saved = os.environ.get("OVINTA_NUM_THREADS")
        os.environ["OVINTA_NUM_THREADS"] = "1"
        try:
            function()
        finally:
            if saved is None:
                del os.environ["OVINTA_NUM_THREADS"]
            else:
                os.environ["OVINTA_NUM_THREADS"] = saved
    return run


def compare(ours, reference, repeat=REPEAT):
    """Best times of ovinta (default threads), ovinta on one thread and the
    reference, measured alternately in the same run."""
    t_ours, t_one, t_ref = float("inf"), float("inf"), float("inf")
    one = serially(ours)
    for _ in range(repeat):
        t_ours = min(t_ours, timed(ours))
        t_one = min(t_one, timed(one))
        t_ref = min(t_ref, timed(reference))
    return t_ours, t_ref, t_one


ROWS = []


def row(name, t_ours, t_ref, t_one, reference):
    ROWS.append((name, t_ours, t_ref, t_one, reference))
    one = f"{t_one * 1e3:10.2f} ms {t_ref / t_one:6.2f}" if t_one is not None else f"{'':13s} {'':6s}"
    print(f"| {name:66s} | {t_ours * 1e3:9.2f} ms | {t_ref * 1e3:9.2f} ms | {t_ref / t_ours:6.2f} "
          f"| {one} | {reference} |", flush=True)


# ------------------------------------------------------------------ data

C_NM = 2.99792458e17  # speed of light in nm s-1
K_B = 8.617333262e-05



def cross_sections(K=158, columns=1200):
    tables = []
    for _ in range(K):
        nu0 = 10.0 ** rng.uniform(15.0, 15.8)
        nu = np.geomspace(nu0, nu0 * 50.0, columns)
        tables.append(np.vstack([nu, 1e-18 * (nu / nu0) ** -2.5 * np.exp(rng.normal(0.0, 0.05, columns))]))
    return tables


def collision_strengths(K=239, columns=10):
    T = np.geomspace(1e3, 1e6, columns)
    return [[np.vstack([T, 10.0 ** rng.uniform(-2.0, 1.0, columns)]) for _ in range(K)] for _ in range(K)]


def einstein(K=239, lines=3000):
    A_KK = np.zeros((K, K))
    lower = np.array(np.tril_indices(K, -1)).T
    for j, i in lower[rng.choice(len(lower), lines, replace=False)]:
        A_KK[j, i] = 10.0 ** rng.uniform(4.0, 9.0)
    return A_KK


# ------------------------------------------------------------------ numpy transcriptions

def np_loglog(lx, ly, lq, outside):
    """10 to the log-log line at the logarithms lq; `outside` beyond the samples."""
    out = 10.0 ** np.interp(lq, lx, ly)
    out[(lq < lx[0]) | (lq > lx[-1])] = outside
    return out


def np_log_log_table(x, y):
    """Ascending abscissae x and values y with their natural logarithms and
    the slope of the log-log line of each interval."""
    with np.errstate(divide="ignore", invalid="ignore"):
        lx, ly = np.log(x), np.log(y)
        return x, lx, ly, np.diff(ly) / np.diff(lx)


def np_exact_integral(t, g, l_c, p, lower=-np.inf):
    """The exact integral over x of h(x) / x, h = e^l_c sigma(x) g(x) x^p
    with sigma and g the log-log interpolants of the table t and of the
    table g (`np_log_log_table`), from the larger of `lower` and both
    tables' first abscissae to the smaller of their last: between the
    merged breakpoints h is a power law of x, and the integral over [a, b]
    is ln(b / a) (h(b) - h(a)) / ln(h(b) / h(a)) (its series where the
    ratio is near 1); an interval with a zero end contributes 0."""
    x_g, lx_g, ly_g, s_g = g
    if t.shape[1] < 2 or len(x_g) < 2:
        return 0.0
    x, y = ascending_columns(t)
    lo, hi = max(lower, x[0], x_g[0]), min(x[-1], x_g[-1])
    if not lo < hi:
        return 0.0
    b = np.unique(np.concatenate([x[(x > lo) & (x < hi)], x_g[(x_g > lo) & (x_g < hi)], [lo, hi]]))
    a, b = b[:-1], b[1:]
    j = np.searchsorted(x, a, side="right") - 1  # the last column at or below a
    k = np.searchsorted(x_g, a, side="right") - 1
    with np.errstate(divide="ignore", invalid="ignore"):
        lx, ly = np.log(x), np.log(y)
        s_s = (ly[j + 1] - ly[j]) / (lx[j + 1] - lx[j])
        la, lb = np.log(a), np.log(b)
        La = l_c + ly[j] + s_s * (la - lx[j]) + ly_g[k] + s_g[k] * (la - lx_g[k]) + p * la
        Lb = l_c + ly[j] + s_s * (lb - lx[j]) + ly_g[k] + s_g[k] * (lb - lx_g[k]) + p * lb
        d = Lb - La
        ha, hb = np.exp(La), np.exp(Lb)
        series = ha * (1.0 + d * (1 / 2 + d * (1 / 6 + d * (1 / 24 + d / 120))))
        piece = (lb - la) * np.where(np.abs(d) < 1e-2, series, (hb - ha) / d)
    zero = (ly[j] == -np.inf) | (ly[j + 1] == -np.inf) | (ly_g[k] == -np.inf) | (ly_g[k + 1] == -np.inf)
    return np.sum(np.where(zero, 0.0, piece))


def np_photoionization_R_K(sigma_vs_nu_K, F, tau):
    """The exact integral of the two log-log interpolants, cross section in
    frequency and spectrum in wavelength, over the frequencies both cover:
    the integrand times nu is h with ln h = l_K + ln sigma + ln F_lambda -
    2 ln nu, l_K = ln(PHOTO c)."""
    lam, F_lam = ascending_columns(F)
    F_nu = np_log_log_table((C_NM / lam)[::-1], F_lam[::-1])
    l_K = np.log(1.5091901796421518e29 * C_NM)
    R = np.array([np_exact_integral(t, F_nu, l_K, -2.0) for t in sigma_vs_nu_K])
    return np.exp(-tau) * R


def np_photoexcitation_R_KK(g_K, E_K, A_KK, F, tau):
    lam, F_lam = F
    i, j = np.triu_indices(len(g_K), 1)
    lam_ij = 1239.84197596064 / (E_K[j] - E_K[i])
    F_ij = np_loglog(np.log10(lam), np.log10(F_lam), np.log10(lam_ij), 0.0)
    P = A_KK[j, i] * 6.681326651529935e-22 * g_K[j] / g_K[i]
    R = np.zeros((len(g_K), len(g_K)))
    R[i, j] = np.exp(-tau) * (lam_ij ** 5 * P * F_ij)
    return R


def np_collisional_excitation_R_KK(T, N_e, g_K, E_K, f_vs_T_KK):
    K = len(g_K)
    i, j = np.triu_indices(K, 1)
    tables = np.array([f_vs_T_KK[a][b] for a, b in zip(i, j)])  # pairs x 2 x n
    x, y = np.log10(tables[:, 0]), np.log10(tables[:, 1])
    lT = np.log10(T)
    b = np.clip((x <= lT).sum(axis=1) - 1, 0, x.shape[1] - 2)
    r = np.arange(len(b))
    x0, x1, y0, y1 = x[r, b], x[r, b + 1], y[r, b], y[r, b + 1]
    Y = 10.0 ** (((x1 - lT) * y0 + (lT - x0) * y1) / (x1 - x0))
    Y = np.where(tables[:, 0, 0] > T, tables[:, 1, 0], np.where(T > tables[:, 0, -1], tables[:, 1, -1], Y))
    q = N_e * 8.62913210858377e-06 * T ** -0.5
    R = np.zeros((K, K))
    R[i, j] = np.exp(-(E_K[j] - E_K[i]) / (T * K_B)) * (q / g_K[i]) * Y
    return R


def np_collisional_deexcitation_R_KK(T, R_KK, g_K, E_K):
    i, j = np.triu_indices(len(g_K), 1)
    out = np.zeros_like(R_KK)
    out[j, i] = np.exp((E_K[j] - E_K[i]) / (T * K_B)) * R_KK[i, j] * g_K[i] / g_K[j]
    return out


def np_spontaneous_emission_R_KK(f_KK, g_K, E_K):
    i, j = np.triu_indices(len(g_K), 1)
    out = np.zeros_like(f_KK)
    out[j, i] = f_KK[i, j] * 43391988.531763464 * g_K[i] / g_K[j] * (E_K[j] - E_K[i]) ** 2
    return out


def np_collisional_ionization_R_K(sigma_vs_v_K, f_vs_v, v_K, N_e):
    """The exact integral of the two log-log interpolants from v_K up to the
    highest speed both tables reach: the integrand times v is h with
    ln h = ln sigma + ln f + 2 ln v."""
    f = np_log_log_table(*ascending_columns(f_vs_v))
    R = np.array([np_exact_integral(t, f, 0.0, 2.0, lower=v) for t, v in zip(sigma_vs_v_K, v_K)])
    return R * (N_e * 100000.0)


# ------------------------------------------------------------------ rows

def rows_transition():
    F = spectrum(rng)
    sigma_K = cross_sections()
    row("transition.photoionization.R_K (158 x 1200, 3041)",
        *compare(lambda: tr.photoionization.R_K(sigma_K, F, 0.1),
                 lambda: np_photoionization_R_K(sigma_K, F, 0.1)), "numpy transcription")

    g_K, E_K = ion(rng, 239)
    A_KK = einstein()
    row("transition.photoexcitation_lorentz.R_KK (239 terms, 3041)",
        *compare(lambda: tr.photoexcitation_lorentz.R_KK(g_K, E_K, A_KK, F, 0.1),
                 lambda: np_photoexcitation_R_KK(g_K, E_K, A_KK, F, 0.1)), "numpy transcription")

    f_vs_T_KK = collision_strengths()
    row("transition.collisional_excitation.R_KK (239 terms, 57121 tables)",
        *compare(lambda: tr.collisional_excitation.R_KK(2e4, 1e9, g_K, E_K, f_vs_T_KK),
                 lambda: np_collisional_excitation_R_KK(2e4, 1e9, g_K, E_K, f_vs_T_KK)),
        "numpy transcription")

    # The conversion of the largest ion's tables alone: T above every table,
    # so that no table is interpolated; the reference copies the same nested
    # list of arrays in Python.
    row("tables in: collisional_excitation.R_KK, 57121 tables, no interpolation",
        *compare(lambda: tr.collisional_excitation.R_KK(1e7, 1e9, g_K, E_K, f_vs_T_KK),
                 lambda: [[np.array(t) for t in r] for r in f_vs_T_KK]), "Python copy of the lists")
    h_i = ovinta.element.h_i.f_vs_T_KK()
    row(f"tables out: element.h_i.f_vs_T_KK ({sum(map(len, h_i))} tables)",
        *compare(ovinta.element.h_i.f_vs_T_KK, lambda: [[t.copy() for t in r] for r in h_i]),
        "Python copy of the lists")

    R_KK = np.triu(rng.uniform(0.0, 1.0, (239, 239)), 1)
    row("transition.collisional_deexcitation.R_KK (239 terms)",
        *compare(lambda: tr.collisional_deexcitation.R_KK(2e4, R_KK, g_K, E_K),
                 lambda: np_collisional_deexcitation_R_KK(2e4, R_KK, g_K, E_K)), "numpy transcription")

    f_KK = np.triu(rng.uniform(0.0, 1.0, (239, 239)), 1)
    row("transition.spontaneous_emission.R_KK (239 terms)",
        *compare(lambda: tr.spontaneous_emission.R_KK(f_KK, g_K, E_K),
                 lambda: np_spontaneous_emission_R_KK(f_KK, g_K, E_K)), "numpy transcription")

    v = np.linspace(1.0, 5000.0, 400)
    sigma_v = [np.vstack([v, 1e-17 * (1.0 + rng.uniform(0.0, 1.0, 400))]) for _ in range(239)]
    f_v = np.vstack([v, 1e-3 * np.exp(-((v / 1500.0) ** 2)) + 1e-12])
    v_K = rng.uniform(10.0, 1000.0, 239)
    row("transition.collisional_ionization.R_K (239 x 400)",
        *compare(lambda: tr.collisional_ionization.R_K(sigma_v, f_v, v_K, 1e9),
                 lambda: np_collisional_ionization_R_K(sigma_v, f_v, v_K, 1e9)), "numpy transcription")


def rows_math():
    x_Y = np.sort(rng.uniform(0.0, 1e3, 3000))
    y_Y = rng.uniform(1.0, 2.0, 3000)
    x_X = np.sort(rng.uniform(0.0, 1e3, 100000))
    row("math.interp1d_linear.f_X (3000 samples, 1e5 ascending queries)",
        *compare(lambda: ovinta.math.interp1d_linear.f_X(x_Y, y_Y, x_X),
                 lambda: np.interp(x_X, x_Y, y_Y, left=0.0, right=0.0)), "numpy.interp")
    x_R = rng.uniform(0.0, 1e3, 100000)
    row("math.interp1d_linear.f_X (3000 samples, 1e5 random queries)",
        *compare(lambda: ovinta.math.interp1d_linear.f_X(x_Y, y_Y, x_R),
                 lambda: np.interp(x_R, x_Y, y_Y, left=0.0, right=0.0)), "numpy.interp")
    row("math.interp1d_log10xy.f_X (3000 samples, 1e5 ascending queries)",
        *compare(lambda: ovinta.math.interp1d_log10xy.f_X(x_Y, y_Y, x_X),
                 lambda: np_loglog(np.log10(x_Y), np.log10(y_Y), np.log10(x_X), 1.0)),
        "numpy transcription")


K_Z = [239, 89, 1]


def rows_population():
    N = sum(K_Z)
    n, R_ij, R_ji, R_ik, R_ki = element_rates(rng, K_Z)
    S = be.S_KK(R_ij, R_ji, R_ik, R_ki)
    Q = be.Q_KK(S)
    row(f"population.balance_equation.P_KK (N = {N})",
        *compare(lambda: be.P_KK(Q, 1.0), lambda: np.linalg.inv(np.eye(N) - Q * 1.0)),
        "numpy.linalg.inv (LAPACK)")
    # The step against LAPACK's solve of the same system, I - Q Delta_t
    # formed beforehand (ovinta's time includes the rates' conversion and the
    # assembly of the system from them).
    A, p = np.eye(N) - Q * 1.0, np.concatenate(n)
    row(f"population.balance_equation.n_t_plus_Delta_t_ZK (N = {N})",
        *compare(lambda: be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, 1.0),
                 lambda: np.linalg.solve(A, p)), "numpy.linalg.solve (LAPACK)")


def end_to_end(X=100):
    """One NLTE step of a 3-stage element (239 + 89 + 1 terms) at X points, all
    eight processes, from the rates to the populations."""
    F = spectrum(rng)
    stages = [ion(rng, K) for K in K_Z]
    g_ZK = [g for g, _ in stages]
    E_ZK = [E for _, E in stages]
    I_Z = np.array([7.9, 16.2, 30.7])
    f_ZKK = [np.triu(rng.uniform(0.0, 1.0, (K, K)), 1) for K in K_Z]
    f_vs_T_ZKK = [collision_strengths(K) for K in K_Z]
    sigma_ZK = [cross_sections(K, 1200) for K in K_Z[:-1]] + [[np.vstack([[1e16], [1e-18]])]]
    v = np.linspace(1.0, 5000.0, 400)
    sigma_v_ZK = [[np.vstack([v, 1e-17 * (1.0 + rng.uniform(0.0, 1.0, 400))]) for _ in range(K)] for K in K_Z]
    f_v = np.vstack([v, 1e-3 * np.exp(-((v / 1500.0) ** 2)) + 1e-12])
    v_ZK = [rng.uniform(10.0, 1000.0, K) for K in K_Z]
    x_X = np.linspace(0.0, 1.0, X)
    T_X = np.linspace(5e3, 2e4, X)
    N_e_X = np.geomspace(1e7, 1e10, X)
    tau_X = np.linspace(0.0, 3.0, X)
    n_XZK = [[rng.uniform(0.0, 1.0, K) for K in K_Z] for _ in range(X)]

    def step():
        A = tr.spontaneous_emission.R_XZKK(x_X, f_ZKK, g_ZK, E_ZK)
        ce = tr.collisional_excitation.R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f_vs_T_ZKK)
        cd = tr.collisional_deexcitation.R_XZKK(T_X, ce, g_ZK, E_ZK)
        pe = tr.photoexcitation_lorentz.R_XZKK(x_X, g_ZK, E_ZK, A[0], F, tau_X)
        pi = tr.photoionization.R_XZK(x_X, sigma_ZK, F, tau_X)
        ci = tr.collisional_ionization.R_XZK(sigma_v_ZK, f_v, v_ZK, N_e_X)
        rr = tr.radiative_recombination.R_XZK(pi, T_X, I_Z, g_ZK, E_ZK)
        tb = tr.three_body_recombination.R_XZK(ci, T_X, I_Z, g_ZK, E_ZK)
        R_ij = [[ce[x][z] + pe[x][z] for z in range(len(K_Z))] for x in range(X)]
        R_ji = [[cd[x][z] + A[x][z] for z in range(len(K_Z))] for x in range(X)]
        R_ik = [[pi[x][z] + ci[x][z] for z in range(len(K_Z))] for x in range(X)]
        R_ki = [[(rr[x][z] + tb[x][z]) * N_e_X[x] for z in range(len(K_Z))] for x in range(X)]
        return be.n_t_plus_Delta_t_XZK(x_X, n_XZK, R_ij, R_ji, R_ik, R_ki, 1.0)

    def with_threads(count):
        def run():
            os.environ["OVINTA_NUM_THREADS"] = str(count)
            try:
                step()
            finally:
                del os.environ["OVINTA_NUM_THREADS"]
        return run

    cores = available_cpus()
    repeat = 2 if QUICK else 3
    t_serial = min(timed(with_threads(1)) for _ in range(repeat))
    t_two = min(timed(with_threads(2)) for _ in range(repeat))
    t_all = min(timed(with_threads(cores)) for _ in range(repeat))
    row(f"end to end: NLTE step, 8 processes, N = {sum(K_Z)}, {X} points, 1 thread", t_serial, t_serial,
        None, "itself")
    row("end to end, 2 threads", t_two, t_serial, None, "the 1-thread row")
    row(f"end to end, {cores} threads", t_all, t_serial, None, "the 1-thread row")


def main():
    print(f"machine: {platform.machine()}, {platform.processor() or platform.platform()}, "
          f"{available_cpus()} CPUs available; Python {platform.python_version()}, numpy {np.__version__}")
    print(f"| {'workload':66s} | {'ovinta':>12s} | {'reference':>12s} | {'ratio':>6s} "
          f"| {'1 thread':>13s} {'ratio':>6s} | reference |")
    print(f"|{'-' * 68}|{'-' * 14}:|{'-' * 14}:|{'-' * 7}:|{'-' * 21}:|---|")
    rows_transition()
    rows_math()
    rows_population()
    if "--no-end-to-end" not in sys.argv:
        end_to_end()


if __name__ == "__main__":
    main()
