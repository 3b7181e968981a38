"""Matrices and bivariate tables cross the binding layer by a direct copy when
they are plain float64 arrays, and by the general conversion otherwise: every
layout, dtype and container of the same numbers gives the same result, the
rejected arguments stay rejected, and results are fresh arrays (the const
data getters' read-only)."""

import warnings

import numpy as np
import pytest

import ovinta

pytestmark = pytest.mark.filterwarnings("ignore:the matrix subclass:PendingDeprecationWarning")

tr = ovinta.transition
be = ovinta.population.balance_equation


def layouts(a):
    """The numbers of the 2-D float array `a` in other layouts, dtypes and
    containers."""
    yield "C order", np.ascontiguousarray(a)
    yield "Fortran order", np.asfortranarray(a)
    yield "every other column", np.repeat(a, 2, axis=1)[:, ::2]
    yield "reversed twice", a[::-1, ::-1][::-1, ::-1]
    yield "negative strides", np.ascontiguousarray(a[::-1, ::-1])[::-1, ::-1]
    yield "big-endian", a.astype(">f8")
    yield "float32 where exact", a.astype(np.float32) if np.array_equal(a.astype(np.float32), a) else a
    yield "nested lists", a.tolist()
    yield "tuple of tuples", tuple(map(tuple, a.tolist()))
    frozen = np.array(a, copy=True)
    frozen.setflags(write=False)
    yield "read-only", frozen
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", PendingDeprecationWarning)  # numpy.matrix
        subclass = np.asmatrix(a)
    yield "matrix subclass", subclass


TABLE = np.array([[1e15, 2e15, 4e15, 8e15], [1e-18, 2e-18, 1.5e-18, 0.5e-18]])
SPECTRUM = np.vstack([np.linspace(20.0, 400.0, 9), np.linspace(1.0, 2.0, 9)])
CASES = dict(layouts(TABLE))


@pytest.mark.parametrize("name", list(CASES))
def test_every_layout_of_a_table_gives_the_same_rates(name):
    table = CASES[name]
    expected = tr.photoionization.R_K([TABLE, TABLE[:, :2]], SPECTRUM, 0.5)
    got = tr.photoionization.R_K([table, TABLE[:, :2]], SPECTRUM, 0.5)
    assert got.tobytes() == expected.tobytes()
    assert tr.photoionization.R_ik(table, SPECTRUM, 0.5) == expected[0]
    # as the spectrum, too
    spectrum = dict(layouts(SPECTRUM))[name]
    assert tr.photoionization.R_ik(TABLE, spectrum, 0.5) == expected[0]


MATRIX = np.arange(16.0).reshape(4, 4) / 7.0


@pytest.mark.parametrize("name", list(dict(layouts(MATRIX))))
def test_every_layout_of_a_matrix_gives_the_same_result(name):
    matrix = dict(layouts(MATRIX))[name]
    expected = be.Q_KK(MATRIX)
    assert be.Q_KK(matrix).tobytes() == expected.tobytes()
    assert be.P_KK(matrix, 0.1).tobytes() == be.P_KK(MATRIX, 0.1).tobytes()


@pytest.mark.parametrize("bad", [np.zeros((3, 4)), np.zeros((1, 4)), np.zeros(4), np.zeros((2, 2, 2)),
                                 "ab", b"ab", np.array([["a", "b"], ["c", "d"]]), None, 1.0])
def test_what_is_not_a_table_is_rejected_with_type_error(bad):
    with pytest.raises(TypeError, match="incompatible function arguments"):
        tr.photoionization.R_ik(bad, SPECTRUM, 0.0)
    with pytest.raises(TypeError, match="incompatible function arguments"):
        tr.photoionization.R_K([TABLE, bad], SPECTRUM, 0.0)


def test_a_1d_array_converts_as_a_column_and_its_size_is_then_checked():
    # Where a matrix is expected a 1-D array is an n x 1 matrix, which the
    # size check names; where a table is, one of two entries is a table of
    # one column, which has no interval to integrate.
    g = np.ones(4)
    with pytest.raises(ValueError, match=r"^transition\.spontaneous_emission\.R_KK: f_KK is 4 x 1, expected a "
                                         r"square matrix"):
        tr.spontaneous_emission.R_KK(g, g, np.arange(4.0))
    assert tr.photoionization.R_ik(np.array([1e15, 1e-18]), SPECTRUM, 0.0) == 0.0


def test_lists_of_tables_accept_any_sequence_but_strings():
    rows = [TABLE, TABLE[:, :3]]
    expected = tr.photoionization.R_K(rows, SPECTRUM, 0.0).tobytes()
    for container in (tuple(rows), (t for t in rows), {0: rows[0], 1: rows[1]}.values()):
        assert tr.photoionization.R_K(container, SPECTRUM, 0.0).tobytes() == expected


def test_results_are_fresh_writable_arrays_and_const_getters_read_only():
    first = tr.collisional_deexcitation.R_KK(1e4, np.triu(MATRIX, 1), np.ones(4), np.arange(4.0))
    second = tr.collisional_deexcitation.R_KK(1e4, np.triu(MATRIX, 1), np.ones(4), np.arange(4.0))
    assert first.flags.writeable and first.dtype == np.float64
    first[0, 0] = 5.0
    assert second[0, 0] == 0.0
    tables = ovinta.element.h_i.f_vs_T_KK()
    again = ovinta.element.h_i.f_vs_T_KK()
    table = tables[0][1]
    assert table.dtype == np.float64 and table.shape[0] == 2 and not table.flags.writeable
    assert not np.shares_memory(table, again[0][1])
    assert ovinta.element.h_i.Lambda_vs_T().flags.writeable
