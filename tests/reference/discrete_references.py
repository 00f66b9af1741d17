#!/usr/bin/python3
"""The sampled cost, the zero-order hold and the discrete regulator design on stiff and
badly scaled problems, against references computed with mpmath at 60 digits.

Usage: discrete_references.py DRIVER

DRIVER is the built discrete_driver (discrete_driver.cpp), which answers the problems
this script writes on its standard input. Each answer is compared with its reference;
the script lists every mismatch and exits with status 1, 77 without mpmath (1 in CI,
CI=true).

The references:
  - the zero-order hold and the sampled cost in closed form: for M = [A B; 0 0] T with
    A diagonalisable and invertible, M = V L V^-1 (mpmath's eig of the doubles of A), so
    that e^(M t) = V e^(L t) V^-1 and the integral of e^(M' t) W e^(M t) over [0, 1] is
    V^-T (K o E) V^-1 with K = V' W V and E(i, j) = (e^(l_i + l_j) - 1) / (l_i + l_j)
    (1 where l_i + l_j = 0): for a diagonal A every entry is the textbook integral of
    products of exponentials. The plants are stiff, |lambda| T from 40 to 10^6, beside
    slow and unstable modes, diagonal and rotated. Every entry must agree to 10^-12 of
    its own size (10^-300 absolute, for an e^(lambda T) that is not a double);
  - the stabilising solution of the discrete Riccati equation by the doubling algorithm
    in mpmath's arithmetic, polished by Newton steps (each a Stein equation in Kronecker
    form) until the residual is below 10^-50 of P, and checked to stabilise. The designs
    must agree with it within their own error estimate, measured as the design measures
    it (in the units of the solution, T P T with T = P(i, i)^(-1/2)), and to 10^-10
    entry by entry; the problems that double precision cannot close must be refused with
    the reason that says so.

The cases are those of a plant with one fast unstable mode (A = diag(a, 0.5), B = [1; 1],
a up to 10^10: P's blocks from 10^20 down to 1), a continuous plant whose fast pole the
gain of a double cannot cancel (A = diag(20, -1) sampled at 1.8 s: e^36 against a gain of
20), discrete integral action on a plant with a fast mode, and the sampled cost of a
stiff plant designed (A = diag(-1000, 0.5), T = 0.05, and |lambda| T from 40 to 900).
"""
import math
import os
import subprocess
import sys

try:
    import mpmath
    from mpmath import mp, mpf
except ImportError:  # pragma: no cover
    print('mpmath is not installed (Debian: python3-mpmath)', file=sys.stderr)
    sys.exit(1 if os.environ.get('CI') == 'true' else 77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from design_riccati_references import dmul, kron, rotation  # noqa: E402 (the same helpers)

mp.dps = 60
DRIVER = sys.argv[1]


# ---------------------------------------------------------------- high precision
def M(rows):
    return mp.matrix([[mpf(x) for x in row] for row in rows])


def fro(X):
    return mp.sqrt(sum(abs(X[i, j]) ** 2 for i in range(X.rows) for j in range(X.cols)))


def zeros(r, c):
    return mp.zeros(r, c)


def block(X, r0, c0, rows, cols):
    return mp.matrix([[X[r0 + i, c0 + j] for j in range(cols)] for i in range(rows)])


def closed_form(A, B, Q, R, N, T):
    """Ad, Bd, Qd, Rd, Nd of the doubles (lists of rows) A, B, Q, R, N and T."""
    n, m = len(A), len(B[0])
    k = n + m
    Mt = zeros(k, k)
    W = zeros(k, k)
    for i in range(n):
        for j in range(n):
            Mt[i, j] = mpf(A[i][j]) * mpf(T)
            W[i, j] = mpf(Q[i][j]) * mpf(T)
        for j in range(m):
            Mt[i, n + j] = mpf(B[i][j]) * mpf(T)
            W[i, n + j] = W[n + j, i] = mpf(N[i][j]) * mpf(T)
    for i in range(m):
        for j in range(m):
            W[n + i, n + j] = mpf(R[i][j]) * mpf(T)
    values, V = mp.eig(Mt)
    Vinv = mp.inverse(V)
    K = V.T * W * V
    E = zeros(k, k)
    for i in range(k):
        for j in range(k):
            s = values[i] + values[j]
            E[i, j] = K[i, j] * (mp.expm1(s) / s if abs(s) > mpf(10) ** -40 else 1)
    S = Vinv.T * E * Vinv
    Phi = V * mp.diag([mp.exp(v) for v in values]) * Vinv
    real = lambda X: mp.matrix([[mp.re(X[i, j]) for j in range(X.cols)] for i in range(X.rows)])
    Phi, S = real(Phi), real(S)
    return (block(Phi, 0, 0, n, n), block(Phi, 0, n, n, m), block(S, 0, 0, n, n),
            block(S, n, n, m, m), block(S, 0, n, n, m))


def riccati_parts(A, B, Q, R, N, P):
    F = mp.inverse(R + B.T * P * B) * (B.T * P * A + N.T)
    Ac = A - B * F
    res = Ac.T * P * Ac - P + Q - N * F - F.T * N.T + F.T * R * F
    return res, F, Ac


def dare(A, B, Q, R, N):
    """The stabilising solution of the discrete Riccati equation, or None."""
    n = A.rows
    Rinv = mp.inverse(R)
    Ak = A - B * Rinv * N.T
    G = B * Rinv * B.T
    H = Q - N * Rinv * N.T
    for _ in range(200):  # the doubling algorithm
        Winv = mp.inverse(mp.eye(n) + G * H)
        nextH = H + Ak.T * H * Winv * Ak
        G, Ak = G + Ak * Winv * G * Ak.T, Ak * Winv * Ak
        done = fro(nextH - H) <= mpf(10) ** -55 * fro(nextH)
        H = (nextH + nextH.T) / 2
        if done:
            break
    P = H
    for _ in range(30):  # Newton steps to the working precision
        res, F, Ac = riccati_parts(A, B, Q, R, N, P)
        if fro(res) <= mpf(10) ** -52 * fro(P):
            break
        L = kron(Ac.T, Ac.T) - mp.eye(n * n)
        v = mp.lu_solve(L, mp.matrix([-res[i, j] for j in range(n) for i in range(n)]))
        X = mp.matrix([[v[j * n + i] for j in range(n)] for i in range(n)])
        P = P + (X + X.T) / 2
    res, F, Ac = riccati_parts(A, B, Q, R, N, P)
    if not fro(res) <= mpf(10) ** -50 * fro(P):
        return None
    if max(abs(z) for z in mp.eig(Ac)[0]) >= 1:
        return None
    return P, F


# ---------------------------------------------------------------- the driver's answers
def entries(*matrices):
    return ' '.join(repr(float(x)) for X in matrices for row in X for x in row)


def run(lines):
    out = subprocess.run([DRIVER], input=''.join(l + '\n' for l in lines), text=True,
                         capture_output=True, check=True).stdout.splitlines()
    if len(out) != len(lines):
        raise RuntimeError('%d problems, %d answers' % (len(lines), len(out)))
    return out


def take(values, rows, cols):
    X = [[values.pop(0) for _ in range(cols)] for _ in range(rows)]
    return X


failures = []
worst = {}


def record(kind, name, error, limit):
    if not error <= limit:
        failures.append('%s %s: %.3g above %.1g' % (kind, name, error, limit))
    if error > worst.get(kind, (-1.0, ''))[0]:
        worst[kind] = (error, name)


def entrywise(X, R):
    """The largest |X - R| against 10^-12 |R| + 10^-300, as a multiple of 10^-12."""
    return max(float(abs(mpf(X[i][j]) - R[i, j]) / (mpf(10) ** -12 * abs(R[i, j]) + 1e-300))
               for i in range(R.rows) for j in range(R.cols))


# ---------------------------------------------------------------- sampled cost and hold
def diagonal(values):
    return [[v if i == j else 0.0 for j, _ in enumerate(values)] for i, v in enumerate(values)]


sampled = []  # name, A, B, Q, R, N, T
for lam_T in [-40, -50, -100, -300, -900, -1e3, -1e4, -1e6, 30, 300]:
    for T in [0.05, 1.0]:
        sampled.append(('diag(%g/T, 0.5) T=%g' % (lam_T, T), diagonal([lam_T / T, 0.5]),
                        [[1.0], [1.0]], [[1.0, 0.3], [0.3, 1.0]], [[1.0]], [[0.1], [-0.2]], T))
sampled.append(('the stiff plant of the design below', diagonal([-1000.0, 0.5]),
                [[1.0], [1.0]], diagonal([1.0, 1.0]), [[1.0]], [[0.0], [0.0]], 0.05))
sampled.append(('three states, two inputs', diagonal([-2000.0, -3.0, 0.7]),
                [[1.0, 0.0], [0.5, 1.0], [0.0, 2.0]], diagonal([2.0, 1.0, 0.5]),
                [[1.0, 0.2], [0.2, 0.5]], [[0.1, 0.0], [0.0, 0.1], [0.0, 0.0]], 0.1))
AIRCRAFT_A = [[-0.00643, 0.0263, -32.18, 0.0], [-0.0941, -0.624, 0.0, 830.0],
              [0.0, 0.0, 0.0, 1.0], [-0.000222, -0.00153, 0.0, -0.668]]
for T in [0.01, 0.1]:
    # Entries from 80 down to 1e-6, small by weak coupling, not by decay.
    sampled.append(('the built-in aircraft T=%g' % T, AIRCRAFT_A, [[0.0], [0.0], [0.0], [-2.08]],
                    diagonal([1.0, 0.5, 2.0, 1.0]), [[1e-4]], [[0.0]] * 4, T))
U = rotation(3, 5)
sampled.append(('rotated, |lambda| T = 500', dmul(dmul(U, diagonal([-1000.0, -2.0, 0.5])),
                                                  [list(r) for r in zip(*U)]),
                [[1.0], [0.0], [1.0]], diagonal([1.0, 1.0, 1.0]), [[0.5]],
                [[0.0], [0.0], [0.0]], 0.5))

lines = []
for name, A, B, Q, R, N, T in sampled:
    n, m = len(A), len(B[0])
    lines.append('sampled %d %d %r %s' % (n, m, T, entries(A, B, Q, R, N)))
    lines.append('zoh %d %d %r %s' % (n, m, T, entries(A, B)))
answers = run(lines)
for index, (name, A, B, Q, R, N, T) in enumerate(sampled):
    n, m = len(A), len(B[0])
    Ad, Bd, Qd, Rd, Nd = closed_form(A, B, Q, R, N, T)
    for kind, answer, refs in [('sampled cost', answers[2 * index], [Ad, Bd, Qd, Rd, Nd]),
                               ('zero-order hold', answers[2 * index + 1], [Ad, Bd])]:
        words = answer.split()
        if words[0] != 'ok':
            failures.append('%s %s: %s' % (kind, name, answer))
            continue
        values = [float(w) for w in words[1:]]
        error = max(entrywise(take(values, X.rows, X.cols), X) for X in refs)
        record(kind, name, error, 1.0)


# ---------------------------------------------------------------- designs
def solution_units(P):
    """T(i, i) = P(i, i)^(-1/2) to a power of two below, as the design's solutionUnits."""
    t = []
    for i in range(P.rows):
        p = float(P[i, i])
        if p > 0:
            e = math.frexp(p)[1]  # p = f 2^e, f in [1/2, 1)
            t.append(mpf(2) ** (-int((e - 1) / 2)))  # the quotient truncated, as in C++
        else:
            t.append(mpf(1))
    return t


def scaled_error(P, Pref):
    t = solution_units(Pref)
    n = Pref.rows
    D = mp.matrix([[(mpf(P[i][j]) - Pref[i, j]) * t[i] * t[j] for j in range(n)]
                   for i in range(n)])
    S = mp.matrix([[Pref[i, j] * t[i] * t[j] for j in range(n)] for i in range(n)])
    return float(fro(D) / fro(S))


def check_design(name, words, n, m, Pref, Fref, extra=None):
    if words[0] != 'ok':
        failures.append('design %s: %s' % (name, ' '.join(words)))
        return
    values = [float(w) for w in words[2:]]
    P = take(values, n, n)
    F = take(values, m, n) if extra is None else None
    if extra is not None:
        Kx = take(values, m, extra[0])
        Ki = take(values, m, extra[1])
        F = [Kx[i] + Ki[i] for i in range(m)]
    residual, limit, estimate, radius, tolerance = values
    error = scaled_error(P, Pref)
    # Against the design's own estimate (the error, at most twice the estimate, and at
    # least a few units of rounding), and every entry of P and F to 1e-10.
    record('design error within its estimate', name, error / max(2 * estimate, 1e-14), 1.0)
    record('design P and F entrywise / 1e-10', name,
           max(entrywise(P, Pref), entrywise(F, Fref)) * 1e-2, 1.0)


designs = []  # name, A, B, Q, R, N
for a in [5e7, 7e7, 1e8, 1e10]:
    designs.append(('a fast mode a=%g' % a, diagonal([a, 0.5]), [[1.0], [1.0]],
                    diagonal([1.0, 1.0]), [[1.0]], [[0.0], [0.0]]))
lines = ['design %d %d %s' % (len(A), len(B[0]), entries(A, B, Q, R, N))
         for _, A, B, Q, R, N in designs]
for (name, A, B, Q, R, N), answer in zip(designs, run(lines)):
    n, m = len(A), len(B[0])
    Pref, Fref = dare(M(A), M(B), M(Q), M(R), M(N))
    check_design(name, answer.split(), n, m, Pref, Fref)

# Discrete integral action: z = [x; xi], xi[k+1] = xi[k] + T (r - C x[k]).
A, B, C, T = diagonal([1e8, 0.5]), [[1.0], [1.0]], [[0.0, 1.0]], 1.0
answer = run(['dlqi 2 1 1 %r %s' % (T, entries(A, B, C, diagonal([1.0, 1.0]), [[1.0]],
                                               [[1.0]]))])[0]
Az = M([[1e8, 0, 0], [0, 0.5, 0], [-T * C[0][0], -T * C[0][1], 1]])
Pref, Fref = dare(Az, M([[1], [1], [0]]), mp.eye(3), mp.eye(1), zeros(3, 1))
check_design('integral action beside a fast mode', answer.split(), 3, 1, Pref, Fref, (2, 1))

# The sampled cost designed: the stiff plant, and |lambda| T from 40 to 900, none refused.
stiff = [('diag(-1000, 0.5) T=0.05', -1000.0, 0.05)]
for k in range(12):
    lam_T = 40.0 * (900.0 / 40.0) ** (k / 11.0)
    stiff.append(('|lambda| T=%.4g' % lam_T, -lam_T / 0.05, 0.05))
lines = ['lqrd 2 1 %r %s' % (T, entries(diagonal([lam, 0.5]), [[1.0], [1.0]],
                                        diagonal([1.0, 1.0]), [[1.0]], [[0.0], [0.0]]))
         for _, lam, T in stiff]
for (name, lam, T), answer in zip(stiff, run(lines)):
    Ad, Bd, Qd, Rd, Nd = closed_form(diagonal([lam, 0.5]), [[1.0], [1.0]],
                                     diagonal([1.0, 1.0]), [[1.0]], [[0.0], [0.0]], T)
    Pref, Fref = dare(Ad, Bd, Qd, Rd, Nd)
    check_design('sampled cost ' + name, answer.split(), 2, 1, Pref, Fref)

# A fast pole that the gain of a double cannot cancel: e^36 against B F of e^36, whose
# rounding moves the loop's poles by more than their distance from the circle.
zoh = run(['zoh 2 1 1.8 %s' % entries(diagonal([20.0, -1.0]), [[1.0], [1.0]])])[0].split()
Ad = take([float(w) for w in zoh[1:]], 2, 2)
Bd = [[float(zoh[5])], [float(zoh[6])]]
answer = run(['design 2 1 %s' % entries(Ad, Bd, diagonal([1.0, 1.0]), [[1.0]],
                                        [[0.0], [0.0]])])[0]
reason = 'the poles of the closed loop A - B F cannot be told inside the unit circle'
if not (answer.startswith('error ') and reason in answer):
    failures.append('design of diag(20, -1) sampled at 1.8 s: not refused with "%s": %s'
                    % (reason, answer))

for kind, (error, name) in sorted(worst.items()):
    print('%-36s worst %.3g (%s)' % (kind, error, name))
if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('all %d references agree' % (2 * len(sampled) + len(designs) + len(stiff) + 2))
