#!/usr/bin/python3
"""Writes the plant file of a random stabilisable plant for the timings of
the whole job (scripts/perf/job_vs_scipy.py): n states, m inputs (default
max(1, n / 4)), Gaussian entries with A scaled by 1/sqrt(n), C the first
min(n, m) states, Q = I, R = I, x0 = 1, a 1 s run at a 10 ms step.

    random_plant.py N [M] [SEED] [--lqg] > plant.toml

With --lqg the plant gets an [estimator] table: the first max(1, n / 4)
states measured (by name x1 ..), Qn = I, Rn = I: the LQG loop of 2n states.
"""

import sys

import numpy as np


def rows(matrix):
    return "[" + ", ".join("[" + ", ".join(repr(float(v)) for v in row) + "]" for row in matrix) + "]"


def main():
    lqg = "--lqg" in sys.argv
    args = [a for a in sys.argv[1:] if a != "--lqg"]
    n = int(args[0])
    m = int(args[1]) if len(args) > 1 else max(1, n // 4)
    seed = int(args[2]) if len(args) > 2 else 1000 + n
    rng = np.random.default_rng(seed)
    a = rng.standard_normal((n, n)) / np.sqrt(n)
    b = rng.standard_normal((n, m))
    c = np.eye(n)[: min(n, m)]
    print("[plant]")
    print("A = " + rows(a))
    print("B = " + rows(b))
    print("C = " + rows(c))
    print("[weights]")
    print("Q = " + rows(np.eye(n)))
    print("R = " + rows(np.eye(m)))
    print("[simulation]")
    print("x0 = [" + ", ".join("1.0" for _ in range(n)) + "]")
    print("step = 0.01")
    print("duration = 1.0")
    if lqg:
        q = max(1, n // 4)
        print("[names]")
        print("states = [" + ", ".join('"x%d"' % (k + 1) for k in range(n)) + "]")
        print("[estimator]")
        print("measured = [" + ", ".join('"x%d"' % (k + 1) for k in range(q)) + "]")
        print("Qn = " + rows(np.eye(n)))
        print("Rn = " + rows(np.eye(q)))


if __name__ == "__main__":
    main()
