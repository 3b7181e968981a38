"""The figures README.md and docs/ quote about what the library
computes are what tools/doc_figures.py prints from the module as built, word
for word. A change of the data or of the physics that moves one fails here
until the documents quote the new output."""

import importlib.util
import pathlib

import pytest

import ovinta

ROOT = pathlib.Path(__file__).resolve().parent.parent
ELEMENTS = ["c_i", "c_ii", "c_iii", "n_i", "n_ii", "o_i", "o_ii", "mg_i", "mg_ii", "mg_iii", "fe_i", "fe_ii",
            "fe_iii", "h_i", "h_ii"]


@pytest.fixture(scope="module")
def figures():
    if not all(hasattr(ovinta, m) for m in ("math", "population", "transition", "spectrum")) or not all(
            hasattr(getattr(ovinta, "element", None), ion) for ion in ELEMENTS):
        pytest.skip("math, population, transition, spectrum or an ion not built")
    spec = importlib.util.spec_from_file_location("doc_figures", ROOT / "tools" / "doc_figures.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def words(path):
    return " ".join((ROOT / path).read_text().split())


@pytest.mark.parametrize("section", ["quick-start", "limits", "magnesium", "iron"])
def test_the_documents_quote_what_the_script_prints(figures, section):
    lines = figures.SECTIONS[section]()
    assert lines
    for path, text in lines:
        assert " ".join(text.split()) in words(path), f"{path} does not quote: {text}"
    # The documents name the command that prints them.
    assert any(f"python tools/doc_figures.py {section}" in words(path) for path, _ in lines)

