"""The plants and the references of the module's tests.

Plants: random ones from fixed seeds, and the literature plants of the
repository's examples (each with its published source), read from their
design files by Python's own TOML reader. References: scipy (LAPACK's QZ on
the extended pencil, its matrix exponential) and mpmath at 50 digits, where
the stabilising solution is reached by Newton's method (Kleinman's in
continuous time, Hewer's in discrete time), each step a Lyapunov or Stein
equation solved in Kronecker form, for the symmetric parts of the weights. From any stabilising gain that iteration
converges to the one stabilising solution, so the start (a double-precision
gain) does not decide the result; the reference is accepted only when its
residual is below 10^-40 of its terms and its closed loop is stable.
"""
import os
import pathlib
import tomllib

import mpmath
import numpy as np
import scipy.linalg

SOURCE = pathlib.Path(os.environ.get('AIRCRAFT_LQR_SOURCE_DIR',
                                     pathlib.Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE / 'examples'
EXECUTABLE = os.environ.get('AIRCRAFT_LQR_EXECUTABLE', str(SOURCE / 'build/release/aircraft_lqr'))


def relative(x, reference):
    """||x - reference|| / ||reference||, Frobenius norms (the difference where it is 0)."""
    x = np.asarray(x, dtype=float)
    reference = np.asarray(reference, dtype=float)
    size = np.linalg.norm(reference)
    difference = np.linalg.norm(x - reference)
    return difference / size if size > 0 else difference


# ---------------------------------------------------------------- plants
def joint_weights(n, m, rng, cross):
    """Q (n x n), R (m x m) and N (n x m, or None) of a random [[Q, N], [N', R]] = X X' + I/10."""
    X = rng.standard_normal((n + m, n + m))
    W = X @ X.T / (n + m) + 0.1 * np.eye(n + m)
    W = (W + W.T) / 2
    return W[:n, :n], W[n:, n:], (W[:n, n:] if cross else None)


def random_plant(n, m, seed, cross=False, scale=1.0):
    """A (Gaussian, scaled by scale / sqrt(n): some modes unstable), B, Q, R, N."""
    rng = np.random.default_rng(seed)
    A = scale * rng.standard_normal((n, n)) / np.sqrt(n)
    B = rng.standard_normal((n, m))
    Q, R, N = joint_weights(n, m, rng, cross)
    return A, B, Q, R, N


def example(name):
    """The plant, weights and estimator of examples/NAME.toml as float arrays."""
    with open(EXAMPLES / (name + '.toml'), 'rb') as f:
        data = tomllib.load(f)
    plant = data['plant']
    weights = data['weights']
    A = np.array(plant['A'], dtype=float)
    B = np.array(plant['B'], dtype=float)
    C = np.array(plant['C'], dtype=float) if 'C' in plant else None
    if 'Q' in weights:
        Q = np.array(weights['Q'], dtype=float)
    else:
        Q = C.T @ np.array(weights['Qy'], dtype=float) @ C
    result = dict(A=A, B=B, C=C, Q=Q, R=np.array(weights['R'], dtype=float),
                  N=np.array(weights['N'], dtype=float) if 'N' in weights else None,
                  dt=plant.get('dt'), estimator=data.get('estimator'))
    return result


# The continuous plants of the examples whose weights are their own (no
# output feedthrough folded into R and N).
LITERATURE = ['aircraft_longitudinal', 'boeing747_lateral', 'cart_pole', 'dc_motor_speed',
              'double_integrator', 'quadrotor_hover', 'aircraft_pitch']


# ---------------------------------------------------------------- scipy
def scipy_lqr(A, B, Q, R, N=None):
    S = scipy.linalg.solve_continuous_are(A, B, Q, R, s=N)
    K = np.linalg.solve(R, B.T @ S + (N.T if N is not None else 0))
    return K, S


def scipy_dlqr(A, B, Q, R, N=None):
    S = scipy.linalg.solve_discrete_are(A, B, Q, R, s=N)
    K = np.linalg.solve(R + B.T @ S @ B, B.T @ S @ A + (N.T if N is not None else 0))
    return K, S


def scipy_lqe(A, G, C, QN, RN, NN=None):
    cross = G @ NN if NN is not None else None
    P = scipy.linalg.solve_continuous_are(A.T, C.T, G @ QN @ G.T, RN, s=cross)
    L = np.linalg.solve(RN, C @ P + (cross.T if cross is not None else 0)).T
    return L, P


def scipy_dlqe(A, G, C, QN, RN, NN=None):
    """The predictor gain L = (A P C' + G NN) (C P C' + RN)^-1."""
    cross = G @ NN if NN is not None else None
    P = scipy.linalg.solve_discrete_are(A.T, C.T, G @ QN @ G.T, RN, s=cross)
    L = np.linalg.solve(C @ P @ C.T + RN, C @ P @ A.T + (cross.T if cross is not None else 0)).T
    return L, P


# ---------------------------------------------------------------- mpmath
DIGITS = 50


def _mp(X):
    return mpmath.matrix(np.asarray(X, dtype=float).tolist())


def _kron(X, Y):
    out = mpmath.matrix(X.rows * Y.rows, X.cols * Y.cols)
    for i in range(X.rows):
        for j in range(X.cols):
            for k in range(Y.rows):
                for l in range(Y.cols):
                    out[i * Y.rows + k, j * Y.cols + l] = X[i, j] * Y[k, l]
    return out


def _vec(X):
    return mpmath.matrix([X[i, j] for j in range(X.cols) for i in range(X.rows)])


def _unvec(v, n):
    X = mpmath.matrix(n, n)
    for j in range(n):
        for i in range(n):
            X[i, j] = v[j * n + i]
    return (X + X.T) / 2


def _norm(X):
    return mpmath.sqrt(sum(abs(X[i, j]) ** 2 for i in range(X.rows) for j in range(X.cols)))


def _to_float(X):
    return np.array([[float(X[i, j]) for j in range(X.cols)] for i in range(X.rows)])


def _newton(problem, gain, solve_step, residual, K0, closed_loop, stable, steps=12):
    with mpmath.workdps(DIGITS + 20):
        # The equation of the weights' symmetric parts, as the design solves it: a weight
        # formed in doubles, G QN G', is symmetric only to its last bits.
        A, B, Q, R, N = (_mp(X) for X in problem)
        data = [A, B, (Q + Q.T) / 2, (R + R.T) / 2, N]
        K = _mp(K0)
        for _ in range(steps):
            P = solve_step(data, K)
            K = gain(data, P)
            res, terms = residual(data, P, K)
            if res <= mpmath.mpf(10) ** (-DIGITS) * terms:
                break
        if not res <= mpmath.mpf(10) ** -40 * terms:
            raise AssertionError('the high-precision reference did not converge')
        poles = mpmath.eig(closed_loop(data, K), left=False, right=False)
        if isinstance(poles, tuple):  # mpmath 1.2 hands a 1 x 1 matrix's vectors back too
            poles = poles[0]
        if not all(stable(z) for z in poles):
            raise AssertionError('the high-precision reference is not stabilising')
        return _to_float(K), _to_float(P)


def mp_lqr(A, B, Q, R, N, K0):
    """(K, S) of the continuous problem to 50 digits, by Kleinman's iteration from K0."""
    n = np.shape(A)[0]
    N = N if N is not None else np.zeros((n, np.shape(B)[1]))

    def gain(d, P):
        A, B, Q, R, N = d
        return mpmath.inverse(R) * (B.T * P + N.T)

    def solve_step(d, K):
        A, B, Q, R, N = d
        Ac = A - B * K
        rhs = Q + K.T * R * K - N * K - K.T * N.T
        I = mpmath.eye(n)
        M = _kron(I, Ac.T) + _kron(Ac.T, I)
        return _unvec(mpmath.lu_solve(M, -_vec(rhs)), n)

    def residual(d, P, K):
        A, B, Q, R, N = d
        res = A.T * P + P * A - (P * B + N) * K + Q
        return _norm(res), _norm(Q) + 2 * _norm(A) * _norm(P) + _norm(K.T * R * K)

    return _newton((A, B, Q, R, N), gain, solve_step, residual, K0,
                   lambda d, K: d[0] - d[1] * K, lambda z: mpmath.re(z) < 0)


def mp_dlqr(A, B, Q, R, N, K0):
    """(K, S) of the discrete problem to 50 digits, by Hewer's iteration from K0."""
    n = np.shape(A)[0]
    N = N if N is not None else np.zeros((n, np.shape(B)[1]))

    def gain(d, P):
        A, B, Q, R, N = d
        return mpmath.inverse(R + B.T * P * B) * (B.T * P * A + N.T)

    def solve_step(d, K):
        A, B, Q, R, N = d
        Ac = A - B * K
        rhs = Q + K.T * R * K - N * K - K.T * N.T
        M = _kron(Ac.T, Ac.T) - mpmath.eye(n * n)
        return _unvec(mpmath.lu_solve(M, -_vec(rhs)), n)

    def residual(d, P, K):
        A, B, Q, R, N = d
        res = A.T * P * A - P - (A.T * P * B + N) * K + Q
        return _norm(res), _norm(A) ** 2 * _norm(P) + _norm(P) + _norm(Q) + _norm(K.T * R * K)

    return _newton((A, B, Q, R, N), gain, solve_step, residual, K0,
                   lambda d, K: d[0] - d[1] * K, lambda z: abs(z) < 1)
