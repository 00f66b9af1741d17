"""lqe and dlqe against scipy and 100-digit references.

The filter Riccati equation is the regulator's of the dual problem
(A', C'; G QN G', RN, G NN): scipy's solve_continuous_are /
solve_discrete_are of that problem, with the gains formed from its P
(references.py), is the reference to 1e-10 where it is right, and the
100-digit solution of the same dual problem where the plant is small enough.
"""
import tomllib

import numpy as np
import pytest
import scipy.signal

import aircraft_lqr
from references import (EXAMPLES, assert_against_references, example, joint_weights, mp_dlqr,
                        mp_lqr, relative, scipy_dlqe, scipy_lqe)


def random_estimator(n, w, q, seed, cross, scale=1.0):
    rng = np.random.default_rng(seed)
    A = scale * rng.standard_normal((n, n)) / np.sqrt(n)
    G = rng.standard_normal((n, w))
    C = rng.standard_normal((q, n))
    QN, RN, NN = joint_weights(w, q, rng, cross)
    return A, G, C, QN, RN, NN


def example_estimator(name):
    """A, G (the identity of the examples), C_m of the measured states, Qn, Rn."""
    e = example(name)
    with open(EXAMPLES / (name + '.toml'), 'rb') as f:
        states = tomllib.load(f)['names']['states']
    n = e['A'].shape[0]
    measured = e['estimator']['measured']
    C = np.array([[1.0 if states[j] == m else 0.0 for j in range(n)] for m in measured])
    return (e['A'], np.eye(n), C, np.array(e['estimator']['Qn'], float),
            np.array(e['estimator']['Rn'], float), None)


def cases(discrete):
    out = []
    for n, w, q, cross in [(1, 1, 1, True), (2, 1, 1, False), (3, 2, 1, True), (4, 4, 2, True),
                           (5, 2, 2, False), (6, 3, 3, True), (12, 4, 3, True), (24, 6, 4, False)]:
        out.append(pytest.param(*random_estimator(n, w, q, 300 * n + 10 * w + q + discrete, cross,
                                                  1.2 if discrete else 1.0),
                                id='random_%d_%d_%d%s' % (n, w, q, '_NN' if cross else '')))
    for name in ['aircraft_lqg', 'aircraft_pitch_lqg']:
        A, G, C, QN, RN, NN = example_estimator(name)
        if discrete:
            n = A.shape[0]
            A = scipy.signal.cont2discrete((A, G, C, np.zeros((C.shape[0], n))), 0.01)[0]
        out.append(pytest.param(A, G, C, QN, RN, NN, id=name))
    return out


def dual(A, G, C, QN, RN, NN):
    return A.T, C.T, G @ QN @ G.T, RN, (G @ NN if NN is not None else None)


def transposed(reference):
    """The dual design's (gain, solution) as the estimator's (L, P)."""
    gain, solution = reference
    return gain.T, solution


DESIGNS = [
    pytest.param(aircraft_lqr.lqe, scipy_lqe, lambda problem, L: mp_lqr(*dual(*problem)), case,
                 id='lqe_' + case.id) for case in cases(discrete=False)
] + [
    pytest.param(aircraft_lqr.dlqe, scipy_dlqe,
                 lambda problem, L: mp_dlqr(*dual(*problem), L.T), case, id='dlqe_' + case.id)
    for case in cases(discrete=True)
]


@pytest.mark.parametrize('design, scipy_design, reference, case', DESIGNS)
def test_the_estimator_agrees_with_scipy_and_the_reference(design, scipy_design, reference, case):
    problem = case.values
    A, C = problem[0], problem[2]
    assert_against_references(design(*problem), scipy_design(*problem),
                              lambda L: transposed(reference(problem, L)), lambda L: A - L @ C)


def test_dlqe_is_the_predictor_of_the_kalman_recursion():
    """The predictor gain L and P are the fixed point of the covariance recursion
    P <- A P A' + G QN G' - L (C P C' + RN) L', run here in numpy from P = 0."""
    A, G, C, QN, RN, _ = random_estimator(3, 2, 1, 11, False, scale=1.1)
    L, P, E = aircraft_lqr.dlqe(A, G, C, QN, RN)
    X = np.zeros((3, 3))
    for _ in range(5000):
        K = A @ X @ C.T @ np.linalg.inv(C @ X @ C.T + RN)
        X = A @ X @ A.T + G @ QN @ G.T - K @ (C @ X @ C.T + RN) @ K.T
    assert relative(P, X) <= 1e-10 and relative(L, K) <= 1e-10


REFUSALS = [
    pytest.param(aircraft_lqr.lqe, [[1, 0], [0, -1]], [[1], [1]], [[0, 1]],
                 r'no stabilising estimator: \(A, C_m\) is not detectable: the mode 1 of A is '
                 r'not seen by the measurements; it lies mainly in x1', id='lqe_unstable_unseen'),
    pytest.param(aircraft_lqr.dlqe, [[1.2, 0], [0, 0.5]], [[1], [1]], [[0, 1]],
                 r'no stabilising estimator: \(A, C_m\) is not detectable: the mode 1\.2 of A',
                 id='dlqe_unstable_unseen'),
    pytest.param(aircraft_lqr.lqe, [[0, 1], [-1, 0]], [[0], [0]], [[1, 0]],
                 'a mode of A on the imaginary axis is not excited by the process noise',
                 id='lqe_oscillator_without_noise'),
    pytest.param(aircraft_lqr.dlqe, [[0, 1], [-1, 0]], [[0], [0]], [[1, 0]],
                 'a mode of A on the unit circle is not excited by the process noise',
                 id='dlqe_rotation_without_noise'),
]


@pytest.mark.parametrize('function, A, G, C, reason', REFUSALS)
def test_an_estimator_without_a_stabilising_solution_raises_design_error(function, A, G, C,
                                                                         reason):
    with pytest.raises(aircraft_lqr.DesignError, match=reason):
        function(A, G, C, 1, 1)


def test_lqe_full_output_bounds_the_error_of_p():
    A, G, C, QN, RN, NN = random_estimator(4, 2, 2, 5, True)
    L, P, E, v = aircraft_lqr.lqe(A, G, C, QN, RN, NN, full_output=True)
    _, P_ref = mp_lqr(*dual(A, G, C, QN, RN, NN))
    assert v['method'] in ('schur', 'matrix-sign-function') and v['stable'] is True
    assert v['relative_residual'] <= v['residual_limit']
    assert v['symmetry'] <= v['symmetry_limit']
    assert v['spectral_abscissa'] == pytest.approx(max(E.real), rel=1e-12)
    assert v['spectral_abscissa'] < -v['stability_margin'] < 0
    assert relative(P, P_ref) <= v['relative_error_estimate'] < 1e-6
    assert 'accuracy_note' not in v


def test_dlqe_full_output():
    A, G, C, QN, RN, NN = random_estimator(4, 2, 2, 6, True, scale=1.2)
    L, P, E, v = aircraft_lqr.dlqe(A, G, C, QN, RN, NN, full_output=True)
    assert v['stable'] is True and v['relative_residual'] <= v['residual_limit']
    assert v['gain_residual'] <= v['residual_limit']
    assert v['spectral_radius'] == pytest.approx(max(abs(E)), rel=1e-12)
    assert v['spectral_radius'] < 1 - v['stability_tolerance']
