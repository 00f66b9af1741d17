// The page's report of the built-in aircraft, byte for byte the program's
// (tests/data/report.txt), and its failures: the program's message and exit
// status in #result-error for files that are wrong in their TOML, their
// values, their names (by the Unicode rules, which the page takes from the
// browser and the program from ICU) or their design, with the line and
// column of the message marked in the editor.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { assertSameResult } from "./result_compare.mjs";
import { designUrl, nativeMessage, runNative, setting, waitForRun, withBrowser } from "./support.mjs";

const artefacts = setting("AIRCRAFT_LQR_ARTEFACTS");
const session = withBrowser(async () => mkdirSync(artefacts, { recursive: true }));

// A unit mass pushed by a force, with names and weights to change.
function massFile({ states = '["p", "v"]', R = "[[0.1]]", B = "[[0], [1]]", Q = "[[1, 0], [0, 0]]" } = {}) {
    return `[plant]
A = [[0, 1], [0, 0]]
B = ${B}
C = [[1, 0]]

[weights]
Q = ${Q}
R = ${R}

[simulation]
x0 = [1.0, 0.0]
step = 0.01
duration = 2.0

[names]
states = ${states}
inputs = ["u"]
outputs = ["position"]
`;
}

test("the built-in aircraft's report is the program's, byte for byte", async () => {
    await session.page.goto(session.server.url);
    await waitForRun(session.page);
    await session.page.click("#built-in");
    const run = await waitForRun(session.page);
    assert.equal(run.status, 0, run.error);
    const [download] = await Promise.all([
        session.page.waitForEvent("download"),
        session.page.click("#download-text"),
    ]);
    const bytes = readFileSync(await download.path());
    assert.ok(
        bytes.equals(readFileSync(setting("AIRCRAFT_LQR_GOLDEN_REPORT"))),
        "the report differs from tests/data/report.txt",
    );
    // On screen with its Shift_JIS headers read as such.
    const shown = await session.page.textContent("#result-text");
    assert.ok(shown.includes("time,u,w,Θ,q,δ_e,y(=γ)\n"), "the column header is not shown decoded");
    assert.ok(shown.includes("行き過ぎ量,定常量,整定時間(s)\n"), "the measures header is not shown decoded");
    assert.equal(
        await session.page.locator("#response-plots .plot").count(),
        3,
        "the states, the input and the output are not drawn",
    );
    await session.page.screenshot({ path: join(artefacts, "built_in.png"), fullPage: true });
});

// A file whose states' names the rules refuse; the message points at them.
const nameCase = (name, states) => ({ name, text: massFile({ states }), positioned: true });

// The failing files: where the message points, if anywhere.
const failures = [
    { name: "a TOML syntax error", text: massFile({ B: "[[0], [1]" }), positioned: true },
    { name: "a weight that is not positive definite", text: massFile({ R: "[[-0.1]]" }), positioned: true },
    {
        name: "a plant that cannot be stabilised",
        text: massFile({ B: "[[0], [0]]", Q: "[[1, 0], [0, 1]]" }),
        positioned: false,
    },
    // The column counts characters: a name of letters outside the Basic
    // Multilingual Plane (two UTF-16 units each) before the error.
    nameCase("a comma in a name after wide letters", '["𝑝", "𝑣, v"]'),
    nameCase("a control character (U+0085)", '["p", "v\\u0085"]'),
    nameCase("a line separator (U+2028)", '["p", "v\\u2028"]'),
    nameCase("a paragraph separator (U+2029)", '["p", "v\\u2029"]'),
    nameCase("a format character (U+200B)", '["p", "v\\u200b"]'),
    nameCase("a soft hyphen (U+00AD, a format character)", '["p", "v\\u00ad"]'),
    nameCase("two names equal in NFC", '["é", "e\\u0301"]'),
    nameCase("two names equal in NFC, Hangul", '["한", "\\u1112\\u1161\\u11ab"]'),
];

for (const { name, text, positioned } of failures) {
    test(`${name}: the session.page's message and status are the program's, marked where it points`, async () => {
        const native = runNative(text, "design.toml", "json");
        assert.notEqual(native.status, 0, "the program accepts the file");
        await session.page.goto(designUrl(session.server.url, text));
        const run = await waitForRun(session.page);
        assert.equal(run.status, native.status);
        assert.equal(run.error, nativeMessage(native.stderr));
        assert.equal(run.json, "");

        const position = /^design\.toml:(\d+):(\d+): /.exec(run.error);
        assert.equal(Boolean(position), positioned, `the message's position: ${run.error}`);
        const marked = await session.page.evaluate(() => {
            const mark = document.querySelector(".cm-lintRange-error, .cm-lintPoint-error");
            if (!mark) {
                return null;
            }
            const line = mark.closest(".cm-line");
            const lines = [...document.querySelectorAll(".cm-content .cm-line")];
            const before = document.createRange();
            before.setStart(line, 0);
            before.setEndBefore(mark);
            return {
                line: lines.indexOf(line) + 1,
                column: [...before.toString()].length + 1,
                gutter: document.querySelectorAll(".cm-lint-marker-error").length,
            };
        });
        if (!positioned) {
            assert.equal(marked, null, "a message without a position is marked in the editor");
            return;
        }
        assert.deepEqual(marked, { line: Number(position[1]), column: Number(position[2]), gutter: 1 });
        if (name === failures[0].name) {
            await session.page.hover(".cm-lintRange-error");
            await session.page.waitForSelector(".cm-tooltip-lint");
            await session.page.screenshot({ path: join(artefacts, "error.png") });
        }
    });
}

test("names of every kind that the program accepts, the page accepts with the same result, and shows as written", async () => {
    const states = ["𝑝 (m)", "ṗ Ωµ 한 <b>&amp;</b>"];
    const text = massFile({ states: JSON.stringify(states) });
    const native = runNative(text, "design.toml", "json");
    assert.equal(native.status, 0, native.stderr);
    await session.page.goto(designUrl(session.server.url, text));
    const run = await waitForRun(session.page);
    assert.equal(run.error, "");
    assertSameResult(run.json, native.stdout.toString("utf8"));
    const titles = await session.page.evaluate(() =>
        [...document.querySelectorAll(".plot text")]
            .filter((e) => /^y\d*title$/.test(e.getAttribute("class")))
            .map((e) => e.textContent),
    );
    for (const name of states) {
        assert.ok(titles.includes(name), `no axis titled ${name}: ${titles.join(" | ")}`);
    }
    const headers = await session.page.evaluate(() =>
        [...document.querySelectorAll("#summary th")].map((e) => e.textContent),
    );
    assert.ok(headers.includes(states[1]), "the summary does not show the name as written");
});
