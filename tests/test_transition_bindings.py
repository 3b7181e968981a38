"""The transition leaves: docstrings, function names and argument names, and
the conversions at the binding boundary."""

import re

import numpy as np
import pytest

import ovinta

LEAF_DOCS = {
    "collisional_deexcitation": (
        'Collisional deexcitation transitions rates from LTE (using Boltzmann\n'
        'distribution).\n'
    ),
    "collisional_excitation": 'Collisional excitation transitions rates using Regemorter formula.\n',
    "collisional_ionization": 'Collisional ionization transition.\n',
    "photoexcitation_lorentz": (
        'Photoexcitation transitions rates using Lorentz line\n'
        'shape.\n'
    ),
    "photoionization": 'Photoionization transition.\n',
    "radiative_recombination": 'Radiative recombination transition.\n',
    "spontaneous_emission": 'Spontaneous emission transitions rates using oscillator strengths.\n',
    "three_body_recombination": 'Three-body recombination transition.\n',
}

# Per leaf, in registration order: (name, argument names, docstring).
FUNCTIONS = {
    "collisional_deexcitation": [
        (
            "R_x_z_ji",
            ["T", "R_ij", "g_i", "g_j", "E_ij"],
            (
                'Collisional deexcitation transitions rates from LTE (using Boltzmann\n'
                'distribution).\n'
                '\n'
                ':param T: Temperature in K.\n'
                ':param R_ij: Collisional excitation rate in s-1.\n'
                ':param g_i: Statistical weight of term i in 1.\n'
                ':param g_j: Statistical weight of term j in 1.\n'
                ':param E_ij: Energy differenece between terms i and j in eV.\n'
                ':return: Transition rate in s-1.\n'
            ),
        ),
        (
            "R_KK",
            ["T", "R_KK", "g_K", "E_K"],
            (
                'Collisional deexcitation transitions rates from LTE (using Boltzmann\n'
                'distribution).\n'
                '\n'
                ':param T: Temperature in K.\n'
                ':param R_KK: Collisional excitation rate in s-1.\n'
                ':param g_K: Statistical weights in 1.\n'
                'Must be sorted in ascending order over energies!\n'
                ':param E_K: Energies in eV.\n'
                'Must be sorted in ascending order!\n'
                ':return: Transitions rates in s-1.\n'
            ),
        ),
        (
            "R_ZKK",
            ["T", "R_ZKK", "g_ZK", "E_ZK"],
            (
                'Collisional deexcitation transitions rates from LTE (using Boltzmann\n'
                'distribution).\n'
                '\n'
                ':param T: Temperature in K.\n'
                ':param R_ZKK: Collisional excitation rates in s-1.\n'
                ':param g_ZK: Statistical weights in 1.\n'
                'Must be sorted in ascending order over energies per element!\n'
                ':param E_ZK: Energies in eV.\n'
                'Must be sorted in ascending order per element!\n'
                ':return: Transitions rates in s-1.\n'
            ),
        ),
        (
            "R_XZKK",
            ["T_X", "R_XZKK", "g_ZK", "E_ZK"],
            (
                'Collisional deexcitation transitions rates from LTE (using Boltzmann\n'
                'distribution).\n'
                '\n'
                ':param T_X: Temperatures in K.\n'
                ':param R_XZKK: Collisional excitation rates in s-1.\n'
                ':param g_ZK: Statistical weights in 1.\n'
                'Must be sorted in ascending order over energies per element!\n'
                ':param E_ZK: Energies in eV.\n'
                'Must be sorted in ascending order per element!\n'
                ':return: Transitions rates in s-1.\n'
            ),
        ),
    ],
    "collisional_excitation": [
        (
            "R_ij",
            ["T", "N_e", "g_i", "E_ij", "f_vs_T"],
            (
                'Collisional excitation transitions rate using Regemorter formula.\n'
                '\n'
                ':param T: Temperature in K.\n'
                ':param N_e: Electron number density in cm-3.\n'
                ':param g_i: Statistical weight of term i in 1.\n'
                ':param E_ij: Energy differenece between terms i and j in eV.\n'
                ':param f_vs_T: Effective collision strengths.\n'
                'Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:\n'
                'Effective collision strength in 1.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over energies!\n'
                ':return: Transitions rate in s-1.\n'
            ),
        ),
        (
            "R_KK",
            ["T", "N_e", "g_K", "E_K", "f_vs_T_KK"],
            (
                'Collisional excitation transitions rates using Regemorter formula.\n'
                '\n'
                ':param T: Temperature in K.\n'
                ':param N_e: Electron number density in cm-3.\n'
                ':param g_K: Statistical weights in 1.\n'
                'Axis 0: Term.\n'
                'Must be sorted in ascending order over energies!\n'
                ':param E_K: Energies in eV.\n'
                'Axis 0: Term.\n'
                'Must be sorted in ascending order!\n'
                ':param f_vs_T_KK: Effective collision strengths.\n'
                'Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:\n'
                'Effective collision strength in 1.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over energies!\n'
                ':return: Transitions rates in s-1.\n'
            ),
        ),
        (
            "R_ZKK",
            ["T", "N_e", "g_ZK", "E_ZK", "f_vs_T_ZKK"],
            (
                'Collisional excitation transitions rates using Regemorter formula.\n'
                '\n'
                ':param T: Temperature in K.\n'
                ':param N_e: Electron number density in cm-3.\n'
                ':param g_ZK: Statistical weights in 1.\n'
                'Must be sorted in ascending order over energies per element!\n'
                ':param E_ZK: Energies in eV.\n'
                'Must be sorted in ascending order per element!\n'
                ':param f_vs_T_ZKK: Effective collision strengths.\n'
                'Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:\n'
                'Effective collision strength in 1.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over energies!\n'
                ':return: Transitions rates in s-1.\n'
            ),
        ),
        (
            "R_XZKK",
            ["T_X", "N_e_X", "g_ZK", "E_ZK", "f_vs_T_ZKK"],
            (
                'Collisional excitation transitions rates using Regemorter formula.\n'
                '\n'
                ':param T_X: Temperature in K.\n'
                ':param N_e_X: Electron number densities in cm-3.\n'
                ':param g_ZK: Statistical weights in 1.\n'
                'Must be sorted in ascending order over energies per element!\n'
                ':param E_ZK: Energies in eV.\n'
                'Must be sorted in ascending order per element!\n'
                ':param f_vs_T_ZKK: Effective collision strengths.\n'
                'Axis 0: Bivariate data (row). Row 0: Temperature in K. Row 1:\n'
                'Effective collision strength in 1.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over energies!\n'
                ':return: Transitions rates in s-1.\n'
            ),
        ),
    ],
    "collisional_ionization": [
        (
            "R_ik",
            ["sigma_vs_v", "f_vs_v", "v_ij", "N_e"],
            (
                'Collisional ionization transition rate.\n'
                '\n'
                ':param sigma_vs_v: Collisional ionization cross section.\n'
                'Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross\n'
                'section in cm2.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over velocities.\n'
                ':param f_vs_v: Velocities distribution.\n'
                'Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities\n'
                'distribution in km-1 s.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over velocities.\n'
                ':param v_ij: Threshold (ionization) speed of the term, where the integral\n'
                'starts, in km s-1.\n'
                ':param N_e: Electrons number density in cm-3.\n'
                ':return: Transition rates in s-1.\n'
                'N_e 1e5 times the exact integral of sigma v f over the velocity from v_ij\n'
                'up to the highest velocity both tables reach, each table read log-log (a\n'
                'power law between neighbouring columns); outside its table a quantity is\n'
                '0, and a table of fewer than two columns gives 0.\n'
            ),
        ),
        (
            "R_K",
            ["sigma_vs_v_K", "f_vs_v", "v_K", "N_e"],
            (
                'Collisional ionization transition rates.\n'
                '\n'
                ':param sigma_vs_v_K: Collisional ionization cross section.\n'
                'Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross\n'
                'section in cm2.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over velocities.\n'
                ':param f_vs_v: Velocities distribution.\n'
                'Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities\n'
                'distribution in km-1 s.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over velocities.\n'
                ':param v_K: Threshold (ionization) speeds of the terms, where the integrals\n'
                'start, in km s-1.\n'
                ':param N_e: Electrons number density in cm-3.\n'
                ':return: Transition rates in s-1.\n'
                'N_e 1e5 times the exact integral of sigma v f over the velocity from v_K\n'
                'up to the highest velocity both tables reach, each table read log-log (a\n'
                'power law between neighbouring columns); outside its table a quantity is\n'
                '0, and a table of fewer than two columns gives 0.\n'
            ),
        ),
        (
            "R_ZK",
            ["sigma_vs_v_ZK", "f_vs_v", "v_ZK", "N_e"],
            (
                'Collisional ionization transition rate.\n'
                '\n'
                ':param sigma_vs_v_ZK: Collisional ionization cross section.\n'
                'Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross\n'
                'section in cm2.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over velocities.\n'
                ':param f_vs_v: Velocities distribution.\n'
                'Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities\n'
                'distribution in km-1 s.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over velocities.\n'
                ':param v_ZK: Threshold (ionization) speeds of the terms per element,\n'
                'where the integrals start, in km s-1.\n'
                ':param N_e: Electrons number density in cm-3.\n'
                ':return: Transition rates in s-1.\n'
                'N_e 1e5 times the exact integral of sigma v f over the velocity from v_ZK\n'
                'up to the highest velocity both tables reach, each table read log-log (a\n'
                'power law between neighbouring columns); outside its table a quantity is\n'
                '0, and a table of fewer than two columns gives 0.\n'
            ),
        ),
        (
            "R_XZK",
            ["sigma_vs_v_ZK", "f_vs_v", "v_ZK", "N_e_X"],
            (
                'Collisional ionization transition rate.\n'
                '\n'
                ':param sigma_vs_v_ZK: Collisional ionization cross section.\n'
                'Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Cross\n'
                'section in cm2.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over velocities.\n'
                ':param f_vs_v: Velocities distribution.\n'
                'Axis 0: Bivariate data (row). Row 0: Velocities in km s-1. Row 1: Velocities\n'
                'distribution in km-1 s.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over velocities.\n'
                ':param v_ZK: Threshold (ionization) speeds of the terms per element,\n'
                'where the integrals start, in km s-1.\n'
                ':param N_e_X: Electrons number densities in cm-3.\n'
                ':return: Transition rates in s-1.\n'
                'N_e_X 1e5 times the exact integral of sigma v f over the velocity from\n'
                'v_ZK up to the highest velocity both tables reach, each table read log-log\n'
                '(a power law between neighbouring columns); outside its table a quantity\n'
                'is 0, and a table of fewer than two columns gives 0.\n'
            ),
        ),
    ],
    "photoexcitation_lorentz": [
        (
            "R_ij",
            ["g_i", "g_j", "E_ij", "A_ji", "F_lambda_vs_lambda", "tau"],
            (
                'Photoexcitation transition rate using Lorentz line shape.\n'
                '\n'
                ':param g_i: Statistical weight term i in 1.\n'
                ':param g_j: Statistical weight of term j in 1.\n'
                ':param E_ij: Energies differenece between terms i and j in eV.\n'
                ':param A_ji: Spontaneous emission rate for j->i transition in s-1.\n'
                ':param F_lambda_vs_lambda: Spectrum.\n'
                'Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n'
                'irradiance in W m-2 nm-1.\n'
                'Axis 1: Bivariate pair index (column).\n'
                ':param tau: Optical depth in 1.\n'
                ':return: Transition rate in s-1.\n'
            ),
        ),
        (
            "R_KK",
            ["g_K", "E_K", "A_KK", "F_lambda_vs_lambda", "tau"],
            (
                'Photoexcitation transition rates using Lorentz line shape.\n'
                '\n'
                ':param g_K: Statistical weights in 1.\n'
                'Must be sorted in ascending order over energies!\n'
                ':param E_K: Energies in eV.\n'
                'Must be sorted in ascending order!\n'
                ':param A_KK: Spontaneous emission rates in s-1.\n'
                'Must be sorted in ascending order over energies for both axes.\n'
                ':param F_lambda_vs_lambda: Spectrum.\n'
                'Axis 0: Bivariate data (row).\n'
                'Row 0: Wavelength in nm. Row 1: Spectral irradiance in W m-2 nm-1.\n'
                'Axis 1: Bivariate pair index (column).\n'
                ':param tau: Optical depth in 1.\n'
                ':return: Transition rate in s-1.\n'
            ),
        ),
        (
            "R_ZKK",
            ["g_ZK", "E_ZK", "A_ZKK", "F_lambda_vs_lambda", "tau"],
            (
                'Photoexcitation transition rates using Lorentz line shape.\n'
                '\n'
                ':param g_ZK: Statistical weights in 1.\n'
                'Must be sorted in ascending order over energies per element!\n'
                ':param E_ZK: Energies in eV.\n'
                'Must be sorted in ascending order per element!\n'
                ':param A_ZKK: Spontaneous emission rates in s-1.\n'
                'Must be sorted in ascending order over energies for both axes for each\n'
                'element.\n'
                ':param F_lambda_vs_lambda: Spectrum.\n'
                'Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n'
                'irradiance in W m-2 nm-1.\n'
                'Axis 1: Bivariate pair index (column).\n'
                ':param tau: Optical depth in 1.\n'
                ':return: Transition rate in s-1.\n'
            ),
        ),
        (
            "R_XZKK",
            ["x_X", "g_ZK", "E_ZK", "A_ZKK", "F_lambda_vs_lambda", "tau_X"],
            (
                'Photoexcitation transition rates using Lorentz line shape.\n'
                '\n'
                ':param x_X: Any vector with shape corresponding to spatial points.\n'
                ':param g_ZK: Statistical weights in 1.\n'
                'Must be sorted in ascending order over energies per element!\n'
                ':param E_ZK: Energies in eV.\n'
                'Must be sorted in ascending order per element!\n'
                ':param A_ZKK: Spontaneous emission rates in s-1.\n'
                'Must be sorted in ascending order over energies for both axes for each\n'
                'element.\n'
                ':param F_lambda_vs_lambda: Spectrum.\n'
                'Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n'
                'irradiance in W m-2 nm-1.\n'
                'Axis 1: Bivariate pair index (column).\n'
                ':param tau_X: Optical depth in 1.\n'
                ':return: Transition rate in s-1.\n'
            ),
        ),
    ],
    "photoionization": [
        (
            "R_ik",
            ["sigma_vs_nu", "F_lambda_vs_lambda", "tau"],
            (
                'Photoionization transition rate.\n'
                '\n'
                ':param sigma_vs_nu: Photoionization cross section.\n'
                'Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section\n'
                'in cm2.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over energies of the source element.\n'
                ':param F_lambda_vs_lambda: Spectrum.\n'
                'Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n'
                'irradiance in W m-2 nm-1.\n'
                'Axis 1: Bivariate pair index (column).\n'
                ':param tau: Optical depth in 1.\n'
                ':return: Transition rate in s-1.\n'
            ),
        ),
        (
            "R_K",
            ["sigma_vs_nu_K", "F_lambda_vs_lambda", "tau"],
            (
                'Photoionization transition rates.\n'
                '\n'
                ':param sigma_vs_nu_K: Photoionization cross sections.\n'
                'Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section\n'
                'in cm2.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over energies of the source element.\n'
                ':param F_lambda_vs_lambda: Spectrum.\n'
                'Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n'
                'irradiance in W m-2 nm-1.\n'
                'Axis 1: Bivariate pair index (column).\n'
                ':param tau: Optical depth in 1.\n'
                ':return: Transition rate in s-1.\n'
            ),
        ),
        (
            "R_ZK",
            ["sigma_vs_nu_ZK", "F_lambda_vs_lambda", "tau"],
            (
                'Photoionization transition rates.\n'
                '\n'
                ':param sigma_vs_nu_ZK: Photoionization cross sections.\n'
                'Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section\n'
                'in cm2.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over energies of the source element.\n'
                ':param F_lambda_vs_lambda: Spectrum.\n'
                'Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n'
                'irradiance in W m-2 nm-1.\n'
                'Axis 1: Bivariate pair index (column).\n'
                ':param tau: Optical depth in 1.\n'
                ':return: Transition rate in s-1.\n'
            ),
        ),
        (
            "R_XZK",
            ["x_X", "sigma_vs_nu_ZK", "F_lambda_vs_lambda", "tau_X"],
            (
                'Photoionization transition rates.\n'
                '\n'
                ':param x_X: Any vector with shape corresponding to spatial points.\n'
                ':param sigma_vs_nu_ZK: Photoionization cross sections in cm2.\n'
                'Axis 0: Bivariate data (row). Row 0: Frequency in s-1. Row 1: Cross section\n'
                'in cm2.\n'
                'Axis 1: Bivariate pair index (column).\n'
                'Must be sorted in ascending order over energies of the source element.\n'
                ':param F_lambda_vs_lambda: Spectrum.\n'
                'Axis 0: Bivariate data (row). Row 0: Wavelength in nm. Row 1: Spectral\n'
                'irradiance in W m-2 nm-1.\n'
                'Axis 1: Bivariate pair index (column).\n'
                ':param tau_X: Optical depth in 1.\n'
                ':return: Transition rate in s-1.\n'
            ),
        ),
    ],
    "radiative_recombination": [
        (
            "R_ZK",
            ["R_ZK", "T", "I_Z", "g_ZK", "E_ZK"],
            (
                'Radiative recombination transition rates calculation using LTE.\n'
                '\n'
                ':param R_ZK: Photoionization rates in s-1.\n'
                ':param T: Temperature in K.\n'
                ':param I_Z: Ionization energies in eV.\n'
                ':param g_ZK: Statistical weights in 1.\n'
                ':param E_ZK: Energies in eV.\n'
                ':return: Transition rates per unit electron density in cm3 s-1.\n'
            ),
        ),
        (
            "R_XZK",
            ["R_XZK", "T_X", "I_Z", "g_ZK", "E_ZK"],
            (
                'Radiative recombination transition rates calculation using LTE.\n'
                '\n'
                ':param R_XZK: Photoionization rates in s-1.\n'
                ':param T_X: Temperatures in K.\n'
                ':param I_Z: Ionization energies in eV.\n'
                ':param g_ZK: Statistical weights in 1.\n'
                ':param E_ZK: Energies in eV.\n'
                ':return: Transition rates per unit electron density in cm3 s-1.\n'
            ),
        ),
    ],
    "spontaneous_emission": [
        (
            "R_ji",
            ["f_ij", "g_i", "g_j", "E_ij"],
            (
                'Spontaneous emission transitions rates using oscillator strengths.\n'
                '\n'
                ':param f_ij: Oscillator strengths in 1.\n'
                ':param g_i: Statistical weight of term i in 1.\n'
                ':param g_j: Statistical weight of term j in 1.\n'
                ':param E_ij: Energy differenece between terms i and j in eV.\n'
                ':return: Transitions rate in s-1.\n'
            ),
        ),
        (
            "R_KK",
            ["f_KK", "g_K", "E_K"],
            (
                'Spontaneous emission transitions rates using oscillator strengths.\n'
                '\n'
                ':param f_KK: Oscillator strengths in 1.\n'
                'Must be sorted in ascending order over energies!\n'
                ':param g_K: Statistical weights in 1.\n'
                'Must be sorted in ascending order over energies!\n'
                ':param E_K: Energies in eV.\n'
                'Must be sorted in ascending order!\n'
                ':return: Transitions rates in s-1.\n'
            ),
        ),
        (
            "R_ZKK",
            ["f_ZKK", "g_ZK", "E_ZK"],
            (
                'Spontaneous emission transitions rates using oscillator strengths.\n'
                '\n'
                ':param f_ZKK: Oscillator strengths in 1.\n'
                'Must be sorted in ascending order over energies per element!\n'
                ':param g_ZK: Statistical weights in 1.\n'
                'Must be sorted in ascending order over energies per element!\n'
                ':param E_ZK: Energies in eV.\n'
                'Must be sorted in ascending order per element!\n'
                ':return: Transitions rates in s-1.\n'
            ),
        ),
        (
            "R_XZKK",
            ["x_X", "f_ZKK", "g_ZK", "E_ZK"],
            (
                'Spontaneous emission transitions rates using oscillator strengths.\n'
                '\n'
                ':param x_X: Any vector with shape corresponding to spatial points.\n'
                ':param f_ZKK: Oscillator strengths in 1.\n'
                'Must be sorted in ascending order over energies per element!\n'
                ':param g_ZK: Statistical weights in 1.\n'
                'Must be sorted in ascending order over energies per element!\n'
                ':param E_ZK: Energies in eV.\n'
                'Must be sorted in ascending order per element!\n'
                ':return: Transitions rates in s-1.\n'
            ),
        ),
    ],
    "three_body_recombination": [
        (
            "R_ZK",
            ["R_ZK", "T", "I_Z", "g_ZK", "E_ZK"],
            (
                'Three-body recombination transition rates calculation using LTE.\n'
                '\n'
                ':param R_ZK: Collisional ionization rates in s-1.\n'
                ':param T: Temperature in K.\n'
                ':param I_Z: Ionization energies in eV.\n'
                ':param g_ZK: Statistical weights in 1.\n'
                ':param E_ZK: Energies in eV.\n'
                ':return: Transition rates per unit electron density in cm3 s-1.\n'
            ),
        ),
        (
            "R_XZK",
            ["R_XZK", "T_X", "I_Z", "g_ZK", "E_ZK"],
            (
                'Three-body recombination transition rates calculation using LTE.\n'
                '\n'
                ':param R_XZK: Collisional ionization rates in s-1.\n'
                ':param T_X: Temperatures in K.\n'
                ':param I_Z: Ionization energies in eV.\n'
                ':param g_ZK: Statistical weights in 1.\n'
                ':param E_ZK: Energies in eV.\n'
                ':return: Transition rates per unit electron density in cm3 s-1.\n'
            ),
        ),
    ],
}


def _functions(leaf):
    module = getattr(ovinta.transition, leaf)
    return [name for name, value in vars(module).items() if not name.startswith("_") and callable(value)]


def _signature_names(function):
    first_line = function.__doc__.split("\n", 1)[0]
    return re.findall(r"(?:\(|, )(\w+): ", first_line)


def test_transition_has_the_eight_leaves_with_their_docstrings():
    assert ovinta.transition.__doc__ is None
    for leaf, doc in LEAF_DOCS.items():
        module = getattr(ovinta.transition, leaf)
        assert module.__doc__ == doc
        assert module.__name__ == f"ovinta.transition.{leaf}"


@pytest.mark.parametrize("leaf", sorted(FUNCTIONS))
def test_functions_in_registration_order_and_nothing_else(leaf):
    assert _functions(leaf) == [name for name, _, _ in FUNCTIONS[leaf]]


@pytest.mark.parametrize(
    "leaf, name, arguments, doc",
    [(leaf, *entry) for leaf, entries in FUNCTIONS.items() for entry in entries],
    ids=[f"{leaf}.{entry[0]}" for leaf, entries in FUNCTIONS.items() for entry in entries],
)
def test_docstring_and_argument_names(leaf, name, arguments, doc):
    function = getattr(getattr(ovinta.transition, leaf), name)
    signature, _, rest = function.__doc__.partition("\n\n")
    assert signature.startswith(f"{name}(")
    # The binding library ends the text with one line break of its own.
    assert rest == doc + "\n"
    assert _signature_names(function) == arguments
    assert function.__module__ == f"ovinta.transition.{leaf}"


def test_twenty_eight_functions():
    assert sum(len(_functions(leaf)) for leaf in FUNCTIONS) == 28
    assert hasattr(ovinta.transition.collisional_deexcitation, "R_x_z_ji")
    assert not hasattr(ovinta.transition.collisional_deexcitation, "R_ji")


def test_keyword_calls_use_the_registered_names():
    se = ovinta.transition.spontaneous_emission
    assert se.R_ji(E_ij=2.0, g_j=3.0, g_i=1.0, f_ij=0.5) == se.R_ji(0.5, 1.0, 3.0, 2.0)
    R = se.R_KK(E_K=np.array([0.0, 1.0]), g_K=np.array([1.0, 3.0]), f_KK=np.array([[0.0, 1.0], [0.0, 0.0]]))
    assert R.shape == (2, 2)


def test_a_table_with_three_rows_is_rejected_with_type_error():
    with pytest.raises(TypeError):
        ovinta.transition.photoionization.R_ik(np.ones((3, 4)), np.ones((2, 4)), 0.0)
    with pytest.raises(TypeError):
        ovinta.transition.collisional_excitation.R_ij(1e4, 1.0, 1.0, 1.0, np.ones((3, 2)))


def test_results_are_new_writable_arrays_and_arguments_are_untouched():
    f_KK = np.array([[0.0, 0.5], [0.0, 0.0]])
    g_K = np.array([1.0, 3.0])
    E_K = np.array([0.0, 2.0])
    before = (f_KK.copy(), g_K.copy(), E_K.copy())
    R = ovinta.transition.spontaneous_emission.R_KK(f_KK, g_K, E_K)
    assert R.flags.writeable and R.dtype == np.float64
    R[:] = -1.0
    for argument, copy in zip((f_KK, g_K, E_K), before):
        np.testing.assert_array_equal(argument, copy)


def test_collision_tables_of_mixed_widths_are_accepted():
    # Nested lists of two-row arrays, some of them without columns, as the ion
    # data sets deliver them.
    empty = np.zeros((2, 0))
    f_vs_T_KK = [[empty, np.array([[1e3, 1e4], [1.0, 2.0]])], [empty, empty]]
    R = ovinta.transition.collisional_excitation.R_KK(1e4, 1e10, np.array([1.0, 3.0]), np.array([0.0, 1.0]), f_vs_T_KK)
    assert R.shape == (2, 2) and R[0, 1] > 0.0


def test_signatures_are_positional_or_keyword():
    # No keyword-only or positional-only markers in any signature line.
    for leaf in FUNCTIONS:
        for name in _functions(leaf):
            first_line = getattr(getattr(ovinta.transition, leaf), name).__doc__.split("\n", 1)[0]
            assert "*" not in first_line and "/" not in first_line


@pytest.mark.parametrize("ion", ["c_i", "h_i", "mg_i", "n_i", "o_i"])
def test_collision_tables_of_the_ion_data_sets_are_accepted(ion):
    data = getattr(getattr(ovinta, "element", None), ion, None)
    if data is None:
        pytest.skip(f"element.{ion} not built")
    g_K, E_K = data.g_K(), data.E_K()
    R = ovinta.transition.collisional_excitation.R_KK(1e4, 1e10, g_K, E_K, data.f_vs_T_KK())
    K = len(g_K)
    assert R.shape == (K, K) and not np.tril(R).any()
    assert np.isfinite(R).all() and (R >= 0.0).all()
