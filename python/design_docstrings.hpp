// The docstrings of the Python module's designs (the module's own, lqr,
// dlqr, lqe, dlqe), in numpy's style and in the words of python-control's
// functions of the same names. Each opens with its signature line and "--",
// which Python reads as the function's __text_signature__
// (inspect.signature, help). Their examples run as doctests
// (python/tests/test_documentation.py). A docstring with a part that it
// shares with another is given as its head and tail, the shared part
// between them (python/module.cpp joins them).
#pragma once

namespace lqr::python::docstrings {

// The function list repeats the eight functions of python/calls.hpp by hand, so a new entry point
// needs a line here too. Since both exceptions are ValueErrors, as bad arguments are, a caller who
// wants to tell them apart must catch the specific class before ValueError. The raw string keeps
// line breaks and indentation exactly as typed.
inline constexpr char const* module = R"(Verified LQR designs as numpy functions.

The designs of the aircraft_lqr program, with python-control's
conventions: every result is verified before it is returned (the Riccati
residual against its rounding limit, the symmetry of the solution, the
stability of the closed loop), and a problem without a verified answer
raises DesignError with the reason.

Functions
---------
lqr      continuous-time linear quadratic regulator
dlqr     discrete-time linear quadratic regulator
lqe      continuous-time Kalman estimator
dlqe     discrete-time Kalman estimator (the predictor gain)
c2d      zero-order hold of a continuous plant
margins  loop margins at the plant input of a state feedback
damp     natural frequencies, damping ratios and poles
design   the whole result of a design file, as its JSON

Exceptions
----------
DesignError      a problem without a verified answer (a ValueError)
DesignFileError  a design file that breaks a rule (a ValueError)
)";

// The parts that two docstrings share, written once: the arguments and the
// first three results of lqr and dlqr, the arguments of lqe and dlqe and the
// heading of their results.
inline constexpr char const* regulatorArguments = R"(Parameters
----------
A, B : 2D array_like
    Dynamics and input matrices, n x n and n x m.
Q, R : 2D array_like
    State and input weight matrices: Q symmetric positive semi-definite
    (n x n), R symmetric positive definite (m x m).
N : 2D array_like, optional
    Cross weight matrix, n x m, with [[Q, N], [N', R]] positive
    semi-definite.
full_output : bool, optional
    Return the verification as a fourth element (default False).

Returns
-------
K : 2D array
    State feedback gains, m x n.
S : 2D array
    Solution to Riccati equation, n x n.
E : 1D array
    Eigenvalues of the closed loop system A - B K (complex).
)";

// Stops right after the underline of "Returns", so the tail that follows must open with its first
// result, L. The regulators' shared part goes further, through K, S and E, because those
// descriptions hold for both lqr and dlqr, while P means something different in lqe and dlqe. The
// sizes n, w and q are the ones python/calls.cpp enforces.
inline constexpr char const* estimatorArguments = R"(Parameters
----------
A, G, C : 2D array_like
    Dynamics, process noise (disturbance) and output matrices: n x n,
    n x w and q x n.
QN, RN : 2D array_like
    Process and sensor noise covariance matrices, w x w and q x q; QN must
    be symmetric positive semi-definite and RN symmetric positive definite.
NN : 2D array_like, optional
    Cross covariance matrix (w x q); [[QN, NN], [NN', RN]] must be positive
    semi-definite.
full_output : bool, optional
    If True, the verification is returned too, as a fourth element.

Returns
-------
)";

// Python recognises the signature only if the text starts with the function's name and the closing
// parenthesis is followed by "--" and an empty line. It is plain text, so a changed argument or
// default must be changed here as well. The blank line at the end separates the prose from the
// "Parameters" heading joined on next. The factor 2 on x' N u makes the integrand the quadratic
// form of [[Q, N], [N', R]], the matrix the argument rule speaks of.
inline constexpr char const* lqrHead = R"(lqr(A, B, Q, R, N=None, *, full_output=False)
--

Linear quadratic regulator design.

The lqr() function computes the optimal state feedback controller
u = -K x that minimizes the quadratic cost

    J = integral from 0 to infinity of (x' Q x + u' R u + 2 x' N u) dt

for the plant dx/dt = A x + B u. The stabilising solution S of the
algebraic Riccati equation

    A' S + S A - (S B + N) R^-1 (B' S + N') + Q = 0

is found by the Schur method on the balanced Hamiltonian, refined by
Newton's method, or by the matrix sign function where that fails, and
the design is verified before it is returned.

)";

// Continues the result list after E, so it has to open with the fourth element. The example can be
// checked by hand: the Riccati equation gives S = [[sqrt 3, 1], [1, sqrt 3]], K = B' S is its
// second row, [1, 1.732], and s^2 + 1.732 s + 1 has the roots -0.866 +- 0.5j. Doctest compares
// printed text, so the padding inside the arrays counts.
inline constexpr char const* lqrTail = R"(verification : dict
    Only with full_output=True: 'method' ('schur' or
    'matrix-sign-function'), 'relative_residual' and 'residual_limit',
    'symmetry' and 'symmetry_limit', 'spectral_abscissa' and
    'stability_margin' (the distance from the imaginary axis it must
    keep), 'stable', 'relative_error_estimate' (of S) and, when that is
    above 1e-6, 'accuracy_note'.

Raises
------
DesignError
    When no verified design exists: (A, B) not stabilisable, an
    eigenvalue of the Hamiltonian on the imaginary axis, or a problem the
    methods cannot solve to the accuracy of the check.
ValueError
    When an argument has the wrong shape or type, a non-finite entry, or
    breaks its rule (Q, R, N above); the message names it.

See Also
--------
dlqr, lqe, margins

Examples
--------
The double integrator p'' = u with Q = I and R = 1:

>>> import numpy as np, aircraft_lqr
>>> A = [[0, 1], [0, 0]]
>>> B = [[0], [1]]
>>> K, S, E = aircraft_lqr.lqr(A, B, np.eye(2), 1)
>>> K
array([[1.        , 1.73205081]])
>>> E
array([-0.8660254+0.5j, -0.8660254-0.5j])
)";

// The optimal gain that belongs to this equation is K = (R + B' S B)^-1 (B' S A + N'); unlike the
// continuous gain it depends on A directly. The equation contains no inverse of A, which is why a
// singular A poses no difficulty in its statement.
inline constexpr char const* dlqrHead = R"(dlqr(A, B, Q, R, N=None, *, full_output=False)
--

Discrete-time linear quadratic regulator design.

The dlqr() function computes the optimal state feedback controller
u[k] = -K x[k] that minimizes the quadratic cost

    J = sum over k of (x[k]' Q x[k] + u[k]' R u[k] + 2 x[k]' N u[k])

for the plant x[k+1] = A x[k] + B u[k]. The stabilising solution S of
the discrete algebraic Riccati equation

    S = A' S A - (A' S B + N) (R + B' S B)^-1 (B' S A + N') + Q

is found by the structure-preserving doubling algorithm, or by Hewer's
Newton iteration where that fails, refined by Newton steps, and the
design is verified before it is returned. A singular A (a delay, a
deadbeat design) is allowed.

)";

// Holding over 0.1 s gives Bd = [0.005, 0.1], that is dt^2/2 and dt. The closed loop has a
// conjugate pair of poles, so |z|^2 equals det(Ad - Bd K) = 0.841 and abs(E) shows 0.917 twice,
// below 1 as stability requires. Each example imports what it uses, since doctest runs every
// docstring in a namespace of its own.
inline constexpr char const* dlqrTail = R"(verification : dict
    Only with full_output=True: 'method'
    ('structure-preserving-doubling' or 'newton-hewer'),
    'relative_residual' and 'residual_limit', 'gain_residual',
    'symmetry' and 'symmetry_limit', 'spectral_radius' and
    'stability_tolerance' (the margin below 1 it must keep), 'stable'.

Raises
------
DesignError
    When no verified design exists: (A, B) not stabilisable, an
    eigenvalue of the symplectic pencil on the unit circle, or no method
    passes the check.
ValueError
    When an argument has the wrong shape or type, a non-finite entry, or
    breaks its rule; the message names it.

See Also
--------
lqr, dlqe, c2d

Examples
--------
The double integrator held over 0.1 s, Q = I and R = 1:

>>> import numpy as np, aircraft_lqr
>>> Ad, Bd = aircraft_lqr.c2d([[0, 1], [0, 0]], [[0], [1]], 0.1)
>>> K, S, E = aircraft_lqr.dlqr(Ad, Bd, np.eye(2), 1)
>>> K
array([[0.91707456, 1.63559619]])
>>> abs(E)
array([0.91707456, 0.91707456])
)";

// B appears in the system but not among the arguments: the known input B u enters plant and
// estimator alike and cancels in the error x - xe, which follows A - L C driven by the two noises.
// The gain that belongs to the Riccati equation is L = (P C' + G NN) RN^-1, so RN has to be
// invertible, hence positive definite.
inline constexpr char const* lqeHead = R"(lqe(A, G, C, QN, RN, NN=None, *, full_output=False)
--

Linear quadratic estimator design (Kalman filter) for continuous-time
systems.

Given the system

    dx/dt = A x + B u + G w
    y = C x + v

with unbiased process noise w and measurement noise v with covariances

    E{w w'} = QN,    E{v v'} = RN,    E{w v'} = NN,

the lqe() function computes the observer gain L of the estimator

    dxe/dt = A xe + B u + L (y - C xe)

that minimizes the steady-state error covariance P = E{(x - xe)(x - xe)'},
the stabilising solution of the filter Riccati equation

    A P + P A' - (P C' + G NN) RN^-1 (C P + NN' G') + G QN G' = 0,

from the regulator design of the dual problem, and verifies it in the
estimator's own terms before it is returned.

)";

// Opens with L because the shared part before it ends at the "Returns" heading. In the example the
// filter equation gives P = [[sqrt 2, 1], [1, sqrt 2]]; with C = [1, 0] and RN = 1 the gain is the
// first column of P, [1.414, 1].
inline constexpr char const* lqeTail = R"(L : 2D array
    Kalman estimator gain, n x q.
P : 2D array
    Solution to Riccati equation, n x n: the error covariance.
E : 1D array
    Eigenvalues of estimator poles eig(A - L C) (complex).
verification : dict
    Only with full_output=True: 'method' (of the dual design),
    'relative_residual' and 'residual_limit', 'symmetry' and
    'symmetry_limit', 'spectral_abscissa' and 'stability_margin',
    'stable', 'relative_error_estimate' (of P) and, when that is above
    1e-6, 'accuracy_note'.

Raises
------
DesignError
    When no verified estimator exists: (A, C) not detectable (the mode
    and the states it lies in are named), a mode on the imaginary axis
    that the process noise does not excite, or no method passes the
    check.
ValueError
    When an argument has the wrong shape or type, a non-finite entry, or
    breaks its rule; the message names it.

See Also
--------
dlqe, lqr

Examples
--------
A position measured in noise, its velocity driven by white noise:

>>> import aircraft_lqr
>>> L, P, E = aircraft_lqr.lqe([[0, 1], [0, 0]], [[0], [1]], [[1, 0]], 1, 1)
>>> L
array([[1.41421356],
       [1.        ]])
)";

// P is the covariance before y[k] is used, and L carries the estimate on to step k+1. With NN = 0
// this L is A times the gain P C' (C P C' + RN)^-1 of a filter that corrects the current state, so
// the two must not be interchanged when the estimator is implemented.
inline constexpr char const* dlqeHead = R"(dlqe(A, G, C, QN, RN, NN=None, *, full_output=False)
--

Linear quadratic estimator design (Kalman filter) for discrete-time
systems.

For the system x[k+1] = A x[k] + B u[k] + G w[k], y[k] = C x[k] + v[k],
whose noise sequences w and v have the covariances QN, RN and NN as for
lqe(), the dlqe() function computes the predictor gain L of the one-step
predictor

    xe[k+1] = A xe[k] + B u[k] + L (y[k] - C xe[k])

that minimizes the steady-state covariance P of the predicted error
x[k] - xe[k], L = (A P C' + G NN) (C P C' + RN)^-1, from the discrete
regulator design of the dual problem, verified in the estimator's own
terms before it is returned. These are the L, P and E of
python-control's dlqe.

)";

// The example's numbers fit together: A - L C = [[0.56, 0.1], [-0.8, 1]] has determinant 0.64 and
// a complex pair of eigenvalues, so both poles have magnitude 0.8, inside the unit circle. The
// space after 0.8 in the expected output is numpy's padding to the width of 0.44 and must stay for
// the doctest to match.
inline constexpr char const* dlqeTail = R"(L : 2D array
    Kalman predictor gain, n x q.
P : 2D array
    Solution to Riccati equation, n x n: the covariance of the predicted
    error.
E : 1D array
    Eigenvalues of estimator poles eig(A - L C) (complex).
verification : dict
    Only with full_output=True: 'method' (of the dual design),
    'relative_residual' and 'residual_limit', 'gain_residual',
    'symmetry' and 'symmetry_limit', 'spectral_radius' and
    'stability_tolerance', 'stable'.

Raises
------
ValueError
    For an argument with the wrong shape or type, a non-finite entry, or a
    covariance that breaks its rule, named in the message.
DesignError
    (a ValueError too) When no verified estimator exists: a mode with
    |z| >= 1 that C does not see, named with the states it lies in, a mode
    on the unit circle that no process noise excites, or no method that
    passes the check.

See Also
--------
lqe, dlqr, c2d

Examples
--------
The double integrator held over 0.1 s, its position measured:

>>> import aircraft_lqr
>>> L, P, E = aircraft_lqr.dlqe([[1, 0.1], [0, 1]], [[0.005], [0.1]], [[1, 0]], 1, 0.01)
>>> L
array([[0.44],
       [0.8 ]])
)";

}  // namespace lqr::python::docstrings
