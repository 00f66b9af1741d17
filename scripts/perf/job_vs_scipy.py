#!/usr/bin/python3
"""The whole job on a plant file against the same job in scipy, interleaved.

    job_vs_scipy.py PROGRAM [RUNS] [SIZES] [--lqg]   e.g. build/release/aircraft_lqr 5 4,16,64,256

For each size n (default 4, 16, 32, 64, 128, 256) the plant of
scripts/perf/random_plant.py (n states, max(1, n / 4) inputs) is written to a
temporary folder, and in turn, RUNS times each (default 5):
  - the program: aircraft_lqr --format json PLANT (read, design, run, margins
    per input, return difference, modes, JSON), on the machine's cores;
  - this script with --scipy PLANT: the file read, scipy's
    solve_continuous_are, the gain and the closed-loop eigenvalues, the exact
    run of the closed loop (expm of the step), each input's margins from a
    sweep of 2000 frequencies (the loops with the others closed from the
    diagonal of (I + L)^-1 on the closed loop's eigenvectors, the crossings
    bisected between the sweep's points) and the smallest singular value of
    I + L on the same sweep, written as JSON; scipy as it comes.
With --lqg the plants have an [estimator] table (random_plant.py --lqg):
scipy's job adds the Kalman gain by duality and analyses the LQG loop of 2n
states. Prints the medians of the wall times and their ratio (program /
scipy).
AIRCRAFT_LQR_THREADS sets the program's threads; JOB_SCIPY_SIGMA=0 leaves the
singular values out of scipy's job (the margins' sweep alone).
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np


def scipy_job(path):
    import tomllib

    import scipy.linalg

    with open(path, "rb") as f:
        plant = tomllib.load(f)
    A = np.array(plant["plant"]["A"], dtype=float)
    B = np.array(plant["plant"]["B"], dtype=float)
    Q = np.array(plant["weights"]["Q"], dtype=float)
    R = np.array(plant["weights"]["R"], dtype=float)
    sim = plant["simulation"]
    P = scipy.linalg.solve_continuous_are(A, B, Q, R)
    F = np.linalg.solve(R, B.T @ P)
    Acl = A - B @ F
    x0 = np.array(plant["simulation"]["x0"], dtype=float)
    if "estimator" in plant:
        # The Kalman gain by duality and the LQG loop broken at the input,
        # states [x; xh]: A_L = [A 0; K Cm, A - B F - K Cm], B_L = [B; 0],
        # C_L = [0 F]; its closed loop runs from [x0; 0].
        names = plant["names"]["states"]
        Cm = np.eye(A.shape[0])[[names.index(m) for m in plant["estimator"]["measured"]]]
        Qn = np.array(plant["estimator"]["Qn"], dtype=float)
        Rn = np.array(plant["estimator"]["Rn"], dtype=float)
        Pe = scipy.linalg.solve_continuous_are(A.T, Cm.T, Qn, Rn)
        K = Pe @ Cm.T @ np.linalg.inv(Rn)
        n = A.shape[0]
        AL = np.block([[A, np.zeros((n, n))], [K @ Cm, A - B @ F - K @ Cm]])
        B = np.vstack([B, np.zeros_like(B)])
        F = np.hstack([np.zeros_like(F), F])
        Acl = AL - B @ F
        x0 = np.concatenate([x0, np.zeros(n)])
    poles, V = np.linalg.eig(Acl)
    step, steps = sim["step"], int(round(sim["duration"] / sim["step"]))
    phi = scipy.linalg.expm(Acl * step)
    x = x0
    run = [x]
    for _ in range(steps):
        x = phi @ x
        run.append(x)
    # S(jw) = I - F V diag(1 / (jw - lambda)) V^-1 B; L_i = 1 / S_ii - 1.
    FV = F @ V
    WB = np.linalg.solve(V, B)
    w = np.logspace(-3, 3, 2000)
    resolvent = 1.0 / (1j * w[:, None] - poles[None, :])
    m = B.shape[1]
    sii = 1.0 - np.einsum("ik,ki,wk->wi", FV, WB, resolvent)
    loops = 1.0 / sii - 1.0
    margins = []
    for i in range(m):
        Li = loops[:, i]
        mag, im = np.abs(Li) - 1.0, Li.imag
        gain = [k for k in range(len(w) - 1) if (mag[k] < 0) != (mag[k + 1] < 0)]
        phase = [k for k in range(len(w) - 1) if (im[k] < 0) != (im[k + 1] < 0)]
        pm = min((180.0 + np.degrees(np.angle(Li[k])) for k in gain), key=abs, default=np.inf)
        ks = [-1.0 / Li[k].real for k in phase if Li[k].real < 0]
        margins.append({"phase_margin": pm, "critical_gains": ks})
    smallest = np.inf
    chunks = np.array_split(np.arange(len(w)), 20) if os.environ.get("JOB_SCIPY_SIGMA") != "0" else []
    for chunk in chunks:
        S = np.eye(m)[None] - np.einsum("ik,wk,kj->wij", FV, resolvent[chunk], WB)
        smallest = min(smallest, 1.0 / np.linalg.norm(S, ord=2, axis=(1, 2)).max())
    json.dump({"P": P.tolist(), "F": F.tolist(), "poles": [[p.real, p.imag] for p in poles],
               "run": np.array(run).tolist(), "margins": margins,
               "min_return_difference": smallest}, sys.stdout, default=float)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--scipy":
        scipy_job(sys.argv[2])
        return
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] != "--lqg" else 5
    lqg = "--lqg" in sys.argv
    args = [a for a in sys.argv if a != "--lqg"]
    sizes = [int(s) for s in args[3].split(",")] if len(args) > 3 else [4, 16, 32, 64, 128, 256]
    here = os.path.dirname(os.path.abspath(__file__))
    print("| states / inputs | program | scipy | program / scipy |")
    print("|---|---|---|---|")
    with tempfile.TemporaryDirectory() as folder:
        for n in sizes:
            path = os.path.join(folder, "plant%d.toml" % n)
            with open(path, "w") as f:
                subprocess.run([sys.executable, os.path.join(here, "random_plant.py"), str(n)] +
                               (["--lqg"] if lqg else []), check=True, stdout=f)
            ours, theirs = [], []
            for _ in range(runs):
                ours.append(timed([program, "--format", "json", path]))
                theirs.append(timed([sys.executable, os.path.abspath(__file__), "--scipy", path]))
            a, b = statistics.median(ours), statistics.median(theirs)
            print("| %d/%d | %.3f s | %.3f s | %.2f |" % (n, max(1, n // 4), a, b, a / b))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
