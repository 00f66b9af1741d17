// The docstrings of the Python module, in numpy's style and in the words of
// python-control's functions of the same names. Each opens with its
// signature line and "--", which Python reads as the function's
// __text_signature__ (inspect.signature, help). Their examples run as
// doctests (python/tests/test_documentation.py).
#pragma once

namespace lqr::python::docstrings {

// The module's own docstring, so unlike the functions below it has no signature line and no "--".
// It is a plain list kept by hand: its eight functions are the ones PYBIND11_MODULE defines, and
// its two exceptions the ones addExceptions creates, so a function added, renamed or dropped there
// has to be changed here too. Every text in this header is a raw string literal, which ends at the
// first closing parenthesis directly followed by a double quote; that pair must not occur inside a
// text, or the literal is cut short there.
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

// Python takes the signature only if the text starts at once with the function's name, so no
// newline may follow the opening of the literal, and "--" needs the empty line after it. Nothing
// checks that line against the binding: argument order, the None and False defaults and the
// keyword-only star must be kept equal to m.def by hand. The example can be checked on paper: with
// S = [[a, b], [b, c]] the equation gives b^2 = 1 and c^2 = 2 b + 1 = 3, so K = [b, c] = [1,
// 1.732], and s^2 + 1.732 s + 1 has the roots -0.866 +- 0.5j.
inline constexpr char const* lqr = R"(lqr(A, B, Q, R, N=None, *, full_output=False)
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

Parameters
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
verification : dict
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

// The gain that belongs to this equation is K = (R + B' S B)^-1 (B' S A + N'), not the continuous
// R^-1 (B' S + N'). The equation is written without an inverse of A, which is why a singular A can
// be allowed. The example prints abs(E) because stability here means a modulus below 1, and a
// complex pair shares one modulus. It agrees with the gain: det(Ad - Bd K) = 1 + 0.005 * 0.91707 -
// 0.1 * 1.63560 = 0.84103, whose square root is 0.91707.
inline constexpr char const* dlqr = R"(dlqr(A, B, Q, R, N=None, *, full_output=False)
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

Parameters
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
verification : dict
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

// The dual problem is the regulator with A' for A, C' for B, G QN G' for Q, RN for R and G NN for
// N; the transpose of its gain is L = (P C' + G NN) RN^-1. B is no argument because the known
// input B u cancels in the error x - xe, which moves with A - L C. In the example P = [[a, b], [b,
// c]] gives b^2 = 1 and a^2 = 2 b, so L = [a, b] = [1.414, 1]. Doctest compares printed text, so
// the alignment of the array's second line matters as much as its digits.
inline constexpr char const* lqe = R"(lqe(A, G, C, QN, RN, NN=None, *, full_output=False)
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

Parameters
----------
A, G, C : 2D array_like
    Dynamics, process noise (disturbance) and output matrices: n x n,
    n x w and q x n.
QN, RN : 2D array_like
    Process and sensor noise covariance matrices: QN symmetric positive
    semi-definite (w x w), RN symmetric positive definite (q x q).
NN : 2D array_like, optional
    Cross covariance matrix, w x q, with [[QN, NN], [NN', RN]] positive
    semi-definite.
full_output : bool, optional
    Return the verification as a fourth element (default False).

Returns
-------
L : 2D array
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

// L takes the measurement y[k] straight to the estimate for k+1. Without NN it is A times the
// filter gain P C' (C P C' + RN)^-1, so the two gains must not be exchanged: the poles eig(A - L
// C) belong to the predictor form, and P is the covariance before y[k] is used. The formula is the
// transpose of the dlqr gain with A' for A, C' for B, G QN G' for Q and G NN for N. The example
// shows shapes only, so it pins the orientation of L, n x q = 2 x 1, and not its values.
inline constexpr char const* dlqe = R"(dlqe(A, G, C, QN, RN, NN=None, *, full_output=False)
--

Linear quadratic estimator design (Kalman filter) for discrete-time
systems.

Given the system

    x[k+1] = A x[k] + B u[k] + G w[k]
    y[k] = C x[k] + v[k]

with unbiased process noise w and measurement noise v with covariances

    E{w w'} = QN,    E{v v'} = RN,    E{w v'} = NN,

the dlqe() function computes the predictor gain L of the one-step
predictor

    xe[k+1] = A xe[k] + B u[k] + L (y[k] - C xe[k])

that minimizes the steady-state covariance P of the predicted error
x[k] - xe[k], L = (A P C' + G NN) (C P C' + RN)^-1, from the discrete
regulator design of the dual problem, verified in the estimator's own
terms before it is returned. These are the L, P and E of
python-control's dlqe.

Parameters
----------
A, G, C : 2D array_like
    Dynamics, process noise (disturbance) and output matrices: n x n,
    n x w and q x n.
QN, RN : 2D array_like
    Process and sensor noise covariance matrices: QN symmetric positive
    semi-definite (w x w), RN symmetric positive definite (q x q).
NN : 2D array_like, optional
    Cross covariance matrix, w x q, with [[QN, NN], [NN', RN]] positive
    semi-definite.
full_output : bool, optional
    Return the verification as a fourth element (default False).

Returns
-------
L : 2D array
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
DesignError
    When no verified estimator exists: (A, C) not detectable (the mode
    and the states it lies in are named), a mode on the unit circle that
    the process noise does not excite, or no method passes the check.
ValueError
    When an argument has the wrong shape or type, a non-finite entry, or
    breaks its rule; the message names it.

See Also
--------
lqe, dlqr

Examples
--------
>>> import aircraft_lqr
>>> L, P, E = aircraft_lqr.dlqe([[1, 0.1], [0, 1]], [[0.005], [0.1]], [[1, 0]], 1, 0.01)
>>> L.shape, E.shape
((2, 1), (2,))
)";

// The exponential of the block matrix is [[Ad, Bd], [0, I]], so both results are read from its
// upper rows. This needs no inverse of A, whereas the closed form A^-1 (Ad - I) B would fail for
// the example's singular A. There A^2 = 0, so the series stops early: Ad = I + A dt = [[1, 0.5],
// [0, 1]] and Bd = [dt^2 / 2, dt] = [0.125, 0.5]. The sample time has no default here, while in
// margins and damp a dt of 0 selects the continuous case.
inline constexpr char const* c2d = R"(c2d(A, B, dt)
--

Convert a continuous-time plant to discrete time by a zero-order hold.

The input is held constant over each sample period dt:

    x[k+1] = Ad x[k] + Bd u[k],  Ad = e^(A dt),
    Bd = (integral from 0 to dt of e^(A t) dt) B,

both from one matrix exponential of the block matrix [[A, B], [0, 0]] dt
(scaling and squaring with Pade approximants), as scipy's
cont2discrete(method='zoh').

Parameters
----------
A, B : 2D array_like
    Dynamics and input matrices, n x n and n x m.
dt : float
    The sample time in seconds, positive.

Returns
-------
Ad, Bd : 2D array
    The discrete dynamics and input matrices.

Raises
------
DesignError
    When e^(A dt) overflows the range of doubles.
ValueError
    When an argument has the wrong shape or type, a non-finite entry or
    dt is not positive; the message names it.

See Also
--------
dlqr

Examples
--------
>>> import aircraft_lqr
>>> Ad, Bd = aircraft_lqr.c2d([[0, 1], [0, 0]], [[0], [1]], 0.5)
>>> Ad
array([[1. , 0.5],
       [0. , 1. ]])
>>> Bd
array([[0.125],
       [0.5  ]])
)";

// The example can be followed by hand: K = [1, 1.732] gives L(s) = (1.732 s + 1) / s^2, and |L| =
// 1 means w^4 = 3 w^2 + 1, so w = 1.8174 rad/s and the phase margin is atan(1.732 * 1.8174) =
// 72.3756 degrees. With the loop gain scaled by g the closed loop is s^2 + 1.732 g s + g, stable
// for every g > 0, hence the infinite upper margin. The 60 degrees hold for a continuous LQR gain
// without cross weight; another stabilising K may have less. The figures per input vary one loop
// at a time, while min_return_difference looks at all inputs together.
inline constexpr char const* margins = R"(margins(A, B, K, dt=0)
--

Loop margins at the plant input of the state feedback u = -K x.

The loop broken at the plant input is L(s) = K (s I - A)^-1 B, read on
s = j w, or for a discrete loop (dt > 0, A and B the discrete pair) on
z = e^(j w dt), 0 <= w <= pi / dt. For each input the scalar loop is
broken there with the other loops closed; every crossing of |L_i| = 1 and
of the real axis is found by an eigenvalue problem and bisected on the
frequency response, so none depends on a grid.

Parameters
----------
A, B : 2D array_like
    Dynamics and input matrices, n x n and n x m.
K : 2D array_like
    State feedback gains, m x n; the loop closed with K must be stable.
dt : float, optional
    0 for a continuous loop (default), or the sample time in seconds.

Returns
-------
margins : dict
    'inputs': one dict per input with the keys of the JSON result's
    margins: 'input' (its index), 'gain_margin_lower_db' and
    'gain_margin_upper_db' (the interval of gains around 1, in dB, that
    keep the loop stable; -inf and inf where unbounded),
    'lower_gain_frequency_rad_s' and 'upper_gain_frequency_rad_s' (nan
    where the margin is infinite), 'phase_margin_deg' and
    'crossover_rad_s' (the crossover of the smallest phase margin, in
    (-180, 180]; inf and nan without a crossover), 'delay_margin_s',
    'gain_crossovers_rad_s' and 'phase_crossovers_rad_s' (1D arrays).
    'min_return_difference': a dict with 'value', the smallest singular
    value of I + L over all frequencies, and 'frequency_rad_s'.

Raises
------
DesignError
    When the loop closed with K is not stable: margins are defined for a
    stable loop only.
ValueError
    When an argument has the wrong shape or type or a non-finite entry;
    the message names it.

See Also
--------
lqr, damp

Examples
--------
An LQR loop has a phase margin of at least 60 degrees:

>>> import numpy as np, aircraft_lqr
>>> A, B = [[0, 1], [0, 0]], [[0], [1]]
>>> K, S, E = aircraft_lqr.lqr(A, B, np.eye(2), 1)
>>> m = aircraft_lqr.margins(A, B, K)
>>> round(m['inputs'][0]['phase_margin_deg'], 4)
72.3756
>>> m['inputs'][0]['gain_margin_upper_db']
inf
)";

// For a discrete system wn and zeta come from s = ln(z) / dt, but the poles are returned as z. For
// example z = 0.5 with dt = 0.1 gives s = -6.93, so wn = 6.93 rad/s and zeta = 1. The special
// values are conventions where the formula breaks down: s = 0 would be 0 / 0, and z = 0 has no
// logarithm, its s going to minus infinity. The example has the characteristic polynomial s^2 + 2
// s + 4 with the poles -1 +- 1.732j, so wn = sqrt(1 + 3) = 2 and zeta = 1 / 2.
inline constexpr char const* damp = R"(damp(A, dt=0)
--

Natural frequency, damping ratio and poles of a system.

For a continuous pole s, wn = |s| and zeta = -Re s / |s|; a discrete
pole z (dt > 0) is taken to the s plane by s = ln(z) / dt. The poles are
sorted by wn, a complex pair with its positive imaginary part first.

Parameters
----------
A : 2D array_like
    The system matrix, n x n.
dt : float, optional
    0 for a continuous system (default), or the sample time in seconds.

Returns
-------
wn : 1D array
    Natural frequency of each system pole (inf for z = 0).
zeta : 1D array
    Damping ratio of each system pole (-1 for s = 0, 1 for z = 0).
poles : 1D array
    System poles: s, or z of a discrete system (complex).

Raises
------
ValueError
    When A is not square, has a non-finite entry, or dt is negative; the
    message names it.

See Also
--------
margins

Examples
--------
>>> import aircraft_lqr
>>> wn, zeta, poles = aircraft_lqr.damp([[0, 1], [-4, -2]])
>>> wn
array([2., 2.])
>>> zeta
array([0.5, 0.5])
)";

// Unlike the matrix functions, this one names the gain 'F' and gives plain lists, not arrays.
// Infinite figures are strings here, while margins returns real inf and nan: float() turns 'inf'
// and '-inf' into numbers but fails on None, so a caller must test for None first. The example has
// Q = diag(1, 0) and R = 0.1; with S = [[a, b], [b, c]] this gives b^2 = 0.1 and c^2 = 0.2 b, so F
// = [b, c] / 0.1 = [3.16228, 2.51487]. The "..." lines are doctest's continuation of one Python
// string, the TOML text.
inline constexpr char const* design = R"(design(text, source='<string>')
--

The whole result of a design file, given as its TOML text.

The file is read, designed, run and analysed as the aircraft_lqr program
does it, and its result is the dict that `aircraft_lqr FILE --format json`
writes, parsed by the json module: the same numbers, bit for bit. As in
that JSON, an infinite figure is the string 'inf' or '-inf' and a figure
that does not exist is None. The format of the file and the keys of the
result: docs/design-file.md and docs/results.md.

Parameters
----------
text : str
    The design file's text (TOML, UTF-8).
source : str, optional
    The name of the file in the messages (default '<string>').

Returns
-------
result : dict
    The JSON result: 'P', 'F', 'verification', 'response', 'margins',
    'modes', ... as lists.

Raises
------
DesignFileError
    When the file breaks a rule of the format (status 2), with the
    program's message: where in the file, what is wrong.
DesignError
    When the design, the estimator or the run fails (status 1), with the
    program's reason.

Examples
--------
>>> import aircraft_lqr
>>> result = aircraft_lqr.design('''
... [plant]
... A = [[0, 1], [0, 0]]
... B = [[0], [1]]
... [weights]
... Q = [[1, 0], [0, 0]]
... R = [[0.1]]
... [simulation]
... x0 = [1.0, 0.0]
... step = 0.01
... duration = 10.0
... ''')
>>> result['verification']['method']
'schur'
>>> [round(f, 5) for f in result['F'][0]]
[3.16228, 2.51487]
)";

}  // namespace lqr::python::docstrings
