"""The scripts in examples/ and the README's quick start run and print what
they promise."""

import hashlib
import importlib.util
import os
import re
import subprocess
import sys

import pytest

import ovinta

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLE = os.path.join(ROOT, "examples", "nlte_populations.py")
COMMITTED_FIGURE = os.path.join(ROOT, "examples", "nlte_populations.png")
STAGES = {"hydrogen": ("h_i", "h_ii"), "carbon": ("c_i", "c_ii", "c_iii"), "oxygen": ("o_i", "o_ii")}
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


@pytest.mark.parametrize("element", ["carbon", "oxygen"])
def test_cold_gas_gives_finite_fractions(tmp_path, element):
    # At 300 K the Boltzmann factor of de-excitation, exp(Delta E / k T),
    # passes the largest double for pairs more than 18.3 eV apart (C II's
    # terms reach 24.4 eV, O I's 13.4 eV), while the excitation rate it
    # multiplies is tiny: the product is finite, and so must the steady state
    # be.
    out, nlte, lte, _ = run_example(element, tmp_path, args=["--temperature", "300"])
    assert "T = 300 K" in out
    assert "nan" not in out and "inf" not in out
    assert nlte[0] > 0.01 and lte[0] > 0.999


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
        with open(path, "wb") as f:
            f.write(b"figure")


def subplots(*args, **kwargs):
    return Figure(), Anything()


def close(*args):
    pass
"""


@pytest.fixture
def fake_matplotlib(tmp_path_factory):
    root = tmp_path_factory.mktemp("fake_matplotlib")
    (root / "matplotlib").mkdir()
    (root / "matplotlib" / "__init__.py").write_text("def use(*args, **kwargs):\n    pass\n")
    (root / "matplotlib" / "pyplot.py").write_text(FAKE_PYPLOT)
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


@pytest.mark.parametrize("output", ["new/figure.png", "new/deeper/figure.png", "figure.png"])
def test_output_into_a_folder_that_does_not_exist_creates_it(tmp_path, fake_matplotlib, output):
    need(*STAGES["hydrogen"])
    done = run(["--element", "hydrogen", "--output", output], tmp_path, env=fake_matplotlib)
    assert done.returncode == 0, done.stderr
    assert f"figure: {output}" in done.stdout
    assert (tmp_path / output).read_bytes() == b"figure"


@pytest.mark.parametrize("output, message", [
    ("a_file/figure.png", "a_file is a file, not a folder"),
    ("a_file/deeper/figure.png", "a_file is a file, not a folder"),
    ("a_folder", "is a folder, expected a file name"),
    ("", "is empty, expected a file name"),  # matplotlib would write a hidden .png here
    ("new/", "ends in a folder separator, expected a file name"),
])
def test_output_that_cannot_be_written_stops_in_one_line_before_the_run(tmp_path, output, message):
    need()
    (tmp_path / "a_file").write_text("not a folder")
    (tmp_path / "a_folder").mkdir()
    done = run(["--element", "hydrogen", "--output", output], tmp_path, timeout=60)
    assert done.returncode == 2
    line, = done.stderr.splitlines()
    assert line.startswith("nlte_populations.py: error: --output ") and line.endswith(message)
    assert "Traceback" not in done.stderr and done.stdout == ""
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a_file", "a_folder"]


@pytest.mark.parametrize("args, message", [
    (["--element"], "argument --element: expected one argument"),
    (["--element", "helium"], "argument --element: invalid choice: 'helium'"),
    (["--spectrum", "sun"], "argument --spectrum: invalid choice: 'sun'"),
    (["--elemnt", "iron"], "unrecognized arguments: --elemnt iron"),
    (["oxygen"], "unrecognized arguments: oxygen"),
    (["--distance", "0"], "--distance must be a positive number, not 0"),
    (["--temperature", "nan"], "--temperature must be a positive number, not nan"),
    # Planck's law is 0 in doubles at every wavelength of the local spectrum.
    (["--temperature", "1e-4"], "--temperature 0.0001: too cold: Planck's law at this temperature is 0 in doubles "
                                "over every photoionization cross section of O I, and nothing recombines into it"),
    # At 1 K a few terms of C II still recombine from C III, no term of C I
    # from C II.
    (["--element", "carbon", "--temperature", "1"], "--temperature 1: too cold: Planck's law at this temperature "
                                                    "is 0 in doubles over every photoionization cross section of "
                                                    "C I, and nothing recombines into it"),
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
