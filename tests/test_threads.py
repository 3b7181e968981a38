"""Work spread over threads (OVINTA_NUM_THREADS) gives the bytes of the serial
loop, errors raised inside a worker reach the caller as the serial loop's
ValueError, and the fast paths taken by the single-point forms agree bit for
bit with the forms that do not take them."""

import concurrent.futures

import numpy as np
import pytest

import ovinta

tr = ovinta.transition
be = ovinta.population.balance_equation
interp = ovinta.math

THREADS = ["1", "2", "3", "4", "7"]


def same_number(a, b):
    """Equal bits, or both NaN: which NaN a product of two NaNs gives (sign,
    payload) is left to the compiler's choice of operand order, so two code
    paths that compute the same expression may differ there."""
    a, b = np.float64(a), np.float64(b)
    return a.tobytes() == b.tobytes() or (np.isnan(a) and np.isnan(b))


def as_bytes(result):
    """Every number of a (nested) result, as bytes, with its shape."""
    if isinstance(result, list):
        return [as_bytes(r) for r in result]
    if isinstance(result, np.ndarray):
        return (result.shape, result.dtype.str, result.tobytes())
    return np.float64(result).tobytes()


def ion(rng, K):
    E_K = np.sort(rng.uniform(0.0, 12.0, K))
    E_K[0] = 0.0
    return rng.integers(1, 9, K).astype(float), E_K


def spectrum(rng, n=300, lo=20.0, hi=900.0):
    return np.vstack([np.linspace(lo, hi, n), 10.0 ** rng.uniform(-6.0, -2.0, n)])


def tables(rng, K, columns, lo, hi, scale):
    out = []
    for _ in range(K):
        x = np.sort(rng.uniform(lo, hi, columns))
        out.append(np.vstack([x, scale * 10.0 ** rng.uniform(-1.0, 1.0, columns)]))
    return out


def strengths(rng, K):
    T = np.geomspace(1e3, 1e6, 6)
    return [[np.vstack([T, 10.0 ** rng.uniform(-2.0, 1.0, 6)]) for _ in range(K)] for _ in range(K)]


def element(rng, K_Z=(9, 5, 1)):
    g_ZK, E_ZK = zip(*(ion(rng, K) for K in K_Z))
    return list(K_Z), list(g_ZK), list(E_ZK)


def case_balance(rng):
    K_Z, X = [9, 5, 1], 11
    points = []
    for _ in range(X):
        R_ij = [np.triu(rng.uniform(0.0, 5.0, (K, K)), 1) for K in K_Z]
        R_ji = [np.tril(rng.uniform(0.0, 5.0, (K, K)), -1) for K in K_Z]
        R_ik = [rng.uniform(0.0, 2.0, K) for K in K_Z[:-1]] + [np.zeros(0)]
        R_ki = [rng.uniform(0.0, 2.0, K) for K in K_Z[:-1]] + [np.zeros(0)]
        n = [rng.uniform(0.0, 1.0, K) for K in K_Z]
        points.append((n, R_ij, R_ji, R_ik, R_ki))
    n, R_ij, R_ji, R_ik, R_ki = (list(a) for a in zip(*points))
    return lambda: be.n_t_plus_Delta_t_XZK(np.zeros(X), n, R_ij, R_ji, R_ik, R_ki, 0.7)


def case_excitation_points(rng):
    K_Z, g_ZK, E_ZK = element(rng)
    f = [strengths(rng, K) for K in K_Z]
    T_X, N_e_X = np.geomspace(2e3, 2e5, 13), np.geomspace(1e6, 1e10, 13)
    return lambda: tr.collisional_excitation.R_XZKK(T_X, N_e_X, g_ZK, E_ZK, f)


def case_excitation_element(rng):
    K_Z, g_ZK, E_ZK = element(rng, (23, 7, 1))
    f = [strengths(rng, K) for K in K_Z]
    return lambda: tr.collisional_excitation.R_ZKK(3e4, 1e9, g_ZK, E_ZK, f)


def case_deexcitation_points(rng):
    K_Z, g_ZK, E_ZK = element(rng)
    R = [[np.triu(rng.uniform(0.0, 1.0, (K, K)), 1) for K in K_Z] for _ in range(9)]
    return lambda: tr.collisional_deexcitation.R_XZKK(np.geomspace(2e3, 2e5, 9), R, g_ZK, E_ZK)


def case_photoexcitation(rng):
    K_Z, g_ZK, E_ZK = element(rng, (31, 6, 1))
    A = [np.tril(rng.uniform(0.0, 1e8, (K, K)) * (rng.uniform(size=(K, K)) < 0.3), -1) for K in K_Z]
    F = spectrum(rng)
    return lambda: tr.photoexcitation_lorentz.R_XZKK(np.zeros(5), g_ZK, E_ZK, A, F, np.linspace(0, 2, 5))


def case_photoionization(rng):
    sigma = [tables(rng, K, 40, 1e15, 1e16, 1e-18) for K in (17, 4)] + [[]]
    F = spectrum(rng, 500, 5.0, 400.0)
    return lambda: tr.photoionization.R_XZK(np.zeros(6), sigma, F, np.linspace(0, 1, 6))


def case_photoionization_ion(rng):
    sigma = tables(rng, 29, 60, 1e15, 1e16, 1e-18)
    F = spectrum(rng, 500, 5.0, 400.0)
    return lambda: tr.photoionization.R_K(sigma, F, 0.3)


def case_collisional_ionization(rng):
    sigma = [tables(rng, K, 30, 1.0, 3000.0, 1e-17) for K in (13, 4)] + [[]]
    v = np.linspace(1.0, 4000.0, 50)
    f = np.vstack([v, 1e-3 * np.exp(-((v / 1500.0) ** 2)) + 1e-12])
    v_ZK = [rng.uniform(5.0, 500.0, K) for K in (13, 4)] + [np.zeros(0)]
    return lambda: tr.collisional_ionization.R_XZK(sigma, f, v_ZK, np.geomspace(1e6, 1e9, 7))


def case_interpolation(rng, leaf, ascending):
    x_Y = np.sort(rng.uniform(1.0, 1e3, 700))
    y_Y = rng.uniform(0.5, 2.0, 700)
    x_X = rng.uniform(0.5, 1.1e3, 10000)  # beyond one block of queries, some outside
    if ascending:
        x_X.sort()
    x_X[17] = x_Y[5]  # at a sample
    return lambda: getattr(interp, leaf).f_X(x_Y, y_Y, x_X)


def case_inverse(rng, N):
    S = rng.uniform(0.0, 1.0, (N, N)) * 10.0 ** rng.uniform(-3.0, 3.0, (N, N))
    Q = be.Q_KK(S)
    return lambda: be.P_KK(Q, 0.37)


def case_step(rng):
    K_Z = [181, 60, 1]
    R_ij = [np.triu(rng.uniform(0.0, 5.0, (K, K)), 1) for K in K_Z]
    R_ji = [np.tril(rng.uniform(0.0, 5.0, (K, K)), -1) for K in K_Z]
    R_ik = [rng.uniform(0.0, 2.0, K) for K in K_Z[:-1]] + [np.zeros(0)]
    R_ki = [rng.uniform(0.0, 2.0, K) for K in K_Z[:-1]] + [np.zeros(0)]
    n = [rng.uniform(0.0, 1.0, K) for K in K_Z]
    return lambda: be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, 2.5)


def case_long_step(rng, Delta_t):
    # Stiff rates of an iron-sized element, a fifth of them zero, stepped far
    # beyond its slowest rate: the elimination's column sums and populations
    # are scaled there.
    K_Z = [239, 89, 1]
    rates = [10.0 ** rng.uniform(-8.0, 8.0, (K, K)) * (rng.uniform(size=(K, K)) > 0.2) for K in K_Z]
    R_ij = [np.triu(r, 1) for r in rates]
    R_ji = [np.tril(r, -1) for r in rates]
    R_ik = [10.0 ** rng.uniform(-4.0, 4.0, K) for K in K_Z[:-1]] + [np.zeros(0)]
    R_ki = [10.0 ** rng.uniform(-4.0, 4.0, K) for K in K_Z[:-1]] + [np.zeros(0)]
    n = [rng.uniform(0.0, 1.0, K) for K in K_Z]
    Q = be.Q_KK(be.S_KK(R_ij, R_ji, R_ik, R_ki))
    return lambda: [be.n_t_plus_Delta_t_ZK(n, R_ij, R_ji, R_ik, R_ki, Delta_t), be.P_KK(Q, Delta_t)]


CASES = {
    "balance_equation.n_t_plus_Delta_t_XZK": case_balance,
    "balance_equation, stiff element, 1e4 s": lambda rng: case_long_step(rng, 1e4),
    "balance_equation, stiff element, largest step": lambda rng: case_long_step(rng, np.finfo(float).max),
    "balance_equation.n_t_plus_Delta_t_ZK": case_step,
    "collisional_excitation.R_XZKK": case_excitation_points,
    "collisional_excitation.R_ZKK": case_excitation_element,
    "collisional_deexcitation.R_XZKK": case_deexcitation_points,
    "photoexcitation_lorentz.R_XZKK": case_photoexcitation,
    "photoionization.R_XZK": case_photoionization,
    "photoionization.R_K": case_photoionization_ion,
    "collisional_ionization.R_XZK": case_collisional_ionization,
}
for _N in (97, 150, 203, 329, 420):  # around and above the size where the work is split
    CASES[f"balance_equation.P_KK, N = {_N}"] = lambda rng, N=_N: case_inverse(rng, N)
for _leaf in ("interp1d_linear", "interp1d_log10x", "interp1d_log10y", "interp1d_log10xy", "interp1d_nearest"):
    for _ascending in (True, False):
        CASES[f"{_leaf}.f_X, {'ascending' if _ascending else 'random'} queries"] = (
            lambda rng, leaf=_leaf, ascending=_ascending: case_interpolation(rng, leaf, ascending))


@pytest.mark.parametrize("name", list(CASES))
def test_every_thread_count_gives_the_serial_bytes(name, monkeypatch):
    call = CASES[name](np.random.default_rng(7))
    monkeypatch.setenv("OVINTA_NUM_THREADS", "1")
    serial = as_bytes(call())
    for threads in THREADS[1:] + ["", "0", "-3", "many", " 2 "]:
        monkeypatch.setenv("OVINTA_NUM_THREADS", threads)
        assert as_bytes(call()) == serial, threads
    monkeypatch.delenv("OVINTA_NUM_THREADS")
    assert as_bytes(call()) == serial


@pytest.mark.parametrize("threads", THREADS)
def test_an_error_inside_a_worker_is_the_serial_loops_error(threads, monkeypatch):
    # De-excitation checks each point's matrices inside the point loop; points
    # 3 and 8 are malformed, and point 3 is the one the plain loop stops at.
    monkeypatch.setenv("OVINTA_NUM_THREADS", threads)
    rng = np.random.default_rng(3)
    K_Z, g_ZK, E_ZK = element(rng)
    R = [[np.triu(rng.uniform(0.0, 1.0, (K, K)), 1) for K in K_Z] for _ in range(12)]
    R[3][1] = np.zeros((5, 4))
    R[8][0] = np.zeros((2, 2))
    with pytest.raises(ValueError, match=r"^transition\.collisional_deexcitation\.R_XZKK: R_XZKK\[3\]\[1\] "):
        tr.collisional_deexcitation.R_XZKK(np.full(12, 1e4), R, g_ZK, E_ZK)


@pytest.mark.parametrize("threads", ["1", "4"])
def test_calls_from_several_python_threads_at_once(threads, monkeypatch):
    # The point forms release the interpreter lock: Python threads calling
    # them at the same time get the results of calls made one by one.
    monkeypatch.setenv("OVINTA_NUM_THREADS", threads)
    calls = [CASES[name](np.random.default_rng(11)) for name in
             ("balance_equation.n_t_plus_Delta_t_XZK", "collisional_excitation.R_XZKK",
              "photoionization.R_K", "interp1d_log10xy.f_X, ascending queries")]
    one_by_one = [as_bytes(call()) for call in calls]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        futures = [pool.submit(calls[i % len(calls)]) for i in range(16)]
        for i, future in enumerate(futures):
            assert as_bytes(future.result()) == one_by_one[i % len(calls)]


# ------------------------------------------------------------ fast paths

def awkward_spectra():
    lam = np.linspace(50.0, 500.0, 6)
    yield "regular", np.vstack([lam, [1.0, 2.0, 3.0, 2.0, 1.0, 0.5]])
    yield "zero irradiance", np.vstack([lam, [1.0, 0.0, 3.0, 2.0, 0.0, 0.5]])
    yield "infinite irradiance", np.vstack([lam, [1.0, np.inf, 3.0, 2.0, 1.0, 0.5]])
    yield "huge irradiance", np.vstack([lam, [1.0, 1e305, 3.0, 2.0, 1.0, 0.5]])
    yield "NaN irradiance", np.vstack([lam, [1.0, np.nan, 3.0, 2.0, 1.0, 0.5]])
    yield "repeated wavelength", np.vstack([[50.0, 100.0, 100.0, 200.0, 400.0, 500.0],
                                            [1.0, 2.0, 3.0, 2.0, 1.0, 0.5]])
    yield "zero wavelength", np.vstack([[0.0, 100.0, 150.0, 200.0, 400.0, 500.0],
                                        [1.0, 2.0, 3.0, 2.0, 1.0, 0.5]])


@pytest.mark.parametrize("label,F", list(awkward_spectra()), ids=[l for l, _ in awkward_spectra()])
def test_photoexcitation_pairs_without_emission_equal_the_single_line(label, F):
    # Pairs whose Einstein coefficient is 0 may skip the spectrum; each cell
    # must still be the single-line rate, bit for bit, also where that is NaN.
    E_K = np.array([0.0, 2.5, 3.1, 6.2, 12.4, 24.8, 24.8, 40.0])
    g_K = np.array([1.0, 3.0, 0.0, 5.0, 2.0, 4.0, np.inf, 1.0])
    K = len(E_K)
    A_KK = np.zeros((K, K))
    A_KK[3, 1], A_KK[4, 0], A_KK[7, 2] = 1e8, -0.0, 1e-320
    for tau in (0.0, 1.5, np.inf, -np.inf, np.nan):
        R = tr.photoexcitation_lorentz.R_KK(g_K, E_K, A_KK, F, tau)
        for i in range(K):
            for j in range(i + 1, K):
                single = tr.photoexcitation_lorentz.R_ij(g_K[i], g_K[j], E_K[j] - E_K[i], A_KK[j, i], F, tau)
                assert same_number(R[i, j], single), (i, j, tau)


def odd_strength_tables():
    T = np.array([1e3, 1e4, 1e5])
    yield np.vstack([T, [1.0, 2.0, 4.0]])
    yield np.zeros((2, 0))
    yield np.array([[3e4], [2.5]])
    yield np.vstack([T[::-1], [1.0, 2.0, 4.0]])  # descending
    yield np.vstack([[1e3, 3e4, 3e4, 1e5], [1.0, 2.0, 3.0, 4.0]])  # repeated temperature
    yield np.vstack([T, [1.0, 0.0, 4.0]])  # zero strength
    yield np.vstack([[0.0, 1e4, 1e5], [1.0, 2.0, 4.0]])  # zero temperature
    yield np.vstack([[-1.0, 1e4, 1e5], [1.0, 2.0, 4.0]])  # negative temperature
    yield np.vstack([[1e3, np.nan, 1e5], [1.0, 2.0, 4.0]])
    yield np.vstack([T, [1.0, np.nan, -4.0]])


@pytest.mark.parametrize("T", [500.0, 1e3, 3e3, 1e4, 3e4, 1e5, 2e5])
def test_collisional_excitation_at_one_temperature_equals_the_point_form(T):
    # The element and ion forms read each table in place; the point form
    # prepares every table once for all points. Both give the same bits.
    odd = list(odd_strength_tables())
    K = 6
    rng = np.random.default_rng(5)
    f_vs_T_KK = [[odd[(3 * i + j) % len(odd)] for j in range(K)] for i in range(K)]
    g_K, E_K = ion(rng, K)
    one = tr.collisional_excitation.R_KK(T, 1e8, g_K, E_K, f_vs_T_KK)
    element = tr.collisional_excitation.R_ZKK(T, 1e8, [g_K], [E_K], [f_vs_T_KK])
    points = tr.collisional_excitation.R_XZKK(np.array([T]), np.array([1e8]), [g_K], [E_K], [f_vs_T_KK])
    for i in range(K):
        for j in range(K):
            assert same_number(one[i, j], element[0][i, j])
            assert same_number(one[i, j], points[0][0][i, j])
            if i < j:
                single = tr.collisional_excitation.R_ij(T, 1e8, g_K[i], E_K[j] - E_K[i], f_vs_T_KK[i][j])
                assert same_number(one[i, j], single)


@pytest.mark.parametrize("leaf", ["interp1d_linear", "interp1d_log10x", "interp1d_log10y",
                                  "interp1d_log10xy", "interp1d_nearest"])
def test_a_walk_over_ordered_queries_finds_the_brackets_of_single_queries(leaf):
    # Ascending queries are answered by a walk along the samples; each answer
    # equals the single-query form, also on repeated and tied abscissae.
    x_Y = np.array([1.0, 2.0, 2.0, 3.0, 5.0, 5.0, 5.0, 8.0, 13.0, 13.5])
    y_Y = np.arange(1.0, 11.0)
    x_X = np.sort(np.concatenate([x_Y, (x_Y[1:] + x_Y[:-1]) / 2, np.linspace(0.5, 14.0, 301),
                                  np.nextafter(x_Y, 0), np.nextafter(x_Y, 20)]))
    f = getattr(interp, leaf)
    walked = f.f_X(x_Y, y_Y, x_X)
    for x, value in zip(x_X, walked):
        assert same_number(value, f.f(x_Y, y_Y, x)), x


def test_a_forked_child_computes_with_threads_of_its_own(monkeypatch):
    # The helper threads of the parent do not exist in a forked child; the
    # child starts its own and gets the same bytes.
    import multiprocessing
    import os

    if "fork" not in multiprocessing.get_all_start_methods():
        pytest.skip("no fork on this platform")
    monkeypatch.setenv("OVINTA_NUM_THREADS", "4")
    call = CASES["photoionization.R_K"](np.random.default_rng(13))
    expected = as_bytes(call())  # the parent's pool is running now
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:  # child: report through the pipe, never return into pytest
        status = 1
        try:
            status = 0 if as_bytes(call()) == expected and as_bytes(call()) == expected else 2
        finally:
            os.write(write, bytes([status]))
            os._exit(0)
    os.close(write)
    import select
    import signal

    ready, _, _ = select.select([read], [], [], 60.0)
    if not ready:
        os.kill(pid, signal.SIGKILL)
    report = os.read(read, 1) if ready else b""
    os.close(read)
    os.waitpid(pid, 0)
    assert report == b"\x00", "the child hung or computed other bytes"


# ------------------------------------------------------------ default count

CHILD = r"""
import os, sys
import numpy as np
import ovinta

def threads():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("Threads:"):
                return int(line.split()[1])

x_Y = np.linspace(0.0, 1.0, 100)
x_X = np.linspace(0.0, 1.0, 40 * 4096)  # 40 blocks of queries
started = []
for cpus in sys.argv[1:]:
    os.sched_setaffinity(0, [int(c) for c in cpus.split(",")])
    before = threads()
    ovinta.math.interp1d_linear.f_X(x_Y, x_Y, x_X)
    started.append(threads() - before)  # helper threads the pool had to add
print(" ".join(map(str, started)))
"""


def quota_cpus():
    """A CPU quota set on this container's cgroup (v2 or v1), in CPUs rounded
    up; None without one."""
    for path in ("/sys/fs/cgroup/cpu.max", "/sys/fs/cgroup/cpu/cpu.cfs_quota_us"):
        try:
            with open(path) as f:
                words = f.read().split()
        except OSError:
            continue
        if path.endswith("cpu.max"):
            quota, period = words[0], words[1]
        else:
            with open("/sys/fs/cgroup/cpu/cpu.cfs_period_us") as f:
                quota, period = words[0], f.read().split()[0]
        if quota != "max" and float(quota) > 0:
            return max(1, -(-int(quota) // int(period)))
    return None


def helpers_started(affinities, env_threads=None):
    import subprocess
    import sys
    import os

    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1", MKL_NUM_THREADS="1")
    env.pop("OVINTA_NUM_THREADS", None)
    if env_threads is not None:
        env["OVINTA_NUM_THREADS"] = env_threads
    args = [",".join(map(str, a)) for a in affinities]
    out = subprocess.run([sys.executable, "-c", CHILD, *args], env=env, capture_output=True, text=True,
                         timeout=120)
    assert out.returncode == 0, out.stderr
    return [int(w) for w in out.stdout.split()]


def affinity(least, in_words):
    """The CPUs this process may run on and the cgroup quota's count (their
    number without one); skips without CPU affinity or with fewer than
    `least` CPUs."""
    import os

    if not hasattr(os, "sched_setaffinity") or not os.path.exists("/proc/self/status"):
        pytest.skip("no CPU affinity here")
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < least:
        pytest.skip(f"fewer than {in_words} CPUs to choose from")
    return cpus, quota_cpus() or len(cpus)


def test_default_thread_count_is_the_cpus_the_process_may_run_on():
    # Unset, OVINTA_NUM_THREADS means the CPUs of the affinity mask (taskset,
    # os.sched_setaffinity), read at every call, capped by a cgroup CPU quota;
    # the pool then holds one helper thread less than that.
    cpus, quota = affinity(3, "three")
    one, two, three = cpus[:1], cpus[:2], cpus[:3]
    # The pool only grows: each later call adds what its larger mask allows.
    assert helpers_started([one, two, three]) == [0, min(2, quota) - 1, min(3, quota) - min(2, quota)]
    assert helpers_started([cpus]) == [min(len(cpus), quota, 40) - 1]
    # The environment variable overrides the mask.
    assert helpers_started([one], "3") == [2]
    assert helpers_started([three], "1") == [0]


@pytest.mark.parametrize("value", ["0", "-1", "abc", "2.5", "", "2 threads"])
def test_a_thread_count_that_is_not_a_positive_integer_means_the_default(value):
    # Such a value is ignored, as if the variable were unset (docs/threads.md):
    # one CPU gives no helper thread (not one, as "2.5" read as 2 would), two
    # CPUs give one (not none, as "0" read as serial would).
    cpus, quota = affinity(2, "two")
    assert helpers_started([cpus[:1]], value) == [0]
    assert helpers_started([cpus[:2]], value) == [min(2, quota) - 1]
