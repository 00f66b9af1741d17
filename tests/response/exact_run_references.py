"""The closed-loop run of design files against an independent exact simulation in scipy.

Usage: exact_run_references.py PROGRAM

PROGRAM, the built aircraft_lqr, is given design files for every combination of

  the sense of time   a continuous plant; a discrete plant ([plant] dt, the zero-order
                      hold of the continuous one, made here by scipy.signal.cont2discrete);
                      a continuous plant designed in discrete time ([design] time =
                      "discrete") with each cost, "per-step" and "sampled";
  the law             the regulator; a reference gain; integral action ([tracking]);
  the state           measured whole, or estimated ([estimator]), without and with
                      simulated noise ([estimator] noise_seed);

on plants of the literature (the examples' aircraft, Boeing 747 and cart-pole), stiff
plants (a DC motor whose armature inductance puts its electrical pole at -1e6 at the
step 0.01 s, a servo with an actuator pole at -1e4), a slow loop (the built-in
aircraft's closed-loop pole at -0.0045) and a plant with a feedthrough D, a cross
weight N, a process noise input G and a cross covariance Nn. Each JSON result's
`response` is compared with the closed loop built here from the file's plant (or, for
a plant designed in discrete time, the JSON's `design.discretised` A and B, checked
against cont2discrete) and the gains the JSON reports, by the equations of the control
law,

  u = N r - Kx s - Ki xi        s = x, or the estimate xh
  dxi/dt = r - y                xi[k+1] = xi[k] + T (r - y[k]),   y = C x + D u
  x' = A x + B u + G w          xh' = A xh + B u + L (C_m x + v - C_m xh)

(x' the derivative, or the next sample; discrete L the predictor gain), simulated
exactly: a continuous loop by the zero-order hold of its inputs r, w, v over each step,
scipy.linalg.expm of the block [[A_loop, B_loop], [0, 0]] h; a discrete loop by its
recursion. The noise is the program's stream, from tests/response/gaussian_noise_reference.py
(xoshiro256** seeded by splitmix64, the polar method), one sample of (w; v) per step,
of the covariance [[Qn, Nn], [Nn^T, Rn]] (divided by h in continuous time) through the
factor of response/gaussian_noise.hpp's covarianceFactor, written again here.

Checked for each run: the sample times (the running sum of the step; t = 0 first with
[tracking]) exactly; every column (states, estimates, inputs, outputs, integrators,
references) within 1e-10 of that column's largest magnitude; the `measures` (the
first extreme and the 5 % band) and the `step_info` (stepinfo's measures, levels
placed by linear interpolation) against their definitions applied to the scipy
response. And that the same seed gives the same bytes, another seed other values.
The worst figures are printed. Exits with status 1 after listing the mismatches.
"""
import itertools
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.linalg import expm
from scipy.signal import cont2discrete

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gaussian_noise_reference import normals  # noqa: E402

COLUMN_TOLERANCE = 1e-10
DISCRETISED_TOLERANCE = 1e-12


# --- The plants -------------------------------------------------------------------------

TIMES = ('continuous', 'discrete plant', 'discrete design, per-step', 'discrete design, sampled')
LAWS = ('regulator', 'reference', 'integral')
STATES = ('full state', 'estimator', 'estimator with noise')
SEED = 20270103
# The sampled cost of a plant with a pole at -1e4 or faster is not computed correctly
# (tests/matrix/discretisation_test.cpp, SampledCost.DISABLED_OfAStiffPlantIsItsIntegral):
# those plants are designed per step only.
STIFF_TIMES = TIMES[:3]
STIFF_MOTOR = 'stiff DC motor, pole at -1e6'
def matrix(rows):
    return np.array(rows, dtype=float)


class Plant:
    """A continuous plant, its weights, run and estimator, and the laws it admits."""

    def __init__(self, name, A, B, C, weights, x0, step, duration, T, estimator,
                 D=None, laws=LAWS, times=TIMES, Qi=None, reference=None):
        self.name = name
        self.A, self.B, self.C = matrix(A), matrix(B), matrix(C)
        self.D = None if D is None else matrix(D)
        self.weights = weights
        self.x0 = list(x0)
        self.step, self.duration, self.T = step, duration, T
        self.estimator = estimator
        self.laws = laws
        self.times = times
        p = self.C.shape[0]
        self.Qi = Qi if Qi is not None else np.eye(p).tolist()
        self.reference = reference if reference is not None else [0.1 * (k + 1) for k in range(p)]


AIRCRAFT_A = [[-0.00643, 0.0263, -32.18, 0.0],
              [-0.0941, -0.624, 0.0, 830.0],
              [0.0, 0.0, 0.0, 1.0],
              [-0.000222, -0.00153, 0.0, -0.668]]
PITCH_A = [[-0.313, 56.7, 0.0], [-0.0139, -0.426, 0.0], [0.0, 56.7, 0.0]]


def dc_motor(inductance):
    """Control Tutorials' DC motor (J = 0.01, b = 0.1, K = 0.01, R = 1) with the
    armature inductance given: d/dt [omega; i] = [-b/J, K/J; -K/L, -R/L] x + [0; 1/L] V."""
    J, b, K, R = 0.01, 0.1, 0.01, 1.0
    return [[-b / J, K / J], [-K / inductance, -R / inductance]], [[0.0], [1.0 / inductance]]


MOTOR_A, MOTOR_B = dc_motor(1e-6)

PLANTS = [
    # examples/aircraft_pitch.toml (Control Tutorials, Aircraft Pitch), measuring theta, q.
    Plant('aircraft pitch', PITCH_A, [[0.232], [0.0203], [0.0]], [[0.0, 0.0, 1.0]],
          {'Qy': [[2.0]], 'R': [[1.0]]}, [0.01, 0.0, 0.05], 0.01, 10.0, 0.05,
          {'measured': [[0.0, 0.0, 1.0], [0.0, 1.0, 0.0]],
           'Qn': [[1e-4, 0.0, 0.0], [0.0, 1e-6, 0.0], [0.0, 0.0, 1e-10]],
           'Rn': [[1e-6, 0.0], [0.0, 1e-6]], 'x0': [0.0, 0.01, 0.0]},
          Qi=[[10.0]], reference=[0.2]),
    # The built-in aircraft (examples/aircraft_longitudinal.toml): a slow loop, its
    # closed-loop pole at -0.0045, over 30 s; estimated as in examples/aircraft_lqg.toml.
    Plant('aircraft longitudinal (slow loop)', AIRCRAFT_A, [[0.0], [0.0], [0.0], [-2.08]],
          [[0.0, -0.0012048192771084338, 1.0, 0.0]], {'Qy': [[1.0]], 'R': [[0.0001]]},
          [0.0, 0.0, -0.01, 0.0], 0.01, 30.0, 0.1,
          {'measured': [[0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0]],
           'Qn': np.diag([1.0, 1.0, 1e-4, 1e-4]).tolist(),
           'Rn': [[1e-6, 0.0], [0.0, 1e-6]], 'x0': [0.5, -0.5, 0.0, 0.0]},
          Qi=[[10.0]], reference=[0.02]),
    # examples/boeing747_lateral.toml (MATLAB's yaw damper example): two inputs, two outputs.
    Plant('Boeing 747 lateral', [[-0.0558, -0.9968, 0.0802, 0.0415],
                                 [0.598, -0.115, -0.0318, 0.0],
                                 [-3.05, 0.388, -0.4650, 0.0],
                                 [0.0, 0.0805, 1.0, 0.0]],
          [[0.00729, 0.0], [-0.475, 0.00775], [0.153, 0.143], [0.0, 0.0]],
          [[0, 1, 0, 0], [0, 0, 0, 1]], {'Qy': np.eye(2).tolist(), 'R': np.eye(2).tolist()},
          [0.05, 0.0, 0.0, 0.0], 0.05, 30.0, 0.1,
          {'measured': [[0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0]],
           'Qn': np.diag([1e-3, 1e-3, 1e-3, 1e-5]).tolist(), 'Rn': np.diag([1e-4] * 3).tolist(),
           'x0': [0.0, 0.01, 0.0, 0.0]},
          reference=[0.0, 0.1]),
    # examples/cart_pole.toml (Control Tutorials, Inverted Pendulum): open-loop unstable,
    # one input for two outputs, so the regulator only.
    Plant('cart-pole', [[0.0, 1.0, 0.0, 0.0], [0.0, -0.1818, 2.6727, 0.0],
                        [0.0, 0.0, 0.0, 1.0], [0.0, -0.4545, 31.1818, 0.0]],
          [[0.0], [1.8182], [0.0], [4.5455]], [[1, 0, 0, 0], [0, 0, 1, 0]],
          {'Q': np.diag([5000.0, 0.0, 100.0, 0.0]).tolist(), 'R': [[1.0]]},
          [0.0, 0.0, 0.1, 0.0], 0.001, 5.0, 0.01,
          {'measured': [[1.0, 0.0, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0]],
           'Qn': np.diag([1e-4, 1e-2, 1e-4, 1e-2]).tolist(), 'Rn': np.diag([1e-6, 1e-6]).tolist(),
           'x0': [0.0, 0.0, 0.05, 0.0]},
          laws=('regulator',)),
    # Control Tutorials' DC motor with L = 1e-6 H: the electrical pole at -1e6, run at
    # the step 0.01 s (RK4 would need 2.8e-6 s).
    Plant(STIFF_MOTOR, MOTOR_A, MOTOR_B, [[1.0, 0.0]],
          {'Qy': [[100.0]], 'R': [[1.0]]}, [1.0, 0.0], 0.01, 1.5, 0.01,
          {'measured': [[1.0, 0.0]], 'Qn': [[1e-2, 0.0], [0.0, 1e-2]], 'Rn': [[1e-4]],
           'x0': [0.5, 0.0]},
          times=STIFF_TIMES, Qi=[[100.0]], reference=[1.0]),
    # A position servo with an actuator lag of 1e-4 s: the pole at -1e4.
    Plant('servo with an actuator pole at -1e4',
          [[0.0, 1.0, 0.0], [0.0, -0.5, 2.0], [0.0, 0.0, -1e4]], [[0.0], [0.0], [1e4]],
          [[1.0, 0.0, 0.0]], {'Q': np.diag([10.0, 1.0, 0.0]).tolist(), 'R': [[0.1]]},
          [1.0, 0.0, 0.0], 0.01, 6.0, 0.02,
          {'measured': [[1.0, 0.0, 0.0]], 'Qn': np.diag([1e-4, 1e-2, 1.0]).tolist(),
           'Rn': [[1e-4]], 'x0': [0.8, 0.1, 0.0]},
          times=STIFF_TIMES, reference=[0.5]),
    # A feedthrough D, a cross weight N, the process noise through G and correlated with
    # the measurement (Nn).
    Plant('feedthrough, cross weight, G and Nn', [[0.0, 1.0], [-2.0, -0.5]], [[0.0], [1.0]],
          [[1.0, 0.0]], {'Q': [[2.0, 0.0], [0.0, 1.0]], 'R': [[1.0]], 'N': [[0.2], [0.1]]},
          [0.1, -0.2], 0.01, 8.0, 0.1,
          {'measured': [[1.0, 0.0]], 'G': [[0.0], [1.0]], 'Qn': [[0.1]], 'Rn': [[0.01]],
           'Nn': [[0.02]], 'x0': [0.0, 0.3]},
          D=[[0.25]], Qi=[[4.0]], reference=[0.4]),
]



# --- The design files -------------------------------------------------------------------

def toml_value(v):
    if isinstance(v, bool):
        return 'true' if v else 'false'
    if isinstance(v, str):
        return json.dumps(v)
    if isinstance(v, (int, np.integer)):
        return str(int(v))
    if isinstance(v, (float, np.floating)):
        return repr(float(v))
    return '[' + ', '.join(toml_value(x) for x in np.asarray(v, float).tolist()) + ']' \
        if isinstance(v, np.ndarray) else '[' + ', '.join(toml_value(x) for x in v) + ']'


def toml_text(tables):
    lines = []
    for table, keys in tables.items():
        lines.append(f'[{table}]')
        lines += [f'{key} = {toml_value(value)}' for key, value in keys.items()]
        lines.append('')
    return '\n'.join(lines)


def zoh(A, B, T):
    n, m = B.shape
    Ad, Bd, *_ = cont2discrete((A, B, np.zeros((1, n)), np.zeros((1, m))), T, method='zoh')
    return Ad, Bd


def design_file(plant, time, law, state, seed=SEED):
    """The file's tables, and the facts the reference needs."""
    A, B = plant.A, plant.B
    tables = {'plant': {}}
    if time == 'discrete plant':
        A, B = zoh(plant.A, plant.B, plant.T)
    tables['plant'] = {'A': A, 'B': B, 'C': plant.C}
    if plant.D is not None:
        tables['plant']['D'] = plant.D
    if time == 'discrete plant':
        tables['plant']['dt'] = plant.T
    tables['weights'] = dict(plant.weights)
    if time.startswith('discrete design'):
        tables['design'] = {'time': 'discrete', 'sample_time': plant.T,
                            'cost': 'per-step' if time.endswith('per-step') else 'sampled'}
    simulation = {'x0': plant.x0, 'duration': plant.duration}
    if time == 'continuous':
        simulation['step'] = plant.step
    tables['simulation'] = simulation
    if law != 'regulator':
        tracking = {'reference': plant.reference, 'integral': law == 'integral'}
        if law == 'integral':
            tracking['Qi'] = plant.Qi
        tables['tracking'] = tracking
    if state != 'full state':
        estimator = dict(plant.estimator)
        if state == 'estimator with noise':
            estimator['noise_seed'] = seed
        tables['estimator'] = estimator
    return tables


def run_program(program, folder, name, tables):
    path = os.path.join(folder, name + '.toml')
    with open(path, 'w', encoding='utf-8') as f:
        f.write(toml_text(tables))
    run = subprocess.run([program, path, '--format', 'json'], capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f'exit status {run.returncode}: {run.stderr.strip()}')
    return run.stdout


# --- The reference: the closed loop and its exact run -----------------------------------

def closed_loop(A, B, C, D, Kx, N, Ki, estimator, G, T):
    """(Az, Bz) of z = [x; xh; xi] with the inputs [r; w; v], and the maps of the
    recorded input and output, u = Ku z + Nr r and y = Cy z + Dy r."""
    n, m = B.shape
    p = C.shape[0]
    ne = n if estimator is not None else 0
    ni = p if Ki is not None else 0
    nr = p if (N is not None or Ki is not None) else 0
    w = G.shape[1] if G is not None else 0
    q = estimator[0].shape[0] if estimator is not None else 0
    nz = n + ne + ni
    Sx = np.hstack([np.eye(n), np.zeros((n, ne + ni))])
    Sxh = np.hstack([np.zeros((n, n)), np.eye(n), np.zeros((n, ni))]) if ne else None
    Ku = -Kx @ (Sxh if ne else Sx)
    if ni:
        Ku = Ku - Ki @ np.hstack([np.zeros((p, n + ne)), np.eye(p)])
    Nr = N if N is not None else np.zeros((m, nr))
    Cy = C @ Sx + D @ Ku
    Dy = D @ Nr
    Az = np.zeros((nz, nz))
    Bz = np.zeros((nz, nr + w + q))
    Az[:n] = A @ Sx + B @ Ku
    Bz[:n, :nr] = B @ Nr
    if w:
        Bz[:n, nr:nr + w] = G
    if ne:
        Cm, L = estimator
        Az[n:n + n] = A @ Sxh + B @ Ku + L @ (Cm @ Sx - Cm @ Sxh)
        Bz[n:n + n, :nr] = B @ Nr
        Bz[n:n + n, nr + w:] = L
    if ni:
        Sxi = np.hstack([np.zeros((p, n + ne)), np.eye(p)])
        if T:
            Az[n + ne:] = Sxi - T * Cy
            Bz[n + ne:, :nr] = T * (np.eye(p) - Dy)
        else:
            Az[n + ne:] = -Cy
            Bz[n + ne:, :nr] = np.eye(p) - Dy
    return Az, Bz, Ku, Nr, Cy, Dy, (n, ne, ni, nr, w, q)


def covariance_factor(S):
    """response/gaussian_noise.hpp's covarianceFactor: Cholesky column by column, a
    pivot at most n 2^-52 max|S_ii| taken as zero and its column left zero."""
    n = len(S)
    largest = 0.0
    for i in range(n):
        largest = max(largest, abs(S[i][i]))
    tolerance = float(n) * 2.0 ** -52 * largest
    F = [[0.0] * n for _ in range(n)]
    for j in range(n):
        pivot = S[j][j]
        for k in range(j):
            pivot -= F[j][k] * F[j][k]
        if pivot < -1e4 * tolerance:
            raise ValueError('not positive semi-definite')
        if pivot <= tolerance:
            continue
        root = math.sqrt(pivot)
        F[j][j] = root
        for i in range(j + 1, n):
            entry = S[i][j]
            for k in range(j):
                entry -= F[i][k] * F[j][k]
            F[i][j] = entry / root
    return F


def noise_samples(covariance, seed, count):
    """count samples F z of the program's stream, each entry summed in index order."""
    F = covariance_factor(covariance)
    d = len(F)
    z = normals(seed, d * count)
    samples = np.zeros((count, d))
    for s in range(count):
        for i in range(d):
            entry = 0.0
            for j in range(i + 1):
                entry += F[i][j] * z[s * d + j]
            samples[s, i] = entry
    return samples


def sample_times(h, duration, from_zero):
    times = [0.0] if from_zero else []
    t = h
    while True:
        times.append(t)
        after = t + h
        t = after
        if not (after < duration):
            return times


def exact_run(loop, z0, r, h, discrete, times, from_zero, noise):
    Az, Bz, Ku, Nr, Cy, Dy, (n, ne, ni, nr, w, q) = loop
    driven = nr + (w + q if noise is not None else 0)
    Bd = Bz[:, :driven]
    nz = Az.shape[0]
    if discrete:
        Phi, Gamma = Az, Bd
    else:
        # One zero column more: scipy's expm has a closed form for 2 x 2 matrices,
        # which overflows for the stiff motor's pole at -1e6 (cosh of 1e4).
        block = np.zeros((nz + driven + 1, nz + driven + 1))
        block[:nz, :nz] = Az
        block[:nz, nz:nz + driven] = Bd
        E = expm(block * h)
        Phi, Gamma = E[:nz, :nz], E[:nz, nz:nz + driven]
    steps = len(times) - (1 if from_zero else 0)
    e = np.zeros(driven)
    e[:nr] = r
    z = np.array(z0, float)
    states = [z.copy()] if from_zero else []
    for k in range(steps):
        if noise is not None:
            e[nr:] = noise[k]
        z = Phi @ z + Gamma @ e
        states.append(z.copy())
    Z = np.array(states)
    U = Z @ Ku.T + (Nr @ r if nr else 0.0)
    Y = Z @ Cy.T + (Dy @ r if nr else 0.0)
    columns = [np.array(times)[:, None], Z[:, :n + ne], U, Y, Z[:, n + ne:]]
    if nr:
        columns.append(np.tile(r, (len(times), 1)))
    return np.hstack(columns), Cy @ z0


# --- The measures, by their definitions -------------------------------------------------

def response_measures(t, y):
    """The first extreme (the last sample before the slope first changes its direction,
    a step without change counting as falling; an output of exactly zero before it
    starts the search over) and the time of the first later sample strictly inside
    5 % of it; 0 until found."""
    overshoot = previous = direction = band = settling = 0.0
    for tk, yk in zip(t, y):
        if overshoot == 0.0:
            if previous == 0.0:
                previous = yk
                continue
            slope = 1.0 if yk - previous > 0 else -1.0
            if direction == 0.0:
                direction = slope
            elif slope != direction:
                overshoot = abs(previous)
                band = 0.05 * overshoot
            previous = yk
        elif settling == 0.0 and abs(yk) < band:
            settling = tk
    return overshoot, settling


def step_measures(t, y, y0, yf, threshold=0.02):
    s = yf - y0
    out = {'peak': None, 'steady_state': y[-1], 'steady_state_error': yf - y[-1]}
    k = int(np.argmax(np.abs(y - y0)))
    out['peak'], out['peak_time'] = y[k], t[k]
    if s == 0:
        return out
    e = (y - y0) / s

    def crossing(k, level):
        if k == 0:
            return t[0]
        return t[k - 1] + (level - e[k - 1]) / (e[k] - e[k - 1]) * (t[k] - t[k - 1])

    reached = np.nonzero(e >= 0.9)[0]
    out['rise_time'] = None
    if len(reached):
        k90 = reached[0]
        t90 = crossing(k90, 0.9)
        rises = [k for k in range(1, k90 + 1) if e[k - 1] < 0.1 <= e[k]]
        t10 = crossing(rises[-1], 0.1) if rises else t[0]
        out['rise_time'] = t90 - t10
    outside = np.nonzero(np.abs(e - 1.0) > threshold)[0]
    if len(outside) and outside[-1] == len(e) - 1:
        out['settling_time'] = None
    elif not len(outside):
        out['settling_time'] = t[0]
    else:
        k = outside[-1] + 1
        edge = 1.0 + threshold if e[k - 1] > 1.0 else 1.0 - threshold
        out['settling_time'] = crossing(k, edge)
    out['overshoot_percent'] = 100.0 * max(0.0, e.max() - 1.0)
    out['undershoot_percent'] = 100.0 * max(0.0, (-e).max())
    return out


# --- One case ---------------------------------------------------------------------------

class Findings:
    def __init__(self):
        self.failures = []
        self.worst = {}
        self.covered = set()
        self.runs = 0

    def fail(self, case, what):
        self.failures.append(f'{case}: {what}')

    def figure(self, kind, case, value):
        if kind not in self.worst or value > self.worst[kind][0]:
            self.worst[kind] = (value, case)


def gains(result, law):
    if law == 'regulator':
        return matrix(result['F']), None, None
    tracking = result['tracking']
    if law == 'reference':
        return matrix(result['F']), matrix(tracking['Nbar']), None
    return matrix(tracking['Kx']), None, matrix(tracking['Ki'])


def check_case(findings, program, folder, plant, time, law, state, tolerance):
    case = f'{plant.name} / {time} / {law} / {state}'
    tables = design_file(plant, time, law, state)
    findings.runs += 1
    name = f'case{findings.runs}'
    try:
        result = json.loads(run_program(program, folder, name, tables))
    except RuntimeError as e:
        findings.fail(case, str(e))
        return
    findings.covered.add((time, law, state))

    discrete = time != 'continuous'
    T = plant.T if discrete else 0.0
    A, B = tables['plant']['A'], tables['plant']['B']
    if time.startswith('discrete design'):
        discretised = result['design']['discretised']
        A, B = matrix(discretised['A']), matrix(discretised['B'])
        Ad, Bd = zoh(plant.A, plant.B, plant.T)
        gap = max(np.linalg.norm(A - Ad) / np.linalg.norm(Ad),
                  np.linalg.norm(B - Bd) / np.linalg.norm(Bd))
        findings.figure('discretised A, B against cont2discrete', case, gap)
        if not gap <= DISCRETISED_TOLERANCE:
            findings.fail(case, f'the discretised A, B differ from cont2discrete by {gap:.3g}')
    C = plant.C
    n, m = B.shape
    p = C.shape[0]
    D = plant.D if plant.D is not None else np.zeros((p, m))
    Kx, N, Ki = gains(result, law)

    estimated = state != 'full state'
    estimator = None
    G = None
    noise = None
    h = T if discrete else plant.step
    times = sample_times(h, plant.duration, law != 'regulator')
    steps = len(times) - (1 if law != 'regulator' else 0)
    if estimated:
        est = plant.estimator
        estimator = (matrix(est['measured']), matrix(result['estimator']['L']))
        if state == 'estimator with noise':
            G = matrix(est.get('G', np.eye(n)))
            w, q = G.shape[1], len(est['Rn'])
            J = np.zeros((w + q, w + q))
            J[:w, :w] = est['Qn']
            J[w:, w:] = est['Rn']
            if 'Nn' in est:
                J[:w, w:] = est['Nn']
                J[w:, :w] = np.transpose(est['Nn'])
            covariance = J if discrete else J * (1.0 / h)
            noise = noise_samples(covariance.tolist(), SEED, steps)
    loop = closed_loop(A, B, C, D, Kx, N, Ki, estimator, G, T)
    z0 = np.zeros(loop[0].shape[0])
    z0[:n] = plant.x0
    if estimated:
        z0[n:2 * n] = plant.estimator['x0']
    r = np.array(plant.reference) if law != 'regulator' else np.zeros(0)
    reference, y0 = exact_run(loop, z0, r, h, discrete, times, law != 'regulator', noise)

    names = list(result['response'].keys())
    got = np.array([result['response'][key] for key in names], float).T
    if got.shape != reference.shape:
        findings.fail(case, f'the response is {got.shape}, the reference {reference.shape} '
                      f'(columns {names})')
        return
    if result['simulation']['samples'] != len(times):
        findings.fail(case, f"samples {result['simulation']['samples']}, expected {len(times)}")
    if not np.array_equal(got[:, 0], reference[:, 0]):
        k = int(np.nonzero(got[:, 0] != reference[:, 0])[0][0])
        findings.fail(case, f'sample {k} at t = {got[k, 0]!r}, expected {reference[k, 0]!r}')
    for c in range(1, len(names)):
        scale = np.abs(reference[:, c]).max()
        gap = np.abs(got[:, c] - reference[:, c]).max()
        relative = gap / scale if scale > 0 else gap
        findings.figure(f'column of {plant.name}, relative to its largest magnitude',
                        case + f' / {names[c]}', relative)
        if not relative <= tolerance:
            findings.fail(case, f'column {names[c]} differs by {gap:.3g} of a scale {scale:.3g}')

    first_output = 1 + n + (n if estimated else 0) + m
    for k in range(p):
        y = reference[:, first_output + k]
        scale = np.abs(y).max()
        # The measures of the output's distance from its steady state: 0,
        # or its reference under a tracking law; none for a noisy run.
        steady = plant.reference[k] if law != 'regulator' else 0.0
        measured = result['measures'][k]
        if measured['steady_state'] != steady:
            findings.fail(case, f"measures of output {k}: steady state "
                          f"{measured['steady_state']!r}, expected {steady!r}")
        if state == 'estimator with noise':
            if measured['overshoot'] is not None or measured['settling_time'] is not None:
                findings.fail(case, f'measures of output {k} of a noisy run: {measured}')
        else:
            overshoot, settling = response_measures(reference[:, 0], y - steady)
            if not (abs(measured['overshoot'] - overshoot) <= tolerance * scale and
                    measured['settling_time'] == settling):
                findings.fail(case, f"measures of output {k}: {measured}, expected overshoot "
                              f'{overshoot!r}, settling time {settling!r}')
        if law == 'regulator':
            continue
        expected = step_measures(reference[:, 0], y, y0[k], plant.reference[k])
        info = result['step_info'][k]
        for key, value in expected.items():
            limit = {'rise_time': 1e-7, 'settling_time': 1e-7, 'peak_time': 0.0,
                     'overshoot_percent': 1e-7, 'undershoot_percent': 1e-7}.get(
                         key, tolerance * scale)
            if value is None or info[key] is None:
                agrees = value is None and info[key] is None
            else:
                agrees = abs(info[key] - value) <= limit
                findings.figure(f'step_info {key}', case, abs(info[key] - value))
            if not agrees:
                findings.fail(case, f'step_info {key} of output {k}: {info[key]!r}, '
                              f'expected {value!r}')


def check_seeds(findings, program, folder):
    """The same seed gives the same bytes, another seed another response, in continuous
    and discrete time."""
    for plant, time in ((PLANTS[0], 'continuous'), (PLANTS[-1], 'discrete plant')):
        case = f'seeds: {plant.name} / {time}'
        try:
            texts = [run_program(program, folder, f'seed{k}',
                                 design_file(plant, time, 'integral', 'estimator with noise', s))
                     for k, s in enumerate((SEED, SEED, SEED + 1))]
        except RuntimeError as e:
            findings.fail(case, str(e))
            continue
        if texts[0] != texts[1]:
            findings.fail(case, 'the same seed gave other bytes')
        responses = [json.loads(text)['response'] for text in (texts[0], texts[2])]
        if responses[0] == responses[1]:
            findings.fail(case, 'another seed gave the same response')


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    findings = Findings()
    with tempfile.TemporaryDirectory() as folder:
        for plant in PLANTS:
            for time, law, state in itertools.product(plant.times, plant.laws, STATES):
                check_case(findings, program, folder, plant, time, law, state, COLUMN_TOLERANCE)
        check_seeds(findings, program, folder)
    missing = set(itertools.product(TIMES, LAWS, STATES)) - findings.covered
    for combination in sorted(missing):
        findings.fail('coverage', f'no case ran {" / ".join(combination)}')
    print(f'{findings.runs} runs, {len(findings.covered)} combinations of time, law and state')
    for kind, (value, case) in sorted(findings.worst.items()):
        print(f'worst {kind}: {value:.3g} ({case})')
    if findings.failures:
        print(f'{len(findings.failures)} mismatches:')
        for failure in findings.failures:
            print('  ' + failure)
        sys.exit(1)
    print('every run agrees with the exact simulation')


if __name__ == '__main__':
    main()
