"""How the library reads a table of two rows (abscissae, values), for the
benchmarks' numpy transcriptions."""

import numpy as np


def ascending_columns(t):
    """The columns of t in ascending abscissa, as the library orders them:
    kept when no abscissa falls below the one before it; reversed when the
    abscissae never rise (a NaN rises); otherwise stably sorted, NaN last,
    the columns entering the sort from the last to the first when the table
    falls between more neighbouring columns than it rises. A repeated
    abscissa (a jump) thus keeps the order it is written in along the
    table's main direction."""
    t = np.asarray(t, dtype=float)
    x = t[0]
    before, after = x[:-1], x[1:]
    falls = after < before
    if not falls.any():
        return t
    if np.all(after <= before):
        return t[:, ::-1]
    order = np.arange(len(x))
    if np.count_nonzero(falls) > np.count_nonzero(after > before):
        order = order[::-1]
    return t[:, order[np.argsort(x[order], kind="stable")]]
