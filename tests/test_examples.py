"""The scripts in examples/ and the README's quick start run and print what
they promise."""

import functools
import hashlib
import importlib.util
import math
import os
import re
import subprocess
import sys

import pytest

import ovinta

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLE = os.path.join(ROOT, "examples", "nlte_populations.py")
COMMITTED_FIGURE = os.path.join(ROOT, "examples", "nlte_populations.png")
STAGES = {"hydrogen": ("h_i", "h_ii"), "carbon": ("c_i", "c_ii", "c_iii"), "nitrogen": ("n_i", "n_ii"),
          "oxygen": ("o_i", "o_ii"), "magnesium": ("mg_i", "mg_ii", "mg_iii"), "iron": ("fe_i", "fe_ii", "fe_iii")}
# The scripts run in a temporary working directory, with the ovinta under test.
ENV = dict(os.environ, PYTHONPATH=os.pathsep.join(
    [os.path.dirname(os.path.abspath(ovinta.__file__))] + os.environ.get("PYTHONPATH", "").split(os.pathsep)))


def need(*stages):
    if not all(hasattr(ovinta, m) for m in ("math", "population", "transition", "spectrum")) or not all(
            hasattr(getattr(ovinta, "element", None), stage) for stage in stages):
        pytest.skip(f"math, population, transition, spectrum or {', '.join(stages)} not built")


def run(args, cwd, timeout=120, env=ENV):
    return subprocess.run([sys.executable, EXAMPLE, *args], capture_output=True, text=True, cwd=cwd,
                          env=env, timeout=timeout)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def run_example(element, cwd, figure=False, args=()):
    need(*STAGES[element])
    done = run(["--element", element, *args] + ([] if figure else ["--no-figure"]), cwd)
    assert done.returncode == 0, done.stderr
    far = re.search(r"from the steady state \(one step of 1e\+300 s\) by at most (\S+) in a stage fraction, "
                    r"(\S+) in a term population", done.stdout)
    assert far, done.stdout
    steady = done.stdout.split("\nsteady state")[1]
    rows = re.findall(r"^\s*(\w+_i+)\s+(\S+)\s+(\S+)$", steady, re.M)
    assert [r[0] for r in rows] == list(STAGES[element])
    nlte = [float(r[1]) for r in rows]
    assert all(x >= 0 for x in nlte) and abs(sum(nlte) - 1.0) < 2e-4  # printed to 5 digits (NaN fails)
    return done.stdout, nlte, [float(r[2]) for r in rows], float(far.group(1))


def test_nlte_populations_of_hydrogen_reach_the_case_a_balance(tmp_path):
    out, nlte, lte, _ = run_example("hydrogen", tmp_path)
    # Photoionized at 0.05 au, yet close to the balance of the ground term's
    # ionization against case-A recombination, and far from LTE (all ionized
    # at 1e4 K and 1e8 cm-3).
    case_a = float(re.search(r"case-A estimate of the neutral fraction: (\S+)", out).group(1))
    assert 0.7 * case_a < nlte[0] < 1.5 * case_a
    assert lte[0] < 1e-5
    assert "figure" not in out and not list(tmp_path.iterdir())


def test_nlte_populations_of_oxygen_by_default_leave_the_committed_figure_alone(tmp_path):
    # The default element: a steady state between photoionization by the star
    # and recombination, with neutral oxygen far above its LTE share, reached
    # long before the last time of the grid. The figure goes to the working
    # directory under the element's name, never over the committed one.
    before = digest(COMMITTED_FIGURE)
    out, nlte, lte, far = run_example("oxygen", tmp_path, figure=True)
    assert nlte[0] > 1e3 * lte[0]
    assert far < 1e-6
    assert digest(COMMITTED_FIGURE) == before
    if importlib.util.find_spec("matplotlib") is None:
        assert "matplotlib not installed: no figure" in out
    else:
        assert "figure: nlte_populations_oxygen.png" in out
        assert (tmp_path / "nlte_populations_oxygen.png").stat().st_size > 0


def cold_floor(element):
    """max over the stages recombined into of I_z / (700 k), in K."""
    constants = pytest.importorskip("scipy.constants")
    return max(getattr(ovinta.element, stage).I() for stage in STAGES[element][:-1]) / (
        700 * constants.k / constants.e)


@pytest.mark.parametrize("element", sorted(STAGES))
def test_gas_just_below_the_cold_floor_is_refused_and_gas_at_the_printed_floor_runs(tmp_path, element):
    # Below I_z / (700 k), Planck's law at a ground term's threshold is 0 or
    # subnormal in doubles and recombination into it would be lost silently.
    # The refusal prints the floor rounded up, so that a run at the printed
    # value goes through (225.43 K printed as 225 was refused).
    need(*STAGES[element])
    floor = cold_floor(element)
    below = f"{floor * (1 - 1e-6):.10g}"
    done = run(["--element", element, "--temperature", below, "--no-figure"], tmp_path, timeout=60)
    assert done.returncode == 2 and done.stdout == ""
    line, = done.stderr.splitlines()
    printed = re.match(rf"nlte_populations.py: error: --temperature {below}: too cold for {element}: below (\d+) K ",
                       line)
    assert printed and int(printed.group(1)) == math.ceil(floor), line
    out, nlte, lte, _ = run_example(element, tmp_path, args=["--temperature", printed.group(1)])
    assert "nan" not in out and "inf" not in out


# A stand-in for matplotlib that draws nothing and writes a few bytes, so that
# where the figure goes is tested with or without matplotlib installed.
FAKE_PYPLOT = """
import os


class Anything:
    def __call__(self, *args, **kwargs):
        return self

    def __getattr__(self, name):
        return self

    def __iter__(self):
        return iter([self])


class Figure(Anything):
    def savefig(self, path, **kwargs):
        if path.endswith(".pgf"):  # as matplotlib where LaTeX is missing
            raise RuntimeError("'xelatex' not found; install it or change rcParams['pgf.texsystem']")
        with open(path, "wb") as f:
            f.write(b"figure")


def subplots(*args, **kwargs):
    return Figure(), Anything()


def close(*args):
    pass
"""
FAKE_BACKEND_BASES = """
class FigureCanvasBase:
    @classmethod
    def get_supported_filetypes(cls):
        return {"pdf": "Portable Document Format", "pgf": "PGF code for LaTeX",
                "png": "Portable Network Graphics", "svg": "Scalable Vector Graphics"}
"""


@pytest.fixture
def fake_matplotlib(tmp_path_factory):
    root = tmp_path_factory.mktemp("fake_matplotlib")
    (root / "matplotlib").mkdir()
    (root / "matplotlib" / "__init__.py").write_text("def use(*args, **kwargs):\n    pass\n")
    (root / "matplotlib" / "pyplot.py").write_text(FAKE_PYPLOT)
    (root / "matplotlib" / "backend_bases.py").write_text(FAKE_BACKEND_BASES)
    return dict(ENV, PYTHONPATH=os.pathsep.join([str(root), ENV["PYTHONPATH"]]))


def test_a_default_run_inside_examples_writes_beside_the_committed_figure(tmp_path, fake_matplotlib):
    # Run where the committed figure lies (a copy of it): the default name
    # carries the element, so the copy stays as it is.
    need(*STAGES["hydrogen"])
    (tmp_path / "nlte_populations.png").write_bytes(b"committed")
    done = run(["--element", "hydrogen"], tmp_path, env=fake_matplotlib)
    assert done.returncode == 0, done.stderr
    assert "figure: nlte_populations_hydrogen.png" in done.stdout
    assert (tmp_path / "nlte_populations.png").read_bytes() == b"committed"
    assert (tmp_path / "nlte_populations_hydrogen.png").read_bytes() == b"figure"


@pytest.mark.parametrize("output, written", [
    ("new/figure.png", "new/figure.png"),
    ("new/deeper/figure.pdf", "new/deeper/figure.pdf"),
    ("figure.png", "figure.png"),
    # Without an extension matplotlib writes PNG and adds ".png" to the name:
    # the example prints the file written.
    ("figure", "figure.png"),
    ("new/figure.", "new/figure.png"),
])
def test_output_into_a_folder_that_does_not_exist_creates_it(tmp_path, fake_matplotlib, output, written):
    need(*STAGES["hydrogen"])
    done = run(["--element", "hydrogen", "--output", output], tmp_path, env=fake_matplotlib)
    assert done.returncode == 0, done.stderr
    assert f"figure: {written}\n" in done.stdout
    assert (tmp_path / written).read_bytes() == b"figure"


@pytest.mark.parametrize("output, message", [
    ("a_file/figure.png", "a_file is a file, not a folder"),
    ("a_file/deeper/figure.png", "a_file is a file, not a folder"),
    ("a_folder", "is a folder, expected a file name"),
    ("", "is empty, expected a file name"),  # matplotlib would write a hidden .png here
    ("new/", "ends in a folder separator, expected a file name"),
    # Refused before the run, not in a traceback after it.
    ("figure.xyz", "unsupported format 'xyz', expected one of pdf, pgf, png, svg"),
    ("new/figure.JPG", "unsupported format 'jpg', expected one of pdf, pgf, png, svg"),
])
def test_output_that_cannot_be_written_stops_in_one_line_before_the_run(tmp_path, fake_matplotlib, output,
                                                                       message):
    need()
    (tmp_path / "a_file").write_text("not a folder")
    (tmp_path / "a_folder").mkdir()
    done = run(["--element", "hydrogen", "--output", output], tmp_path, timeout=60, env=fake_matplotlib)
    assert done.returncode == 2
    line, = done.stderr.splitlines()
    assert line.startswith("nlte_populations.py: error: --output ") and line.endswith(message)
    assert "Traceback" not in done.stderr and done.stdout == ""
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a_file", "a_folder"]


def test_a_format_matplotlib_cannot_write_here_ends_in_one_line(tmp_path, fake_matplotlib):
    # pgf is a format matplotlib names, but it needs LaTeX at the moment of
    # writing: the run has printed its tables, and ends in one line, exit 1.
    need()
    done = run(["--element", "hydrogen", "--output", "figure.pgf"], tmp_path, env=fake_matplotlib)
    assert done.returncode == 1 and "steady state" in done.stdout
    assert done.stderr == ("nlte_populations.py: cannot write the figure to figure.pgf: 'xelatex' not found; "
                           "install it or change rcParams['pgf.texsystem']\n")


def test_matplotlib_names_the_formats_it_writes(tmp_path):
    # The real matplotlib, where installed: a format it does not write is
    # refused up front, one it does is taken.
    need()
    pytest.importorskip("matplotlib")
    done = run(["--element", "hydrogen", "--output", "figure.xyz"], tmp_path, timeout=60)
    assert done.returncode == 2 and done.stdout == "" and not list(tmp_path.iterdir())
    line, = done.stderr.splitlines()
    assert "--output figure.xyz: unsupported format 'xyz', expected one of " in line and " png, " in line
    done = run(["--element", "hydrogen", "--output", "figure.svg"], tmp_path)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "figure.svg").read_bytes().lstrip().startswith(b"<?xml")


@pytest.mark.parametrize("args, message", [
    (["--element"], "argument --element: expected one argument"),
    (["--element", "helium"], "argument --element: invalid choice: 'helium'"),
    (["--spectrum", "sun"], "argument --spectrum: invalid choice: 'sun'"),
    (["--elemnt", "iron"], "unrecognized arguments: --elemnt iron"),
    (["oxygen"], "unrecognized arguments: oxygen"),
    (["--distance", "0"], "--distance must be a positive number, not 0"),
    (["--temperature", "nan"], "--temperature must be a positive number, not nan"),
])
def test_bad_options_stop_with_a_message_and_run_nothing(tmp_path, args, message):
    need()
    done = run(args, tmp_path, timeout=60)
    assert done.returncode == 2
    assert message in done.stderr and "Traceback" not in done.stderr
    assert done.stdout == "" and not list(tmp_path.iterdir())


def test_help_names_every_option(tmp_path):
    need()
    done = run(["--help"], tmp_path, timeout=60)
    assert done.returncode == 0, done.stderr
    text = " ".join(done.stdout.split())  # as wrapped to any terminal width
    for option in ("--element", "--spectrum", "--distance", "--temperature", "--density", "--output",
                   "--no-figure", "--output examples/nlte_populations.png", "nlte_populations_ELEMENT.png"):
        assert option in text
    assert not list(tmp_path.iterdir())


@pytest.fixture(scope="module")
def example_module():
    need()
    spec = importlib.util.spec_from_file_location("nlte_populations", EXAMPLE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


@pytest.mark.parametrize("stage, label, name", [
    ("o_i", "LS_He_2s2_2p4_1D", "O I 2p4 1D"),
    ("o_i", "LS_He_2s2_2p3_4So_3s_5So", "O I 2p3(4So) 3s 5So"),
    ("h_i", "LS_2", "H I n = 2"),
    ("mg_i", "LS_Ne_3s2_1S", "Mg I 3s2 1S"),
    ("mg_i", "LS_Ne_3s_2S_10d_Ne_3s_2S_15f", "Mg I 3s(2S) 10d - 3s(2S) 15f"),
    ("fe_ii", "LS_Ar_3d6_5D_4s_a6D", "Fe II 3d6(5D) 4s a6D"),
    ("fe_i", "LS_Ar_3d6_4s2_a5D", "Fe I 3d6 4s2 a5D"),
    ("c_i", "_SL1o", "C I SL1o"),
])
def test_legend_names_are_spectroscopic(example_module, stage, label, name):
    assert example_module.term_name(stage, label) == name


def test_every_term_of_every_element_gets_a_name(example_module):
    for stages in example_module.STAGES.values():
        for stage in stages:
            ion = getattr(ovinta.element, stage, None)
            if ion is None:
                continue
            for i in range(len(ion.g_K())):
                name = example_module.term_name(stage, ion.STRUCTURE(i).name)
                assert name.startswith(example_module.ion_name(stage) + " ") and "_" not in name


@pytest.mark.parametrize("T", [3000.0, 8000.0, 10000.0, 20000.0])
@pytest.mark.parametrize("stage, next_stage", [("o_i", "o_ii"), ("c_i", "c_ii")])
def test_lotz_estimate_gives_the_closed_form_of_its_maxwellian_rate(example_module, stage, next_stage, T):
    # sigma(E) = a ln(E / chi) / (E chi) for E > chi, under the Maxwellian
    # density of energies 2 sqrt(E / pi) (k T)^-3/2 exp(-E / k T) with
    # v = sqrt(2 E / m), gives <sigma v> = a sqrt(8 / (pi m k T)) E1(chi / k T)
    # / chi (integrate ln(E / chi) exp(-E / k T) by parts). Near the threshold
    # the cross section grows like E - chi, and a table too coarse there falls
    # far below this: 0.30 of it for O I at 3000 K with 120 columns log-spaced
    # in E from 1.0001 chi.
    need(stage, next_stage)
    special = pytest.importorskip("scipy.special")
    integrate = pytest.importorskip("scipy.integrate")
    constants = pytest.importorskip("scipy.constants")
    np = pytest.importorskip("numpy")
    ions = [getattr(ovinta.element, stage), getattr(ovinta.element, next_stage)]
    I_Z = np.array([ion.I() for ion in ions])
    g_ZK, E_ZK = [ion.g_K() for ion in ions], [ion.E_K() for ion in ions]
    chi = ions[0].I()  # ground term to ground term
    kT = constants.k * T / constants.e  # eV
    m = constants.m_e * 1e6 / constants.e  # eV s2 km-2
    a, N_e = 4.5e-14, 1e8  # cm2 eV2, cm-3
    closed = N_e * 1e5 * a / chi * np.sqrt(8 / (np.pi * m * kT)) * special.exp1(chi / kT)  # s-1

    def integrand(x):  # x = (E - chi) / k T; sigma v times the Maxwellian, per unit x
        E = chi + x * kT
        return (a * np.log1p(x * kT / chi) / (E * chi) * np.sqrt(2 * E / m)
                * 2 * np.sqrt(E / np.pi) * kT**-1.5 * np.exp(-chi / kT - x) * kT)

    by_quadrature = N_e * 1e5 * integrate.quad(integrand, 0.0, np.inf, epsabs=0.0, epsrel=1e-12)[0]
    assert closed == pytest.approx(by_quadrature, rel=1e-9)

    # The example's own tables and call: its cross sections and its Maxwellian.
    sigma_ZK, v_ZK = example_module.lotz_cross_sections(I_Z, g_ZK, E_ZK)
    assert v_ZK[0][0] == pytest.approx(np.sqrt(2 * chi / m), rel=1e-8)
    rate = ovinta.transition.collisional_ionization.R_ZK(sigma_ZK, example_module.electron_speed_distribution(T),
                                                         v_ZK, N_e)[0][0]
    assert rate == pytest.approx(closed, rel=1e-3)


@pytest.mark.parametrize("label, multiplicity", [
    ("LS_Ar_3d6_4s2_a5D", 5),  # a letter before the symbol
    ("LS_He_2s_2p_3Po_3s_4Po2", 4),  # a parent term inside, a J-level number after
    ("LS_He_2s2_2p4_1D", 1),
    ("LS_He_2s2_2p2_3P0", 3),
    ("LS_Ar_3d6_3P2_4s_4p_3Po_1Do", 1),
    ("_s6D05g", None),  # a superlevel
    ("LS_He_2s2_7g_He_2s2_7i", None),  # a group of terms
    ("LS_Ne_3s_2S_4f", None),  # ends in an orbital, its parent's 2S inside
    ("LS_Ne_3s_2S_6h_Ho", None),
    ("LS_He_2s2_2p2_3P_4f_D", None),
    ("LS_2", None),
])
def test_multiplicity_is_read_from_the_term_symbol_that_ends_a_label(example_module, label, multiplicity):
    assert example_module.multiplicity(label) == multiplicity


# Each ion that ships cross sections, the stage it ionizes into, and the
# channels that spin leaves open where they are not that stage's ground term:
# multiplicity of the term -> label of the lowest term of the next stage whose
# multiplicity differs by one, or None where there is none.
SHIPPED = [("c_i", "c_ii", {5: "LS_He_2s_2p2_4P2"}), ("c_ii", "c_iii", {4: None}), ("n_i", "n_ii", {}),
           ("o_i", "o_ii", {1: None}), ("mg_i", "mg_ii", {}), ("mg_ii", "mg_iii", {}),
           ("fe_i", "fe_ii", {3: "LS_Ar_3d7_a4F", 1: "LS_Ar_3d7_a2G"})]


def threshold_frequency(ion, i, next_ion, j=0):
    """chi / h in s-1, chi = I - E_i + E_(z+1),j, with the library's h = h c / c
    (1239.84197596064 eV nm over 2.99792458e17 nm s-1), so that the threshold
    is the frequency of the wavelength h c / chi at which the library reads a
    spectrum; CODATA's h is 6.8e-9 away from it."""
    return (ion.I() - ion.E_K()[i] + next_ion.E_K()[j]) * 2.99792458e17 / 1239.84197596064


def index(ion, label):
    return next(i for i in range(len(ion.g_K())) if ion.STRUCTURE(i).name == label)


def example_tables(example_module, stage):
    element = next(name for name, stages in STAGES.items() if stage in stages)
    _, data = example_module.element_data(element)
    return data["sigma_vs_nu_ZK"][STAGES[element].index(stage)]


@pytest.mark.parametrize("stage, next_stage, label, channel", [
    ("fe_i", "fe_ii", "LS_Ar_3d7_4F_4s_a3F", "LS_Ar_3d7_a4F"),  # a triplet cannot leave Fe II in a6D
    ("fe_i", "fe_ii", "LS_Ar_3d6_4s2_a3P", "LS_Ar_3d7_a4F"),
    ("fe_i", "fe_ii", "LS_Ar_3d7_2D2_4s_a1D", "LS_Ar_3d7_a2G"),  # nor can a singlet, nor in the quartets
    ("fe_i", "fe_ii", "LS_Ar_3d6_4s2_a5D", "LS_Ar_3d6_5D_4s_a6D"),
    ("c_i", "c_ii", "LS_He_2s_2p3_5So2", "LS_He_2s_2p2_4P2"),  # 4P's lowest J-level
    ("c_i", "c_ii", "LS_He_2s2_2p2_3P0", "LS_He_2s2_2p_2Po"),
    ("o_i", "o_ii", "LS_He_2s2_2p4_1D", None),  # O II's one term is 4S
    ("c_ii", "c_iii", "LS_He_2s_2p2_4P2", None),  # C III's one term is 1S
])
def test_a_table_starts_at_the_channel_that_spin_allows(example_module, stage, next_stage, label, channel):
    need(stage, next_stage)
    ion, next_ion = getattr(ovinta.element, stage), getattr(ovinta.element, next_stage)
    i = index(ion, label)
    given, used = ion.sigma_vs_nu_K()[i], example_tables(example_module, stage)[i]
    assert given.shape[1] > 0 and used.shape == given.shape
    assert used[1].tobytes() == given[1].tobytes()  # the cross sections, bit for bit
    if channel is None:  # no term to leave behind: the table as given
        assert used[0].tobytes() == given[0].tobytes()
    else:
        assert used[0].min() == pytest.approx(threshold_frequency(ion, i, next_ion, index(next_ion, channel)),
                                              rel=1e-9)


@pytest.mark.parametrize("stage, next_stage, open_channels", SHIPPED)
def test_tables_that_start_below_1_1_thresholds_are_shifted_onto_their_channel(example_module, stage, next_stage,
                                                                              open_channels):
    need(stage, next_stage)
    np = pytest.importorskip("numpy")
    ion, next_ion = getattr(ovinta.element, stage), getattr(ovinta.element, next_stage)
    used = example_tables(example_module, stage)
    given = ion.sigma_vs_nu_K()
    assert len(used) == len(given)
    shifted = 0
    for i, (table, original) in enumerate(zip(used, given)):
        assert table.shape == original.shape
        assert table[1].tobytes() == original[1].tobytes()  # the cross sections, bit for bit
        channel = open_channels.get(example_module.multiplicity(ion.STRUCTURE(i).name), "ground")
        if channel is None or not original.shape[1]:
            assert table[0].tobytes() == original[0].tobytes()
            continue
        j = 0 if channel == "ground" else index(next_ion, channel)
        nu_th = threshold_frequency(ion, i, next_ion, j)
        if original[0].min() < 1.1 * nu_th:
            shifted += 1
            assert table[0].min() == pytest.approx(nu_th, rel=1e-9)
            step = table[0] - original[0]  # one constant, to the rounding of each sum
            assert np.ptp(step) <= 4 * np.spacing(table[0].max())
            if j == 0:  # onto the ground term: the bits these tables always had
                assert table[0].tobytes() == (original[0] + (nu_th - original[0].min())).tobytes()
        else:
            assert table[0].tobytes() == original[0].tobytes()
    assert shifted > 0


@functools.lru_cache(maxsize=None)
def library_reading_order():
    """benchmarks/tables.py's transcription of the order in which the library
    reads a table's columns, loaded once."""
    spec = importlib.util.spec_from_file_location("tables", os.path.join(ROOT, "benchmarks", "tables.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.ascending_columns


def milne(table, chi, g_ratio, T):
    """The Milne relation for spontaneous radiative recombination into a term
    of threshold chi (eV), with weight ratio g_i / g_(z+1),0, in cm3 s-1:
    g_i / g_0 lambda^3 / 2 (8 pi / c^2) int sigma(nu) nu^2 exp(-(h nu - chi) / k T) dnu
    from the threshold (or the table's start, where that lies above it) over
    the table, read log-log in the library's order, with the exponent
    combined so that it cannot underflow. Gauss-Legendre on pieces no wider
    than k T / 2 and inside the table's intervals; the tail beyond 50 k T of
    the start is left out (below 2e-22 of the rest)."""
    np = pytest.importorskip("numpy")
    constants = pytest.importorskip("scipy.constants")
    h, c, k, m_e = constants.h * 1e7, constants.c * 1e2, constants.k * 1e7, constants.m_e * 1e3  # cgs
    kT, chi = k * T, chi * constants.e * 1e7
    nu, sigma = library_reading_order()(table)
    x = (h * nu - chi) / kT  # in k T above the threshold
    start = max(x[0], 0.0)  # photons below the threshold do not ionize
    a, b = np.maximum(x[:-1], start), np.minimum(x[1:], start + 50)
    keep = (b > a) & (sigma[:-1] > 0) & (sigma[1:] > 0)
    a, b, s_a, nu_a = a[keep], b[keep], sigma[:-1][keep], nu[:-1][keep]
    power = np.log(sigma[1:][keep] / s_a) / np.log(nu[1:][keep] / nu_a)  # sigma = s_a (nu / nu_a)^power
    pieces = np.ceil((b - a) / 0.5).astype(int)
    which = np.repeat(np.arange(len(a)), pieces)
    k = np.arange(len(which)) - np.repeat(np.cumsum(pieces) - pieces, pieces)
    width = ((b - a) / pieces)[which]
    nodes, weights = np.polynomial.legendre.leggauss(8)
    at = (a[which] + (k + 0.5) * width)[:, None] + width[:, None] / 2 * nodes
    f = (chi + at * kT) / h
    total = np.sum(width[:, None] / 2 * weights * s_a[which, None] * (f / nu_a[which, None]) ** power[which, None]
                   * f**2 * np.exp(-at))
    lambda_3 = (h / np.sqrt(2 * np.pi * m_e * kT)) ** 3
    return g_ratio * lambda_3 / 2 * 8 * np.pi / c**2 * total * kT / h


def test_the_milne_oracle_agrees_with_scipy_quad():
    # O I's ground term at 1000 K, from its first column to 50 k T above it:
    # the oracle's Gauss-Legendre sum against scipy's adaptive quadrature of
    # the same integrand, piece by piece between the columns.
    need("o_i", "o_ii")
    np = pytest.importorskip("numpy")
    integrate = pytest.importorskip("scipy.integrate")
    constants = pytest.importorskip("scipy.constants")
    T, chi = 1000.0, ovinta.element.o_i.I()
    h, kT = constants.h, constants.k * T
    nu, sigma = ovinta.element.o_i.sigma_vs_nu_K()[0]
    nu = nu - nu.min() + chi * constants.e / h  # any table will do; this one starts at the threshold
    x = (h * nu - chi * constants.e) / kT

    def integrand(y):
        f = (chi * constants.e + y * kT) / h
        return np.exp(np.interp(np.log(f), np.log(nu), np.log(sigma))) * f**2 * np.exp(-y)

    edges = np.concatenate([x[x < 50], [50.0]])
    by_quad = sum(integrate.quad(integrand, a, b, epsabs=0, epsrel=1e-11)[0] for a, b in zip(edges[:-1], edges[1:]))
    h_cgs, c_cgs, m_e = h * 1e7, constants.c * 1e2, constants.m_e * 1e3
    lambda_3 = (h_cgs / np.sqrt(2 * np.pi * m_e * kT * 1e7)) ** 3
    g_ratio = ovinta.element.o_i.g_K()[0] / ovinta.element.o_ii.g_K()[0]
    expected = g_ratio * lambda_3 / 2 * 8 * np.pi / c_cgs**2 * by_quad * kT * 1e7 / h_cgs
    assert milne(np.vstack([nu, sigma]), chi, g_ratio, T) == pytest.approx(expected, rel=1e-9)


@pytest.mark.parametrize("element, T", [("oxygen", 300.0), ("hydrogen", 300.0), ("nitrogen", 300.0),
                                        ("magnesium", 300.0), ("iron", 300.0), ("carbon", 444.6),
                                        ("oxygen", 1000.0), ("oxygen", 3000.0), ("carbon", 1000.0),
                                        ("carbon", 3000.0), ("iron", 1000.0), ("iron", 3000.0)])
def test_radiative_recombination_is_the_milne_integral_from_the_threshold(example_module, element, T):
    # The example's recombination per unit N_e at N_e = 1e-3 cm-3 (three-body
    # recombination, which grows with N_e, is then negligible) against the
    # Milne relation over the tables it uses: to 1e-2 summed over each stage
    # and to 3e-2 for every term that takes 1 % of its stage.
    need(*STAGES[element])
    np = pytest.importorskip("numpy")
    assert T >= cold_floor(element)
    _, data = example_module.element_data(element)
    N_e = 1e-3
    recombination = example_module.rates(data, T, N_e, ovinta.spectrum.sun_travin.F_lambda_vs_lambda())[3]
    for z in range(len(data["I_Z"]) - 1):
        chi = data["I_Z"][z] - data["E_ZK"][z] + data["E_ZK"][z + 1][0]
        g_ratio = data["g_ZK"][z] / data["g_ZK"][z + 1][0]
        expected = np.array([milne(t, chi[i], g_ratio[i], T) if t.shape[1] else 0.0
                             for i, t in enumerate(data["sigma_vs_nu_ZK"][z])])
        got = recombination[z] / N_e
        if expected.sum() == 0.0:  # Fe II: no cross sections, no radiative recombination
            assert got.sum() < 1e-20
            continue
        assert got.sum() == pytest.approx(expected.sum(), rel=1e-2), f"stage {z}"
        large = expected >= 0.01 * expected.sum()
        np.testing.assert_allclose(got[large], expected[large], rtol=3e-2, err_msg=f"stage {z}")


def readme_block(after, language):
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    start = text.index(after)
    return re.search(rf"```{language}\n(.*?)```", text[start:], re.S).group(1)


def test_readme_quick_start_prints_what_the_readme_shows(tmp_path):
    need("o_i", "o_ii")
    code = readme_block("## Quick start", "python")
    shown = readme_block("It prints", "text")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, cwd=tmp_path,
                          env=ENV, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout == shown
