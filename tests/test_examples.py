"""The scripts in examples/ run and print what they promise."""

import os
import re
import subprocess
import sys

import pytest

import ovinta

EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "examples")


def run_example(element):
    stages = {"hydrogen": ("h_i", "h_ii"), "oxygen": ("o_i", "o_ii")}[element]
    if not all(hasattr(ovinta, m) for m in ("population", "transition", "spectrum")) or not all(
            hasattr(getattr(ovinta, "element", None), stage) for stage in stages):
        pytest.skip(f"population, transition, spectrum or {element} not built")
    env = dict(os.environ, OVINTA_EXAMPLE_NO_FIGURE="1")
    done = subprocess.run([sys.executable, os.path.join(EXAMPLES, "nlte_populations.py"), "--no-figure",
                           "--element", element], capture_output=True, text=True, env=env, timeout=120)
    assert done.returncode == 0, done.stderr
    assert "figure" not in done.stdout
    steady = done.stdout.split("steady state")[1]
    rows = re.findall(r"^\s*(\w+_i+)\s+(\S+)\s+(\S+)$", steady, re.M)
    assert [r[0] for r in rows] == list(stages)
    nlte = [float(r[1]) for r in rows]
    assert all(x >= 0 for x in nlte) and abs(sum(nlte) - 1.0) < 1e-3
    return done.stdout, nlte, [float(r[2]) for r in rows]


def test_nlte_populations_of_hydrogen_reach_the_case_a_balance():
    out, nlte, lte = run_example("hydrogen")
    # Photoionized at 0.05 au, yet close to the balance of the ground term's
    # ionization against case-A recombination, and far from LTE (all ionized
    # at 1e4 K and 1e8 cm-3).
    case_a = float(re.search(r"case-A estimate of the neutral fraction: (\S+)", out).group(1))
    assert 0.7 * case_a < nlte[0] < 1.5 * case_a
    assert lte[0] < 1e-5


def test_nlte_populations_of_oxygen_by_default():
    # The default element: a steady state between photoionization by the star
    # and recombination, with neutral oxygen far above its LTE share.
    _, nlte, lte = run_example("oxygen")
    assert nlte[0] > 1e3 * lte[0]
