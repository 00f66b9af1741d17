// The page's JSON result against the native program's, for the same file.
//
// Both are the same C++ code on IEEE doubles; the page's module is built
// with the same -ffp-contract=off, its std::to_chars is exact
// (web/floating_to_chars.hpp) and its hypot is the native C library's
// algorithm (web/platform_hypot.hpp). Every number that is made of the basic
// operations, sqrt and hypot is therefore the same to the bit. The others go
// through the C library's exp, log, log10, pow, atan, atan2, sin or cos,
// which emscripten's C library (musl) and glibc compute each in their own
// way, correct to about an ulp but not equal in the last bits; those keys,
// below with the functions they go through, must agree to 1e-12 of their
// size (of the largest of an array's entries for an array's entry). The
// loops' zeros (margins.inputs[].zeros) are of the first kind: a reduction
// by reflectors and the eigenvalue solver, basic operations, sqrt and hypot
// on the design's own bits, so they must be the program's to the bit.
import assert from "node:assert/strict";

export const libmKeys = [
    {
        pattern: /^margins\.(?!inputs\[\]\.zeros\[)/,
        why: "the loop margins (not the loops' zeros): the frequency grid (pow, log10), the loop's phase (atan2), the critical gains in dB (log10), a discrete loop's frequency response (atan, sin, cos)",
    },
    {
        pattern:
            /^(closed_loop_poles_s|design\.fastest_closed_loop_pole_s|design\.fastest_pole_times_sample_time)\b/,
        why: "ln(z)/T of a discrete design's poles (log, atan2)",
    },
    {
        pattern: /^modes\.(open_loop|closed_loop)\[\]\.(s|wn|zeta|time_constant)(\[\])?$/,
        why: "a discrete design's modes, from ln(z)/T of its poles (log, atan2)",
    },
];

export const relativeTolerance = 1e-12;

function libmKeyOf(path) {
    return libmKeys.find(({ pattern }) => pattern.test(path));
}

function largest(values) {
    return values.reduce((m, v) => (typeof v === "number" ? Math.max(m, Math.abs(v)) : m), 0);
}

// The differences of the two results: {structure: [...], exact: [...],
// libm: Map(path -> {count, largestRelative})}. structure and exact must be
// empty; libm's differences must be within relativeTolerance.
export function compareResults(page, native) {
    const found = { structure: [], exact: [], libm: new Map() };
    const walk = (a, b, path, scale) => {
        if (Array.isArray(a) && Array.isArray(b)) {
            if (a.length !== b.length) {
                found.structure.push(`${path}: ${a.length} entries, the program's ${b.length}`);
                return;
            }
            const size = Math.max(largest(a), largest(b));
            a.forEach((x, i) => walk(x, b[i], `${path}[]`, size));
        } else if (a && b && typeof a === "object" && typeof b === "object") {
            const keys = Object.keys(a).join(",");
            if (keys !== Object.keys(b).join(",")) {
                found.structure.push(`${path}: keys ${keys}, the program's ${Object.keys(b).join(",")}`);
                return;
            }
            for (const key of Object.keys(a)) {
                walk(a[key], b[key], path ? `${path}.${key}` : key, 0);
            }
        } else if (typeof a === "number" && typeof b === "number") {
            if (Object.is(a, b)) {
                return;
            }
            if (!libmKeyOf(path)) {
                found.exact.push(`${path}: ${a}, the program's ${b}`);
                return;
            }
            const relative = Math.abs(a - b) / Math.max(Math.abs(a), Math.abs(b), scale);
            const entry = found.libm.get(path) ?? { count: 0, largestRelative: 0 };
            entry.count += 1;
            entry.largestRelative = Math.max(entry.largestRelative, relative);
            found.libm.set(path, entry);
        } else if (a !== b) {
            found.structure.push(`${path}: ${JSON.stringify(a)}, the program's ${JSON.stringify(b)}`);
        }
    };
    walk(page, native, "", 0);
    return found;
}

// The libm keys that differ, as lines for the test's log.
export function libmReport(found) {
    return [...found.libm].map(
        ([path, { count, largestRelative }]) =>
            `${path}: ${count} differ, by at most ${largestRelative.toExponential(2)} (${libmKeyOf(path).why})`,
    );
}

// Fails unless the page's JSON is the program's as above; the differences
// found, for the test's log.
export function assertSameResult(pageJson, nativeJson) {
    const found = compareResults(JSON.parse(pageJson), JSON.parse(nativeJson));
    assert.deepEqual(found.structure, [], "the results differ in their structure");
    assert.deepEqual(found.exact, [], "numbers of the basic operations, sqrt and hypot differ");
    for (const [path, { largestRelative }] of found.libm) {
        assert.ok(largestRelative <= relativeTolerance, `${path} differs by ${largestRelative}`);
    }
    return found;
}
