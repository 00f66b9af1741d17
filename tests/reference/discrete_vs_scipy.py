"""Compares the matrix exponential, the zero-order hold, the sampled cost and the
discrete regulator design with scipy, an implementation independent of this project's
(scipy.linalg.expm, scipy.signal.cont2discrete, scipy.linalg.solve_discrete_are, and
for the sampled cost the integral itself by adaptive quadrature, scipy.integrate.quad_vec).

Usage: discrete_vs_scipy.py DRIVER [PROGRAM]

DRIVER is the built discrete_driver. PROGRAM, the built aircraft_lqr, is given plant
files with the keys of discrete time and the general cost (a continuous plant with N or
with D and an output weight, sampled with each cost, a discrete plant), and its JSON
result is compared with scipy's design of the same problem. The problems are random (fixed seed) and from
textbooks: the built-in aircraft sampled at 0.01 s and 0.1 s, the published example of
a discrete design with an unstable plant, plants with a singular A (a delay), cross
weights. Every result must agree with the reference to a relative error (Frobenius
norms) within the problem's tolerance; the worst figures of each kind are printed.
Exits with status 1 after listing the mismatches.
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.integrate import quad_vec
from scipy.linalg import expm, solve_continuous_are, solve_discrete_are
from scipy.signal import cont2discrete

rng = np.random.default_rng(20261221)


def entries(*matrices):
    return ' '.join(repr(float(x)) for M in matrices for x in np.asarray(M, float).ravel())


def relative(x, reference):
    scale = np.linalg.norm(reference)
    return np.linalg.norm(x - reference) / (scale if scale > 0 else 1.0)


def random_weights(n, m, cross):
    """[Q N; N' R] positive semi-definite with R definite; N = 0 unless cross."""
    L = rng.standard_normal((n + m, n + m))
    W = L @ L.T / (n + m) + np.diag(np.r_[np.zeros(n), 0.1 * np.ones(m)])
    Q, N, R = W[:n, :n], W[:n, n:], W[n:, n:]
    return Q, R, (N if cross else np.zeros((n, m)))


AIRCRAFT_A = np.array([[-0.00643, 0.0263, -32.18, 0.0],
                       [-0.0941, -0.624, 0.0, 830.0],
                       [0.0, 0.0, 0.0, 1.0],
                       [-0.000222, -0.00153, 0.0, -0.668]])
AIRCRAFT_B = np.array([[0.0], [0.0], [0.0], [-2.08]])
AIRCRAFT_C = np.array([[0.0, -1.0 / 830.0, 1.0, 0.0]])

problems = []  # (kind, name, input text, checker)


def add_expm(name, A, tolerance):
    n = A.shape[0]
    reference = expm(A)

    def check(values):
        return relative(np.array(values).reshape(n, n), reference), tolerance
    problems.append(('expm', name, f'expm {n}\n{entries(A)}\n', check))


def add_zoh(name, A, B, T, tolerance):
    n, m = B.shape
    Ad, Bd, *_ = cont2discrete((A, B, np.zeros((1, n)), np.zeros((1, m))), T, method='zoh')

    def check(values):
        v = np.array(values)
        return max(relative(v[:n * n].reshape(n, n), Ad),
                   relative(v[n * n:].reshape(n, m), Bd)), tolerance
    problems.append(('zoh', name, f'zoh {n} {m} {T!r}\n{entries(A, B)}\n', check))


def add_sampled(name, A, B, Q, R, N, T, tolerance):
    n, m = B.shape
    M = np.block([[A, B], [np.zeros((m, n)), np.zeros((m, m))]])
    W = np.block([[Q, N], [N.T, R]])
    integral, _ = quad_vec(lambda t: expm(M * t).T @ W @ expm(M * t), 0.0, T,
                           epsabs=0.0, epsrel=1e-13)
    F = expm(M * T)
    reference = [F[:n, :n], F[:n, n:], integral[:n, :n], integral[n:, n:], integral[:n, n:]]

    def check(values):
        v = np.array(values)
        worst, start = 0.0, 0
        for X in reference:
            size = X.size
            worst = max(worst, relative(v[start:start + size].reshape(X.shape), X))
            start += size
        return worst, tolerance
    problems.append(('sampled', name, f'sampled {n} {m} {T!r}\n{entries(A, B, Q, R, N)}\n',
                     check))


def add_dare(name, A, B, Q, R, N, tolerance):
    n, m = B.shape
    P = solve_discrete_are(A, B, Q, R, s=N)
    F = np.linalg.solve(R + B.T @ P @ B, B.T @ P @ A + N.T)

    def check(values):
        v = np.array(values[1:], float)
        ours_P = v[:n * n].reshape(n, n)
        ours_F = v[n * n:n * n + m * n].reshape(m, n)
        residual, gain_residual, radius = v[n * n + m * n:]
        return max(relative(ours_P, P), relative(ours_F, F)), tolerance
    problems.append(('dare', name, f'dare {n} {m}\n{entries(A, B, Q, R, N)}\n', check))


# The exponential: every Padé degree (norms from 0.005 to 40) and squarings, normal and
# far from normal matrices.
for n in range(1, 9):
    for scale in (0.005, 0.1, 0.5, 1.5, 4.0, 40.0):
        G = rng.standard_normal((n, n))
        add_expm(f'gauss n={n} norm~{scale}', G * scale / max(np.abs(G).sum(0).max(), 1e-300), 1e-12)
    T = np.triu(rng.standard_normal((n, n)), 1) * 10 - np.diag(rng.uniform(0, 3, n))
    add_expm(f'triangular n={n}', T, 1e-11)
add_expm('aircraft A T=1', AIRCRAFT_A, 1e-12)

# The zero-order hold.
for T in (0.01, 0.1, 1.0):
    add_zoh(f'aircraft T={T}', AIRCRAFT_A, AIRCRAFT_B, T, 1e-12)
for n in range(1, 9):
    m = 1 + n // 3
    for T in (0.01, 0.3, 2.0):
        A = rng.standard_normal((n, n))
        B = rng.standard_normal((n, m)) * 10.0 ** rng.integers(-3, 4)
        add_zoh(f'random n={n} m={m} T={T}', A, B, T, 1e-11)

# The sampled cost, against the integral.
for n in range(1, 6):
    m = 1 + n // 2
    for T in (0.05, 0.5):
        A = rng.standard_normal((n, n))
        B = rng.standard_normal((n, m))
        Q, R, N = random_weights(n, m, True)
        add_sampled(f'random n={n} m={m} T={T}', A, B, Q, R, N, T, 1e-10)
Q_AIRCRAFT = AIRCRAFT_C.T @ AIRCRAFT_C
add_sampled('aircraft T=0.1', AIRCRAFT_A, AIRCRAFT_B, Q_AIRCRAFT, np.array([[1e-4]]),
            np.zeros((4, 1)), 0.1, 1e-10)

# The discrete design. The published example's P has entries of 1e7 and 5e3; scipy's is
# within 1e-12 of a 50-digit Newton solution of it (mpmath), ours within 5e-14.
add_dare('published example', np.array([[9.0, 0.2], [0.0, 8.0]]), np.array([[0.0], [1.0]]),
         np.array([[2.0, 1.0], [1.0, 2.0]]), np.array([[1.0]]), np.zeros((2, 1)), 2e-12)
for T in (0.01, 0.1):
    Ad, Bd, *_ = cont2discrete((AIRCRAFT_A, AIRCRAFT_B, AIRCRAFT_C, np.zeros((1, 1))), T)
    add_dare(f'aircraft T={T}', Ad, Bd, Q_AIRCRAFT, np.array([[1e-4]]), np.zeros((4, 1)), 1e-9)
# Double integrator sampled at 0.1 s.
add_dare('double integrator', np.array([[1.0, 0.1], [0.0, 1.0]]), np.array([[0.005], [0.1]]),
         np.eye(2), np.array([[1.0]]), np.zeros((2, 1)), 1e-10)
# A delay of one sample on the input: singular A.
add_dare('input delay', np.array([[1.2, 1.0], [0.0, 0.0]]), np.array([[0.0], [1.0]]),
         np.diag([1.0, 0.0]), np.array([[0.5]]), np.zeros((2, 1)), 1e-10)
for n in range(1, 11):
    for cross in (False, True):
        m = 1 + n // 3
        A = rng.standard_normal((n, n)) * 1.1 / np.sqrt(n)
        B = rng.standard_normal((n, m))
        Q, R, N = random_weights(n, m, cross)
        add_dare(f'random n={n} m={m} cross={cross}', A, B, Q, R, N, 1e-9)
    # Output weight of rank one, with a singular A.
    A = rng.standard_normal((n, n)) / np.sqrt(n)
    A[:, 0] = 0.0
    C = rng.standard_normal((1, n))
    add_dare(f'singular A rank-one Q n={n}', A, rng.standard_normal((n, 1)), C.T @ C,
             np.array([[0.1]]), np.zeros((n, 1)), 1e-9)
# No state weight: the smallest input that stabilises the unstable modes, which the
# Riccati difference equation from 0 (the doubling algorithm) does not find.
for n in range(2, 8):
    m = 1 + n // 3
    A = rng.standard_normal((n, n)) * 1.5 / np.sqrt(n)
    add_dare(f'no state weight n={n} m={m}', A, rng.standard_normal((n, m)), np.zeros((n, n)),
             np.eye(m), np.zeros((n, m)), 1e-9)

# Design files through the program: (name, file text, P and F of the reference, tolerance).
# The continuous design's first method, the eigenvector method of the built-in report's bits, is
# accurate to its eigen solver's deflation at 1e-9 (relative residuals up to 1e-9 on these
# plants), the discrete design to the rounding level.
plant_files = []
CONTINUOUS_TOLERANCE = 5e-8
DISCRETE_TOLERANCE = 1e-9


def toml_matrix(M):
    return '[' + ', '.join('[' + ', '.join(repr(float(x)) for x in row) + ']'
                           for row in np.atleast_2d(M)) + ']'


def add_plant_file(name, plant, weights, design, P, F, tolerance=DISCRETE_TOLERANCE):
    """plant and weights: dicts of key -> matrix or number; design: the [design] lines."""
    n = plant['A'].shape[0]
    lines = ['[plant]'] + [f'{k} = {toml_matrix(v) if isinstance(v, np.ndarray) else repr(v)}'
                           for k, v in plant.items()]
    lines += ['[weights]'] + [f'{k} = {toml_matrix(v)}' for k, v in weights.items()]
    if design:
        lines += ['[design]'] + design
    lines += ['[simulation]', 'x0 = [' + ', '.join(['1.0'] + ['0.0'] * (n - 1)) + ']',
              'duration = 1.0']
    if not design and 'dt' not in plant:
        lines.append('step = 0.01')
    plant_files.append((name, '\n'.join(lines) + '\n', P, F, tolerance))


def continuous_reference(A, B, Q, R, N):
    P = solve_continuous_are(A, B, Q, R, s=N)
    return P, np.linalg.solve(R, B.T @ P + N.T)


def discrete_reference(A, B, Q, R, N):
    P = solve_discrete_are(A, B, Q, R, s=N)
    return P, np.linalg.solve(R + B.T @ P @ B, B.T @ P @ A + N.T)


for n in (2, 3, 4):
    m = 1 + n // 3
    A = rng.standard_normal((n, n))
    B = rng.standard_normal((n, m))
    Q, R, N = random_weights(n, m, True)
    add_plant_file(f'continuous with N n={n}', {'A': A, 'B': B}, {'Q': Q, 'R': R, 'N': N}, [],
                   *continuous_reference(A, B, Q, R, N), CONTINUOUS_TOLERANCE)
    # The output cost with D: Q = C'QyC, N = C'QyD, R + D'QyD.
    p = 2
    C = rng.standard_normal((p, n))
    D = rng.standard_normal((p, m))
    L = rng.standard_normal((p, p))
    Qy = L @ L.T
    Rf = np.eye(m)
    add_plant_file(f'continuous output cost with D n={n}', {'A': A, 'B': B, 'C': C, 'D': D},
                   {'Qy': Qy, 'R': Rf}, [],
                   *continuous_reference(A, B, C.T @ Qy @ C, Rf + D.T @ Qy @ D, C.T @ Qy @ D),
                   CONTINUOUS_TOLERANCE)
    for T in (0.05, 0.5):
        Ad, Bd, *_ = cont2discrete((A, B, np.zeros((1, n)), np.zeros((1, m))), T, method='zoh')
        add_plant_file(f'per-step cost n={n} T={T}', {'A': A, 'B': B}, {'Q': Q, 'R': R, 'N': N},
                       [f'sample_time = {T!r}', 'cost = "per-step"'],
                       *discrete_reference(Ad, Bd, Q, R, N))
        M = np.block([[A, B], [np.zeros((m, n)), np.zeros((m, m))]])
        W = np.block([[Q, N], [N.T, R]])
        Wd, _ = quad_vec(lambda t: expm(M * t).T @ W @ expm(M * t), 0.0, T, epsabs=0.0,
                         epsrel=1e-13)
        add_plant_file(f'sampled cost n={n} T={T}', {'A': A, 'B': B}, {'Q': Q, 'R': R, 'N': N},
                       [f'sample_time = {T!r}', 'cost = "sampled"'],
                       *discrete_reference(Ad, Bd, Wd[:n, :n], Wd[n:, n:], Wd[:n, n:]))
    Ad = A / np.abs(np.linalg.eigvals(A)).max() * 1.2
    add_plant_file(f'discrete plant with D n={n}', {'A': Ad, 'B': B, 'C': C, 'D': D, 'dt': 0.1},
                   {'Qy': Qy, 'R': Rf}, [],
                   *discrete_reference(Ad, B, C.T @ Qy @ C, Rf + D.T @ Qy @ D, C.T @ Qy @ D))

driver = sys.argv[1]
output = subprocess.run([driver], input=''.join(p[2] for p in problems), text=True,
                        capture_output=True, check=True).stdout.splitlines()
if len(output) != len(problems):
    print(f'{len(problems)} problems, {len(output)} answers')
    sys.exit(1)

failures = []
worst = {}
methods = {}
for (kind, name, _, check), line in zip(problems, output):
    words = line.split()
    if words[0] != 'ok':
        failures.append(f'{kind} {name}: {line}')
        continue
    values = words[1:] if kind == 'dare' else [float(w) for w in words[1:]]
    error, tolerance = check(values)
    label = f'{kind} {name}' + (f' ({words[1]})' if kind == 'dare' else '')
    if kind == 'dare':
        methods[words[1]] = methods.get(words[1], 0) + 1
    if not error <= tolerance:
        failures.append(f'{label}: relative error {error:.3g} above {tolerance:.0e}')
    if kind not in worst or error > worst[kind][0]:
        worst[kind] = (error, label)

if len(sys.argv) > 2:
    program = sys.argv[2]
    worst_file = {}
    with tempfile.TemporaryDirectory() as folder:
        for name, text, P, F, tolerance in plant_files:
            path = os.path.join(folder, 'plant.toml')
            with open(path, 'w') as out:
                out.write(text)
            run = subprocess.run([program, '--format', 'json', path], text=True,
                                 capture_output=True)
            if run.returncode != 0:
                failures.append(f'design file {name}: exit {run.returncode}: {run.stderr.strip()}')
                continue
            result = json.loads(run.stdout)
            error = max(relative(np.array(result['P']), P), relative(np.array(result['F']), F))
            if not error <= tolerance:
                failures.append(f'design file {name}: relative error {error:.3g} above '
                                f'{tolerance:.0e}')
            kind = 'continuous' if tolerance == CONTINUOUS_TOLERANCE else 'discrete'
            if error >= worst_file.get(kind, (0.0, ''))[0]:
                worst_file[kind] = (error, name)
    for kind, (error, name) in worst_file.items():
        print(f'design files, {kind} designs: worst relative error {error:.3g} ({name})')

for kind, (error, label) in worst.items():
    print(f'{kind}: worst relative error {error:.3g} ({label})')
print('designs by method: ' + ', '.join(f'{k} {v}' for k, v in sorted(methods.items())))
print(f'{len(problems)} problems, {len(failures)} mismatches')
# The first mismatches, each cut short: a summary of bounded size.
for failure in failures[:20]:
    print('MISMATCH', failure if len(failure) <= 300 else failure[:300] + '...')
if len(failures) > 20:
    print(f'... and {len(failures) - 20} more mismatches')
sys.exit(1 if failures else 0)
