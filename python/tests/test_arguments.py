"""The arguments: every array-like of real numbers is taken, anything else is a ValueError
that names the argument and says what is wrong with it."""
import math
import re

import numpy as np
import pytest

import aircraft_lqr

A2 = [[0.0, 1.0], [0.0, 0.0]]
B2 = [[0.0], [1.0]]
I2 = np.eye(2)


def lqr(**changes):
    args = dict(A=A2, B=B2, Q=I2, R=[[1.0]], N=None)
    args.update(changes)
    return lambda: aircraft_lqr.lqr(**args)


def lqe(function=aircraft_lqr.lqe, **changes):
    args = dict(A=A2, G=B2, C=[[1.0, 0.0]], QN=[[1.0]], RN=[[1.0]], NN=None)
    args.update(changes)
    return lambda: function(**args)


BAD_ARGUMENTS = [
    # shapes
    (lqr(A=[[0, 1]]), 'A must be square with at least one row: it is 1 x 2'),
    (lqr(A=np.zeros((0, 0))), 'A must be square with at least one row: it is 0 x 0'),
    (lqr(B=[[0], [1], [2]]), 'B must have 2 rows (as A) and at least one column: it is 3 x 1'),
    (lqr(B=np.zeros((2, 0))), 'B must have 2 rows (as A) and at least one column: it is 2 x 0'),
    (lqr(Q=np.eye(3)), 'Q must be 2 x 2 (as A): it is 3 x 3'),
    (lqr(R=np.eye(2)), 'R must be 1 x 1 (one row and column per column of B): it is 2 x 2'),
    (lqr(N=[[0.1, 0.1]]), 'N must be 2 x 1 (as B): it is 1 x 2'),
    (lqr(B=[0, 1]), 'B must be a 2-D array (a matrix): it has shape (2,)'),
    (lqr(A=np.zeros((2, 2, 1))), 'A must be a 2-D array (a matrix): it has shape (2, 2, 1)'),
    # types and values
    (lqr(A=None), 'A is None: it must be a 2-D array'),
    (lqr(A=[[0, 1j], [0, 0]]), 'A has complex entries: the matrices of a plant are real'),
    (lqr(Q=[['a', 'b'], ['c', 'd']]), 'Q must be an array of real numbers, not of dtype <U1'),
    (lqr(B=[[0], [1, 2]]), 'B is not an array of numbers: '),
    (lqr(Q=[[1, 0], [math.nan, 1]]), 'Q[1, 0] is nan: every entry must be finite'),
    (lqr(B=[[math.inf], [1]]), 'B[0, 0] is inf: every entry must be finite'),
    (lqr(A=[[0, -math.inf], [0, 0]]), 'A[0, 1] is -inf: every entry must be finite'),
    # the rules of the weights
    (lqr(Q=[[1, 2], [0, 1]]), 'Q is not symmetric: Q[0, 1] = 2 but Q[1, 0] = 0, a difference '
     'of 2 above the rounding tolerance'),
    (lqr(Q=[[1, 0], [0, -1]]), 'Q is not positive semi-definite: its smallest eigenvalue is -1'),
    (lqr(R=[[0]]), 'R is not positive definite: its smallest eigenvalue is 0'),
    (lqr(R=[[-2]]), 'R is not positive definite: its smallest eigenvalue is -2'),
    (lqr(N=[[2], [0]]), '[[Q, N], [N^T, R]] is not positive semi-definite: its smallest '
     'eigenvalue is -1: the cross term N is too large for Q and R'),
    (lambda: aircraft_lqr.dlqr(A2, B2, I2, [[1, 0.5], [0, 1]]), 'R must be 1 x 1'),
    # estimators
    (lqe(G=[[1, 0]]), 'G must have 2 rows (as A) and at least one column: it is 1 x 2'),
    (lqe(C=[[1, 0, 0]]), 'C must have 2 columns (as A) and at least one row: it is 1 x 3'),
    (lqe(QN=np.eye(2)), 'QN must be 1 x 1 (one row and column per column of G): it is 2 x 2'),
    (lqe(RN=np.eye(2)), 'RN must be 1 x 1 (one row and column per row of C): it is 2 x 2'),
    (lqe(NN=np.eye(2)), "NN must be 1 x 1 (as G's columns by C's rows): it is 2 x 2"),
    (lqe(QN=[[-1]]), 'QN is not positive semi-definite: its smallest eigenvalue is -1'),
    (lqe(aircraft_lqr.dlqe, RN=[[0]]), 'RN is not positive definite: its smallest eigenvalue is 0'),
    (lqe(aircraft_lqr.dlqe, NN=[[3]]), '[[QN, NN], [NN^T, RN]] is not positive semi-definite'),
    (lqe(C=[[math.nan, 0]]), 'C[0, 0] is nan'),
    # sample times
    (lambda: aircraft_lqr.c2d(A2, B2, 0), 'dt is 0: it must be a positive finite number of '
     'seconds'),
    (lambda: aircraft_lqr.c2d(A2, B2, -0.1), 'dt is -0.1: it must be a positive'),
    (lambda: aircraft_lqr.c2d(A2, B2, math.nan), 'dt is nan: it must be a positive'),
    (lambda: aircraft_lqr.c2d(A2, [[1]], 0.1), 'B must have 2 rows (as A)'),
    (lambda: aircraft_lqr.margins(A2, B2, [[1, 2]], dt=-1), 'dt is -1: it must be 0 (continuous '
     'time) or a positive finite number of seconds'),
    (lambda: aircraft_lqr.margins(A2, B2, [[1], [2]]), 'K must be 1 x 2 (one row per column of '
     'B, a column per row of A): it is 2 x 1'),
    (lambda: aircraft_lqr.damp([[1, 2, 3]]), 'A must be square with at least one row: it is '
     '1 x 3'),
    (lambda: aircraft_lqr.damp(A2, dt=math.inf), 'dt is inf: it must be 0 (continuous time)'),
]


@pytest.mark.parametrize('call, message', BAD_ARGUMENTS, ids=[m for _, m in BAD_ARGUMENTS])
def test_a_bad_argument_is_a_value_error_that_names_it(call, message):
    with pytest.raises(ValueError, match='^' + re.escape(message)) as raised:
        call()
    assert not isinstance(raised.value, aircraft_lqr.DesignError)


@pytest.mark.filterwarnings("ignore:the matrix subclass:PendingDeprecationWarning")
def test_every_array_like_gives_the_same_bits():
    """Lists, tuples, integer, single-precision and boolean arrays, np.matrix, Fortran order,
    strided views and 0-d scalars are the same numbers."""
    reference = aircraft_lqr.lqr(A2, B2, I2, [[1.0]])
    big = np.zeros((4, 4))
    big[::2, ::2] = A2
    forms = [
        ([[0, 1], [0, 0]], ((0,), (1,)), [[1, 0], [0, 1]], 1),
        (np.array(A2, dtype=np.int32), np.array(B2, dtype=np.float32), np.eye(2, dtype=bool),
         np.float32(1)),
        (np.matrix(A2), np.asfortranarray(B2), np.asfortranarray(I2), np.array(1.0)),
        (big[::2, ::2], np.array([[0, 0], [1, 1]])[:, :1], I2.T, [[True]]),
    ]
    for A, B, Q, R in forms:
        result = aircraft_lqr.lqr(A, B, Q, R)
        for ours, theirs in zip(result, reference):
            assert ours.dtype == theirs.dtype and np.array_equal(ours, theirs)


def test_the_caller_s_arrays_are_read_not_kept():
    A = np.array(A2)
    K, S, E = aircraft_lqr.lqr(A, B2, I2, 1)
    A[0, 1] = 5.0
    K[0, 0] = 7.0
    again = aircraft_lqr.lqr(A2, B2, I2, 1)
    assert again[0][0, 0] != 7.0 and np.array_equal(again[1], S)


def test_full_output_is_a_keyword():
    with pytest.raises(TypeError):
        aircraft_lqr.lqr(A2, B2, I2, 1, None, True)
