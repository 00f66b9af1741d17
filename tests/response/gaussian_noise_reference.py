#!/usr/bin/python3
"""References of tests/response/gaussian_noise_test.cpp: the generator of
response/gaussian_noise.hpp written again from the definitions of its
algorithms, in Python, whose floats are IEEE doubles with correctly rounded
+, -, *, / and sqrt:

  splitmix64 and xoshiro256** as published by their authors (prng.di.unimi.it),
  the uniform double (x >> 11) * 2^-53, Marsaglia's polar method, and the
  logarithm by 2 atanh((m - 1)/(m + 1)) to the term t^22/23 with e ln 2 in
  two parts.

Prints the values as hexadecimal floats and integers. The exact run's reference
suite (tests/response/exact_run_references.py) imports normals() from here.
Run: /usr/bin/python3 tests/response/gaussian_noise_reference.py
"""
import math

MASK = (1 << 64) - 1


def splitmix64(state):
    state = (state + 0x9E3779B97F4A7C15) & MASK
    z = state
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
    return state, z ^ (z >> 31)


def rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & MASK


class Xoshiro:
    def __init__(self, seed):
        self.s = []
        for _ in range(4):
            seed, z = splitmix64(seed)
            self.s.append(z)

    def next(self):
        s = self.s
        result = (rotl((s[1] * 5) & MASK, 7) * 9) & MASK
        t = (s[1] << 17) & MASK
        s[2] ^= s[0]
        s[3] ^= s[1]
        s[1] ^= s[2]
        s[0] ^= s[3]
        s[2] ^= t
        s[3] = rotl(s[3], 45)
        return result

    def uniform(self):
        return float(self.next() >> 11) * 2.0 ** -53


LN2_HIGH = float.fromhex("0x1.62e42fee00000p-1")
LN2_LOW = float.fromhex("0x1.a39ef35793c76p-33")


def natural_log(x):
    m, e = math.frexp(x)
    if m < 0.70710678118654752440:
        m, e = m * 2.0, e - 1
    t = (m - 1.0) / (m + 1.0)
    t2 = t * t
    series = 1.0 / 23.0
    for k in range(10, -1, -1):
        series = series * t2 + 1.0 / (2 * k + 1)
    return e * LN2_HIGH + (2.0 * t * series + e * LN2_LOW)


def normals(seed, count):
    g = Xoshiro(seed)
    out = []
    while len(out) < count:
        while True:
            u = 2.0 * g.uniform() - 1.0
            v = 2.0 * g.uniform() - 1.0
            s = u * u + v * v
            if s < 1.0 and s != 0.0:
                break
        f = math.sqrt((-2.0 * natural_log(s)) / s)
        out += [u * f, v * f]
    return out[:count]


if __name__ == "__main__":
    _, first = splitmix64(0)
    print("splitmix64 from 0:", hex(first))
    g = Xoshiro(5)
    print("xoshiro256** seed 5:", ", ".join(hex(g.next()) for _ in range(4)))
    print("naturalLog:", ", ".join(f"{x!r} -> {natural_log(x).hex()}" for x in (0.3, 1e-300, 0.999999)))
    print("normals seed 5:", ", ".join(x.hex() for x in normals(5, 6)))
    print("normals seed 12345678901234567:",
          ", ".join(x.hex() for x in normals(12345678901234567, 3)))
