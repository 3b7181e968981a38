#pragma once
// Natural (Lorentz) line width.

namespace ovinta::optics::natural_line_width {

// Delta_nu_L = A_ji / (2 pi) in s-1, with 2 pi = 6.283185307179586.
inline double Delta_nu_L(const double &A_ji) { return A_ji / 6.283185307179586; }

}  // namespace ovinta::optics::natural_line_width
