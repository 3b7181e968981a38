"""Atomic data of the elements, one module per element.

Each module defines `ions()`, returning the Ion objects of its element (see
tools/generate_elements.py): the values fixed for it, the published tables it
reads from the shared data folder and the provenance of every getter.
"""
