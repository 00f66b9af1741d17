"""lqr and dlqr against scipy and 100-digit references.

Each design is held to scipy's solve_continuous_are / solve_discrete_are
(with the gain formed from scipy's S) to 1e-10 where scipy is right, and to
a 100-digit reference (references.py) where the plant is small enough: where
the two differ, ours must be the one that agrees with the reference. The
hard cases of the C++ suite's table (tests/reference/
design_riccati_references.txt, 40-digit solutions computed by mpmath from
the problems' published definitions) are held to their references, and the
problems without a stabilising solution must raise DesignError with the
reason, where scipy returns a matrix that does not stabilise the plant.
"""
import numpy as np
import pytest
import scipy.signal

import aircraft_lqr
from references import (LITERATURE, SOURCE, assert_against_references, example, mp_dlqr, mp_lqr,
                        random_plant, relative, scipy_dlqr, scipy_lqr)


def continuous_cases():
    cases = []
    for n, m, cross in [(1, 1, False), (2, 1, True), (3, 1, False), (4, 2, True), (5, 2, False),
                        (6, 3, True), (12, 3, False), (12, 4, True), (30, 5, True)]:
        cases.append(pytest.param(*random_plant(n, m, 100 * n + m, cross),
                                  id='random_%d_%d%s' % (n, m, '_N' if cross else '')))
    for name in LITERATURE:
        e = example(name)
        cases.append(pytest.param(e['A'], e['B'], e['Q'], e['R'], e['N'], id=name))
    return cases


def discrete_cases():
    cases = []
    for n, m, cross in [(1, 1, True), (2, 1, False), (3, 2, True), (4, 1, True), (6, 2, False),
                        (12, 3, True), (30, 4, False)]:
        A, B, Q, R, N = random_plant(n, m, 200 * n + m, cross, scale=1.2)
        cases.append(pytest.param(A, B, Q, R, N, id='random_%d_%d%s' % (n, m, '_N' if cross
                                                                           else '')))
    # The literature plants sampled by scipy's zero-order hold, and a plant
    # given in discrete time with a pure delay (a singular A).
    for name, T in [('aircraft_longitudinal', 0.01), ('aircraft_longitudinal', 0.1),
                    ('cart_pole', 0.02), ('dc_motor_speed', 0.05), ('boeing747_lateral', 0.1),
                    ('quadrotor_hover', 0.05)]:
        e = example(name)
        n, m = e['B'].shape
        Ad, Bd, _, _, _ = scipy.signal.cont2discrete(
            (e['A'], e['B'], np.eye(n), np.zeros((n, m))), T, method='zoh')
        cases.append(pytest.param(Ad, Bd, e['Q'], e['R'], e['N'], id='%s_%gs' % (name, T)))
    e = example('delayed_double_integrator')
    cases.append(pytest.param(e['A'], e['B'], e['Q'], e['R'], None, id='delayed_double_integrator'))
    return cases


DESIGNS = [
    pytest.param(aircraft_lqr.lqr, scipy_lqr, lambda problem, K: mp_lqr(*problem), case,
                 id='lqr_' + case.id) for case in continuous_cases()
] + [
    pytest.param(aircraft_lqr.dlqr, scipy_dlqr, lambda problem, K: mp_dlqr(*problem, K), case,
                 id='dlqr_' + case.id) for case in discrete_cases()
]


@pytest.mark.parametrize('design, scipy_design, reference, case', DESIGNS)
def test_the_design_agrees_with_scipy_and_the_reference(design, scipy_design, reference, case):
    A, B, Q, R, N = case.values
    assert_against_references(design(A, B, Q, R, N), scipy_design(A, B, Q, R, N),
                              lambda K: reference((A, B, Q, R, N), K), lambda K: A - B @ K)


# ---------------------------------------------------------------- the table of hard cases
def table_cases():
    path = SOURCE / 'tests/reference/design_riccati_references.txt'
    cases, case = [], None
    for line in path.read_text().splitlines():
        words = line.split()
        if not words or words[0].startswith('#'):
            continue
        if words[0] == 'case':
            case = {'name': words[1]}
        elif words[0] == 'end':
            cases.append(case)
        else:
            case[words[0]] = words[1:]
    out = []
    for c in cases:
        n, m, cross = (int(w) for w in c['size'])
        shape = {'A': (n, n), 'B': (n, m), 'Q': (n, n), 'R': (m, m), 'N': (n, m), 'P': (n, n),
                 'F': (m, n)}
        data = {k: np.array([float(w) for w in c[k]]).reshape(shape[k])
                for k in shape if k in c}
        data.setdefault('N', None)
        data['expect'] = c['expect']
        data['kappa'] = [float(w) for w in c.get('kappa', ['0', '0'])]
        out.append(pytest.param(data, id=c['name']))
    return out


@pytest.mark.parametrize('case', table_cases())
def test_lqr_on_the_hard_cases(case):
    A, B, Q, R, N = (case[k] for k in 'ABQRN')
    if case['expect'][0] == 'refuse':
        with pytest.raises(aircraft_lqr.DesignError, match='no stabilising solution: '
                           r'\(A, B\) is not stabilisable: the eigenvalue .* of A is not reached'):
            aircraft_lqr.lqr(A, B, Q, R, N)
        # scipy returns a matrix here, whose closed loop is not stable.
        try:
            K, _ = scipy_lqr(A, B, Q, R, N)
        except np.linalg.LinAlgError:
            return
        assert max(np.linalg.eigvals(A - B @ K).real) >= -1e-12
        return
    K, S, E = aircraft_lqr.lqr(A, B, Q, R, N)
    # The accuracy the problem's condition allows, 64 n kappa eps, or where
    # double precision cannot reach that, ten times scipy's error.
    n = A.shape[0]
    eps = np.finfo(float).eps
    try:
        K_scipy, S_scipy = scipy_lqr(A, B, Q, R, N)
        scipy_errors = relative(S_scipy, case['P']), relative(K_scipy, case['F'])
    except np.linalg.LinAlgError:
        scipy_errors = 0.0, 0.0
    for ours, reference, kappa, theirs in [(S, case['P'], case['kappa'][0], scipy_errors[0]),
                                           (K, case['F'], case['kappa'][1], scipy_errors[1])]:
        assert relative(ours, reference) <= max(64 * n * max(kappa, 1) * eps, 10 * theirs)


def test_the_cheap_double_integrator_where_scipy_fails():
    """R = 1e-20: scipy raises; the closed form is P = [[sqrt(1 + 2 r^(1/2)), r^(1/2)],
    [r^(1/2), (r (1 + 2 r^(1/2)))^(1/2)]], K = R^-1 B' P."""
    r = 1e-20
    A, B, Q, R = [[0, 1], [0, 0]], [[0], [1]], np.eye(2), [[r]]
    with pytest.raises(np.linalg.LinAlgError):
        scipy_lqr(np.array(A, float), np.array(B, float), Q, np.array(R))
    K, S, E = aircraft_lqr.lqr(A, B, Q, R)
    s = np.sqrt(r)
    assert relative(S, [[np.sqrt(1 + 2 * s), s], [s, np.sqrt(r * (1 + 2 * s))]]) <= 1e-15
    assert relative(K, [[1 / s, np.sqrt((1 + 2 * s) / r)]]) <= 1e-15


# ---------------------------------------------------------------- no stabilising solution
REFUSALS = [
    pytest.param(aircraft_lqr.lqr, [[1, 0], [0, -1]], [[0], [1]], np.eye(2), 1,
                 r'no stabilising solution: \(A, B\) is not stabilisable: the eigenvalue 1 of A '
                 r'is not reached by the input', id='lqr_unstable_mode_not_reached'),
    pytest.param(aircraft_lqr.lqr, [[0, 1, 0], [-1, 0, 0], [0, 0, -1]], [[0], [0], [1]],
                 np.diag([0, 0, 1.0]), 1,
                 r'no stabilising solution: \(A, B\) is not stabilisable: the eigenvalue 0 \+ 1i',
                 id='lqr_oscillator_not_reached'),
    pytest.param(aircraft_lqr.dlqr, [[1.5, 0], [0, 0.5]], [[0], [1]], np.eye(2), 1,
                 r'not stabilisable.*1\.5', id='dlqr_unstable_mode_not_reached'),
    pytest.param(aircraft_lqr.dlqr, [[0, 1], [-1, 0]], [[1], [0]], np.zeros((2, 2)), 1,
                 'unit circle', id='dlqr_mode_on_the_unit_circle_unweighted'),
]


@pytest.mark.parametrize('function, A, B, Q, R, reason', REFUSALS)
def test_a_problem_without_a_stabilising_solution_raises_design_error(function, A, B, Q, R,
                                                                      reason):
    with pytest.raises(aircraft_lqr.DesignError, match=reason) as raised:
        function(A, B, Q, R)
    assert isinstance(raised.value, ValueError)
    assert raised.value.status == 1


# ---------------------------------------------------------------- full_output
def test_full_output_gives_the_verification_of_the_design():
    e = example('aircraft_longitudinal')
    K, S, E, v = aircraft_lqr.lqr(e['A'], e['B'], e['Q'], e['R'], full_output=True)
    K2, S2, E2 = aircraft_lqr.lqr(e['A'], e['B'], e['Q'], e['R'])
    assert np.array_equal(K, K2) and np.array_equal(S, S2) and np.array_equal(E, E2)
    assert v['method'] == 'schur' and v['stable'] is True
    assert 0 < v['relative_residual'] <= v['residual_limit'] < 1e-12
    assert v['symmetry'] <= v['symmetry_limit']
    assert v['spectral_abscissa'] == pytest.approx(max(E.real), rel=1e-12)
    assert v['spectral_abscissa'] < -v['stability_margin'] < 0
    # The estimate bounds the error against the 40-digit reference of the table.
    case = table_case('built_in_aircraft')
    assert relative(S, case['P']) <= v['relative_error_estimate'] < 1e-6
    assert 'accuracy_note' not in v


def test_full_output_notes_an_ill_conditioned_problem():
    """CAREX 2.8 with eps = 1e-6 (condition 3e-4 / eps): few digits of P can be trusted, and
    the note says how many; the estimate bounds the error against the 40-digit reference."""
    case = table_case('carex_2_8_eps1e-6')
    K, S, E, v = aircraft_lqr.lqr(*(case[k] for k in 'ABQRN'), full_output=True)
    estimate = v['relative_error_estimate']
    assert relative(S, case['P']) <= estimate
    digits = max(1, int(np.floor(-np.log10(estimate))))
    assert v['accuracy_note'] == ('P may have only about %d correct digit%s (estimated relative '
                                  'error %.1e): the problem is ill-conditioned'
                                  % (digits, '' if digits == 1 else 's', estimate))


def table_case(name):
    return next(c.values[0] for c in table_cases() if c.id == name)


def test_dlqr_full_output():
    A, B, Q, R, N = random_plant(4, 2, 7, cross=True, scale=1.2)
    K, S, E, v = aircraft_lqr.dlqr(A, B, Q, R, N, full_output=True)
    assert v['method'] in ('structure-preserving-doubling', 'newton-hewer') and v['stable']
    assert v['relative_residual'] <= v['residual_limit']
    assert v['gain_residual'] <= v['residual_limit']
    assert v['spectral_radius'] == pytest.approx(max(abs(E)), rel=1e-12)
    assert v['spectral_radius'] < 1 - v['stability_tolerance']
    # The estimate bounds the error against the 100-digit design.
    _, S_ref = mp_dlqr(A, B, Q, R, N, K)
    assert relative(S, S_ref) <= v['relative_error_estimate'] < 1e-6
    assert 'accuracy_note' not in v
