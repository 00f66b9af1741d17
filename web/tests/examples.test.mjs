// Every example of examples/ designed in the page from its URL (#toml=):
// its result in #result-json is the native program's JSON for the same file
// (to the bit but for the keys of result_compare.mjs), its plots are drawn
// with the file's names on their axes, the page asks for nothing outside
// the served folder, and a screenshot of each is kept in the build folder
// (AIRCRAFT_LQR_ARTEFACTS) for a person to look at.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { assertSameResult, libmReport } from "./result_compare.mjs";
import { designUrl, runNative, setting, waitForRun, withBrowser } from "./support.mjs";

const examples = readdirSync(setting("AIRCRAFT_LQR_EXAMPLES"))
    .filter((file) => file.endsWith(".toml"))
    .sort();
const artefacts = setting("AIRCRAFT_LQR_ARTEFACTS");
const foreign = [];
const withZeros = [];
const session = withBrowser(async ({ page, server }) => {
    mkdirSync(artefacts, { recursive: true });
    page.on("request", (request) => {
        const url = request.url();
        if (!url.startsWith(server.url) && !url.startsWith("data:") && !url.startsWith("blob:")) {
            foreign.push(url);
        }
    });
});

// The traces of the pole-zero plot: each one's name and the markers drawn.
function drawnPoleTraces() {
    return session.page.evaluate(() => {
        const plot = document.querySelector(".plot.poles");
        const groups = [...plot.querySelectorAll(".scatterlayer .trace")];
        return plot.data.map((trace, k) => ({
            name: trace.name,
            symbol: trace.marker.symbol,
            markers: groups[k].querySelectorAll("path.point").length,
        }));
    });
}

// The titles of the plots' axes and their legends' entries, as drawn.
function drawnTexts() {
    return session.page.evaluate(() => {
        const texts = (selector) => [...document.querySelectorAll(selector)].map((e) => e.textContent);
        return {
            figures: document.querySelectorAll(".plot.js-plotly-plot").length,
            curves: document.querySelectorAll(".plot .scatterlayer .trace").length,
            axisTitles: [...document.querySelectorAll(".plot text")]
                .filter((e) => /^[xy]\d*title$/.test(e.getAttribute("class")))
                .map((e) => e.textContent),
            legends: texts(".plot .legendtext"),
        };
    });
}

test("the examples are there to be designed", () => {
    assert.ok(
        examples.length >= 10,
        `only ${examples.length} examples in ${setting("AIRCRAFT_LQR_EXAMPLES")}`,
    );
});

for (const file of examples) {
    test(`${file}: the page's result is the program's, and its plots are drawn`, async (t) => {
        const text = readFileSync(join(setting("AIRCRAFT_LQR_EXAMPLES"), file), "utf8");
        await session.page.goto(designUrl(session.server.url, text));
        const run = await waitForRun(session.page);
        const native = runNative(text, "design.toml", "json");
        assert.equal(native.status, 0, native.stderr);
        assert.equal(run.status, 0, run.error);
        assert.equal(run.error, "");

        const nativeJson = native.stdout.toString("utf8");
        if (run.json === nativeJson) {
            t.diagnostic("the JSON is the program's, byte for byte");
        } else {
            for (const line of libmReport(assertSameResult(run.json, nativeJson))) {
                t.diagnostic(line);
            }
        }

        const result = JSON.parse(nativeJson);
        const drawn = await drawnTexts();
        const { states, inputs, outputs } = result.names;
        // Figures: states, inputs, each output, the poles, each input's loop.
        const integrators = result.tracking?.integral ? 1 : 0;
        assert.equal(drawn.figures, 2 + integrators + outputs.length + 1 + inputs.length);
        assert.ok(drawn.curves >= states.length + inputs.length + outputs.length + 4 * inputs.length);
        for (const name of [...states, ...inputs, ...outputs]) {
            assert.ok(
                drawn.axisTitles.includes(name),
                `no axis is titled ${name}: ${drawn.axisTitles.join(" | ")}`,
            );
        }
        for (const name of inputs) {
            assert.ok(
                drawn.axisTitles.includes(`|L| at ${name} [dB]`),
                `no Bode plot of the loop at ${name}`,
            );
            assert.ok(drawn.axisTitles.includes(`Re L at ${name}`), `no Nyquist plot of the loop at ${name}`);
        }
        assert.ok(drawn.axisTitles.includes(result.design?.time === "discrete" ? "Re z" : "Re s"));
        const crossing = result.margins.inputs.filter((m) => m.crossover_rad_s !== null).length;
        const phaseMargins = drawn.legends.filter((entry) => entry.startsWith("PM ")).length;
        assert.equal(
            phaseMargins,
            crossing,
            "the phase margin is not marked at every loop that crosses |L| = 1",
        );
        if (result.step_info) {
            for (const mark of ["reference", "settling time", "10 % to 90 %"]) {
                const count = drawn.legends.filter((entry) => entry.startsWith(mark)).length;
                const expected =
                    mark === "settling time"
                        ? result.step_info.filter((s) => s.settling_time !== null).length
                        : outputs.length;
                assert.ok(
                    count >= expected,
                    `"${mark}" is marked ${count} times: ${drawn.legends.join(" | ")}`,
                );
            }
        } else {
            const turning = result.measures.filter((m) => m.overshoot !== 0).length;
            const marked = drawn.legends.filter((entry) => entry.startsWith("overshoot ")).length;
            assert.equal(
                marked,
                turning,
                `the overshoot is not marked on every output: ${drawn.legends.join(" | ")}`,
            );
        }
        for (const criterion of result.step_info?.flatMap((s) => s.criteria ?? []) ?? []) {
            const verdict = `${criterion.met ? "✓" : "✗"} ${criterion.criterion.replaceAll("_", " ")}`;
            assert.ok(
                drawn.legends.some((entry) => entry.startsWith(verdict)),
                `the criterion ${verdict} is not marked`,
            );
        }
        // Each input's loop zeros in the pole-zero plot, an open circle a
        // zero, with their legend entry.
        const poleTraces = await drawnPoleTraces();
        for (const loop of result.margins.inputs) {
            const name = `zeros of L at ${loop.input}`;
            const trace = poleTraces.find((t) => t.name === name);
            if (loop.zeros.length === 0) {
                assert.equal(trace, undefined, `${name} drawn, but the loop has none`);
                continue;
            }
            assert.ok(trace, `${name} not drawn: ${poleTraces.map((t) => t.name).join(" | ")}`);
            assert.equal(trace.symbol, "circle-open");
            assert.equal(trace.markers, loop.zeros.length, `the markers of ${name}`);
            assert.ok(drawn.legends.includes(name), `${name} not in the legend`);
        }
        if (result.margins.inputs.some((loop) => loop.zeros.length > 0)) {
            withZeros.push(file);
        }
        if (result.estimator) {
            for (const name of result.names.estimates) {
                assert.ok(drawn.legends.includes(name), `the estimate ${name} is not drawn`);
            }
        }
        await session.page.screenshot({
            path: join(artefacts, file.replace(/\.toml$/, ".png")),
            fullPage: true,
        });
    });
}

test("the loops' zeros were drawn for examples that have them", () => {
    assert.ok(withZeros.length >= 10, `only for ${withZeros.join(", ")}`);
});

test("the page asks for nothing outside the served folder", () => {
    assert.deepEqual(foreign, []);
});
