#pragma once
// Physical constants of the library, each once, in the unit its users need.
// Every result of the library is computed with exactly these values: a
// changed digit changes results.

namespace ovinta::constants {

// Boltzmann constant in eV K-1.
inline constexpr double k = 8.617333262e-05;

// Speed of light in nm s-1.
inline constexpr double c = 2.99792458e17;

// h c in eV nm.
inline constexpr double hc = 1239.84197596064;

// h c in J nm times 10^5: turns a photon irradiance in s-1 cm-2 A-1 at a
// wavelength in nm into an energy irradiance in W m-2 nm-1 (10^4 from cm-2 to
// m-2, 10 from A-1 to nm-1).
inline constexpr double hc_photon_to_energy_irradiance = 1.9864458571489286e-11;

// 1 eV in erg.
inline constexpr double erg_per_eV = 1.602176634e-12;

}  // namespace ovinta::constants
