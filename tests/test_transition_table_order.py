"""Tables given to the transition rates are read in the order they are
written: an ascending table as it is, a table whose abscissae never rise from
its last column to its first, any other table stably sorted (from its last
column to its first where it falls more often than it rises). The carbon and
magnesium cross sections run from high to low frequency and repeat a
frequency to mark a jump; read backwards, the value on each side of the jump
stays on its side, where a stable sort would swap the two."""

import numpy as np
import pytest

import ovinta

tr = ovinta.transition

# Ascending abscissae with two jumps: at 3 the value drops from 5 to 1, at 6
# it rises from 1 to 7 (values positive, so that the log-log reading holds
# everywhere).
JUMPS = np.array([[1.0, 2.0, 3.0, 3.0, 4.0, 5.0, 6.0, 6.0, 8.0, 10.0],
                  [2.0, 3.0, 5.0, 1.0, 1.5, 1.2, 1.0, 7.0, 4.0, 3.0]])


def stably_sorted(t):
    return t[:, np.argsort(t[0], kind="stable")]


def scaled(t, x, y):
    return np.vstack([x * t[0], y * t[1]])


# Each user of a table, as a function of that one table (the others fixed).
SPECTRUM = np.vstack([np.geomspace(5.0, 400.0, 90), 1e-4 * (1.0 + np.cos(np.geomspace(5.0, 400.0, 90) / 7.0) ** 2)])
CROSS_SECTION = np.vstack([np.geomspace(1e15, 1e17, 40), 1e-17 * np.geomspace(1.0, 1e-4, 40)])
MAXWELL = np.vstack([np.geomspace(50.0, 5000.0, 70), np.exp(-((np.geomspace(50.0, 5000.0, 70) / 900.0) ** 2))])
SIGMA_V = np.vstack([np.geomspace(100.0, 9000.0, 60), 1e-17 * np.geomspace(1.0, 1e-2, 60)])

USERS = {
    # cross section against frequency (1e15 .. 1e16 s-1)
    "photoionization sigma": (lambda t: tr.photoionization.R_ik(t, SPECTRUM, 0.0), (1e15, 1e-18)),
    # spectrum against wavelength (10 .. 100 nm)
    "photoionization spectrum": (lambda t: tr.photoionization.R_ik(CROSS_SECTION, t, 0.0), (10.0, 1e-3)),
    # cross section against velocity (300 .. 3000 km s-1)
    "collisional ionization sigma": (lambda t: tr.collisional_ionization.R_ik(t, MAXWELL, 400.0, 1e9), (300.0, 1e-17)),
    # speed distribution against velocity
    "collisional ionization f": (lambda t: tr.collisional_ionization.R_ik(SIGMA_V, t, 400.0, 1e9), (300.0, 1e-3)),
    # effective collision strength against temperature, read between the jumps
    "collisional excitation": (lambda t: tr.collisional_excitation.R_ij(3.5e4, 1e9, 2.0, 3.0, t), (1e4, 0.5)),
    # spectrum at the line's wavelength, hc / 10.5 eV = 118.1 nm, between the jumps
    "photoexcitation": (lambda t: tr.photoexcitation_lorentz.R_ij(1.0, 3.0, 10.5, 1e8, t, 0.0), (33.0, 1e-3)),
}


@pytest.mark.parametrize("user", list(USERS))
def test_a_table_that_never_rises_is_read_backwards(user):
    rate, (x, y) = USERS[user]
    ascending = scaled(JUMPS, x, y)
    written_descending = ascending[:, ::-1]
    R = rate(ascending)
    assert np.isfinite(R) and R > 0.0
    assert rate(written_descending) == R
    # A stable sort would keep the tied columns of the descending table in
    # their written order, which on the ascending axis swaps the values on
    # either side of each jump.
    assert rate(stably_sorted(written_descending)) != R


@pytest.mark.parametrize("user", list(USERS))
def test_a_table_that_rises_and_falls_is_sorted_stably(user):
    rate, (x, y) = USERS[user]
    # The jump table with its second half moved in front: unordered, with its
    # tied columns still in the ascending order of the jumps.
    mixed = scaled(np.hstack([JUMPS[:, 5:], JUMPS[:, :5]]), x, y)
    assert rate(mixed) == rate(scaled(JUMPS, x, y))
    # Tied columns of an unordered table keep their written order: written
    # the other way round, a jump runs the other way.
    swapped = mixed[:, [0, 1, 2, 3, 4, 5, 6, 8, 7, 9]]
    assert rate(swapped) == rate(stably_sorted(swapped)) != rate(mixed)


@pytest.mark.parametrize("user", list(USERS))
def test_a_descending_table_with_a_stray_column_keeps_its_jumps(user):
    rate, (x, y) = USERS[user]
    ascending = scaled(JUMPS, x, y)
    # Written from high to low, with one column out of place at the end (some
    # carbon and magnesium tables end with a column at a high frequency): it
    # falls more often than it rises, so its jumps read as written.
    written = ascending[:, ::-1]
    stray = written[:, [1, 2, 3, 4, 5, 6, 7, 8, 9, 0]]
    assert rate(stray) == rate(ascending)
    assert rate(stably_sorted(stray)) != rate(ascending)
