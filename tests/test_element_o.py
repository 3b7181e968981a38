"""Oxygen: element.o_i (51 LS terms) and element.o_ii (its continuum): the
fixed values, shapes, orders and quirks of the tables, the exact docstring
pieces, and the data run through LTE and one NLTE step."""

import numpy as np
import pytest

import ovinta
from conftest import first_paragraph
from element_checks import check_lte_against_oracle, check_nlte_step, without_radiative_rates

o_i = getattr(ovinta.element, "o_i", None)
o_ii = getattr(ovinta.element, "o_ii", None)
pytestmark = pytest.mark.skipif(o_i is None or o_ii is None, reason="oxygen was not built")

NIST = "NIST\n(https://physics.nist.gov/asd)"

E_K = [0, 1.957696455240094, 4.180078536263556, 9.136423134698713, 9.511695728174285,
       10.730970127241436, 10.979172553249883, 11.827937490009205, 11.920717472062318,
       12.068965235675442, 12.077362460737287, 12.276430053087264, 12.3492070926824,
       12.530521421716308, 12.651188831211638, 12.687801028595084, 12.74403618329108,
       12.749349854538917, 12.756767712140066, 12.756779374722893, 12.83835227638649,
       12.868573006170879, 13.01106648450271, 13.029158872567638, 13.056454403253069,
       13.059383241739576, 13.063429744413634, 13.063439545946009, 13.106457065415203,
       13.121750144105015, 13.200272188543195, 13.21051080722766, 13.22582635086425,
       13.22760438192251, 13.230004342956173, 13.230009429827406, 13.25690653856094,
       13.266159453941839, 13.311942523330966, 13.318289027951126, 13.327744396671426,
       13.328896250423591, 13.330429065338755, 13.330429933828967, 13.34758130861516,
       13.353373054774199, 13.387568421735562, 13.393777452626736, 13.394759504135749,
       13.395773735274894, 13.395783276260207]
G_K = [9, 5, 1, 5, 3, 15, 9, 5, 3, 25, 15, 15, 9, 15, 5, 3, 25, 15, 35, 21, 15, 9, 5, 3, 25, 15,
       35, 21, 15, 9, 5, 3, 25, 15, 35, 21, 15, 9, 5, 3, 25, 15, 35, 21, 15, 9, 3, 25, 15, 35, 21]
N_K = [2, 2, 2, 3, 3, 3, 3, 4, 4, 3, 3, 4, 4, 3, 5, 5, 4, 4, 4, 4, 5, 5, 6, 6, 5, 5, 5, 5, 6, 6,
       7, 7, 6, 6, 6, 6, 7, 7, 8, 8, 7, 7, 7, 7, 8, 8, 9, 8, 8, 8, 8]
COLUMNS = [650, 392, 728, 305, 862, 178, 727, 411, 945, 298, 897, 244, 826, 948, 389, 956, 294,
           811, 260, 458, 295, 878, 328, 962, 299, 913, 260, 492, 322, 898, 296, 955, 299, 938,
           261, 505, 329, 910, 274, 951, 302, 950, 261, 507, 317, 928, 948, 304, 947, 266, 512]
F_GROUND = {1: 2.478e-11, 2: 1.161e-11, 3: 9.599e-07, 4: 0.05111, 8: 0.009089, 10: 0.01889,
            13: 0.05422, 15: 0.003278, 17: 0.01544, 23: 0.001567, 25: 0.006267, 31: 0.0008689,
            33: 0.003611, 39: 0.0005333, 41: 0.002278, 46: 0.0003511, 48: 0.001533}
COLLISION_TERMS = list(range(14)) + [16, 17, 18, 19]
ZERO_PAIRS = {(1, 3), (1, 5), (1, 7), (1, 9), (1, 11), (1, 16), (1, 18), (2, 3), (2, 4), (2, 5),
              (2, 7), (2, 8), (2, 9), (2, 11), (2, 16), (2, 18)}


# --- O I terms and scalars --------------------------------------------------------


LABELS_O_I = """
LS_He_2s2_2p4_3P LS_He_2s2_2p4_1D LS_He_2s2_2p4_1S LS_He_2s2_2p3_4So_3s_5So
LS_He_2s2_2p3_4So_3s_3So LS_He_2s2_2p3_4So_3p_5P LS_He_2s2_2p3_4So_3p_3P
LS_He_2s2_2p3_4So_4s_5So LS_He_2s2_2p3_4So_4s_3So LS_He_2s2_2p3_4So_3d_5Do
LS_He_2s2_2p3_4So_3d_3Do LS_He_2s2_2p3_4So_4p_5P LS_He_2s2_2p3_4So_4p_3P
LS_He_2s2_2p3_2Do_3s_3Do LS_He_2s2_2p3_4So_5s_5So LS_He_2s2_2p3_4So_5s_3So
LS_He_2s2_2p3_4So_4d_5Do LS_He_2s2_2p3_4So_4d_3Do LS_He_2s2_2p3_4So_4f_5F
LS_He_2s2_2p3_4So_4f_3F LS_He_2s2_2p3_4So_5p_5P LS_He_2s2_2p3_4So_5p_3P LS_He_2s2_2p3_4So_6s_5So
LS_He_2s2_2p3_4So_6s_3So LS_He_2s2_2p3_4So_5d_5Do LS_He_2s2_2p3_4So_5d_3Do
LS_He_2s2_2p3_4So_5f_5F LS_He_2s2_2p3_4So_5f_3F LS_He_2s2_2p3_4So_6p_5P LS_He_2s2_2p3_4So_6p_3P
LS_He_2s2_2p3_4So_7s_5So LS_He_2s2_2p3_4So_7s_3So LS_He_2s2_2p3_4So_6d_5Do
LS_He_2s2_2p3_4So_6d_3Do LS_He_2s2_2p3_4So_6f_5F LS_He_2s2_2p3_4So_6f_3F LS_He_2s2_2p3_4So_7p_5P
LS_He_2s2_2p3_4So_7p_3P LS_He_2s2_2p3_4So_8s_5So LS_He_2s2_2p3_4So_8s_3So
LS_He_2s2_2p3_4So_7d_5Do LS_He_2s2_2p3_4So_7d_3Do LS_He_2s2_2p3_4So_7f_5F
LS_He_2s2_2p3_4So_7f_3F LS_He_2s2_2p3_4So_8p_5P LS_He_2s2_2p3_4So_8p_3P LS_He_2s2_2p3_4So_9s_3So
LS_He_2s2_2p3_4So_8d_5Do LS_He_2s2_2p3_4So_8d_3Do LS_He_2s2_2p3_4So_8f_5F
LS_He_2s2_2p3_4So_8f_3F
""".split()


def test_o_i_terms():
    E = o_i.E_K()
    assert E.tolist() == E_K
    assert np.all(np.diff(E) > 0) and E[-1] < o_i.I() == 13.618055
    close = [k for k in range(50) if E[k + 1] - E[k] < 2e-5]
    assert close == [18, 26, 34, 42, 49]
    assert o_i.g_K().tolist() == G_K
    assert o_i.n_K().tolist() == N_K
    assert o_i.n_K()[46] == 9
    members = list(o_i.STRUCTURE.__members__)
    assert len(members) == 51
    assert members[0] == "LS_He_2s2_2p4_3P" and members[-1] == "LS_He_2s2_2p3_4So_8f_3F"
    assert members == LABELS_O_I
    assert int(o_i.STRUCTURE.LS_He_2s2_2p3_4So_9s_3So) == 46
    assert not hasattr(o_i.STRUCTURE, "LS_He_2s2_2p3_4So_9s_5So")


@pytest.mark.parametrize("m, values", [
    ("o_i", (0, 8, 16, 13.618055, 0.000537032)),
    ("o_ii", (1, 8, 16, 35.12112, 0.000537032)),
])
def test_scalars(m, values):
    m = getattr(ovinta.element, m)
    assert (m.i(), m.Z(), m.M(), m.I(), m.A_H_sun()) == values


# --- O I collision strengths -------------------------------------------------------


def test_o_i_collision_pairs_and_grid():
    tables = o_i.f_vs_T_KK()
    filled = {(i, j) for i in range(51) for j in range(51) if tables[i][j].shape[1]}
    expected = {(i, j) for i in COLLISION_TERMS for j in COLLISION_TERMS if i < j}
    assert filled == expected and len(filled) == 153
    assert max(filled) == (18, 19)  # the last filled cell
    for cell in ((0, 14), (14, 15), (15, 16), (19, 20), (1, 0), (0, 0)):
        assert tables[cell[0]][cell[1]].shape == (2, 0), cell
    assert tables[13][16].shape == (2, 8)
    for i, j in filled:
        assert tables[i][j][0].tolist() == [1000, 3000, 5000, 8000, 12000, 20000, 50000, 100000]


def test_o_i_collision_values():
    tables = o_i.f_vs_T_KK()
    assert tables[0][1][1].tolist() == [0.001387, 0.0331, 0.0957, 0.1979, 0.327, 0.542, 0.9955,
                                        1.308]
    zero = {(i, j) for i in range(51) for j in range(51)
            if tables[i][j].shape[1] and not np.any(tables[i][j][1])}
    assert zero == ZERO_PAIRS
    assert tables[1][3].shape == (2, 8)
    values = np.concatenate([tables[i][j][1] for i in range(51) for j in range(51)
                             if tables[i][j].shape[1] and (i, j) not in ZERO_PAIRS])
    assert np.all(values > 0)
    assert values.min() == 4.219e-05 and values.max() == 164.7
    assert tables[16][18][1][1] == 164.7


def test_o_i_collisions_follow_barklem_rates():
    """The (0, 1) rate coefficient at 1000 K that the effective collision
    strength gives back: Barklem's 5.72e-21 cm3 s-1 (excitation rate per
    electron)."""
    R = ovinta.transition.collisional_excitation.R_KK(1000.0, 1.0, o_i.g_K(), o_i.E_K(),
                                                        o_i.f_vs_T_KK())
    assert R[0, 1] == pytest.approx(5.72e-21, rel=5e-3)


# --- O I oscillator strengths ------------------------------------------------------


def test_o_i_oscillator_strengths():
    """The stated structure holds for every pair but the forbidden and
    intercombination lines, which come on top of it."""
    assert o_i.f_KK().shape == (51, 51)
    f = without_radiative_rates(o_i.f_KK(), "o_i")
    rows, columns = np.nonzero(f)
    assert len(rows) == 235 and np.all(rows < columns)
    assert rows.max() == 45 and columns.min() == 1 and columns.max() == 50
    assert {int(j): f[0, j] for j in np.nonzero(f[0])[0]} == F_GROUND
    assert f[0, 1] == 2.478e-11 and f[1, 0] == 0
    assert f[rows, columns].min() == 1.161e-11 == f[0, 2]
    assert f[rows, columns].max() == 3.203 == f[39, 45]


# --- O I photoionization cross sections -----------------------------------------------


def test_o_i_cross_section_shapes_and_order():
    sigma = o_i.sigma_vs_nu_K()
    assert [table.shape for table in sigma] == [(2, n) for n in COLUMNS]
    repeats = same = 0
    for k, table in enumerate(sigma):
        steps = np.diff(table[0])
        assert np.all(steps > 0) if k < 24 else np.all(steps >= 0), k
        repeats += int(np.sum(steps == 0))
        same += int(np.sum((steps == 0) & (np.diff(table[1]) == 0)))
    assert repeats == 238 and same == 127


def test_o_i_cross_section_bounds():
    sigma = o_i.sigma_vs_nu_K()
    threshold = (o_i.I() - o_i.E_K()) * 1.602176634e-19 / 6.62607015e-34
    first = np.array([table[0, 0] for table in sigma]) / threshold
    assert np.all((first >= 0.72) & (first <= 1.32))
    last = [table[0, -1] for table in sigma]
    assert 4.374e15 <= min(last) and max(last) <= 6.022e16
    assert float(f"{min(last):.3e}") == 4.374e15 and float(f"{max(last):.3e}") == 6.022e16
    values = np.concatenate([table[1] for table in sigma])
    assert values.min() == 3.607e-29 and values.max() == 2.177e-14


def test_o_i_repeated_frequencies_of_term_24():
    table = o_i.sigma_vs_nu_K()[24]
    assert table.shape == (2, 299)
    nu, s = table[:, 269:273]
    assert nu[0] == nu[1] and nu[2] == nu[3] and nu[1] < nu[2]
    assert s.tolist() == [1.87e-20, 1.87e-20, 1.87e-20, 6.062e-21]


# --- cooling -----------------------------------------------------------------------


def test_cooling():
    T, L = o_i.Lambda_vs_T()
    assert L[0] == 1.12e-21 and L.max() == L[-1] == 3.79e-18 and np.argmax(L) == 188
    T, L = o_ii.Lambda_vs_T()
    assert L[0] == 3.88e-21 and L[-1] == 1.65e-18
    assert L.max() == 2.92e-18 and T[np.argmax(L)] == 3.49e6


# --- O II placeholders ---------------------------------------------------------------


def test_o_ii_single_term():
    assert o_ii.E_K().tolist() == [0.0]
    assert o_ii.g_K().tolist() == [4.0] and o_ii.n_K().tolist() == [2.0]
    assert o_ii.f_KK().shape == (0, 0)
    tables = o_ii.f_vs_T_KK()
    assert len(tables) == 1 and len(tables[0]) == 1 and tables[0][0].shape == (2, 0)
    sigma = o_ii.sigma_vs_nu_K()
    assert len(sigma) == 1 and sigma[0].shape == (2, 0)
    assert list(o_ii.STRUCTURE.__members__) == ["LS_He_2s2_2p3_4S"]
    assert int(o_ii.STRUCTURE.LS_He_2s2_2p3_4S) == 0


# --- docstrings ------------------------------------------------------------------------


def test_o_i_docstrings():
    assert o_i.__doc__.startswith("O I data by ") and o_i.__doc__.endswith(".\n")
    assert "NIST (https://physics.nist.gov/asd)" in o_i.__doc__.replace("\n", " ")
    assert "TOPBASE (" in o_i.__doc__.replace("\n", " ")
    assert first_paragraph(o_i.f_vs_T_KK).startswith("O I effective collision strengths by ")
    assert first_paragraph(o_i.f_vs_T_KK).endswith(
        " (transformed\nfrom collision rate coefficients).")
    assert first_paragraph(o_i.sigma_vs_nu_K).startswith("O I photoionization cross sections by ")
    assert ", TOPBASE\n(" in first_paragraph(o_i.sigma_vs_nu_K)
    assert first_paragraph(o_i.sigma_vs_nu_K).endswith(").")
    assert first_paragraph(o_i.Lambda_vs_T).endswith(
        "(2011)(https://doi.org/10.1088/0067-0049/199/1/20).")


def test_o_ii_docstrings():
    assert o_ii.__doc__ == o_i.__doc__.replace("O I data by ", "O II data by ", 1)
    assert first_paragraph(o_ii.f_vs_T_KK) == "O II effective collision strengths."
    assert first_paragraph(o_ii.f_KK) == "O II oscillator strengths."
    assert first_paragraph(o_ii.sigma_vs_nu_K) == "O II photoionization cross sections."
    assert first_paragraph(o_ii.E_K) == f"O II energies from {NIST}."
    assert first_paragraph(o_ii.n_K) == f"O II principal quantum numbers from {NIST}"
    assert first_paragraph(o_ii.g_K) == f"O II statistical weights from {NIST}."
    assert first_paragraph(o_ii.Lambda_vs_T).startswith("O II cooling efficiency by ")


# --- physics with the oxygen data -------------------------------------------------------


@pytest.mark.parametrize("T, N_e", [(8000.0, 1e12), (1.5e4, 1e10)])
def test_lte_populations(T, N_e):
    check_lte_against_oracle([o_i, o_ii], T, N_e)


def test_nlte_step():
    check_nlte_step([o_i, o_ii], [51, 1])
