"""Property-based robustness tests: no call from Python can crash or corrupt the interpreter.

Every bound physics function (math, optics, population, thermodynamics,
transition) is called with generated arguments: consistent sizes and broken
ones (wrong lengths, empty arrays and lists, 0-column tables, non-square
matrices), awkward numbers (NaN, infinities, zero, negative, subnormal, huge),
descending and repeated abscissae, lists of the wrong nesting depth, numpy
arrays of other dtypes and layouts, and objects that are not numbers at all.

A call must either return a result of the documented shape (fresh, writable
float64 arrays that share memory with nothing else) or raise TypeError (an
argument that cannot be converted) or ValueError (a broken size precondition,
with a message naming the function and the argument). Anything else - another
exception, a modified argument, a hang, or a crash of the process - fails.

The calls run in a child interpreter (``Worker``), so a segfault or an abort
in the extension fails one example instead of killing pytest; the child is
restarted after a crash.

The CI run is derandomized and bounded (``OVINTA_FUZZ_EXAMPLES`` examples per
function, 30 by default). ``pytest -m fuzz`` selects the long run
(``OVINTA_FUZZ_LONG_EXAMPLES`` examples per function, 1500 by default, new
random seeds each run); ``benchmarks/fuzz_long.py`` runs it for a given time.
"""

from __future__ import annotations

import collections
import functools
import math
import os
import pickle
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

import numpy as np
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import ovinta

# --------------------------------------------------------------------------
# The bound functions: arguments with their kinds, and the result kind.
#
# Kinds: f float, i int, v vector, m matrix, t bivariate table (2 x n),
# l... a list of the following kind (ll.. a list of lists, lll. three levels).
# The axis letters at the end of an argument name (X, Z, K, E, Y) give the
# size of each nesting level: g_ZK is a list over stages of vectors over terms.

SIGNATURES = """
math.interp1d_linear.f(x_Y:v, y_Y:v, x:f) -> f
math.interp1d_linear.f_X(x_Y:v, y_Y:v, x_X:v) -> v
math.interp1d_log10x.f(x_Y:v, y_Y:v, x:f) -> f
math.interp1d_log10x.f_X(x_Y:v, y_Y:v, x_X:v) -> v
math.interp1d_log10xy.f(x_Y:v, y_Y:v, x:f) -> f
math.interp1d_log10xy.f_X(x_Y:v, y_Y:v, x_X:v) -> v
math.interp1d_log10y.f(x_Y:v, y_Y:v, x:f) -> f
math.interp1d_log10y.f_X(x_Y:v, y_Y:v, x_X:v) -> v
math.interp1d_nearest.f(x_Y:v, y_Y:v, x:f) -> f
math.interp1d_nearest.f_X(x_Y:v, y_Y:v, x_X:v) -> v
math.cauchy_lorentz_distribution.P_X(x_X:v, x_0:f, gamma:f) -> v
math.normal_distribution.P_X(x_X:v, x_0:f, sigma:f) -> v
math.maxwell_boltzmann_distribution.P_v_X(v_X:v, T_X:v, m:f) -> v
math.trapezoid.F_dx(y_X:v, dx:f) -> f
math.trapezoid.F(y_X:v, x_X:v) -> f
math.voigt_function_tasitsiomi.H_X(u_X:v, a:f) -> v
math.voigt_function.H_X(u_X:v, a:f, Y:i) -> v
math.voigt_profile.V_E(H_E:v, sigma:f) -> v
optics.absorption_coefficient.alpha_nu_E(n:f, g_j:f, g_i:f, nu_ij:f, A_ji:f, H_E:v) -> v
optics.absorption_coefficient.alpha_nu_XE(n_X:v, g_j:f, g_i:f, nu_ij:f, A_ji:f, H_E:v) -> m
optics.doppler_line_width.Delta_nu_D_X(T_X:v, m_i:f, nu_ij:f) -> v
optics.natural_line_width.Delta_nu_L(A_ji:f) -> f
optics.optical_depth.tau(x_X:v, alpha_nu_X:v) -> f
optics.optical_depth.tau_E(x_X:v, alpha_nu_XE:m) -> v
population.balance_equation.Q_KK(S_KK:m) -> m
population.balance_equation.P_KK(Q_KK:m, Delta_t:f) -> m
population.balance_equation.p_t_plus_Delta_t_K(p_K:v, P_KK:m) -> v
population.balance_equation.p_K(n_ZK:lv) -> v
population.balance_equation.S_KK(R_ij_ZKK:lm, R_ji_ZKK:lm, R_ik_ZK:lv, R_ki_ZK:lv) -> m
population.balance_equation.n_t_plus_Delta_t_ZK(n_ZK:lv, R_ij_ZKK:lm, R_ji_ZKK:lm, R_ik_ZK:lv, R_ki_ZK:lv, Delta_t:f) -> lv
population.balance_equation.n_t_plus_Delta_t_XZK(x_X:v, n_t_XZK:llv, R_ij_XZKK:llm, R_ji_XZKK:llm, R_ik_XZK:llv, R_ki_XZK:llv, Delta_t:f) -> llv
population.boltzmann_distribution.n_K(T:f, g_K:v, E_K:v) -> v
population.boltzmann_distribution.n_ZK(T:f, g_ZK:lv, E_ZK:lv) -> lv
population.boltzmann_distribution.n_XZK(T_X:v, g_ZK:lv, E_ZK:lv) -> llv
population.saha_ionization_equation.Sigma_Z(T:f, g_ZK:lv, E_ZK:lv) -> v
population.saha_ionization_equation.Phi_Z(T:f, I_Z:v, g_ZK:lv, E_ZK:lv) -> v
population.saha_ionization_equation.Pi_Z(T:f, N_e:f, I_Z:v, g_ZK:lv, E_ZK:lv) -> v
population.saha_ionization_equation.Sigma_Pi(T:f, N_e:f, I_Z:v, g_ZK:lv, E_ZK:lv) -> f
population.saha_ionization_equation.N_Z(T:f, N_e:f, I_Z:v, g_ZK:lv, E_ZK:lv) -> v
population.saha_ionization_equation.n_ZK(n_ZK:lv, T:f, N_e:f, I_Z:v, g_ZK:lv, E_ZK:lv) -> lv
population.saha_ionization_equation.n_XZK(n_XZK:llv, T_X:v, N_e_X:v, I_Z:v, g_ZK:lv, E_ZK:lv) -> llv
thermodynamics.cooling_function.Lambda(n_K:v, R_KK:m, E_K:v) -> f
thermodynamics.cooling_function.Lambda_X(x_X:v, n_XK:lv, R_XKK:lm, E_K:v) -> v
thermodynamics.cooling_function.Lambda_ZX(x_X:v, n_XZK:llv, R_XZKK:llm, E_ZK:lv) -> lv
thermodynamics.cooling_rate_approximation.L_X(Lambda_vs_T:m, T_X:v, N_e_X:v, N_A_X:v) -> v
thermodynamics.cooling_rate.L(n_K:v, R_KK:m, E_K:v) -> f
thermodynamics.cooling_rate.L_X(x_X:v, n_XK:lv, R_XKK:lm, E_K:v) -> v
thermodynamics.cooling_rate.L_ZX(x_X:v, n_XZK:llv, R_XZKK:llm, E_ZK:lv) -> lv
thermodynamics.heating_rate.H(n_K:v, R_KK:m, E_K:v) -> f
thermodynamics.heating_rate.H_X(x_X:v, n_XK:lv, R_XKK:lm, E_K:v) -> v
thermodynamics.heating_rate.H_ZX(x_X:v, n_XZK:llv, R_XZKK:llm, E_ZK:lv) -> lv
transition.collisional_deexcitation.R_x_z_ji(T:f, R_ij:f, g_i:f, g_j:f, E_ij:f) -> f
transition.collisional_deexcitation.R_KK(T:f, R_KK:m, g_K:v, E_K:v) -> m
transition.collisional_deexcitation.R_ZKK(T:f, R_ZKK:lm, g_ZK:lv, E_ZK:lv) -> lm
transition.collisional_deexcitation.R_XZKK(T_X:v, R_XZKK:llm, g_ZK:lv, E_ZK:lv) -> llm
transition.collisional_excitation.R_ij(T:f, N_e:f, g_i:f, E_ij:f, f_vs_T:t) -> f
transition.collisional_excitation.R_KK(T:f, N_e:f, g_K:v, E_K:v, f_vs_T_KK:llt) -> m
transition.collisional_excitation.R_ZKK(T:f, N_e:f, g_ZK:lv, E_ZK:lv, f_vs_T_ZKK:lllt) -> lm
transition.collisional_excitation.R_XZKK(T_X:v, N_e_X:v, g_ZK:lv, E_ZK:lv, f_vs_T_ZKK:lllt) -> llm
transition.collisional_ionization.R_ik(sigma_vs_v:t, f_vs_v:t, v_ij:f, N_e:f) -> f
transition.collisional_ionization.R_K(sigma_vs_v_K:lt, f_vs_v:t, v_K:v, N_e:f) -> v
transition.collisional_ionization.R_ZK(sigma_vs_v_ZK:llt, f_vs_v:t, v_ZK:lv, N_e:f) -> lv
transition.collisional_ionization.R_XZK(sigma_vs_v_ZK:llt, f_vs_v:t, v_ZK:lv, N_e_X:v) -> llv
transition.photoexcitation_lorentz.R_ij(g_i:f, g_j:f, E_ij:f, A_ji:f, F_lambda_vs_lambda:t, tau:f) -> f
transition.photoexcitation_lorentz.R_KK(g_K:v, E_K:v, A_KK:m, F_lambda_vs_lambda:t, tau:f) -> m
transition.photoexcitation_lorentz.R_ZKK(g_ZK:lv, E_ZK:lv, A_ZKK:lm, F_lambda_vs_lambda:t, tau:f) -> lm
transition.photoexcitation_lorentz.R_XZKK(x_X:v, g_ZK:lv, E_ZK:lv, A_ZKK:lm, F_lambda_vs_lambda:t, tau_X:v) -> llm
transition.photoionization.R_ik(sigma_vs_nu:t, F_lambda_vs_lambda:t, tau:f) -> f
transition.photoionization.R_K(sigma_vs_nu_K:lt, F_lambda_vs_lambda:t, tau:f) -> v
transition.photoionization.R_ZK(sigma_vs_nu_ZK:llt, F_lambda_vs_lambda:t, tau:f) -> lv
transition.photoionization.R_XZK(x_X:v, sigma_vs_nu_ZK:llt, F_lambda_vs_lambda:t, tau_X:v) -> llv
transition.radiative_recombination.R_ZK(R_ZK:lv, T:f, I_Z:v, g_ZK:lv, E_ZK:lv) -> lv
transition.radiative_recombination.R_XZK(R_XZK:llv, T_X:v, I_Z:v, g_ZK:lv, E_ZK:lv) -> llv
transition.spontaneous_emission.R_ji(f_ij:f, g_i:f, g_j:f, E_ij:f) -> f
transition.spontaneous_emission.R_KK(f_KK:m, g_K:v, E_K:v) -> m
transition.spontaneous_emission.R_ZKK(f_ZKK:lm, g_ZK:lv, E_ZK:lv) -> lm
transition.spontaneous_emission.R_XZKK(x_X:v, f_ZKK:lm, g_ZK:lv, E_ZK:lv) -> llm
transition.three_body_recombination.R_ZK(R_ZK:lv, T:f, I_Z:v, g_ZK:lv, E_ZK:lv) -> lv
transition.three_body_recombination.R_XZK(R_XZK:llv, T_X:v, I_Z:v, g_ZK:lv, E_ZK:lv) -> llv
"""

_SIGNATURE = re.compile(r"^([\w.]+)\((.*)\) -> (\w+)$")


@dataclass(frozen=True)
class Function:
    path: str
    args: tuple  # ((name, kind), ...)
    result: str

    @property
    def names(self):
        return [name for name, _ in self.args]


def _parse(text):
    functions = []
    for line in text.strip().splitlines():
        path, args, result = _SIGNATURE.match(line.strip()).groups()
        pairs = tuple(tuple(a.strip().split(":")) for a in args.split(","))
        functions.append(Function(path, pairs, result))
    return functions


FUNCTIONS = _parse(SIGNATURES)
BY_PATH = {f.path: f for f in FUNCTIONS}


def resolve(path, root=ovinta):
    obj = root
    for part in path.split("."):
        obj = getattr(obj, part)
    return obj


def available(path):
    try:
        resolve(path)
        return True
    except AttributeError:
        return False


# --------------------------------------------------------------------------
# Objects that cannot travel through pickle are sent as tags and built in the
# child: ("__tag__", name, payload).

TAG = "__tag__"


def tag(name, payload=None):
    return (TAG, name, payload)


# --------------------------------------------------------------------------
# The child interpreter that makes the calls.

_CHILD = r'''
import faulthandler, gc, os, pickle, struct, sys
faulthandler.enable()
_in = os.fdopen(0, "rb", buffering=0)
_out = os.fdopen(os.dup(1), "wb", buffering=0)
os.dup2(2, 1)  # stray prints of the extension must not break the protocol
import numpy as np
import ovinta

TAG = "__tag__"

def build(value):
    if isinstance(value, tuple) and len(value) == 3 and value[0] == TAG:
        name, payload = value[1], value[2]
        if name == "object":
            return object()
        if name == "generator":
            items = [build(v) for v in payload]
            return (v for v in items)
        if name == "iterator":
            return iter([build(v) for v in payload])
        if name == "set":
            return set(payload)
        if name == "frozenset":
            return frozenset(payload)
        if name == "dict_keys":
            return dict.fromkeys(payload).keys()
        if name == "dict_values":
            return {i: build(v) for i, v in enumerate(payload)}.values()
        if name == "dict":
            return {"a": build(payload)}
        if name == "tuple":
            return tuple(build(v) for v in payload)
        if name == "range":
            return range(*payload)
        if name == "fortran":
            return np.asfortranarray(payload)
        if name == "strided":
            a = np.asarray(payload)
            return np.repeat(a, 2, axis=a.ndim - 1)[..., ::2] if a.ndim else a
        if name == "reversed_view":
            return np.asarray(payload)[::-1]
        if name == "readonly":
            a = np.array(payload)
            a.setflags(write=False)
            return a
        if name == "matrix":
            return np.asmatrix(payload)
        if name == "masked":
            return np.ma.masked_invalid(np.asarray(payload, dtype=float))
        if name == "memoryview":
            return memoryview(np.ascontiguousarray(payload, dtype=float))
        if name == "bytearray":
            return bytearray(payload)
        raise RuntimeError("unknown tag " + repr(name))
    if isinstance(value, list):
        return [build(v) for v in value]
    if isinstance(value, np.ndarray):
        # Unpickling keeps one object for an array that occurs twice in the
        # arguments; a copy per occurrence keeps every argument's references
        # its own (an exhausted generator must not release a counted array).
        return value.copy(order="K")
    return value

def reference_counts(held):
    """Reference counts of the held objects, always taken in this one frame."""
    return [sys.getrefcount(x) for x in held]

def snapshot(value):
    if isinstance(value, np.ndarray):
        return ("a", value.dtype.str, value.shape, value.tobytes())
    if isinstance(value, (list, tuple)):
        return (type(value).__name__, [snapshot(v) for v in value])
    if isinstance(value, float):
        return ("f", struct.pack("<d", value))
    return ("o", repr(type(value)))

def arrays_of(value, out):
    if isinstance(value, np.ndarray):
        out.append(value)
    elif isinstance(value, (list, tuple)):
        for v in value:
            arrays_of(v, out)
    return out

def describe(value):
    if isinstance(value, float):
        return ("f",)
    if isinstance(value, np.ndarray):
        return ("a", value.dtype.str, value.shape, bool(value.flags.writeable))
    if isinstance(value, list):
        return ("l", [describe(v) for v in value])
    return ("?", type(value).__module__ + "." + type(value).__qualname__)

def run(path, style, args, names):
    fn = ovinta
    for part in path.split("."):
        fn = getattr(fn, part)
    built = [build(a) for a in args]
    before = [snapshot(a) for a in built]
    # a generator holds its items until it is consumed: no count is stable then
    lazy = any(isinstance(a, tuple) and len(a) == 3 and a[0] == TAG
               and a[1] in ("generator", "iterator") for a in args)
    counted = [i for i, a in enumerate(built) if isinstance(a, (np.ndarray, list)) and not lazy]
    # Our own references to the counted arguments, counted before and after
    # the call by the same function, with the cyclic collector held off so
    # that nothing but the call can change a count in between.
    held = [built[i] for i in counted]
    gc.disable()
    try:
        refs = reference_counts(held)
        if style == "keywords":
            result = fn(**dict(zip(names, built)))
        else:
            result = fn(*built)
        refs_after = reference_counts(held)
    finally:
        gc.enable()
    for i in range(len(built)):
        if snapshot(built[i]) != before[i]:
            return ("modified", names[i] if i < len(names) else str(i))
    for i, was, now in zip(counted, refs, refs_after):
        if was != now:
            return ("refcount", names[i] if i < len(names) else str(i), was, now)
    produced = arrays_of(result, [])
    for i, a in enumerate(produced):
        for b in produced[i + 1:]:
            if np.shares_memory(a, b):
                return ("aliased", "two result arrays share memory")
        for b in arrays_of(built, []):
            if np.shares_memory(a, b):
                return ("aliased", "a result array shares memory with an argument")
    return ("ok", describe(result))

def main():
    while True:
        head = _in.read(4)
        if len(head) < 4:
            return
        (size,) = struct.unpack("<I", head)
        data = b""
        while len(data) < size:
            chunk = _in.read(size - len(data))
            if not chunk:
                return
            data += chunk
        path, style, args, names = pickle.loads(data)
        try:
            outcome = run(path, style, args, names)
        except BaseException as e:  # classified by the parent
            outcome = ("raised", type(e).__module__ + "." + type(e).__qualname__, str(e))
        payload = pickle.dumps(outcome)
        _out.write(struct.pack("<I", len(payload)) + payload)

main()
'''


class Crash(Exception):
    """The child died (signal or sanitizer abort) or hung while making a call."""


class Worker:
    """A child interpreter that makes calls one at a time and survives nothing fatal."""

    def __init__(self, timeout=None):
        self.timeout = timeout or float(os.environ.get("OVINTA_FUZZ_CALL_TIMEOUT", "60"))
        self.process = None
        self.stderr = None
        self.calls = 0
        self.crashes = 0
        self.history = []  # the calls this child made, latest last (a heap
        # corruption may only bring the child down some calls later)

    def start(self):
        self.stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [sys.executable, "-c", _CHILD],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=self.stderr,
            env=dict(os.environ),
        )

    def stop(self):
        if self.process is not None:
            try:
                self.process.stdin.close()
            except OSError:
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None

    def _recent(self):
        lines = ["calls made by this child, latest last:"]
        for path, style, args in self.history:
            lines.append(f"  {path}({style}) {_short(args)}")
        self.history = []
        return "\n".join(lines)

    def _stderr_tail(self, limit=4000):
        self.stderr.seek(0)
        text = self.stderr.read().decode(errors="replace")
        return text[-limit:]

    def _read(self, n, deadline):
        data = b""
        fd = self.process.stdout.fileno()
        while len(data) < n:
            remaining = deadline - _now()
            if remaining <= 0:
                raise TimeoutError
            ready, _, _ = select.select([fd], [], [], remaining)
            if not ready:
                raise TimeoutError
            chunk = os.read(fd, n - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def _died(self, path):
        code = self.process.returncode
        self.crashes += 1
        how = f"killed by {signal.Signals(-code).name}" if code < 0 else f"exit status {code}"
        tail = self._stderr_tail()
        self.process = None
        return Crash(f"child interpreter {how} in {path}\n{tail}\n{self._recent()}")

    def call(self, path, style, args, names):
        if self.process is not None and self.process.poll() is not None:
            # it answered the previous call and died afterwards
            raise self._died("the calls below, after answering the last")
        if self.process is None:
            self.start()
        payload = pickle.dumps((path, style, args, names))
        self.calls += 1
        self.history = (self.history + [(path, style, args)])[-4:]
        deadline = _now() + self.timeout
        try:
            self.process.stdin.write(struct.pack("<I", len(payload)) + payload)
            self.process.stdin.flush()
            (size,) = struct.unpack("<I", self._read(4, deadline))
            return pickle.loads(self._read(size, deadline))
        except (EOFError, BrokenPipeError):
            self.process.wait()
            raise self._died(path) from None
        except TimeoutError:
            self.process.kill()
            self.process.wait()
            self.process = None
            self.crashes += 1
            raise Crash(f"{path} did not return within {self.timeout} s") from None


def _short(value, limit=600):
    with np.printoptions(threshold=20, linewidth=200):
        text = repr(value)
    return text if len(text) <= limit else text[:limit] + " ..."


def _now():
    return time.monotonic()


_WORKER = None


def worker():
    global _WORKER
    if _WORKER is None:
        _WORKER = Worker()
    return _WORKER


# --------------------------------------------------------------------------
# Generated values.

NASTY = [0.0, -0.0, 1.0, -1.0, math.nan, math.inf, -math.inf, 5e-324, 1e-300,
         1e300, 1.7976931348623157e308, -1e5, 1e-9, 2.0]

FLOATS = st.one_of(
    st.floats(1e-3, 1e4),
    st.floats(1e-3, 1e4),
    st.sampled_from(NASTY),
    st.floats(allow_nan=True, allow_infinity=True),
)

ORDERS = ["ascending", "ascending", "as drawn", "descending", "repeated"]


@functools.lru_cache(maxsize=None)
def _int(lo, hi):
    return st.integers(lo, hi)


BOOL = st.booleans()


def pick(draw, options):
    """One of `options` (shrinks towards the first)."""
    return options[draw(_int(0, len(options) - 1))]


def _numbers(seed, n):
    """n doubles from a seeded mix: plausible magnitudes, the awkward values of
    NASTY, and arbitrary bit patterns (every NaN payload, subnormals ...)."""
    rng = np.random.default_rng(seed)
    plausible = 10.0 ** rng.uniform(-3, 4, n)
    nasty = np.array(NASTY)[rng.integers(0, len(NASTY), n)]
    bits = rng.integers(0, 2 ** 64, n, dtype=np.uint64, endpoint=False).view(np.float64)
    pick = rng.uniform(size=n)
    return np.where(pick < 0.6, plausible, np.where(pick < 0.85, nasty, bits))


@functools.lru_cache(maxsize=None)
def vectors(n):
    return _vectors(n)


@st.composite
def _vectors(draw, n, order=None):
    values = _numbers(draw(_int(0, 2 ** 32 - 1)), n)
    order = order or pick(draw, ORDERS)
    ordered = np.sort(values)  # NaN last
    if order == "ascending":
        values = ordered
    elif order == "descending":
        values = ordered[::-1].copy()
    elif order == "repeated" and n >= 2:
        i = draw(_int(0, n - 2))
        values = ordered
        values[i + 1] = values[i]
    return values


@functools.lru_cache(maxsize=None)
def matrices(rows, cols):
    return _matrices(rows, cols)


@st.composite
def _matrices(draw, rows, cols):
    if rows * cols == 0:
        return np.zeros((rows, cols))
    return _numbers(draw(_int(0, 2 ** 32 - 1)), rows * cols).reshape(rows, cols)


@functools.lru_cache(maxsize=None)
def tables(rows=2):
    return _tables(rows)


@st.composite
def _tables(draw, rows=2):
    n = pick(draw, [0, 1, 2, 3, 4, 6])
    x = draw(vectors(n))
    rng = np.random.default_rng(draw(_int(0, 2 ** 32 - 1)))
    y = np.where(rng.uniform(size=n) < 0.8, 10.0 ** rng.uniform(-20, 3, n),
                 np.array(NASTY)[rng.integers(0, len(NASTY), n)])
    table = np.zeros((rows, n))
    if n:
        table[0] = x
        table[1] = y
    return table


@st.composite
def _sizes(draw):
    """Sizes of one consistent call: points X, stages Z with K_z terms each,
    a term count K, profile nodes E and interpolation samples Y."""
    Z = pick(draw, [1, 2, 2, 3, 0])
    return {
        "X": pick(draw, [1, 2, 3, 0]),
        "Z": Z,
        "Ks": [pick(draw, [1, 2, 3, 4, 0]) for _ in range(Z)],
        "K": pick(draw, [2, 3, 1, 4, 0]),
        "E": pick(draw, [3, 1, 2, 5, 0]),
        "Y": pick(draw, [3, 2, 5, 1, 8, 0]),
    }


SIZES = _sizes()


def _axes(name):
    """The axis letters that end an argument name (g_ZK -> "ZK")."""
    last = name.rsplit("_", 1)[-1]
    return last if last and set(last) <= set("XZKEY") and "_" in name else ""


def consistent(draw, name, kind, dims, table_pool):
    """A value of `kind` whose every level has the size its axis letter asks for."""
    axes = _axes(name)

    def build(kind, axes, stage):
        depth = kind.count("l")
        leaf = kind[depth:]
        if depth:
            letter = axes[0]
            if letter == "Z":
                entries = [build(kind[1:], axes[1:], z) for z in range(dims["Z"])]
                # ionization and recombination lists leave the last stage empty
                if leaf == "v" and axes[1:] == "K" and name.startswith("R_") and entries:
                    if draw(BOOL):
                        entries[-1] = np.zeros(0)
                return entries
            count = _count(letter, dims, stage)
            return [build(kind[1:], axes[1:], stage) for _ in range(count)]
        if leaf == "f":
            return draw(FLOATS)
        if leaf == "i":
            return draw(_int(-3, 40))
        if leaf == "t":
            return table_pool[draw(_int(0, len(table_pool) - 1))]
        if leaf == "v":
            return draw(vectors(_count(axes[0], dims, stage) if axes else 3))
        if leaf == "m":
            if name == "Lambda_vs_T":
                return draw(tables(rows=pick(draw, [2, 2, 3])))
            if len(axes) == 2:
                return draw(matrices(_count(axes[0], dims, stage), _count(axes[1], dims, stage)))
            return draw(matrices(2, 2))
        raise AssertionError(kind)

    return build(kind, axes, None)


def _count(letter, dims, stage):
    if letter == "K":
        return dims["Ks"][stage] if stage is not None else dims["K"]
    return dims[letter]


# --------------------------------------------------------------------------
# Breaking a value.

def _leaf_kind(kind):
    return kind.lstrip("l")


WRONG_OBJECTS = [None, "abc", b"ab", tag("object"), complex(1, 2), tag("dict", 1.0),
                 [["a"]], np.array(["x", "y"]), [None, 1.0], tag("memoryview", [1.0, 2.0])]


def broken(draw, value, kind):
    """`value` of `kind` changed in one way that a caller might get wrong."""
    if not isinstance(value, (float, int, list, np.ndarray)) or isinstance(value, bool):
        return pick(draw, WRONG_OBJECTS)  # already broken: break it once more
    if kind == "f":
        return pick(draw, [
            1, True, np.float64(2.5), np.float32(1.5), np.int64(3), 10 ** 400, -(10 ** 400),
            "1.0", None, np.ones(2), [1.0], np.array(1.0), tag("object"), complex(1, 0),
        ])
    if kind == "i":
        return pick(draw, [
            2.0, 2.5, True, 10 ** 30, -(2 ** 31) - 1, 2 ** 31, -1, 0, 1, 2 ** 20, np.int64(7),
            "10", None, [10],
        ])
    choice = pick(draw, ["wrong object", "array form", "size", "size",
                                   "depth", "entry" if kind.startswith("l") else "size"])
    if choice == "wrong object":
        return pick(draw, WRONG_OBJECTS)
    if kind.startswith("l") and isinstance(value, list):
        return _broken_list(draw, value, kind)
    if not isinstance(value, np.ndarray) or value.dtype != float:
        return pick(draw, WRONG_OBJECTS)
    return _broken_array(draw, value, kind, choice)


def _broken_array(draw, a, kind, choice):
    a = np.asarray(a, dtype=float)
    if a.ndim not in (1, 2):
        return pick(draw, [a.ravel(), np.zeros(0), np.squeeze(a), a])
    if choice == "array form":
        how = pick(draw, [
            "int", "bool", "float32", "complex", "object", "fortran", "strided", "reversed",
            "readonly", "matrix", "masked", "list", "tuple", "generator", "0-d", "3-d",
        ])
        if how == "int":
            return np.clip(np.nan_to_num(a), -1e9, 1e9).astype(np.int64)
        if how == "bool":
            return a != 0
        if how == "float32":
            with np.errstate(over="ignore"):
                return a.astype(np.float32)
        if how == "complex":
            return a.astype(complex)
        if how == "object":
            return a.astype(object)
        if how in ("fortran", "strided", "readonly", "matrix", "masked"):
            return tag(how, a) if how != "matrix" or a.ndim <= 2 else a
        if how == "reversed":
            return tag("reversed_view", a)
        if how == "list":
            return a.tolist()
        if how == "tuple":
            return tag("tuple", a.tolist())
        if how == "generator":
            return tag("generator", a.tolist())
        if how == "0-d":
            return np.array(a.ravel()[0] if a.size else 1.0)
        return a.reshape((1,) + a.shape + (1,))
    if choice == "depth":
        return pick(draw, [[a], [a.tolist()], a.ravel()[0] if a.size else 1.0,
                                     a.ravel(), a.reshape(-1, 1), a.reshape(1, -1)])
    # sizes
    how = pick(draw, ["grow", "shrink", "empty", "transpose", "rows", "ragged"])
    if how == "ragged":
        rows = a.tolist() if a.ndim == 2 else [a.tolist(), []]
        if a.ndim == 2 and rows:
            rows[0] = rows[0] + [1.0]
        return rows
    if a.ndim == 1:
        if how == "grow":
            return np.append(a, 1.0)
        if how == "shrink" and a.size:
            return a[:-1].copy()
        return np.zeros(0)
    if how == "grow":
        return np.hstack([a, np.ones((a.shape[0], 1))])
    if how == "shrink" and a.shape[1]:
        return a[:, :-1].copy()
    if how == "transpose":
        return a.T.copy()
    if how == "rows":
        return np.vstack([a, np.ones((1, a.shape[1]))]) if a.shape[0] < 4 else a[:1].copy()
    return np.zeros((a.shape[0], 0)) if kind in ("t", "m") and draw(BOOL) else np.zeros((0, 0))


def _broken_list(draw, value, kind):
    inner = kind[1:]
    how = pick(draw, ["drop", "add", "empty", "unwrap", "wrap", "entry", "entry",
                                "tuple", "generator", "set", "dict_values", "string", "array"])
    value = list(value)
    if how == "drop" and value:
        del value[draw(_int(0, len(value) - 1))]
        return value
    if how == "add":
        extra = value[0] if value else (np.zeros(0) if _leaf_kind(kind) != "t" else np.zeros((2, 0)))
        return value + [extra]
    if how == "empty":
        return []
    if how == "unwrap":
        return value[0] if value else np.zeros(0)
    if how == "wrap":
        return [value]
    if how == "entry" and value:
        i = draw(_int(0, len(value) - 1))
        value[i] = broken(draw, value[i], inner)
        return value
    if how == "tuple":
        return tag("tuple", value)
    if how == "generator":
        return tag("generator", value)
    if how == "dict_values":
        return tag("dict_values", value)
    if how == "set" and inner == "v":
        try:
            return tag("set", [tuple(float(x) for x in np.asarray(v, dtype=float).ravel())
                               for v in value])
        except (TypeError, ValueError):
            return value
    if how == "string":
        return "ZK"
    if how == "array" and inner in ("v", "m"):
        try:
            return np.array(value, dtype=float)
        except (TypeError, ValueError):
            return value
    return value


# --------------------------------------------------------------------------
# One generated call.

@st.composite
def calls(draw, function):
    dims = draw(SIZES)
    pool = [draw(tables()) for _ in range(draw(_int(1, 3)))]
    values = [consistent(draw, name, kind, dims, pool) for name, kind in function.args]
    changes = pick(draw, [0, 0, 1, 1, 2])
    for _ in range(changes):
        i = draw(_int(0, len(values) - 1))
        values[i] = broken(draw, values[i], function.args[i][1])
    style = pick(draw, ["positional", "positional", "keywords"])
    names = function.names
    if function.path == "math.voigt_function.H_X" and draw(BOOL):
        values, names = values[:2], names[:2]  # Y takes its default of 1000
    return style, values, names


# --------------------------------------------------------------------------
# The documented shape of a result, worked out from the arguments as the
# binding library converts them. Unknown lengths (an argument that is a
# generator, a set ...) are None and not compared.

class Unknown(Exception):
    pass


def _plain(a):
    if isinstance(a, tuple) and len(a) == 3 and a[0] == TAG:
        if a[1] in ("fortran", "strided", "reversed_view", "readonly", "tuple"):
            return a[2]
        raise Unknown
    if isinstance(a, np.ndarray) and a.dtype.kind not in "fiub":
        raise Unknown
    return a


def V(a):
    """Length of a Vector argument."""
    a = np.asarray(_plain(a), dtype=float)
    if a.ndim == 1:
        return a.shape[0]
    if a.ndim == 2 and 1 in a.shape:
        return a.size
    raise Unknown


def M(a):
    """Shape of a Matrix argument."""
    a = np.asarray(_plain(a), dtype=float)
    if a.ndim == 2:
        return a.shape
    raise Unknown


def L(a):
    """Entries of a list argument."""
    a = _plain(a)
    if isinstance(a, (list, tuple)):
        return list(a)
    raise Unknown


def vec(n):
    return ("v", n)


def mat(r, c):
    return ("m", r, c)


def lst(items):
    return ("l", list(items))


def _ionization(entries, count):
    """Per-element ionization and recombination lists: `count` stages, the last empty."""
    return lst([vec(V(entries[z])) for z in range(count - 1)] + ([vec(0)] if count else []))


def _points(n, one):
    return lst([one(x) for x in range(n)])


def expected(function, a):
    """The documented result shape for arguments `a` (a dict by name)."""
    p = function.path
    leaf, name = p.rsplit(".", 2)[1:]
    if function.result == "f":
        return ("f",)
    if p.startswith("math."):
        first = {"P_v_X": "v_X", "H_X": "u_X", "V_E": "H_E"}.get(name, "x_X")
        return vec(V(a[first]))
    table = {
        "optics.absorption_coefficient.alpha_nu_E": lambda: vec(V(a["H_E"])),
        "optics.absorption_coefficient.alpha_nu_XE": lambda: mat(V(a["n_X"]), V(a["H_E"])),
        "optics.doppler_line_width.Delta_nu_D_X": lambda: vec(V(a["T_X"])),
        "optics.optical_depth.tau_E": lambda: vec(M(a["alpha_nu_XE"])[1]),
        "population.balance_equation.Q_KK": lambda: mat(M(a["S_KK"])[1], M(a["S_KK"])[0]),
        "population.balance_equation.P_KK": lambda: mat(*M(a["Q_KK"])),
        "population.balance_equation.p_t_plus_Delta_t_K": lambda: vec(M(a["P_KK"])[0]),
        "population.balance_equation.p_K": lambda: vec(sum(V(v) for v in L(a["n_ZK"]))),
        "population.balance_equation.S_KK": lambda: (
            lambda n: mat(n, n))(sum(M(m)[0] for m in L(a["R_ij_ZKK"]))),
        "population.balance_equation.n_t_plus_Delta_t_ZK": lambda: lst(
            vec(V(v)) for v in L(a["n_ZK"])),
        "population.balance_equation.n_t_plus_Delta_t_XZK": lambda: _points(
            V(a["x_X"]), lambda x: lst(vec(V(v)) for v in L(L(a["n_t_XZK"])[x]))),
        "population.boltzmann_distribution.n_K": lambda: vec(V(a["g_K"])),
        "population.boltzmann_distribution.n_ZK": lambda: lst(vec(V(g)) for g in L(a["g_ZK"])),
        "population.boltzmann_distribution.n_XZK": lambda: _points(
            V(a["T_X"]), lambda x: lst(vec(V(g)) for g in L(a["g_ZK"]))),
        "population.saha_ionization_equation.Sigma_Z": lambda: vec(len(L(a["g_ZK"]))),
        "population.saha_ionization_equation.n_ZK": lambda: lst(
            vec(V(L(a["n_ZK"])[z])) for z in range(V(a["I_Z"]))),
        "population.saha_ionization_equation.n_XZK": lambda: _points(
            V(a["T_X"]), lambda x: lst(vec(V(L(L(a["n_XZK"])[x])[z])) for z in range(V(a["I_Z"])))),
        "thermodynamics.cooling_rate_approximation.L_X": lambda: vec(V(a["T_X"])),
    }
    if p in table:
        return table[p]()
    if p.startswith("population.saha_ionization_equation."):
        return vec(V(a["I_Z"]))
    if p.startswith("thermodynamics."):
        if name.endswith("_ZX"):
            return lst(vec(V(a["x_X"])) for _ in L(a["E_ZK"]))
        return vec(V(a["x_X"]))
    # transition
    square = lambda g: mat(V(g), V(g))  # noqa: E731
    if name == "R_KK":
        return square(a["g_K"])
    if name == "R_ZKK":
        return lst(square(g) for g in L(a["g_ZK"]))
    if name == "R_XZKK":
        points = a["T_X"] if "T_X" in a else a["x_X"]
        return _points(V(points), lambda x: lst(square(g) for g in L(a["g_ZK"])))
    if leaf in ("radiative_recombination", "three_body_recombination"):
        if name == "R_ZK":
            return _ionization(L(a["R_ZK"]), V(a["I_Z"]))
        return _points(V(a["T_X"]), lambda x: _ionization(L(L(a["R_XZK"])[x]), V(a["I_Z"])))
    tables_ = "sigma_vs_v" if leaf == "collisional_ionization" else "sigma_vs_nu"
    if name == "R_K":
        return vec(len(L(a[tables_ + "_K"])))
    per_element = lambda: lst(  # noqa: E731
        [vec(len(L(t))) for t in L(a[tables_ + "_ZK"])[:-1]]
        + ([vec(0)] if L(a[tables_ + "_ZK"]) else []))
    if name == "R_ZK":
        return per_element()
    points = a["N_e_X"] if leaf == "collisional_ionization" else a["x_X"]
    return _points(V(points), lambda x: per_element())


def _kind_matches(described, kind):
    if kind == "f":
        return described[0] == "f"
    if kind in ("v", "m"):
        return described[0] == "a" and len(described[2]) == (1 if kind == "v" else 2)
    return described[0] == "l" and all(_kind_matches(d, kind[1:]) for d in described[1])


def _shape_matches(described, want):
    if want[0] == "f":
        return described[0] == "f"
    if want[0] == "v":
        return described[0] == "a" and described[2] == (want[1],)
    if want[0] == "m":
        return described[0] == "a" and described[2] == (want[1], want[2])
    return (described[0] == "l" and len(described[1]) == len(want[1])
            and all(_shape_matches(d, w) for d, w in zip(described[1], want[1])))


def _arrays(described):
    if described[0] == "a":
        yield described
    elif described[0] == "l":
        for d in described[1]:
            yield from _arrays(d)


_DOTTED = re.compile(r"\b[a-z_0-9]+\.[a-z_0-9]+\.[A-Za-z_0-9]+\b")


def check_outcome(function, values, names, outcome):
    """Fails unless `outcome` is an allowed result of the call."""
    what = outcome[0]
    if what == "raised":
        kind, message = outcome[1], outcome[2]
        if kind == "builtins.TypeError":
            return "TypeError"
        assert kind == "builtins.ValueError", (
            f"{function.path} raised {kind}: {message}")
        assert _DOTTED.search(message), (
            f"{function.path}: ValueError message names no function: {message!r}")
        said = message.split(": ", 1)[1].split() if ": " in message else [""]
        named = said[0] if said else ""
        assert named and any(named == n or n.startswith(named + "_") or named.startswith(n + "[")
                             for n in function.names), (
            f"{function.path}: ValueError message names no argument of the call: {message!r}")
        return "ValueError"
    assert what == "ok", f"{function.path}: {outcome}"
    described = outcome[1]
    assert _kind_matches(described, function.result), (
        f"{function.path} returned {described}, expected kind {function.result}")
    for array in _arrays(described):
        assert array[1] == "<f8", f"{function.path}: result dtype {array[1]}"
        assert array[3], f"{function.path}: result array is read-only"
    try:
        want = expected(function, dict(zip(names, values)))
    except (Unknown, IndexError, KeyError, ValueError, TypeError):
        return "returned"
    assert _shape_matches(described, want), (
        f"{function.path} returned {described}, documented shape {want}")
    return "returned"


OUTCOMES = collections.Counter()  # (path, "returned" | "TypeError" | "ValueError")


def make_call(function, style, values, names):
    outcome = worker().call(function.path, style, values, names)
    verdict = check_outcome(function, values, names, outcome)
    OUTCOMES[function.path, verdict] += 1
    return verdict


# --------------------------------------------------------------------------
# The tests.

CI_EXAMPLES = int(os.environ.get("OVINTA_FUZZ_EXAMPLES", "30"))
LONG_EXAMPLES = int(os.environ.get("OVINTA_FUZZ_LONG_EXAMPLES", "1500"))

_COMMON = dict(deadline=None, database=None,
               suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large,
                                      HealthCheck.filter_too_much])


def _params():
    return [pytest.param(f, id=f.path) for f in FUNCTIONS]


def _require(function):
    if not available(function.path):
        pytest.skip(f"{function.path} is not built into this module")


def property_test(function, examples, derandomize):
    """The property for one function, as a callable that runs `examples` calls."""

    @settings(max_examples=examples, derandomize=derandomize, **_COMMON)
    @given(calls(function))
    def run(call):
        style, values, names = call
        make_call(function, style, values, names)

    return run


@pytest.mark.parametrize("function", _params())
def test_every_call_returns_documented_shapes_or_raises_type_or_value_error(function):
    _require(function)
    property_test(function, CI_EXAMPLES, derandomize=True)()


@pytest.mark.fuzz
@pytest.mark.parametrize("function", _params())
def test_long_fuzz(function, request):
    selection = request.config.getoption("-m") or ""
    if "fuzz" not in selection or "not fuzz" in selection:
        pytest.skip("long run: select it with -m fuzz")
    _require(function)
    property_test(function, LONG_EXAMPLES, derandomize=False)()


# Calls that a careless caller is likely to make, checked one by one with the
# same rules (they are also reached by the generator, but not on every seed).
KNOWN_HAZARDS = [
    ("math.interp1d_linear.f", [np.zeros(0), np.zeros(0), 1.0]),
    ("math.interp1d_linear.f", [np.array([1.0]), np.array([2.0]), math.nan]),
    ("math.interp1d_linear.f", [np.array([1.0, 2.0, 3.0]), np.array([1.0]), 2.5]),
    ("math.interp1d_nearest.f", [np.zeros(0), np.zeros(0), 0.0]),
    ("math.interp1d_log10xy.f_X", [np.array([1.0, 2.0]), np.array([1.0]), np.array([1.5])]),
    ("math.trapezoid.F", [np.ones(5), np.ones(2)]),
    ("math.maxwell_boltzmann_distribution.P_v_X", [np.ones(4), np.ones(1), 1.0]),
    ("math.voigt_function.H_X", [np.zeros(0), 0.1, 10]),
    ("math.voigt_function.H_X", [np.ones(3), 0.1, -5]),
    ("optics.optical_depth.tau", [np.ones(1), np.ones(4)]),
    ("optics.optical_depth.tau_E", [np.ones(1), np.ones((4, 2))]),
    ("population.balance_equation.Q_KK", [np.ones((2, 3))]),
    ("population.balance_equation.P_KK", [np.ones((3, 2)), 1.0]),
    ("population.balance_equation.p_t_plus_Delta_t_K", [np.ones(3), np.eye(2)]),
    ("population.balance_equation.S_KK", [[np.eye(2)], [np.eye(3)], [np.ones(2)], [np.ones(2)]]),
    ("population.balance_equation.S_KK", [[np.eye(2), np.eye(1)], [np.eye(2), np.eye(1)],
                                          [np.ones(5), np.zeros(0)], [np.ones(5), np.zeros(0)]]),
    # a stage of no terms above a stage that ionizes: no continuum to write into
    ("population.balance_equation.S_KK", [[np.ones((2, 2)), np.zeros((0, 0))], [np.ones((2, 2)), np.zeros((0, 0))],
                                          [np.ones(2), np.zeros(0)], [np.ones(2), np.zeros(0)]]),
    ("population.balance_equation.n_t_plus_Delta_t_ZK",
     [[np.ones(2), np.zeros(0)], [np.ones((2, 2)), np.zeros((0, 0))], [np.ones((2, 2)), np.zeros((0, 0))],
      [np.ones(2), np.zeros(0)], [np.ones(2), np.zeros(0)], 1.0]),
    ("population.balance_equation.n_t_plus_Delta_t_ZK",
     [[np.ones(3)], [np.eye(2)], [np.eye(2)], [np.zeros(0)], [np.zeros(0)], 1.0]),
    ("population.balance_equation.n_t_plus_Delta_t_XZK",
     [np.ones(3), [[np.ones(2)]], [[np.eye(2)]], [[np.eye(2)]], [[np.zeros(0)]], [[np.zeros(0)]], 1.0]),
    ("population.boltzmann_distribution.n_K", [1e4, np.ones(3), np.ones(1)]),
    ("population.saha_ionization_equation.Phi_Z", [1e4, np.ones(3), [np.ones(1)], [np.ones(1)]]),
    ("population.saha_ionization_equation.n_ZK", [[], 1e4, 1e10, np.ones(2), [np.ones(1)] * 2, [np.ones(1)] * 2]),
    ("thermodynamics.cooling_rate.L", [np.ones(3), np.eye(2), np.ones(3)]),
    ("thermodynamics.cooling_rate.L_ZX", [np.ones(2), [[np.ones(2)]], [[np.eye(2)]], [np.ones(2)]]),
    ("thermodynamics.cooling_rate_approximation.L_X", [np.ones((1, 5)), np.ones(2), np.ones(2), np.ones(2)]),
    ("thermodynamics.cooling_rate_approximation.L_X", [np.ones((2, 0)), np.ones(2), np.ones(2), np.ones(2)]),
    ("thermodynamics.cooling_rate_approximation.L_X", [np.ones((2, 3)), np.ones(2), np.ones(1), np.ones(0)]),
    ("transition.spontaneous_emission.R_KK", [np.zeros((0, 0)), np.ones(3), np.arange(3.0)]),
    ("transition.spontaneous_emission.R_XZKK", [np.ones(2), [], [np.ones(2)], [np.ones(2)]]),
    ("transition.collisional_excitation.R_KK", [1e4, 1e10, np.ones(3), np.arange(3.0), [[np.ones((2, 2))]]]),
    ("transition.collisional_excitation.R_XZKK", [np.ones(3), np.ones(1), [np.ones(1)], [np.zeros(1)], [[[np.zeros((2, 0))]]]]),
    ("transition.collisional_deexcitation.R_KK", [1e4, np.ones((1, 1)), np.ones(3), np.arange(3.0)]),
    ("transition.collisional_ionization.R_ik", [np.zeros((2, 0)), np.zeros((2, 0)), 1.0, 1.0]),
    ("transition.collisional_ionization.R_K", [[np.ones((2, 3))] * 3, np.ones((2, 3)), np.ones(1), 1.0]),
    ("transition.photoexcitation_lorentz.R_KK", [np.ones(3), np.arange(3.0), np.eye(1), np.ones((2, 3)), 0.0]),
    ("transition.photoexcitation_lorentz.R_ij", [1.0, 1.0, 1.0, 1.0, np.zeros((2, 0)), 0.0]),
    ("transition.photoexcitation_lorentz.R_XZKK", [np.ones(3), [np.ones(1)], [np.zeros(1)], [np.zeros((1, 1))], np.ones((2, 2)), np.ones(1)]),
    ("transition.photoionization.R_ik", [np.zeros((2, 0)), np.ones((2, 3)), 0.0]),
    ("transition.photoionization.R_ik", [np.ones((2, 3)), np.zeros((2, 0)), 0.0]),
    ("transition.photoionization.R_XZK", [np.ones(3), [[np.ones((2, 2))], []], np.ones((2, 2)), np.ones(1)]),
    ("transition.radiative_recombination.R_ZK", [[], 1e4, np.ones(3), [np.ones(1)] * 3, [np.zeros(1)] * 3]),
    ("transition.radiative_recombination.R_XZK", [[], np.ones(2), np.ones(2), [np.ones(1)] * 2, [np.zeros(1)] * 2]),
    ("transition.three_body_recombination.R_ZK", [[np.ones(1)], 1e4, np.ones(2), [np.ones(1)], [np.zeros(1)]]),
]


@pytest.mark.parametrize("path,values", [pytest.param(p, v, id=p) for p, v in KNOWN_HAZARDS])
def test_known_hazards_are_rejected_or_answered(path, values):
    function = BY_PATH[path]
    _require(function)
    make_call(function, "positional", values, function.names)


@pytest.mark.parametrize("style", ["positional", "keywords"])
def test_an_argument_shared_with_an_exhausted_generator_keeps_its_count(style):
    """One array object is an argument and also an item of a generator inside
    another argument (unpickling keeps one object for both): exhausting the
    generator releases its items, which the reference count check must not
    take for a reference that the call kept or dropped."""
    function = BY_PATH["population.saha_ionization_equation.n_XZK"]
    _require(function)
    T_X = np.array([1.0e4])
    values = [[tag("generator", [T_X])], T_X, np.ones(1), np.array([13.6]), [np.ones(1)], [np.zeros(1)]]
    outcome = worker().call(function.path, style, values, function.names)
    assert outcome[0] == "ok", outcome
    assert check_outcome(function, values, function.names, outcome) == "returned"
