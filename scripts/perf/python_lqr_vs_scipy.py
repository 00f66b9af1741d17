#!/usr/bin/python3
"""The Python module's lqr against scipy's solve_continuous_are and the gain, in one process.

The random stabilisable plants of riccati_vs_scipy.py (n states, max(1, n/4)
inputs, Gaussian entries with A scaled by 1/sqrt(n), Q = I, R = I, seeds n)
of 4 to 256 states go to both, call by call in turns:

  ours:   K, S, E = aircraft_lqr.lqr(A, B, Q, R)
          (the whole call: the arguments read and checked, the verified
          design, the arrays of K, S and the closed-loop eigenvalues E)
  scipy:  S = scipy.linalg.solve_continuous_are(A, B, Q, R)
          K = np.linalg.solve(R, B.T @ S)

Prints the median of REPEATS calls of each (a fifth of them, at least 3,
from 128 states on), their ratio, and how far the two K are apart. With
--check the exit status is 1 when a ratio is above the target, 0.5.

Usage, from the top of the repository, after a build with the module
(cmake --workflow --preset release):
  OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 /usr/bin/python3 scripts/perf/python_lqr_vs_scipy.py \\
      [--build build/release] [--repeats 15] [--check]
Needs Debian's python3-numpy and python3-scipy (run with /usr/bin/python3).
"""
import argparse
import os
import sys
import time

import numpy as np
import scipy.linalg

# The plants of the design's own comparison with scipy, from the same generator.
from riccati_vs_scipy import STATES, plant

TARGET = 0.5


def scipy_lqr(a, b, q, r):
    s = scipy.linalg.solve_continuous_are(a, b, q, r)
    return np.linalg.solve(r, b.T @ s), s


def medians(calls, repeats):
    """The median time of each call, the calls made in turns."""
    times = [[] for _ in calls]
    results = [None for _ in calls]
    for _ in range(repeats):
        for k, call in enumerate(calls):
            start = time.perf_counter()
            results[k] = call()
            times[k].append(time.perf_counter() - start)
    return [sorted(t)[len(t) // 2] for t in times], results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--build', default='build/release', help='the build folder')
    parser.add_argument('--repeats', type=int, default=15)
    parser.add_argument('--check', action='store_true', help='fail above the target ratio')
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, 'python'))
    import aircraft_lqr

    print('%6s %6s %12s %12s %7s %10s' % ('states', 'inputs', 'lqr', 'scipy', 'ratio',
                                          'K apart'))
    worst = 0.0
    for n in STATES:
        a, b, q, r = plant(n)
        repeats = args.repeats if n < 128 else max(3, args.repeats // 5)
        (ours, theirs), (mine, scipys) = medians(
            [lambda: aircraft_lqr.lqr(a, b, q, r), lambda: scipy_lqr(a, b, q, r)], repeats)
        apart = np.linalg.norm(mine[0] - scipys[0]) / np.linalg.norm(scipys[0])
        ratio = ours / theirs
        worst = max(worst, ratio)
        print('%6d %6d %9.3f ms %9.3f ms %7.2f %10.2g' % (n, b.shape[1], ours * 1e3,
                                                        theirs * 1e3, ratio, apart), flush=True)
    print('largest ratio %.2f (target %.2f)' % (worst, TARGET))
    if args.check and worst > TARGET:
        sys.exit(1)


if __name__ == '__main__':
    main()
