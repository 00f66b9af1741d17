"""Calls from several threads at once: the same results, bit for bit, as one after the other,
and the long computations leave the GIL to the caller's other threads."""
import concurrent.futures
import random
import threading
import time

import numpy as np
import pytest

import aircraft_lqr
from references import EXAMPLES, random_plant


def same(a, b):
    """Equal to the bit: arrays by their bytes, dicts and sequences element by element."""
    if isinstance(a, np.ndarray):
        return a.dtype == b.dtype and a.shape == b.shape and a.tobytes() == b.tobytes()
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, (tuple, list)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, float):
        return np.float64(a).tobytes() == np.float64(b).tobytes()
    return a == b


def workload():
    calls = []
    for seed in range(4):
        A, B, Q, R, N = random_plant(10, 3, 600 + seed, cross=True)
        K = aircraft_lqr.lqr(A, B, Q, R)[0]
        Ad, Bd = aircraft_lqr.c2d(A, B, 0.1)
        calls += [
            (aircraft_lqr.lqr, (A, B, Q, R, N), {'full_output': True}),
            (aircraft_lqr.dlqr, (Ad, Bd, Q, R, N), {'full_output': True}),
            (aircraft_lqr.lqe, (A, B, B.T, R, R), {'full_output': True}),
            (aircraft_lqr.dlqe, (Ad, Bd, Bd.T, R, R), {}),
            (aircraft_lqr.c2d, (A, B, 0.1), {}),
            (aircraft_lqr.margins, (A, B, K), {}),
            (aircraft_lqr.damp, (A,), {}),
            (aircraft_lqr.lqr, ([[1, 0], [0, 1]], [[0], [1]], np.eye(2), 1), {}),  # refused
        ]
    for name in ['aircraft_lqg', 'cart_pole', 'aircraft_discrete_10ms']:
        calls.append((aircraft_lqr.design, ((EXAMPLES / (name + '.toml')).read_text(),), {}))
    return calls


def outcome(call):
    function, args, kwargs = call
    try:
        return function(*args, **kwargs)
    except aircraft_lqr.DesignError as e:
        return ('DesignError', str(e))


def test_threads_at_once_give_the_serial_results():
    calls = workload()
    serial = [outcome(c) for c in calls]
    order = [i for i in range(len(calls)) for _ in range(4)]
    random.Random(1).shuffle(order)
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda i: (i, outcome(calls[i])), order))
    assert len(results) == 4 * len(calls)
    for i, result in results:
        assert same(result, serial[i]), calls[i][0].__name__


def long_calls():
    A, B, Q, R, _ = random_plant(128, 32, 700)
    Am, Bm, Qm, Rm, _ = random_plant(96, 24, 701)
    K = aircraft_lqr.lqr(Am, Bm, Qm, Rm)[0]
    # A design file whose design and analysis take long and whose result is short: the
    # result is parsed by Python's json module, with the GIL held.
    big = random_plant(40, 4, 702)
    rows = lambda M: '[' + ', '.join('[' + ', '.join(repr(float(x)) for x in r) + ']'
                                     for r in M) + ']'
    text = ('[plant]\nA = %s\nB = %s\n[weights]\nQ = %s\nR = %s\n[simulation]\nx0 = %s\n'
            'step = 0.01\nduration = 1\n'
            % (rows(big[0]), rows(big[1]), rows(big[2]), rows(big[3]), [1.0] * 40))
    return [
        pytest.param(lambda: aircraft_lqr.lqr(A, B, Q, R), id='lqr'),
        pytest.param(lambda: aircraft_lqr.dlqr(A / 2, B, Q, R), id='dlqr'),
        pytest.param(lambda: aircraft_lqr.lqe(A, B, B.T, R, R), id='lqe'),
        pytest.param(lambda: aircraft_lqr.dlqe(A / 2, B, B.T, R, R), id='dlqe'),
        pytest.param(lambda: aircraft_lqr.margins(Am, Bm, K), id='margins'),
        pytest.param(lambda: aircraft_lqr.design(text), id='design'),
    ]


def longest_pause(call):
    """The longest pause of this thread's loop while another thread is inside call(), and the
    call's time."""
    inside = {}
    done = threading.Event()

    def worker():
        start = time.perf_counter()
        call()
        inside['span'] = (start, time.perf_counter())
        done.set()

    thread = threading.Thread(target=worker)
    stamps = []
    thread.start()
    while not done.is_set():
        stamps.append(time.perf_counter())
    thread.join()
    start, end = inside['span']
    during = [start] + [s for s in stamps if start < s < end] + [end]
    return max(np.diff(during)), end - start


@pytest.mark.parametrize('call', long_calls())
def test_a_long_computation_releases_the_gil(call):
    """While another thread is inside the call, this one keeps running: the longest pause of
    its loop is a small part of the call's time, where it would be the whole of it were the GIL
    held. A loaded machine may stop this thread for a while by itself, so the call is measured
    up to three times; with the GIL held every one would fail."""
    for _ in range(3):
        longest, span = longest_pause(call)
        assert span > 0.02, 'the call is too short to tell'
        if longest < 0.5 * span:
            return
    pytest.fail('paused %.3f s of a %.3f s call' % (longest, span))
