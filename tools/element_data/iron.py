"""Iron: the ions of the element, each built in a module of its own."""

from __future__ import annotations

from element_data._iron_fe_i import fe_i


def ions():
    return [fe_i()]
