"""The power of ten of the collisional-ionization integrand (a table-driven
kernel that leaves the arguments near a rounding boundary to the C library's
pow): the same doubles as pow, and correctly rounded wherever it decides by
itself. Checked through the companion module _ovinta_kernel_test."""

import math

import numpy as np
import pytest

mpmath = pytest.importorskip("mpmath")


def correctly_rounded(x):
    """10^x rounded to the nearest double, from 200-bit arithmetic."""
    with mpmath.workprec(200):
        return float(mpmath.power(10, mpmath.mpf(x)))


def position(x):
    """Where 10^x lies between the two doubles around it, in units in the
    last place of the lower one (0 on a double, 0.5 at a midpoint)."""
    with mpmath.workprec(200):
        exact = mpmath.power(10, mpmath.mpf(x))
        low = math.nextafter(float(exact), 0.0) if mpmath.mpf(float(exact)) > exact else float(exact)
        return float((exact - low) / (math.nextafter(low, math.inf) - low))


def c_pow(x):
    try:
        return math.pow(10.0, x)
    except OverflowError:
        return math.inf


@pytest.fixture(scope="module")
def arguments():
    rng = np.random.default_rng(5)
    # log10 of cross sections and speed densities (the integrand's range),
    # and the whole range of finite results
    return np.concatenate([rng.uniform(-60.0, 5.0, 300000), rng.uniform(-307.0, 307.0, 100000)])


def test_same_doubles_as_pow(kernels, arguments):
    expected = np.array([c_pow(x) for x in arguments])
    assert kernels.exp10_into(arguments).tobytes() == expected.tobytes()
    assert kernels.exp10(arguments).tobytes() == expected.tobytes()


def test_correctly_rounded_where_it_decides_and_leaves_every_hard_case(kernels, arguments):
    x = arguments[:20000]
    hard = kernels.left_to_pow(x)
    assert 0.03 < hard.mean() < 0.2  # about one in ten; the rest by the table
    values = kernels.exp10(x)
    band = kernels.band
    for xi, h, v in zip(x, hard, values):
        if not h:
            assert v == correctly_rounded(xi), xi
            # nothing within the band around a midpoint passes unflagged
            assert abs(position(xi) - 0.5) > band - 0.01, xi


@pytest.mark.parametrize("x, expected", [
    (0.0, 1.0), (-0.0, 1.0), (1e-300, 1.0), (-1e-300, 1.0), (1.0, 10.0), (2.0, 100.0),
    (22.0, 1e22), (-1.0, 0.1), (-22.0, 1e-22), (307.0, 1e307), (-307.0, 1e-307),
    (308.0, 1e308), (309.0, math.inf), (math.inf, math.inf), (-math.inf, 0.0),
    (-320.0, 1e-320), (-400.0, 0.0), (math.log10(2.0), 2.0),
])
def test_special_arguments(kernels, x, expected):
    both = [kernels.exp10_into(np.array([x]))[0], kernels.exp10(np.array([x]))[0]]
    assert both == [expected, expected] == [c_pow(x), c_pow(x)]


def test_nan_gives_nan(kernels):
    assert np.isnan(kernels.exp10_into(np.array([math.nan, 1.0])))[0]
    assert kernels.exp10_into(np.array([math.nan, 1.0]))[1] == 10.0


@pytest.mark.parametrize("j", [0, 1, 255, 256, 511])
def test_ends_of_the_table(kernels, j):
    # k = j + 512 e: arguments at k log10(2) / 512 and a hair on either side,
    # where 2^(j/512) 10^r can fall below 1 or reach 2
    base = (j + 512 * 3) * math.log10(2.0) / 512
    x = np.array([math.nextafter(base, -math.inf), base, math.nextafter(base, math.inf),
                  base - 1e-12, base + 1e-12, base - 1e-16, base + 1e-16])
    assert kernels.exp10_into(x).tolist() == [c_pow(v) for v in x]


@pytest.mark.parametrize("n", [0, 1, 255, 256, 257, 1000])
def test_array_lengths_across_blocks(kernels, n):
    x = np.random.default_rng(n).uniform(-40.0, 3.0, n)
    x[::7] = -math.inf  # outside a table: 0
    assert kernels.exp10_into(x).tobytes() == kernels.exp10(x).tobytes()
    assert kernels.exp10_into(x).tolist() == [c_pow(v) for v in x]


def test_generated_table_is_what_the_generator_writes():
    import subprocess
    import sys

    from conftest import ROOT

    generator = ROOT / "tools" / "generate_exp10_table.py"
    if not generator.is_file():
        pytest.skip("needs the source tree (tools/)")
    result = subprocess.run([sys.executable, str(generator), "--check"], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
