"""The standard approximations the element-data generator shares
(tools/approximations.py), against closed forms and known values."""

import math
import pathlib
import sys
from decimal import Decimal

import pytest

pytest.importorskip("scipy")
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tools"))
import approximations as ap  # noqa: E402


@pytest.mark.parametrize("y, value", [
    (1.0, 0.5963473623231940),  # e E1(1), E1(1) = 0.21938393439552027
    (0.01, 4.0379295765381135 * math.exp(0.01)),  # E1(0.01)
    (10.0, 0.09156333393978809),
])
def test_exp_E1_known_values(y, value):
    assert ap.exp_E1(y) == pytest.approx(value, rel=1e-14)


@pytest.mark.parametrize("y", [699.999, 700.0, 1000.0, 1e4])
def test_exp_E1_on_both_sides_of_the_overflow_of_e_y(y):
    # asymptotic series 1/y (1 - 1/y + 2/y^2 - 6/y^3 + 24/y^4)
    series = (1 - 1 / y + 2 / y**2 - 6 / y**3 + 24 / y**4) / y
    assert ap.exp_E1(y) == pytest.approx(series, rel=1e-12)


def test_van_regemorter():
    g, f, dE, T = 3.0, 0.2, 2.0, 8000.0
    y = dE / (T * ap.BOLTZMANN_EV)
    expected = 8 * math.pi / math.sqrt(3) * g * f * ap.RYDBERG_EV / dE * 0.276 * ap.exp_E1(y)
    assert ap.van_regemorter(g, f, dE, T) == pytest.approx(expected, rel=1e-14)
    # ions: P never below 0.2 (here 0.276 e^y E1(y) is about 0.015)
    P_ion = ap.van_regemorter(g, f, dE, T, ion=True) / (expected / (0.276 * ap.exp_E1(y)))
    assert P_ion == pytest.approx(0.2, rel=1e-14)


def test_kramers_f_equals_the_textbook_form():
    for n_i, n_j in [(1.0, 2.0), (1.7, 2.3), (2.0, 2.001)]:
        textbook = 32 / (3 * math.sqrt(3) * math.pi) / (n_i**5 * n_j**3) / (
            1 / n_i**2 - 1 / n_j**2) ** 3
        assert ap.kramers_f(n_i, n_j) == pytest.approx(textbook, rel=1e-9)
    # hydrogen Lyman alpha: 1 / (2^3 (3/4)^3) = 8/27 of the constant (0.581; quantum value 0.416)
    assert ap.kramers_f(1.0, 2.0) == pytest.approx(32 / (3 * math.sqrt(3) * math.pi) * 8 / 27)
    assert ap.effective_n(13.6 - 13.605693122994 / 4, 13.6) == pytest.approx(2.0)
    assert ap.effective_n(0.0, 4 * 13.605693122994, charge=1) == pytest.approx(1.0)


def test_hydrogenic_energy_and_cross_section():
    assert ap.hydrogenic_energy(Decimal("13.605693122994"), 2) == Decimal("10.2042698422455")
    sigma = ap.kramers_sigma(Decimal(2), 1, Decimal("1e15"), Decimal("2e15"))
    assert sigma == Decimal("7.91e-18") * Decimal(2) / 4 / 8


def test_clip_and_loglog():
    assert [ap.clip(v, "0.1", "10") for v in ("0.05", "0.1", "3", "10", "12")] == [
        "0.1", "0.1", "3", "10", "10"]
    assert ap.loglog_between(10.0, 1.0, 1.0, 100.0, 1e4) == pytest.approx(100.0)
    xs, ys = [1.0, 10.0, 100.0], [1.0, 100.0, 10.0]
    assert ap.loglog_interpolate(0.5, xs, ys) == 1.0
    assert ap.loglog_interpolate(10.0, xs, ys) == 100.0
    assert ap.loglog_interpolate(math.sqrt(1000.0), xs, ys) == pytest.approx(math.sqrt(1000.0))
    assert ap.loglog_interpolate(500.0, xs, ys) == 10.0


def test_multiplet_f():
    # two levels of the lower term (g 2 and 4), one of the upper (g 2)
    levels = {(0.0, 2): 0, (10.0, 4): 0, (5000.0, 2): 1}
    lines = [(0.0, 2, 5000.0, 2, 0.3), (10.0, 4, 5000.0, 2, 0.1), (0.0, 2, 10.0, 4, 1e-6)]
    f, used = ap.multiplet_f(lines, lambda E, g: levels.get((E, g)), {0: 6, 1: 2},
                             lambda i, j: i != j)
    assert used == 2 and f == {(0, 1): pytest.approx((2 * 0.3 + 4 * 0.1) / 6)}


def test_read_topbase():
    text = "\n".join([
        " header",
        "  2 0 0 1",
        "  1 3",
        " -5.0E-01",
        "  0.5 1.0E+01",
        "  0.6 9.0E+00",
        "  0.7 8.0E+00",
        "  4 1 1 2",
        "  1 1",
        " -2.5E-01",
        "  0.3 2.0E+00",
        "  0 0 0 0",
    ])
    states = ap.read_topbase(text)
    assert list(states) == [(200, 1), (411, 2)]
    assert states[(200, 1)] == ("-5.0E-01", [("0.5", "1.0E+01"), ("0.6", "9.0E+00"),
                                             ("0.7", "8.0E+00")])
    assert states[(411, 2)] == ("-2.5E-01", [("0.3", "2.0E+00")])


def test_upsilon_from_rate_inverts_the_rate():
    g_i, dE, T, Y = 4.0, 2.5, 10000.0, 1.7
    q = ap.RATE_CONSTANT * T**-0.5 * Y / g_i * math.exp(-dE / (T * ap.BOLTZMANN_EV))
    assert ap.upsilon_from_rate(q, g_i, dE, T) == pytest.approx(Y, rel=1e-13)


# --- selection rules of E1 lines between terms -----------------------------------

T = ap.TermData


@pytest.mark.parametrize("label, weight, odd, expected", [
    ("LS_Ne_3s_2S_3p_3Po0", 1, True, T(True, 3, 0)),  # J written as J
    ("LS_Ne_3s_2S_3p_3Po2", 5, True, T(True, 3, 4)),
    ("LS_Ne_4p_2Po2", 2, True, T(True, 2, 1)),  # J written as 2J + 1
    ("LS_Ne_4p_2Po4", 4, True, T(True, 2, 3)),
    ("LS_He_2s2_2p2_3P1", 3, False, T(False, 3, 2)),
    ("LS_Ne_3s2_1S", 1, False, T(False, 1, 0)),  # one J only
    ("LS_Ne_3s_2S_3p_1Po", 3, True, T(True, 1, 2)),
    ("LS_Ne_3s_2S_3d_3D", 15, False, T(False, 3, None)),  # the whole term
    ("LS_Ar_3d7_a2D2", 10, False, T(False, 2, None)),  # the number indexes the term
    ("LS_Ar_3d6_5D_4p_z6Do", 30, True, T(True, 6, None)),
    ("LS_He_2s_2p_3Po_3d_4Do2_4Do4_4Do6", 12, True, T(True, 4, None)),  # three levels
    ("LS_Ar_3d6_4s_4D_4d_3S", 61, False, T(False, None, None)),  # a superlevel
    ("LS_Ar_3d6_3H_4s_4p_3Po_y1Go", 10, True, T(True, None, None)),
    ("LS_Ne_3s_2S_4f", 28, True, T(True, None, None)),  # both spins
    ("LS_Ne_3s_2S_6h_Ho", 44, True, T(True, None, None)),
    ("_k2o", 46, True, T(True, None, None)),
    ("_SL3o", 300, True, T(True, None, None)),
])
def test_term_data_reads_the_labels(label, weight, odd, expected):
    assert ap.term_data(label, weight, odd) == expected


@pytest.mark.parametrize("label, odd", [
    ("LS_Ne_3s_2S_3p_3Po0", True), ("LS_Ne_3s2_1S", False), ("LS_Ne_3p2_3P", False),
    ("LS_He_2s2_2p3_4So_3s_5So", True), ("LS_Ne_3s_2S_16p_Ne_3s_2S_59p", True),
    ("LS_Ne_3s_2S_10d_Ne_3s_2S_15f", None), ("LS_Ne_7h_Ne_7i", None), ("_SL3", None),
])
def test_orbital_parity(label, odd):
    assert ap.orbital_parity(label) is odd


S0, P0, P1, P2 = T(False, 1, 0), T(True, 3, 0), T(True, 3, 2), T(True, 3, 4)
S1P1, D2, D3 = T(True, 1, 2), T(False, 1, 4), T(False, 3, None)
UNKNOWN = T(True, None, None)


@pytest.mark.parametrize("a, b, forbidden, changing, allowed", [
    (S0, S1P1, False, False, True),  # 1S0 - 1P1, the resonance line
    (S0, P1, False, True, False),  # 1S0 - 3P1, intercombination
    (S0, P2, True, True, False),  # 1S0 - 3P2: J changes by 2
    (S0, P0, True, True, False),  # J 0 to 0
    (P0, D2, True, True, False),  # 3P0 - 1D2
    (P1, D2, False, True, False),
    (P2, D3, False, False, True),  # a level to a whole term: no J rule
    (S0, T(False, 1, 0), True, False, False),  # same parity
    (S0, UNKNOWN, False, False, False),  # spin unknown: neither
])
def test_selection_rules(a, b, forbidden, changing, allowed):
    assert ap.e1_forbidden(a, b) is forbidden and ap.e1_forbidden(b, a) is forbidden
    assert ap.spin_changing(a, b) is changing
    assert ap.spin_allowed_e1(a, b) is allowed


# A toy ion: 1S ground, 3Po (metastable: only the 1S below), 1Po, 3S, 1D.
TOY = [T(False, 1, None), T(True, 3, None), T(True, 1, None), T(False, 3, None),
       T(False, 1, None)]


def test_metastable_terms():
    assert [ap.metastable(k, TOY) for k in range(5)] == [True, True, False, False, False]
    assert not ap.metastable(1, [T(None, 1, None), T(True, 3, None)])  # parity unknown


@pytest.mark.parametrize("published, present, expected", [
    ({(0, 2): 1.7, (1, 3): 0.02, (2, 4): 0.04, (0, 1): 0.3}, set(), [(0, 2), (1, 3)]),
    ({(0, 2): 1.7, (1, 3): 0.009, (2, 4): 0.05}, {(0, 2)}, [(2, 4)]),
    ({(0, 2): 0.011, (1, 2): 0.5}, set(), [(0, 2)]),  # (1, 2) changes spin
])
def test_missing_strong_lines(published, present, expected):
    """f >= 0.05, or >= 0.01 from the ground or a metastable term, spin-allowed,
    and not already present."""
    assert ap.missing_strong_lines(published, present, TOY) == expected


def test_intercombination_factor():
    terms = [T(False, 1, None), T(True, 1, None), T(True, 3, None)] * 4
    changing = {(0, 2): 1e-5, (3, 5): 3e-5, (6, 8): 2e-5, (9, 11): 5e-5, (0, 5): 4e-5}
    allowed = {(0, 1): 0.1, (3, 4): 0.3, (6, 7): 0.2}
    record = ap.intercombination_factor({**changing, **allowed}, terms)
    assert record["factor"] == pytest.approx(3e-5 / 0.2, rel=1e-12)
    assert record["spin-changing values"] == 5 and record["spin-allowed values"] == 3
    del changing[(0, 5)]  # four spin-changing values: the fallback
    assert ap.intercombination_factor({**changing, **allowed}, terms)["factor"] == 1e-4


@pytest.mark.parametrize("a, b, value, kind", [
    (S0, S1P1, 0.8, "allowed"), (S0, P1, 0.8 * 0.01, "intercombination"),
    (S0, P2, 1e-9, "forbidden"), (S0, UNKNOWN, 0.8, "allowed"),
])
def test_selection_rule_estimate(a, b, value, kind):
    assert ap.selection_rule_estimate(0.8, a, b, 0.01, 1e-9) == (pytest.approx(value), kind)


# --- Verner et al. (1996) fits of ground-state photoionization cross sections ---------

VERNER_DATA = (pathlib.Path(__file__).resolve().parent.parent.parent / "shared" / "data"
               / "photoionization" / "raw" / "verner96" / "verner96_photo.dat")
# Table 1 lines of H I and Fe I (Z, N, E_th, E_max, E_0, sigma_0, y_a, P, y_w, y_0, y_1).
VERNER_LINES = (
    " 1  1 1.360E+01 5.000E+04 4.298E-01 5.475E+04 3.288E+01 2.963E+00 0.000E+00 0.000E+00 0.000E+00\n"
    "26 26 7.902E+00 6.600E+01 5.461E-02 3.062E-01 2.671E+07 7.923E+00 2.069E+01 1.382E+02 2.481E-01\n"
)


def verner_mpmath(E, E_0, sigma_0, y_a, P, y_w, y_0, y_1):
    """The fit's formula, term by term in mpmath at 50 digits, in cm2."""
    mpmath = pytest.importorskip("mpmath")
    with mpmath.workdps(50):
        E, E_0, sigma_0, y_a, P, y_w, y_0, y_1 = (mpmath.mpf(str(v)) for v in
                                                  (E, E_0, sigma_0, y_a, P, y_w, y_0, y_1))
        x = E / E_0 - y_0
        y = mpmath.sqrt(x**2 + y_1**2)
        F = ((x - 1)**2 + y_w**2) * y**(P / 2 - mpmath.mpf("5.5")) * (1 + mpmath.sqrt(y / y_a))**(-P)
        return float(sigma_0 * F * mpmath.mpf("1e-18"))


def test_read_verner_fits():
    fits = ap.read_verner_fits("a comment line\n" + VERNER_LINES)
    assert list(fits) == [(1, 1), (26, 26)]
    assert fits[(26, 26)]["E_th"] == Decimal("7.902") and fits[(26, 26)]["y_1"] == Decimal("0.2481")
    assert list(fits[(1, 1)]) == list(ap.VERNER_FIELDS)


@pytest.mark.parametrize("Z_N, E", [((26, 26), e) for e in ("7.902", "8.05", "10.3", "16", "66")]
                         + [((1, 1), e) for e in ("13.6", "50", "1000")])
def test_verner_sigma_against_the_formula_in_mpmath(Z_N, E):
    fit = ap.read_verner_fits(VERNER_LINES)[Z_N]
    expected = verner_mpmath(E, *(fit[k] for k in ap.VERNER_FIELDS[2:]))
    assert float(ap.verner_sigma(Decimal(E), fit)) == pytest.approx(expected, rel=1e-15)


@pytest.mark.parametrize("Z_N, E, sigma", [((1, 1), "13.6", 6.35e-18), ((26, 26), "8.05", 4.96e-18)])
def test_verner_sigma_checks_of_the_data_folder(Z_N, E, sigma):
    """H at 13.6 eV and Fe I at 8.05 eV (a measurement there: 5.0e-18 cm2;
    Kramers' form gives about twice that), read from the shared data file."""
    if not VERNER_DATA.is_file():
        pytest.skip("the shared data folder is not beside the repository")
    fit = ap.read_verner_fits(VERNER_DATA.read_text())[Z_N]
    assert float(ap.verner_sigma(Decimal(E), fit)) == pytest.approx(sigma, rel=5e-3)


@pytest.mark.parametrize("E", ["7.9", "66.01"])
def test_verner_sigma_refuses_energies_outside_the_fit(E):
    with pytest.raises(ValueError, match="outside the fit"):
        ap.verner_sigma(Decimal(E), ap.read_verner_fits(VERNER_LINES)[(26, 26)])


def test_photon_energy():
    scipy_constants = pytest.importorskip("scipy.constants")
    nu = Decimal("1.9157e15")
    assert float(ap.photon_energy(nu)) == pytest.approx(
        scipy_constants.h / scipy_constants.e * 1.9157e15, rel=1e-15)


# --- forbidden and intercombination lines from radiative rates ---------------------

STOUT_NRG = ('17 09 05\n1\t0.000\t5\t"2s2.2p4 3P2"\n2\t158.265\t3\t"2s2.2p4 3P1"\n'
             '3\t15867.862\t5\t"2s2.2p4 1D2"\n4\t33792.583\t1\t"2s2.2p4 1S0"\n'
             '**************\n#Reference:\n5\t1.0\t1\t"not read"\n')
# Level 4 decays to 3 by E2 and to 2 by M1; the pair 1-3 is listed as two
# multipoles; everything after the first line of `*` is not read.
STOUT_TP = ("17 09 05\nA\t3\t4\t1.26e+00\tE2\nA\t2\t4\t7.54e-02\tM1\nA\t1\t3\t5.63e-03\tM1\n"
            "A\t1\t3\t2.11e-05\tE2\n**************\nA\t1\t4\t9.0e+09\n")
CMFGEN_TEXT = """header
2                                              !Number of transitions

a_3Pe[2]      5.0      0.000   x x x 1
a_1De[2]      5.0  15867.862   x x x 2
a_1Se[0]      1.0  33792.583   x x x 3

  Transition
a_3Pe[2]        -a_1De[2]      3.0E-11  9.9E+00   6300.3   1-   2   1
a_1De[2]        -a_1Se[0]      1.0E-09  7.7E+00   5577.3   2-   3   2
"""


def test_read_stout_sums_the_multipoles_of_a_line_and_stops_at_the_rule():
    levels, lines = ap.read_stout(STOUT_NRG, STOUT_TP)
    assert sorted(levels) == [1, 2, 3, 4] and levels[2] == (158.265, 3, "2s2.2p4 3P1")
    assert lines == {(3, 4): 1.26, (2, 4): 7.54e-2, (1, 3): pytest.approx(5.63e-3 + 2.11e-5)}


def test_read_cmfgen_and_chianti_rates():
    levels, lines = ap.read_cmfgen_rates(CMFGEN_TEXT)
    assert levels["a_1De[2]"] == (15867.862, 5)
    assert lines == {("a_3Pe[2]", "a_1De[2]"): 9.9, ("a_1De[2]", "a_1Se[0]"): 7.7}
    assert [ap.cmfgen_weight(n, 0) for n in ("x[3/2]", "x[2]", "x[0]")] == [4, 5, 1]
    assert ap.cmfgen_weight("2s2_2p3(4So)5z_3Z", 300) == 300  # a merged level: its listed weight
    elvlc = ("      1     2s2 2p    2  P    0.5      0.000      0.0\n"
             "      2     2s 2p2    4  P    1.5  43024.200  43025.2\n"
             "      3     2s 2p2    4  P    2.5     -1.000  43053.6\n -1\n")
    wgfa = ("    1    2  2324.273  9.6e-09  1.380e+00  x\n"
            "    2    1  2324.273  9.6e-09  0.020e+00  x\n -1\n    1    3  1.0  1.0  5.0\n")
    levels, lines = ap.read_chianti_rates(elvlc, wgfa)
    assert levels[2] == (43024.2, 4, "2s 2p2 4 P") and levels[3][0] is None
    assert lines == {(1, 2): pytest.approx(1.4)}  # a pair listed twice is summed


def rate_file(source, levels, lines):
    return ap.RateFile(source, levels, lines)


def test_a_line_comes_from_the_first_file_that_lists_it():
    """Levels are known across files by term, weight and place in energy;
    the first file gives a line, a later one only the lines it alone has."""
    first = rate_file("a", {1: (0, 5, 0.0), 2: (1, 5, 100.0), 3: (1, 3, 110.0)},
                      {(1, 2): 2.0})
    second = rate_file("b", {"x": (0, 5, 0.3), "y": (1, 5, 99.0), "z": (1, 3, 111.0),
                             "w": (None, 3, 50.0)},
                       {("x", "y"): 7.0, ("x", "z"): 3.0, ("w", "z"): 9.0})
    lines, taken = ap.term_rates([first, second])
    assert lines == {(0, 1): {((0, 5, 0), (1, 5, 0)): (2.0, "a"),
                              ((0, 5, 0), (1, 3, 0)): (3.0, "b")}}
    assert taken == {"a": 1, "b": 1}


def test_radiative_rate_lines_average_over_the_upper_term_and_invert_the_rate():
    """Two terms, 3P (levels J = 2, 1, 0) below 1D (one level): A = sum g_u A_ul / g_D;
    the stored f gives A back through the spontaneous-emission rate, A = C (g_i/g_j) f dE^2."""
    P = ap.TermData(False, 3, None)
    D = ap.TermData(False, 1, None)
    S = ap.TermData(True, 3, None)  # an allowed E1 partner of P: never filled by the rule
    levels = {1: (0, 5, 0.0), 2: (0, 3, 158.0), 3: (0, 1, 227.0), 4: (1, 5, 15868.0),
              5: (2, 3, 76795.0)}
    lines = {(1, 4): 5.6e-3, (2, 4): 1.8e-3, (3, 4): 8.6e-7, (1, 5): 3.0e8}
    E, g = [0.0, 1.9577, 9.5117], [9.0, 5.0, 3.0]
    found, record = ap.radiative_rate_lines([rate_file("n", levels, lines)], [P, D, S], E, g,
                                            keep=set())
    assert set(found) == {(0, 1)}
    f, A, sources = found[(0, 1)]
    assert A == pytest.approx(5 * (5.6e-3 + 1.8e-3 + 8.6e-7) / 5, rel=1e-14)
    assert sources == ["n"] and record == {"lines taken per source": {"n": 4}}
    back = ap.SPONTANEOUS_EMISSION_CONSTANT * f * g[0] / g[1] * (E[1] - E[0]) ** 2
    assert back == pytest.approx(A, rel=1e-13)
    assert ap.radiative_rate_lines([rate_file("n", levels, lines)], [P, D, S], E, g,
                                   keep={(0, 1)})[0] == {}  # a given or published value stays


@pytest.mark.parametrize("a, b, expected", [
    (ap.TermData(False, 3, None), ap.TermData(False, 1, None), True),  # same parity
    (ap.TermData(True, 4, None), ap.TermData(False, 2, None), True),  # spin change
    (ap.TermData(True, 2, None), ap.TermData(False, 2, None), False),  # allowed E1
    (ap.TermData(True, 3, 0), ap.TermData(False, 3, 4), True),  # J 0 to 2
])
def test_forbidden_or_intercombination(a, b, expected):
    assert ap.forbidden_or_intercombination(a, b) is expected
