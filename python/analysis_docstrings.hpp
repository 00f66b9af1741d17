// The docstrings of the Python module's other calls (c2d, margins, damp,
// design), as those of python/design_docstrings.hpp.
#pragma once

namespace lqr::python::docstrings {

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
>>> from aircraft_lqr import damp
>>> wn, zeta, poles = damp([[0, 1], [-4, -2]])
>>> wn
array([2., 2.])
>>> zeta
array([0.5, 0.5])
)";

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
