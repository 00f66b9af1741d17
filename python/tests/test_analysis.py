"""c2d, margins and damp against scipy, numpy and closed forms.

c2d is held to scipy's cont2discrete (zero-order hold) and to the closed
forms of the double integrator and a first-order plant; margins to the
closed forms of first-, third-order and discrete loops and to the LQR's
guaranteed margins; damp to numpy's eigenvalues. margins and damp also give
the figures of the program's own JSON result for the same loop.
"""
import json
import math
import subprocess

import numpy as np
import pytest
import scipy.linalg
import scipy.signal

import aircraft_lqr
from references import EXAMPLES, EXECUTABLE, LITERATURE, example, random_plant, relative


# ---------------------------------------------------------------- c2d
def c2d_cases():
    cases = [pytest.param(*random_plant(n, m, 400 + n)[:2], T, id='random_%d_%d_%gs' % (n, m, T))
             for n, m, T in [(1, 1, 0.1), (3, 2, 0.5), (8, 3, 0.05), (20, 4, 1.0)]]
    for name, T in [('aircraft_longitudinal', 0.01), ('cart_pole', 0.02), ('quadrotor_hover', 0.1),
                    ('boeing747_lateral', 2.0)]:
        e = example(name)
        cases.append(pytest.param(e['A'], e['B'], T, id='%s_%gs' % (name, T)))
    return cases


@pytest.mark.parametrize('A, B, T', c2d_cases())
def test_c2d_agrees_with_scipy(A, B, T):
    Ad, Bd = aircraft_lqr.c2d(A, B, T)
    n, m = B.shape
    Ad_ref, Bd_ref, _, _, _ = scipy.signal.cont2discrete((A, B, np.eye(n), np.zeros((n, m))), T,
                                                         method='zoh')
    assert relative(Ad, Ad_ref) <= 1e-10 and relative(Bd, Bd_ref) <= 1e-10


@pytest.mark.parametrize('T', [1e-3, 0.1, 1.0, 7.5])
def test_c2d_closed_forms(T):
    Ad, Bd = aircraft_lqr.c2d([[0, 1], [0, 0]], [[0], [1]], T)
    assert relative(Ad, [[1, T], [0, 1]]) <= 1e-15
    assert relative(Bd, [[T * T / 2], [T]]) <= 1e-15
    a, b = -0.7, 3.0
    Ad, Bd = aircraft_lqr.c2d([[a]], [[b]], T)
    assert Ad[0, 0] == pytest.approx(math.exp(a * T), rel=1e-15)
    assert Bd[0, 0] == pytest.approx(math.expm1(a * T) / a * b, rel=1e-14)


def test_c2d_that_overflows_raises_design_error():
    with pytest.raises(aircraft_lqr.DesignError, match=r'the plant sampled at 10\.0 s overflows'):
        aircraft_lqr.c2d([[100.0]], [[1.0]], 10.0)


# ---------------------------------------------------------------- margins: closed forms
def third_order_loop(k):
    """L(s) = k / (s + 1)^3, a chain of three lags."""
    return [[-1, 1, 0], [0, -1, 1], [0, 0, -1]], [[0], [0], [1]], [[k, 0, 0]]


def test_margins_of_an_integrator_loop():
    """L = k / s: the crossover at k, 90 degrees, a delay margin of pi / (2 k), every gain."""
    k = 2.5
    m = aircraft_lqr.margins([[0]], [[1]], [[k]])
    i = m['inputs'][0]
    assert i['input'] == 0
    assert i['gain_margin_lower_db'] == -math.inf and i['gain_margin_upper_db'] == math.inf
    assert math.isnan(i['lower_gain_frequency_rad_s'])
    assert i['crossover_rad_s'] == pytest.approx(k, rel=1e-12)
    assert i['phase_margin_deg'] == pytest.approx(90, rel=1e-12)
    assert i['delay_margin_s'] == pytest.approx(math.pi / (2 * k), rel=1e-12)
    assert m['min_return_difference']['value'] == pytest.approx(1, rel=1e-8)
    assert m['min_return_difference']['frequency_rad_s'] == math.inf


@pytest.mark.parametrize('k', [1.5, 2.0, 4.0])
def test_margins_of_a_third_order_loop(k):
    """Its phase crosses -180 degrees at sqrt(3), where |L| = k / 8; |L| = 1 at
    w = sqrt(k^(2/3) - 1), with the phase margin 180 - 3 atan(w)."""
    m = aircraft_lqr.margins(*third_order_loop(k))['inputs'][0]
    w = math.sqrt(k ** (2 / 3) - 1)
    pm = 180 - 3 * math.degrees(math.atan(w))
    assert m['gain_margin_upper_db'] == pytest.approx(20 * math.log10(8 / k), rel=1e-10)
    assert m['upper_gain_frequency_rad_s'] == pytest.approx(math.sqrt(3), rel=1e-10)
    assert m['gain_margin_lower_db'] == -math.inf
    assert m['crossover_rad_s'] == pytest.approx(w, rel=1e-10)
    assert m['phase_margin_deg'] == pytest.approx(pm, rel=1e-10)
    assert m['delay_margin_s'] == pytest.approx(math.radians(pm) / w, rel=1e-10)
    assert m['gain_crossovers_rad_s'] == pytest.approx([w], rel=1e-10)
    assert m['phase_crossovers_rad_s'] == pytest.approx([math.sqrt(3)], rel=1e-10)


@pytest.mark.parametrize('k, T', [(1.0, 0.1), (5.0, 0.1), (2.0, 0.5)])
def test_margins_of_a_discrete_integrator_loop(k, T):
    """L(z) = k T / (z - 1): stable for gains below 2 / (k T), reached at z = -1; |L| = 1 at
    w = (2 / T) asin(k T / 2), with the phase margin 90 - w T / 2 (degrees of it)."""
    m = aircraft_lqr.margins([[1]], [[T]], [[k]], dt=T)['inputs'][0]
    w = 2 / T * math.asin(k * T / 2)
    pm = 90 - math.degrees(w * T / 2)
    assert m['gain_margin_upper_db'] == pytest.approx(20 * math.log10(2 / (k * T)), rel=1e-10)
    assert m['upper_gain_frequency_rad_s'] == pytest.approx(math.pi / T, rel=1e-10)
    assert m['crossover_rad_s'] == pytest.approx(w, rel=1e-10)
    assert m['phase_margin_deg'] == pytest.approx(pm, rel=1e-10)
    assert m['delay_margin_s'] == pytest.approx(math.radians(pm) / w, rel=1e-10)


@pytest.mark.parametrize('n, m, rho, seed', [(2, 1, 1.0, 1), (4, 2, 0.1, 2), (6, 3, 10.0, 3),
                                             (10, 2, 1.0, 4)])
def test_the_lqr_loop_has_its_guaranteed_margins(n, m, rho, seed):
    """With R = rho I: each input's phase margin at least 60 degrees, its gain margins from
    -6 dB or less to inf, and sigma_min(I + L) >= 1."""
    A, B, Q, _, _ = random_plant(n, m, seed)
    K, _, _ = aircraft_lqr.lqr(A, B, Q, rho * np.eye(m))
    result = aircraft_lqr.margins(A, B, K)
    assert len(result['inputs']) == m
    for i in result['inputs']:
        assert i['phase_margin_deg'] >= 60 - 1e-9
        assert i['gain_margin_lower_db'] <= 20 * math.log10(0.5) + 1e-9
        assert i['gain_margin_upper_db'] == math.inf
    assert result['min_return_difference']['value'] >= 1 - 1e-8


def test_margins_of_an_unstable_loop_raise_design_error():
    with pytest.raises(aircraft_lqr.DesignError, match='not stable'):
        aircraft_lqr.margins([[1, 0], [0, -1]], [[1], [0]], [[0.5, 0]])


# ---------------------------------------------------------------- damp
@pytest.mark.parametrize('seed', range(4))
def test_damp_agrees_with_numpy(seed):
    A = random_plant(7, 1, 500 + seed)[0]
    wn, zeta, poles = aircraft_lqr.damp(A)
    expected = np.linalg.eigvals(A)
    assert np.allclose(np.sort_complex(poles), np.sort_complex(expected), rtol=1e-10, atol=1e-13)
    assert np.all(np.diff(wn) >= 0)
    assert np.allclose(wn, abs(poles), rtol=1e-12)
    assert np.allclose(zeta, -poles.real / abs(poles), rtol=1e-12, atol=1e-15)


def test_damp_closed_forms():
    wn, zeta, poles = aircraft_lqr.damp([[0, 1], [-4, -2]])
    assert wn == pytest.approx([2, 2], rel=1e-15) and zeta == pytest.approx([0.5, 0.5], rel=1e-15)
    assert poles[0].imag > 0 and poles[1] == np.conj(poles[0])
    wn, zeta, poles = aircraft_lqr.damp([[0]])
    assert wn[0] == 0 and zeta[0] == -1 and poles[0] == 0


def test_damp_of_a_sampled_system_is_that_of_the_continuous_one():
    A = np.array([[0, 1, 0], [-4, -2, 1], [0, 0, -3.0]])
    T = 0.05
    wn, zeta, _ = aircraft_lqr.damp(A)
    wn_d, zeta_d, poles_d = aircraft_lqr.damp(scipy.linalg.expm(A * T), dt=T)
    assert wn_d == pytest.approx(wn, rel=1e-10) and zeta_d == pytest.approx(zeta, rel=1e-10)
    assert np.allclose(np.sort_complex(poles_d), np.sort_complex(np.exp(np.linalg.eigvals(A) * T)))


# ---------------------------------------------------------------- the program's figures
def program_json(path):
    out = subprocess.run([EXECUTABLE, str(path), '--format', 'json'], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)


def figure(value):
    """A figure of the JSON result as a float: "inf", "-inf" and null (nan)."""
    return math.nan if value is None else float(value)


def assert_same_figure(ours, theirs):
    assert (math.isnan(ours) and math.isnan(theirs)) or ours == theirs


@pytest.mark.parametrize('name', [n for n in LITERATURE if n != 'aircraft_pitch'] +
                         ['aircraft_discrete_10ms'])
def test_margins_and_damp_give_the_figures_of_the_json_result(name):
    result = program_json(EXAMPLES / (name + '.toml'))
    e = example(name)
    A, B, dt = e['A'], e['B'], 0.0
    if 'design' in result and result['design'].get('time') == 'discrete':
        A = np.array(result['design']['discretised']['A'])
        B = np.array(result['design']['discretised']['B'])
        dt = result['design']['sample_time']
    ours = aircraft_lqr.margins(A, B, np.array(result['F']), dt)
    theirs = result['margins']
    assert len(ours['inputs']) == len(theirs['inputs'])
    for i, (o, t) in enumerate(zip(ours['inputs'], theirs['inputs'])):
        assert o['input'] == i
        for key in ['gain_margin_lower_db', 'gain_margin_upper_db', 'lower_gain_frequency_rad_s',
                    'upper_gain_frequency_rad_s', 'phase_margin_deg', 'crossover_rad_s',
                    'delay_margin_s']:
            assert_same_figure(o[key], figure(t[key]))
        for key in ['gain_crossovers_rad_s', 'phase_crossovers_rad_s']:
            assert np.array_equal(o[key], np.array(t[key], dtype=float))
    for key in ['value', 'frequency_rad_s']:
        assert_same_figure(ours['min_return_difference'][key],
                           figure(theirs['min_return_difference'][key]))
    wn, zeta, poles = aircraft_lqr.damp(A, dt)
    open_loop = result['modes']['open_loop']
    assert [figure(p['wn']) for p in open_loop] == list(wn)
    assert [figure(p['zeta']) for p in open_loop] == list(zeta)
    assert [complex(*p['pole']) for p in open_loop] == list(poles)
