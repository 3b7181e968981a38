"""The five interpolation leaves of ovinta.math: linear, log10x, log10xy, log10y, nearest."""

import math

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

import ovinta
from ovinta.math import (
    interp1d_linear,
    interp1d_log10x,
    interp1d_log10xy,
    interp1d_log10y,
    interp1d_nearest,
)

from conftest import doc_body

LINEAR_FORMS = {
    "interp1d_linear": interp1d_linear,
    "interp1d_log10x": interp1d_log10x,
    "interp1d_log10xy": interp1d_log10xy,
    "interp1d_log10y": interp1d_log10y,
}
ALL_FORMS = dict(LINEAR_FORMS, interp1d_nearest=interp1d_nearest)
# Value outside the valid range: 0 for the forms linear in y, 10**0 for the
# forms linear in log10 y.
OUTSIDE = {"interp1d_linear": 0.0, "interp1d_log10x": 0.0, "interp1d_log10xy": 1.0, "interp1d_log10y": 1.0}
LOG_X = {"interp1d_log10x", "interp1d_log10xy"}
LOG_Y = {"interp1d_log10y", "interp1d_log10xy"}


# --- reference model: the nearest-sample scan and weighted line, one point ---


def _nearest_scan(xs, x):
    k, best = 0, abs(xs[0] - x)
    for j in range(1, len(xs)):
        d = abs(xs[j] - x)
        if d < best:
            k, best = j, d
    return k


def _core_reference(xs, ys, x):
    """Linear core by the plain scan; valid where no degenerate case arises."""
    n = len(xs)
    if x < xs[0] or x > xs[-1]:
        return 0.0
    if x == xs[-1]:
        return ys[-1]
    k = _nearest_scan(xs, x)
    i = k - 1 if xs[k] > x else k
    return ((xs[i + 1] - x) * ys[i] + (x - xs[i]) * ys[i + 1]) / (xs[i + 1] - xs[i])


def _reference(form, x_Y, y_Y, x):
    lx = (lambda v: math.log10(v) if v > 0 else -math.inf) if form in LOG_X else (lambda v: v)
    ly = (lambda v: math.log10(v) if v > 0 else -math.inf) if form in LOG_Y else (lambda v: v)
    L = _core_reference([lx(v) for v in x_Y], [ly(v) for v in y_Y], lx(x))
    return 10.0**L if form in LOG_Y else L


def _same_bits(a, b):
    a, b = np.asarray(a, dtype=float), np.asarray(b, dtype=float)
    return a.shape == b.shape and np.array_equal(a.view(np.int64), b.view(np.int64))


# --- bindings: names, docstrings, argument names, conversions ---------------

LINEAR_F_DOC = (
    "Linear 1D interpolation.\n\n:param x_Y: x points.\n:param y_Y: y points.\n"
    ":param x: x point to interpolate.\n:return: Interpolated y.\n"
)
LINEAR_F_X_DOC = (
    "Linear 1D interpolation.\n\n:param x_Y: x points.\n:param y_Y: y points.\n"
    ":param x_X: x points to interpolate.\n:return: Interpolated y.\n"
)
NEAREST_F_DOC = LINEAR_F_DOC.replace("Linear", "Nearest-neighbor")
NEAREST_F_X_DOC = LINEAR_F_X_DOC.replace("Linear", "Nearest-neighbor")


@pytest.mark.parametrize("name", sorted(ALL_FORMS))
def test_docstrings_and_leaf(name):
    leaf = ALL_FORMS[name]
    f_doc, f_X_doc = (NEAREST_F_DOC, NEAREST_F_X_DOC) if name == "interp1d_nearest" else (LINEAR_F_DOC, LINEAR_F_X_DOC)
    assert doc_body(leaf.f) == f_doc
    assert doc_body(leaf.f_X) == f_X_doc
    assert leaf.__doc__ is None
    assert leaf.__name__ == "ovinta.math." + name
    assert leaf.f.__module__ == leaf.f_X.__module__ == "ovinta.math." + name
    assert getattr(ovinta.math, name) is leaf
    assert ovinta.math.__doc__ is None


@pytest.mark.parametrize("name", sorted(ALL_FORMS))
def test_keyword_positional_and_list_calls(name):
    leaf = ALL_FORMS[name]
    x_Y = np.array([1.0, 2.0, 4.0])
    y_Y = np.array([3.0, 5.0, 6.0])
    kept = x_Y.copy(), y_Y.copy()
    by_position = leaf.f(x_Y, y_Y, 3.0)
    assert isinstance(by_position, float)
    assert leaf.f(x=3.0, y_Y=y_Y, x_Y=x_Y) == by_position
    assert leaf.f([1, 2, 4], [3, 5, 6], 3) == by_position
    r = leaf.f_X(x_X=[3.0, 1.5], x_Y=x_Y, y_Y=y_Y)
    assert isinstance(r, np.ndarray) and r.dtype == np.float64 and r.ndim == 1
    assert r.flags.writeable
    assert r[0] == by_position
    assert _same_bits(leaf.f_X(x_Y, y_Y, np.array([3.0, 1.5])), r)
    np.testing.assert_array_equal(x_Y, kept[0])
    np.testing.assert_array_equal(y_Y, kept[1])
    with pytest.raises(TypeError):
        leaf.f(x_Y, y_Y, "3")
    with pytest.raises(TypeError):
        leaf.f(x_Y, y_Y)
    with pytest.raises(TypeError):
        leaf.f(x_Y, y_Y, 3.0, z=1.0)


# --- precondition checks --------------------------------------------------------


@pytest.mark.parametrize("name", sorted(ALL_FORMS))
def test_rejected_calls(name):
    leaf = ALL_FORMS[name]
    with pytest.raises(ValueError, match=rf"^math\.{name}\.f: x_Y has 0 entries, expected at least 1$"):
        leaf.f([], [], 1.0)
    with pytest.raises(ValueError, match=rf"^math\.{name}\.f_X: x_Y has 0 entries, expected at least 1$"):
        leaf.f_X([], [], [1.0])
    with pytest.raises(ValueError, match=rf"^math\.{name}\.f: y_Y has 2 entries, expected at least 3$"):
        leaf.f([1.0, 2.0, 3.0], [1.0, 2.0], 1.5)
    with pytest.raises(ValueError, match=rf"^math\.{name}\.f_X: y_Y has 2 entries, expected at least 3$"):
        leaf.f_X([1.0, 2.0, 3.0], [1.0, 2.0], [1.5])


@pytest.mark.parametrize("name", sorted(ALL_FORMS))
def test_allowed_calls_are_not_rejected(name):
    leaf = ALL_FORMS[name]
    # An empty query evaluates nothing, so the samples may be empty too.
    for samples in ([], [1.0, 2.0]):
        r = leaf.f_X(samples, samples, [])
        assert r.shape == (0,) and r.dtype == np.float64
    # Values beyond the length of x_Y are never read.
    assert leaf.f([1.0, 2.0], [3.0, 4.0, -7.0], 1.5) == leaf.f([1.0, 2.0], [3.0, 4.0], 1.5)


# --- linear form against numpy ---------------------------------------------------


def test_linear_matches_numpy_interp_inside_and_zero_outside():
    rng = np.random.default_rng(7)
    for n in (2, 3, 17, 300):
        x_Y = np.sort(rng.uniform(-50.0, 50.0, n))
        assert np.all(np.diff(x_Y) > 0)
        y_Y = rng.normal(size=n) * 10.0
        x_X = np.concatenate([rng.uniform(x_Y[0], x_Y[-1], 500), x_Y, [x_Y[0] - 1.0, x_Y[-1] + 1e-9]])
        r = interp1d_linear.f_X(x_Y, y_Y, x_X)
        inside = (x_X >= x_Y[0]) & (x_X <= x_Y[-1])
        np.testing.assert_allclose(r[inside], np.interp(x_X[inside], x_Y, y_Y), rtol=1e-12, atol=1e-12)
        assert np.all(r[~inside] == 0.0)
        assert r[len(x_X) - 3] == y_Y[-1]  # the last abscissa gives the last value exactly


def test_log_forms_are_the_linear_form_of_logarithms():
    x_Y = np.array([1.0, 10.0, 100.0, 1000.0])
    y_Y = np.array([2.0, 20.0, 20.0, 2.0])
    # log10x: linear in log10 x; halfway between decades in log is sqrt(10) x.
    assert interp1d_log10x.f(x_Y, y_Y, math.sqrt(10.0)) == pytest.approx(11.0, rel=1e-14)
    # log10y: y changes geometrically; halfway between 2 and 20 is sqrt(40).
    assert interp1d_log10y.f(x_Y, y_Y, 5.5) == pytest.approx(math.sqrt(40.0), rel=1e-14)
    # log10xy: a power law between samples, y = 2 x on the first decade.
    for x in (1.5, 3.0, 7.0):
        assert interp1d_log10xy.f(x_Y, y_Y, x) == pytest.approx(2.0 * x, rel=1e-14)
    # y = 20 (flat) on the second decade, y = 2000 / x on the third.
    assert interp1d_log10xy.f(x_Y, y_Y, 31.0) == pytest.approx(20.0, rel=1e-14)
    assert interp1d_log10xy.f(x_Y, y_Y, 400.0) == pytest.approx(5.0, rel=1e-14)


# --- the bracket: bisection on ascending samples equals the scan ------------------


def _tables(rng):
    """Ascending tables that stress the tie rule and rounding of differences."""
    yield np.array([0.0, 1e-20, 1.0])  # differences to 0 and 1e-20 round alike
    yield np.array([1.0, 1.0 + 2.0**-52, 1.0 + 2.0**-51, 3.0])
    yield np.array([1e16, 1e16 + 2, 1e16 + 4, 1e16 + 8])
    yield np.arange(10.0)
    for _ in range(60):
        n = int(rng.integers(2, 12))
        kind = rng.integers(0, 3)
        if kind == 0:
            x = rng.uniform(-3.0, 3.0, n)
        elif kind == 1:
            x = np.ldexp(1.0, rng.integers(-60, 60, n)) * rng.choice([-1.0, 1.0], n)
        else:
            x = 1e15 + rng.integers(0, 9, n).astype(float)
        x = np.unique(x)
        if len(x) >= 2:
            yield x


def _queries(rng, x_Y):
    picks = rng.choice(x_Y, 40)
    halves = (rng.choice(x_Y, 40) + rng.choice(x_Y, 40)) / 2
    near = np.nextafter(picks, np.where(rng.random(40) < 0.5, np.inf, -np.inf))
    spread = x_Y[0] + (x_Y[-1] - x_Y[0]) * rng.uniform(-0.1, 1.1, 40)
    return np.concatenate([x_Y, picks, halves, near, spread])


def test_bisection_gives_the_scan_bracket_bit_for_bit():
    rng = np.random.default_rng(11)
    for x_Y in _tables(rng):
        y_Y = rng.normal(size=len(x_Y))
        x_X = _queries(rng, x_Y)
        r = interp1d_linear.f_X(x_Y, y_Y, x_X)
        expected = [_core_reference(list(x_Y), list(y_Y), x) for x in x_X]
        assert _same_bits(r, expected), x_Y
        n = interp1d_nearest.f_X(x_Y, y_Y, x_X)
        assert _same_bits(n, [y_Y[_nearest_scan(list(x_Y), x)] for x in x_X])
        # every f_X entry is the single-point f
        assert _same_bits(r, [interp1d_linear.f(x_Y, y_Y, x) for x in x_X])


@pytest.mark.parametrize("order", ["ascending", "descending", "ascending with NaN last"])
def test_nearest_walk_over_ordered_queries_gives_the_scan_index(order):
    # Ascending queries are answered by a walk along the samples (blocks of
    # 4096 queries, each with a walk of its own); the index is the scan's,
    # ties and repeated abscissae included.
    rng = np.random.default_rng(29)
    tables = list(_tables(rng)) + [np.array([1.0, 2.0, 2.0, 3.0, 5.0, 5.0, 5.0, 8.0])]
    for x_Y in tables:
        y_Y = rng.normal(size=len(x_Y))
        x_X = np.sort(np.concatenate([_queries(rng, x_Y)] * 3))
        if order == "descending":
            x_X = x_X[::-1]
        elif order != "ascending":
            x_X = np.append(x_X, math.nan)
        n = interp1d_nearest.f_X(x_Y, y_Y, x_X)
        assert _same_bits(n, [y_Y[_nearest_scan(list(x_Y), x)] for x in x_X]), x_Y
    # beyond one block of queries
    x_Y = np.sort(rng.uniform(-1.0, 1.0, 300))
    x_X = np.sort(np.concatenate([rng.uniform(-1.2, 1.2, 9000), x_Y, (x_Y[1:] + x_Y[:-1]) / 2]))
    n = interp1d_nearest.f_X(x_Y, np.arange(300.0), x_X)
    assert _same_bits(n, [float(_nearest_scan(list(x_Y), x)) for x in x_X])


def test_rounding_tie_takes_the_lowest_index():
    # |0 - 0.5| and |1e-20 - 0.5| are the same double, so the nearest sample
    # is index 0 and the bracket is [0, 1e-20]: the line extrapolates.
    x_Y, y_Y = [0.0, 1e-20, 1.0], [1.0, 2.0, 3.0]
    expected = ((1e-20 - 0.5) * 1.0 + (0.5 - 0.0) * 2.0) / (1e-20 - 0.0)
    assert interp1d_linear.f(x_Y, y_Y, 0.5) == expected
    assert interp1d_linear.f_X(x_Y, y_Y, [0.5])[0] == expected
    assert interp1d_nearest.f_X(x_Y, y_Y, [0.5])[0] == 1.0


@pytest.mark.parametrize("name", sorted(ALL_FORMS))
def test_log_and_unsorted_tables_agree_with_the_scan(name):
    leaf = ALL_FORMS[name]
    rng = np.random.default_rng(3)
    for ascending in (True, False):
        for _ in range(20):
            x_Y = np.unique(rng.uniform(0.5, 50.0, int(rng.integers(2, 9))))
            if not ascending:
                rng.shuffle(x_Y)
            y_Y = rng.uniform(0.1, 10.0, len(x_Y))
            x_X = np.concatenate([x_Y, rng.uniform(0.3, 60.0, 30)])
            r = leaf.f_X(x_Y, y_Y, x_X)
            assert _same_bits(r, [leaf.f(x_Y, y_Y, x) for x in x_X])
            if name == "interp1d_nearest":
                assert _same_bits(r, [y_Y[_nearest_scan(list(x_Y), x)] for x in x_X])
            elif ascending:
                assert _same_bits(r, [_reference(name, x_Y, y_Y, x) for x in x_X])


# --- edge cases --------------------------------------------------------------------


@pytest.mark.parametrize("name", sorted(LINEAR_FORMS))
def test_range_ends_and_outside(name):
    leaf = LINEAR_FORMS[name]
    x_Y, y_Y = [1.0, 2.0, 4.0], [3.0, 5.0, 7.0]
    last = leaf.f(x_Y, y_Y, 4.0)
    first = leaf.f(x_Y, y_Y, 1.0)
    if name in LOG_Y:
        assert last == 10.0 ** math.log10(7.0) and first == pytest.approx(3.0, rel=1e-15)
    else:
        assert last == 7.0 and first == pytest.approx(3.0, rel=1e-15)
    below, above = np.nextafter(1.0, 0.0), np.nextafter(4.0, 5.0)
    assert leaf.f(x_Y, y_Y, below) == leaf.f(x_Y, y_Y, above) == OUTSIDE[name]
    far = [1e-300, 1e300] if name in LOG_X else [-1e300, 1e300]
    assert list(leaf.f_X(x_Y, y_Y, far)) == [OUTSIDE[name]] * 2
    # descending samples: every query is outside
    assert list(leaf.f_X(x_Y[::-1], y_Y[::-1], [1.0, 2.0, 3.0, 4.0])) == [OUTSIDE[name]] * 4


@pytest.mark.parametrize("name", sorted(LINEAR_FORMS))
def test_single_sample(name):
    leaf = LINEAR_FORMS[name]
    at = leaf.f([2.0], [5.0], 2.0)
    assert at == (10.0 ** math.log10(5.0) if name in LOG_Y else 5.0)
    assert leaf.f([2.0], [5.0], 3.0) == leaf.f([2.0], [5.0], 1.0) == OUTSIDE[name]
    assert math.isnan(leaf.f([2.0], [5.0], math.nan))
    assert math.isnan(leaf.f_X([2.0], [5.0], [math.nan])[0])


@pytest.mark.parametrize("name", sorted(LINEAR_FORMS))
def test_nan_query(name):
    leaf = LINEAR_FORMS[name]
    assert math.isnan(leaf.f([1.0, 2.0, 3.0], [1.0, 2.0, 3.0], math.nan))
    assert math.isnan(leaf.f_X([1.0, 2.0, 3.0], [1.0, 2.0, 3.0], [math.nan])[0])


def test_nearest_neighbour():
    x_Y, y_Y = [1.0, 2.0, 4.0], [10.0, 20.0, 40.0]
    x_X = [-5.0, 1.0, 1.4, 1.5, 1.6, 3.0, 3.5, 4.0, 100.0, math.nan]
    expected = [10.0, 10.0, 10.0, 10.0, 20.0, 20.0, 40.0, 40.0, 40.0, 10.0]
    assert list(interp1d_nearest.f_X(x_Y, y_Y, x_X)) == expected
    assert [interp1d_nearest.f(x_Y, y_Y, x) for x in x_X] == expected
    assert interp1d_nearest.f([7.0], [3.0], -1e9) == 3.0
    # repeated abscissa: the first of the two
    assert interp1d_nearest.f_X([1.0, 2.0, 2.0, 3.0], [1.0, 5.0, 6.0, 7.0], [2.0, 2.2])[0] == 5.0


def test_query_of_zero_in_log_abscissa_forms():
    x_Y, y_Y = [1.0, 10.0], [1.0, 2.0]
    assert interp1d_log10x.f(x_Y, y_Y, 0.0) == 0.0
    assert interp1d_log10xy.f(x_Y, y_Y, 0.0) == 1.0


# --- degenerate tables: finite data never give NaN -------------------------------


@pytest.mark.parametrize("name", sorted(LINEAR_FORMS))
def test_repeated_abscissa(name):
    leaf = LINEAR_FORMS[name]
    x_Y = np.array([1.0, 2.0, 2.0, 4.0])
    y_Y = np.array([1.0, 3.0, 8.0, 4.0])
    x_X = np.array([2.0, 2.5, 2.0 + 1e-12, 1.9, 3.5])
    r = leaf.f_X(x_Y, y_Y, x_X)
    assert _same_bits(r, [leaf.f(x_Y, y_Y, x) for x in x_X])
    assert np.all(np.isfinite(r))
    # exactly at the repeated abscissa: the first of the two samples
    assert r[0] == (10.0 ** math.log10(3.0) if name in LOG_Y else 3.0)
    # above it: the line on to the next abscissa starts from the second sample
    ref_above = [_reference(name, [2.0, 4.0], [8.0, 4.0], x) for x in x_X[1:3]]
    assert _same_bits(r[1:3], ref_above)
    # below it: untouched
    assert _same_bits(r[3:], [_reference(name, list(x_Y), list(y_Y), x) for x in x_X[3:]])


@pytest.mark.parametrize("name", sorted(LINEAR_FORMS))
def test_repeated_abscissa_at_the_ends(name):
    leaf = LINEAR_FORMS[name]
    x_Y, y_Y = [1.0, 1.0, 1.0, 2.0, 3.0, 3.0], [4.0, 5.0, 6.0, 7.0, 8.0, 9.0]
    r = leaf.f_X(x_Y, y_Y, [1.0, 1.5, 3.0, 2.5])
    assert np.all(np.isfinite(r))
    fix = (lambda v: 10.0 ** math.log10(v)) if name in LOG_Y else (lambda v: v)
    assert r[0] == fix(4.0) and r[2] == fix(9.0)
    assert r[1] == _reference(name, [1.0, 2.0], [6.0, 7.0], 1.5)
    assert r[3] == _reference(name, [2.0, 3.0], [7.0, 8.0], 2.5)


@pytest.mark.parametrize("name", sorted(LOG_Y))
def test_zero_values_in_log_value_forms(name):
    leaf = LINEAR_FORMS[name]
    x_Y = [1.0, 2.0, 3.0, 4.0]
    y_Y = [5.0, 0.0, 0.0, 7.0]
    x_X = [1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0]
    r = leaf.f_X(x_Y, y_Y, x_X)
    assert _same_bits(r, [leaf.f(x_Y, y_Y, x) for x in x_X])
    assert r[0] == pytest.approx(5.0, rel=1e-15)  # at a sample: its value
    assert list(r[1:6]) == [0.0] * 5  # a power law to or from 0 is 0 inside
    assert r[6] == 10.0 ** math.log10(7.0)
    # an all-zero table
    assert list(leaf.f_X(x_Y, [0.0] * 4, x_X)) == [0.0] * len(x_X)
    assert leaf.f(x_Y, [0.0] * 4, 1.0) == 0.0
    # outside stays 1
    assert leaf.f(x_Y, [0.0] * 4, 9.0) == 1.0


@pytest.mark.parametrize("name", sorted(LOG_X))
def test_zero_abscissa_in_log_abscissa_forms(name):
    leaf = LINEAR_FORMS[name]
    x_Y, y_Y = [0.0, 1.0, 10.0], [3.0, 4.0, 40.0]
    x_X = [0.0, 0.01, 0.5, 1.0, 5.0]
    r = leaf.f_X(x_Y, y_Y, x_X)
    assert _same_bits(r, [leaf.f(x_Y, y_Y, x) for x in x_X])
    assert np.all(np.isfinite(r))
    fix = (lambda v: 10.0 ** math.log10(v)) if name in LOG_Y else (lambda v: v)
    # at the zero abscissa: its value; between 0 and the next sample the line
    # in log x is flat at the next sample's value (log10 0 is minus infinity)
    assert r[0] == fix(3.0)
    assert r[1] == r[2] == fix(4.0)
    assert r[4] == _reference(name, [1.0, 10.0], [4.0, 40.0], 5.0)


# --- property: finite, non-negative ascending tables never give NaN -------------------

_small = st.integers(min_value=0, max_value=4).map(float)


@settings(max_examples=300, deadline=None)
@given(st.lists(st.tuples(_small, _small), min_size=1, max_size=8),
       st.lists(st.integers(min_value=0, max_value=10).map(lambda v: v / 2), max_size=10))
def test_finite_tables_never_give_nan(samples, x_X):
    samples.sort(key=lambda s: s[0])
    x_Y = [s[0] for s in samples]
    y_Y = [s[1] for s in samples]
    for name, leaf in ALL_FORMS.items():
        r = leaf.f_X(x_Y, y_Y, x_X)
        assert not np.any(np.isnan(r)), (name, x_Y, y_Y, x_X, r)
        assert _same_bits(r, [leaf.f(x_Y, y_Y, x) for x in x_X])
        if name in LINEAR_FORMS:
            inside = [x_Y[0] <= x <= x_Y[-1] for x in x_X]
            for value, x, ok in zip(r, x_X, inside):
                if not ok:
                    assert value == OUTSIDE[name]
                elif x in x_Y:  # at a sample: the value of one of the samples there
                    at = [y for xs, y in zip(x_Y, y_Y) if xs == x]
                    assert any(value == pytest.approx(y, rel=1e-14, abs=0) for y in at), (name, x_Y, y_Y, x, value)
