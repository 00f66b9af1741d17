"""The plants and the references of the module's tests.

Plants: random ones from fixed seeds, and the literature plants of the
repository's examples (each with its published source), read from their
design files by Python's own TOML reader. References: scipy (LAPACK's QZ on
the extended pencil, its matrix exponential) and mpmath at 100 digits: in
continuous time the C++ suite's own reference solver (the stable
eigenvectors of the Hamiltonian refined by Newton's method), in discrete
time Hewer's Newton iteration, each step a Stein equation in Kronecker form;
each reference is accepted only when its residual is below 10^-70 of its
terms and its closed loop is stable.
"""
import os
import pathlib
import sys
import tomllib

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
# The C++ suite's script of high-precision references (tests/reference/
# design_riccati_references.py): its continuous-time solver and its mpmath
# helpers. Importing it sets mpmath's precision to 100 digits.
sys.path.insert(0, str(SOURCE / 'tests' / 'reference'))
import design_riccati_references as hp  # noqa: E402


def _to_float(X):
    return np.array([[float(X[i, j]) for j in range(X.cols)] for i in range(X.rows)])


def _symmetric(X):
    X = np.asarray(X, dtype=float)
    return ((X + X.T) / 2).tolist()


def mp_lqr(A, B, Q, R, N=None):
    """(K, S) of the continuous problem at 100 digits, for the symmetric parts of the weights (the
    equation the design solves): the stable eigenvectors of the Hamiltonian, then Newton steps to
    a residual below 10^-70 of its terms, the closed loop checked stable."""
    solved = hp.stabilising_solution(hp.M(np.asarray(A, float).tolist()),
                                     hp.M(np.asarray(B, float).tolist()), hp.M(_symmetric(Q)),
                                     hp.M(_symmetric(R)),
                                     hp.M(np.asarray(N, float).tolist()) if N is not None else None)
    assert solved is not None, 'no stabilising solution at 100 digits'
    P, F, _ = solved
    return _to_float(F), _to_float(P)


def mp_dlqr(A, B, Q, R, N, K0):
    """(K, S) of the discrete problem at 100 digits, by Hewer's iteration from the stabilising
    gain K0: each step the Stein equation (A - B K)' S (A - B K) - S + Q + K'RK - NK - K'N' = 0
    in Kronecker form, until the residual is below 10^-70 of its terms; the closed loop is
    checked stable. From any stabilising gain the iteration converges to the one stabilising
    solution, so the start does not decide the result."""
    mp = hp.mp
    n, m = np.shape(B)
    A, B = hp.M(np.asarray(A, float).tolist()), hp.M(np.asarray(B, float).tolist())
    Q, R = hp.M(_symmetric(Q)), hp.M(_symmetric(R))
    N = hp.M(np.asarray(N, float).tolist()) if N is not None else mp.zeros(n, m)
    K = hp.M(np.asarray(K0, float).tolist())
    for _ in range(30):
        Ac = A - B * K
        rhs = Q + K.T * R * K - N * K - K.T * N.T
        stein = hp.kron(Ac.T, Ac.T) - mp.eye(n * n)
        S = hp.unvec(mp.lu_solve(stein, -hp.vec(rhs)), n)
        S = (S + S.T) / 2
        K = mp.inverse(R + B.T * S * B) * (B.T * S * A + N.T)
        residual = A.T * S * A - S - (A.T * S * B + N) * K + Q
        terms = hp.fro(A) ** 2 * hp.fro(S) + hp.fro(S) + hp.fro(Q) + hp.fro(K.T * R * K)
        if hp.fro(residual) <= mp.mpf(10) ** -85 * terms:
            break
    assert hp.fro(residual) <= mp.mpf(10) ** -70 * terms, 'Hewer did not converge'
    poles = mp.eig(A - B * K, left=False, right=False)
    if isinstance(poles, tuple):  # mpmath 1.2 hands a 1 x 1 matrix's vectors back too
        poles = poles[0]
    assert max(abs(z) for z in poles) < 1, 'the reference does not stabilise the plant'
    return _to_float(K), _to_float(S)


# ---------------------------------------------------------------- the check
# The largest plant for the high-precision references (n^2 unknowns in Kronecker form).
REFERENCE_STATES = 6
TOLERANCE = 1e-10


def assert_against_references(ours, theirs, reference, closed_loop):
    """Ours (gain, solution, poles) against scipy's (gain, solution): equal to TOLERANCE, or where
    they differ, the closer of the two to the high-precision reference(gain) -> (gain, solution);
    the poles those of closed_loop(gain)."""
    gain, solution, poles = ours
    n = solution.shape[0]
    assert gain.shape == theirs[0].shape and solution.shape == (n, n) and poles.shape == (n,)
    assert gain.dtype == solution.dtype == np.float64 and poles.dtype == np.complex128
    expected = np.linalg.eigvals(closed_loop(gain))
    assert np.allclose(np.sort_complex(poles), np.sort_complex(expected), rtol=1e-9, atol=1e-12)
    agree = relative(gain, theirs[0]) <= TOLERANCE and relative(solution, theirs[1]) <= TOLERANCE
    if n > REFERENCE_STATES:
        assert agree, 'the gain is off by %.2g, the solution by %.2g from scipy' % (
            relative(gain, theirs[0]), relative(solution, theirs[1]))
        return
    gain_ref, solution_ref = reference(gain)
    assert relative(gain, gain_ref) <= TOLERANCE and relative(solution, solution_ref) <= TOLERANCE
    if not agree:
        assert relative(solution, solution_ref) < relative(theirs[1], solution_ref)
