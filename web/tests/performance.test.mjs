// A design of 64 states in the page against the native program: its result
// is the program's (as for the examples, result_compare.mjs), and the page
// takes at most three times the program's time. The program's time is the
// whole process (start, reading, design, run, JSON), the page's the
// module's call from the page's worker; the best of a few runs of each.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { assertSameResult } from "./result_compare.mjs";
import { designUrl, runProgram, waitForRun, withBrowser } from "./support.mjs";

const runs = 5;

// 32 masses in a row, each tied to its neighbours by a spring and damped a
// little, pushed at both ends: 64 states, 2 inputs, 3 outputs.
function chainOfMasses(masses) {
    const n = 2 * masses;
    const zero = () => Array.from({ length: n }, () => 0);
    const A = Array.from({ length: n }, zero);
    for (let i = 0; i < masses; ++i) {
        A[i][masses + i] = 1;
        A[masses + i][i] = i > 0 && i < masses - 1 ? -2 : -1;
        if (i > 0) {
            A[masses + i][i - 1] = 1;
        }
        if (i < masses - 1) {
            A[masses + i][i + 1] = 1;
        }
        A[masses + i][masses + i] = -0.02;
    }
    const B = Array.from({ length: n }, (_, r) => [r === masses ? 1 : 0, r === n - 1 ? 1 : 0]);
    const C = [0, masses / 2, masses - 1].map((j) => zero().map((_, r) => (r === j ? 1 : 0)));
    const Q = Array.from({ length: n }, (_, r) => zero().map((_, s) => (r === s ? 1 : 0)));
    const x0 = zero();
    x0[0] = 1;
    const rows = (M) => `[${M.map((row) => `[${row.join(", ")}]`).join(",\n     ")}]`;
    return `# ${masses} masses on springs in a row, pushed at both ends: ${n} states.
[plant]
A = ${rows(A)}
B = ${rows(B)}
C = ${rows(C)}

[weights]
Q = ${rows(Q)}
R = [[1.0, 0.0], [0.0, 1.0]]

[simulation]
x0 = [${x0.join(", ")}]
step = 0.01
duration = 10.0
`;
}

const folder = mkdtempSync(join(tmpdir(), "aircraft-lqr-64-"));
const session = withBrowser();

after(() => {
    rmSync(folder, { recursive: true, force: true });
});

test("a design of 64 states takes the page at most three times the program's time", async (t) => {
    const text = chainOfMasses(32);
    writeFileSync(join(folder, "design.toml"), text);
    let native = Infinity;
    let nativeJson;
    for (let i = 0; i < runs; ++i) {
        const started = process.hrtime.bigint();
        const run = runProgram(["--format", "json", "design.toml"], folder);
        native = Math.min(native, Number(process.hrtime.bigint() - started) / 1e6);
        assert.equal(run.status, 0, run.stderr);
        nativeJson = run.stdout.toString("utf8");
    }

    const page = session.page;
    await page.goto(designUrl(session.server.url, text));
    let result = await waitForRun(page);
    assert.equal(result.status, 0, result.error);
    let inPage = result.milliseconds;
    for (let i = 1; i < runs; ++i) {
        await page.click("#run");
        result = await waitForRun(page);
        inPage = Math.min(inPage, result.milliseconds);
    }
    t.diagnostic(
        `the program ${native.toFixed(1)} ms, the page ${inPage.toFixed(1)} ms: ${(inPage / native).toFixed(2)} times`,
    );

    assertSameResult(result.json, nativeJson);
    assert.ok(
        inPage <= 3 * native,
        `the page took ${inPage.toFixed(1)} ms, the program ${native.toFixed(1)} ms`,
    );
});
