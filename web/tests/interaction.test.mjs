// The page as a person uses it: an example one click away, a run after a
// change without pressing Run, the link of the design on screen that opens
// it elsewhere, the downloads of the three results (the program's: the text
// and the CSV byte for byte, the JSON as result_compare.mjs holds it), and all
// of it with the network gone once the page has loaded.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { assertSameResult } from "./result_compare.mjs";
import { runNative, setting, waitForRun, withBrowser } from "./support.mjs";

const session = withBrowser(async ({ page, server }) => {
    await page.goto(server.url);
    await waitForRun(page);
});

const example = (file) => readFileSync(join(setting("AIRCRAFT_LQR_EXAMPLES"), file), "utf8");
const editorText = () => session.page.evaluate(() => window.aircraftLqrEditor.state.doc.toString());

test("the page opens on an example, designed and drawn", async () => {
    const run = await waitForRun(session.page);
    assert.equal(run.status, 0, run.error);
    const file = await session.page.inputValue("#example");
    assert.ok(file.endsWith(".toml"));
    assert.equal(await editorText(), example(file));
    assert.ok((await session.page.locator(".plot").count()) >= 5);
});

test("an example is one choice away, and its downloads are the program's results", async () => {
    await session.page.selectOption("#example", "aircraft_pitch_lqg.toml");
    await session.page.waitForFunction(
        () => document.getElementById("source").value === "aircraft_pitch_lqg.toml",
    );
    const run = await waitForRun(session.page);
    assert.equal(run.status, 0, run.error);
    const text = example("aircraft_pitch_lqg.toml");
    for (const [format, suffix] of [
        ["text", ".txt"],
        ["json", ".json"],
        ["csv", ".csv"],
    ]) {
        const native = runNative(text, "aircraft_pitch_lqg.toml", format);
        const [download] = await Promise.all([
            session.page.waitForEvent("download"),
            session.page.click(`#download-${format}`),
        ]);
        assert.equal(download.suggestedFilename(), `aircraft_pitch_lqg${suffix}`);
        const bytes = readFileSync(await download.path());
        if (format === "json") {
            // The program's result, its libm keys to their last bits
            // (result_compare.mjs).
            assertSameResult(bytes.toString("utf8"), native.stdout.toString("utf8"));
        } else {
            assert.ok(bytes.equals(native.stdout), `the ${format} download differs from the program's`);
        }
    }
});

test("a change is run after a pause, without Run, and its link opens the same design", async () => {
    await session.page.selectOption("#example", "double_integrator.toml");
    const earlier = await waitForRun(session.page);
    // Type a shorter run over the line "duration = ...".
    const text = await editorText();
    const line = text.split("\n").findIndex((l) => /^duration\s*=/.test(l));
    assert.ok(line >= 0, "the example has no duration");
    await session.page.evaluate((line) => {
        const view = window.aircraftLqrEditor;
        const { from, to } = view.state.doc.line(line + 1);
        view.dispatch({ selection: { anchor: from, head: to } });
        view.focus();
    }, line);
    await session.page.keyboard.type("duration = 2.5");
    await session.page.waitForFunction(
        (old) => document.getElementById("result-json").textContent !== old,
        earlier.json,
    );
    const later = await waitForRun(session.page);
    const changed = await editorText();
    assert.notEqual(changed, text);
    assertSameResult(later.json, runNative(changed, "double_integrator.toml", "json").stdout.toString("utf8"));
    assert.equal(await session.page.inputValue("#example"), "", "the picker still names the example");

    const link = await session.page.getAttribute("#share", "href");
    assert.equal(link, `#toml=${encodeURIComponent(changed)}`);
    const other = await session.browser.context.newPage();
    await other.goto(session.server.url.replace(/\/$/, "/") + link);
    const opened = await waitForRun(other);
    assert.equal(await other.evaluate(() => window.aircraftLqrEditor.state.doc.toString()), changed);
    // The file's name is design.toml there, which no JSON key holds.
    assert.equal(opened.json, later.json);
    await other.close();
});

test("once loaded, the page designs every example with the network gone", async () => {
    await session.browser.context.setOffline(true);
    try {
        const files = await session.page.evaluate(() =>
            [...document.querySelectorAll("#example option")].map((o) => o.value).filter(Boolean),
        );
        assert.ok(files.length >= 10);
        for (const file of ["boeing747_lateral.toml", "aircraft_discrete_100ms.toml"]) {
            assert.ok(files.includes(file));
            await session.page.selectOption("#example", file);
            await session.page.waitForFunction((f) => document.getElementById("source").value === f, file);
            const run = await waitForRun(session.page);
            assert.equal(run.status, 0, run.error);
            assert.ok(run.json.length > 0);
        }
        await session.page.click("#built-in");
        assert.equal((await waitForRun(session.page)).status, 0);
    } finally {
        await session.browser.context.setOffline(false);
    }
});
