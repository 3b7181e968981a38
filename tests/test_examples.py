"""The scripts in examples/ run and print what they promise."""

import os
import re
import subprocess
import sys

import pytest

import ovinta

EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "examples")


def test_nlte_populations_of_hydrogen_reach_the_case_a_balance():
    if not all(hasattr(ovinta, m) for m in ("population", "transition", "spectrum")) or not hasattr(
            getattr(ovinta, "element", None), "h_ii"):
        pytest.skip("population, transition, spectrum or hydrogen not built")
    env = dict(os.environ, OVINTA_EXAMPLE_NO_FIGURE="1")
    done = subprocess.run([sys.executable, os.path.join(EXAMPLES, "nlte_populations.py"), "--no-figure"],
                          capture_output=True, text=True, env=env, timeout=120)
    assert done.returncode == 0, done.stderr
    assert "figure" not in done.stdout
    steady = done.stdout.split("steady state")[1]
    rows = re.findall(r"^\s*(h_i|h_ii)\s+(\S+)\s+(\S+)$", steady, re.M)
    assert [r[0] for r in rows] == ["h_i", "h_ii"]
    nlte = [float(r[1]) for r in rows]
    assert abs(sum(nlte) - 1.0) < 1e-3
    # Photoionized at 0.05 au, yet close to the balance of the ground term's
    # ionization against case-A recombination, and far from LTE (all ionized
    # at 1e4 K and 1e8 cm-3).
    case_a = float(re.search(r"case-A estimate of the neutral fraction: (\S+)", done.stdout).group(1))
    assert 0.7 * case_a < nlte[0] < 1.5 * case_a
    assert float(rows[0][2]) < 1e-5
