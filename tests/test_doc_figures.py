"""The figures README.md and docs/data.md quote about what the library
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


def test_a_cut_table_keeps_its_order_and_its_columns_above_the_threshold(figures):
    np = pytest.importorskip("numpy")
    ascending = np.array([[1.0, 2.0, 4.0, 8.0], [8.0, 4.0, 2.0, 1.0]])
    cut = figures.cut_at_threshold(ascending, 3.0)
    # sigma = 8 / nu on the log-log line through (2, 4) and (4, 2).
    np.testing.assert_allclose(cut, [[3.0, 4.0, 8.0], [8.0 / 3.0, 2.0, 1.0]], rtol=1e-15)
    np.testing.assert_allclose(figures.cut_at_threshold(ascending[:, ::-1], 3.0), cut[:, ::-1], rtol=1e-15)
    assert figures.cut_at_threshold(ascending, 1.0) is ascending
    np.testing.assert_array_equal(figures.cut_at_threshold(ascending, 4.0), ascending[:, 2:])
    assert figures.cut_at_threshold(ascending, 9.0).shape == (2, 0)
