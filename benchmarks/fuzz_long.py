"""Long fuzz run over every bound physics function.

Runs the property of tests/test_fuzz_physics.py (every call returns results of
the documented shapes, or raises TypeError or ValueError naming the argument;
no crash, hang, other exception or modified argument) in rounds over all
functions, each round with a fresh random seed, until the time is up. Prints
how many calls were made and every failure found (with the shrunk example).

    PYTHONPATH=build/dev python benchmarks/fuzz_long.py [--minutes 10] [--round 200]
        [--only transition.photoionization]
"""

import argparse
import os
import sys
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))

import test_fuzz_physics as fuzz  # noqa: E402


def describe(error):
    """Each distinct failure with its message and the falsifying example."""
    leaves = list(error.exceptions) if isinstance(error, BaseExceptionGroup) else [error]
    parts = []
    for leaf in leaves:
        text = "".join(traceback.format_exception_only(type(leaf), leaf))
        notes = "\n".join(getattr(leaf, "__notes__", []))
        parts.append((text + notes)[:4000])
    return "\n---\n".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--round", type=int, default=200, help="examples per function and round")
    parser.add_argument("--only", default="", help="prefix of the function paths to fuzz")
    options = parser.parse_args()

    functions = [f for f in fuzz.FUNCTIONS
                 if f.path.startswith(options.only) and fuzz.available(f.path)]
    missing = [f.path for f in fuzz.FUNCTIONS if not fuzz.available(f.path)]
    print(f"{len(functions)} functions to fuzz; not built: {len(missing)}")
    worker = fuzz.worker()
    deadline = time.monotonic() + 60 * options.minutes
    findings = {}
    rounds = 0
    start = time.monotonic()
    while time.monotonic() < deadline and len(findings) < len(functions):
        rounds += 1
        for function in functions:
            if time.monotonic() >= deadline:
                break
            if function.path in findings:
                continue  # one report per function is enough
            try:
                fuzz.property_test(function, options.round, derandomize=False)()
            except BaseException as error:  # noqa: BLE001 - report and go on
                if isinstance(error, KeyboardInterrupt):
                    raise
                findings[function.path] = describe(error)
                print(f"FOUND in {function.path}:\n{findings[function.path]}", flush=True)
        elapsed = time.monotonic() - start
        print(f"round {rounds}: {worker.calls} calls in {elapsed:.0f} s, "
              f"{worker.crashes} child restarts, {len(findings)} functions with findings",
              flush=True)
    worker.stop()
    print(f"\ntotal: {worker.calls} calls over {len(functions)} functions in "
          f"{time.monotonic() - start:.0f} s; findings: {len(findings)}")
    verdicts = {}
    for (_, verdict), n in fuzz.OUTCOMES.items():
        verdicts[verdict] = verdicts.get(verdict, 0) + n
    print("outcomes: " + ", ".join(f"{v} {n}" for v, n in sorted(verdicts.items())))
    for path, text in findings.items():
        print(f"- {path}: {text.splitlines()[0] if text else ''}")
        for line in text.splitlines()[1:]:
            print(f"    {line}")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
