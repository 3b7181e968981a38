// Bindings of the population leaves: the NLTE balance equation and the LTE
// Boltzmann and Saha populations.

#include <pybind11/eigen.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "eigen_casters.hpp"

#include "binders.hpp"
#include "threads.hpp"
#include "ovinta/population/balance_equation.hpp"
#include "ovinta/population/boltzmann_distribution.hpp"
#include "ovinta/population/saha_ionization_equation.hpp"

namespace py = pybind11;

namespace ovinta::python {

// The registration order is not the order of use. Step by step, S_KK combines the rates, Q_KK
// turns S into Q, P_KK applies the time step, and p_t_plus_Delta_t_K advances the vector that p_K
// built from n_ZK. The two n_t_plus_Delta_t functions take the populations, the rates and the time
// step in one call.
void bind_balance_equation(py::module_ &m) {
  namespace be = ovinta::population::balance_equation;
  m.doc() = "NLTE electrons population calculation using balance equation.\n";
  // Its argument is the output of S_KK, not the separate R matrices.
  m.def("Q_KK", &be::Q_KK,
        "Builds single transitions rates matrix Q from S.\n\n:param S_KK: Transitions rates matrix in "
        "s-1.\n:return: Single transitions rates matrix in s-1.\n",
        py::arg("S_KK"));
  // Q in s-1 and Delta_t in s give a dimensionless operator: a rate of 0.5 s-1 over 2 s counts as
  // 1. The operator belongs to one Delta_t, so another step length needs a new call. This is the
  // one step of the chain that runs under the thread guard.
  m.def("P_KK", &be::P_KK,
        "Calculates single transition operator using transition rates matrix.\n\n:param Q_KK: "
        "Transition rates matrix in s-1.\n:param Delta_t: Time difference in s.\n:return: Transition "
        "operator in 1.\n",
        py::arg("Q_KK"), py::arg("Delta_t"), py::call_guard<on_threads>());
  // Vector first, operator second. As long as rates and step length stay the same, one P_KK can be
  // applied repeatedly by feeding each result back in as p_K.
  m.def("p_t_plus_Delta_t_K", &be::p_t_plus_Delta_t_K,
        "Calculates current electrons populations single vector using previous\nelectrons populations "
        "single vector and single transition operator P.\n\n:param p_K: Previous electrons population "
        "in 1.\n:param P_KK: Transition operator in 1.\n:return: Single electrons population vector "
        "in 1.\n",
        py::arg("p_K"), py::arg("P_KK"));
  // This joins the per-Z population vectors into the single vector that the operator acts on. Its
  // ordering of states has to agree with the one S_KK uses for its rows and columns.
  m.def("p_K", &be::p_K,
        "Builds single electrons population vector p_t from set of n_t vectors.\n\n:param n_ZK: "
        "Previous electrons population in 1.\n:return: Single electrons population vector in 1.\n",
        py::arg("n_ZK"));
  // The first two arguments carry two level indices for each Z, the last two only one. Within each
  // pair the shapes are alike, so exchanging R_ij with R_ji, or R_ik with R_ki, raises no type
  // error but reverses the direction of the transitions.
  m.def("S_KK", &be::S_KK,
        "Builds single transitions rates matrix S from set of R matrices.\n\n:param R_ij_ZKK: "
        "Excitation transitions rates in s-1.\n:param R_ji_ZKK: De-excitation transitions rates in "
        "s-1.\n:param R_ik_ZK: Ionization transitions rates in s-1.\n:param R_ki_ZK: Recombination "
        "transitions rates in s-1.\n:return: Single transitions rates matrix in s-1.\n",
        py::arg("R_ij_ZKK"), py::arg("R_ji_ZKK"), py::arg("R_ik_ZK"), py::arg("R_ki_ZK"));
  // The four rate arguments keep the order they have in S_KK, with the old populations in front
  // and the time step at the end. The guard covers the whole calculation, not only the operator.
  m.def("n_t_plus_Delta_t_ZK", &be::n_t_plus_Delta_t_ZK,
        "Calculates NLTE electrons population using balance equation.\n\n:param n_ZK: Previous "
        "electrons population in 1.\n:param R_ij_ZKK: Excitation transitions rates in s-1.\n:param "
        "R_ji_ZKK: De-excitation transitions rates in s-1.\n:param R_ik_ZK: Ionization transitions "
        "rates in s-1.\n:param R_ki_ZK: Recombination transitions rates in s-1.\n:param Delta_t: Time "
        "difference in s.\n:return: Electrons population in 1.\n",
        py::arg("n_ZK"), py::arg("R_ij_ZKK"), py::arg("R_ji_ZKK"), py::arg("R_ik_ZK"),
        py::arg("R_ki_ZK"), py::arg("Delta_t"), py::call_guard<on_threads>());
  // Each array gains a leading X index, one entry per spatial point, while Delta_t is shared by
  // all points. Only the length of x_X matters, so the coordinates themselves will do, and the
  // other arrays need the same number of points.
  m.def("n_t_plus_Delta_t_XZK", &be::n_t_plus_Delta_t_XZK,
        "Calculates NLTE electrons population using balance equation across all\nspatial "
        "points.\n\n:param x_X: Any vector with shape corresponding to spatial points.\n:param "
        "n_t_XZK: Previous electrons population.\n:param R_ij_XZKK: Excitation transitions "
        "rates.\n:param R_ji_XZKK: De-excitation transitions rates.\n:param R_ik_XZK: Ionization "
        "transitions rates.\n:param R_ki_XZK: Recombination transitions rates.\n:param Delta_t: Time "
        "difference in s.\n:return: Electrons population in 1.\n",
        py::arg("x_X"), py::arg("n_t_XZK"), py::arg("R_ij_XZKK"), py::arg("R_ji_XZKK"),
        py::arg("R_ik_XZK"), py::arg("R_ki_XZK"), py::arg("Delta_t"), py::call_guard<on_threads>());
}

void bind_boltzmann_distribution(py::module_ &m) {
  namespace bd = ovinta::population::boltzmann_distribution;
  m.doc() = "LTE electrons population calculation.";
  // One set of levels at one temperature. Levels of equal energy share the population by weight:
  // with g = 2 and 6 they hold 0.25 and 0.75 of it.
  m.def("n_K", &bd::n_K,
        "Calculates LTE electrons population using Boltzmann distribution.\n\n:param T: Temperature "
        "in K.\n:param g_K: Statistical weights in 1.\n:param E_K: Energies in eV.\n:return: "
        "Electrons population in 1.\n",
        py::arg("T"), py::arg("g_K"), py::arg("E_K"));
  // The same T applies to every Z, and each Z is normalised on its own, so the sum over the whole
  // result is the number of Z entries and not 1. The Saha n_ZK binding expects exactly this form.
  m.def("n_ZK", &bd::n_ZK,
        "Calculates LTE electrons population using Boltzmann distribution.\n\n:param T: Temperature "
        "at coordinate x in K.\n:param g_ZK: Statistical weights in 1.\n:param E_ZK: Energies in "
        "eV.\n:return: Electrons population at point x in 1.\n",
        py::arg("T"), py::arg("g_ZK"), py::arg("E_ZK"));
  // Only the temperature varies with position; g_ZK and E_ZK are given once for all points. The
  // result is the input for the Saha n_XZK binding.
  m.def("n_XZK", &bd::n_XZK,
        "Calculates LTE electrons population using Boltzmann distribution.\n\n:param T_X: "
        "Temperatures in K.\n:param g_ZK: Statistical weights in 1.\n:param E_ZK: Energies in "
        "eV.\n:return: Electrons population in 1.\n",
        py::arg("T_X"), py::arg("g_ZK"), py::arg("E_ZK"));
}

// The helpers are exposed next to the final results so that intermediate quantities can be
// inspected from Python. Their argument lists grow from T, g_ZK and E_ZK, first by I_Z and then by
// N_e.
void bind_saha_ionization_equation(py::module_ &m) {
  namespace se = ovinta::population::saha_ionization_equation;
  m.doc() = "LTE elements population calculation.\n";
  m.def("Sigma_Z", &se::Sigma_Z,
        "Saha equation helper function.\n\n:param T: Temperature in K.\n:param g_ZK: Statistical "
        "weights in 1.\n:param E_ZK: Energies in eV.\n:return: Helper quantities in 1.\n",
        py::arg("T"), py::arg("g_ZK"), py::arg("E_ZK"));
  // Multiplying by the electron density gives the ratio of neighbouring stages: Phi = 2e-10 cm3 at
  // N_e = 1e10 cm-3 means N_z / N_{z+1} = 2, twice as much in stage z as in z + 1.
  m.def("Phi_Z", &se::Phi_Z,
        "Elements population relations N_z / (N_{z + 1} N_e).\n\n:param T: Temperature in "
        "K.\n:param I_Z: Ionization energies in eV.\n:param g_ZK: Statistical weights in 1.\n:param "
        "E_ZK: Energies in eV.\n:return: Relative elements populations per unit electron density in "
        "cm3.\n",
        py::arg("T"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
  // N_e goes in second place, between T and I_Z, so a positional call written for Phi_Z cannot be
  // extended by adding the density at the end.
  m.def("Pi_Z", &se::Pi_Z,
        "Saha equation helper function.\n\n:param T: Temperature in K.\n:param N_e: Electron number "
        "density in cm-3.\n:param I_Z: Ionization energies in eV.\n:param g_ZK: Statistical weights "
        "in 1.\n:param E_ZK: Energies in eV.\n:return: Helper quantities in 1.\n",
        py::arg("T"), py::arg("N_e"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
  // It takes the same five arguments as Pi_Z but returns a single number instead of one per Z.
  m.def("Sigma_Pi", &se::Sigma_Pi,
        "Saha equation helper function.\n\n:param T: Temperature in K.\n:param N_e: Electron number "
        "density in cm-3.\n:param I_Z: Ionization energies in eV.\n:param g_ZK: Statistical weights "
        "in 1.\n:param E_ZK: Energies in eV.\n:return: Helper quantity in 1.\n",
        py::arg("T"), py::arg("N_e"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
  // This gives populations per Z only; for the split over levels use n_ZK below.
  m.def("N_Z", &se::N_Z,
        "Calculates LTE elements population using Saha equation.\n\n:param T: Temperature in "
        "K.\n:param N_e: Electron number density in cm-3.\n:param I_Z: Ionization energies in "
        "eV.\n:param g_ZK: Statistical weights in 1.\n:param E_ZK: Energies in eV.\n:return: Elements "
        "populations in 1.\n",
        py::arg("T"), py::arg("N_e"), py::arg("I_Z"), py::arg("g_ZK"), py::arg("E_ZK"));
  // It shares its name with the Boltzmann binding but takes that function's result as its first
  // argument. T, g_ZK and E_ZK should be the ones used for that earlier call, so that both steps
  // describe the same levels at the same temperature.
  m.def("n_ZK", &se::n_ZK,
        "Calculates LTE electrons population using Saha equation.\n\n:param n_ZK: Per element "
        "Boltzmann electrons populations in 1.\nEach element's populations add up to 1, as "
        "population.boltzmann_distribution.n_ZK\ngives them.\n:param T: Temperature in K.\n:param N_e: Electron number "
        "density in cm-3.\n:param I_Z: Ionization energies in eV.\n:param g_ZK: Statistical weights "
        "in 1.\n:param E_ZK: Energies in eV.\n:return: Electrons populations in 1.\n",
        py::arg("n_ZK"), py::arg("T"), py::arg("N_e"), py::arg("I_Z"), py::arg("g_ZK"),
        py::arg("E_ZK"));
  // T_X and N_e_X run in parallel with the leading index of n_XZK: entry x of each has to belong
  // to the same point. Ionization energies, weights and level energies are shared by all points.
  m.def("n_XZK", &se::n_XZK,
        "Calculates LTE electrons population using Saha equation.\n\n:param n_XZK: Per element "
        "Boltzmann electrons populations in 1.\nEach element's populations add up to 1, as "
        "population.boltzmann_distribution.n_XZK\ngives them.\n:param T_X: Temperature in K.\n:param N_e_X: Electron number "
        "density in cm-3.\n:param I_Z: Ionization energies in eV.\n:param g_ZK: Statistical weights "
        "in 1.\n:param E_ZK: Energies in eV.\n:return: Electrons populations in 1.\n",
        py::arg("n_XZK"), py::arg("T_X"), py::arg("N_e_X"), py::arg("I_Z"), py::arg("g_ZK"),
        py::arg("E_ZK"));
}

}  // namespace ovinta::python
