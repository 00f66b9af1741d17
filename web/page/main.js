// The page: the design file in the editor, run by the program in a worker
// on Run, Ctrl+Enter or a moment after each change; its verified result
// beside it and its plots below, or its error marked in the editor.
//
// What a test or a script reads: #result-json holds the result that
// `aircraft_lqr --format json` writes, #result-error the message of a
// failure (the program's, without its name), #result-text the text report
// once shown; the body's data-state is "done" when the file on screen has
// run, data-status its exit status, data-milliseconds the program's time;
// window.aircraftLqrEditor is the editor's CodeMirror view.
// The file comes from the URL's fragment #toml=<the file, percent-encoded>
// (docs/browser.md), or is an example.
import { createDesigner } from "./designer.js";
import { createEditor, errorPosition } from "./editor.js";
import { builtInResult, reportText } from "./built_in.js";
import { showBuiltInSummary, showSummary } from "./summary.js";
import { drawResponse } from "./response_plots.js";
import { drawPoles } from "./pole_plots.js";
import { drawLoops } from "./loop_plots.js";
import { Plotly } from "./plot_common.js";

const $ = (id) => document.getElementById(id);
const firstExample = "cart_pole.toml";
const pauseBeforeRun = 600;

const designer = createDesigner();
const examples = new Map();
const editor = createEditor($("editor"), { onChange: changed, onRun: () => run() });
window.aircraftLqrEditor = editor.view;
let shown = null; // {text, source, json} of the design on screen, or {builtIn: bytes}
let results = new Map(); // format -> Promise of the bytes of the design on screen
let pause = null;

function setState(state, status = "", milliseconds = "") {
    document.body.dataset.state = state;
    document.body.dataset.status = status;
    document.body.dataset.milliseconds = milliseconds;
}

function source() {
    return $("source").value.trim() || "design.toml";
}

function fragmentOf(text) {
    return `#toml=${encodeURIComponent(text)}`;
}

function changed() {
    $("share").href = fragmentOf(editor.text());
    const example = examples.get($("example").value);
    if (example !== undefined && example !== editor.text()) {
        $("example").value = "";
    }
    clearTimeout(pause);
    if ($("run-on-change").checked) {
        pause = setTimeout(() => run(), pauseBeforeRun);
    }
}

function clearPlots() {
    for (const box of document.querySelectorAll(".plot-group .plot")) {
        Plotly.purge(box);
    }
    for (const group of document.querySelectorAll(".plot-group")) {
        group.replaceChildren();
    }
}

function setDownloads(builtIn) {
    $("download-text").disabled = false;
    $("download-json").disabled = builtIn;
    $("download-csv").disabled = builtIn;
}

function showDesign(text, name, json, milliseconds) {
    const result = JSON.parse(json);
    $("result-json").textContent = json;
    $("result-error").textContent = "";
    $("result-text").textContent = "";
    editor.markError(null);
    document.querySelector("main").classList.remove("stale");
    showSummary($("summary"), result);
    clearPlots();
    drawResponse($("response-plots"), result);
    drawPoles($("pole-plots"), result);
    drawLoops($("loop-plots"), result);
    const v = result.verification;
    $("status").textContent =
        `Verified (${v.method}), designed and run in ${milliseconds.toFixed(0)} ms in this browser.`;
    setDownloads(false);
    if ($("report-details").open) {
        showReport();
    }
}

function showFailure(message, name, status) {
    $("result-error").textContent = message;
    $("result-json").textContent = "";
    const position = errorPosition(message, name);
    editor.markError(position);
    document.querySelector("main").classList.add("stale");
    const where = position.line ? ` (line ${position.line}, column ${position.column})` : "";
    $("status").textContent =
        status === 2
            ? `The file is not a valid design file${where}; the plots are the last file's.`
            : "No verified design; the plots are the last file's.";
    $("download-text").disabled = $("download-json").disabled = $("download-csv").disabled = true;
}

async function run() {
    clearTimeout(pause);
    const text = editor.text();
    const name = source();
    setState("running");
    $("status").textContent = "Designing…";
    const answer = await designer.design(text, name, "json", true);
    if (answer.superseded) {
        return;
    }
    shown = { text, source: name };
    results = new Map([["json", Promise.resolve(answer.bytes)]]);
    const message = new TextDecoder().decode(answer.bytes);
    if (answer.status === 0) {
        showDesign(text, name, message, answer.milliseconds);
    } else {
        showFailure(message, name, answer.status);
    }
    setState(text === editor.text() ? "done" : "stale", answer.status, answer.milliseconds);
}

async function runBuiltIn() {
    clearTimeout(pause);
    setState("running");
    const answer = await designer.builtIn();
    shown = { builtIn: answer.bytes };
    results = new Map([["text", Promise.resolve(answer.bytes)]]);
    $("result-json").textContent = "";
    $("result-error").textContent = answer.status === 0 ? "" : reportText(answer.bytes);
    editor.markError(null);
    if (answer.status === 0) {
        const text = reportText(answer.bytes);
        const result = builtInResult(text);
        document.querySelector("main").classList.remove("stale");
        showBuiltInSummary($("summary"), result);
        clearPlots();
        drawResponse($("response-plots"), result);
        $("result-text").textContent = text;
        $("report-details").open = true;
        $("status").textContent =
            "The built-in aircraft's report, the program's without a design file (the file in " +
            `the editor is not used), written in ${answer.milliseconds.toFixed(0)} ms.`;
        setDownloads(true);
    }
    setState("done", answer.status, answer.milliseconds);
}

// The bytes of the design on screen in format, run once and kept.
function resultBytes(format) {
    if (!results.has(format)) {
        results.set(
            format,
            designer.design(shown.text, shown.source, format).then((answer) => answer.bytes),
        );
    }
    return results.get(format);
}

async function showReport() {
    if (shown && !shown.builtIn && $("result-json").textContent) {
        $("result-text").textContent = new TextDecoder().decode(await resultBytes("text"));
    }
}

async function download(format) {
    const bytes = await resultBytes(format);
    const stem = shown.builtIn ? "aircraft_lqr_built_in" : shown.source.replace(/\.toml$/, "");
    const suffix = { text: ".txt", json: ".json", csv: ".csv" }[format];
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.download = stem + suffix;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function openExample(file) {
    $("example").value = file;
    $("source").value = file;
    editor.setText(examples.get(file));
    $("share").href = fragmentOf(editor.text());
    history.replaceState(null, "", location.pathname);
    run();
}

// The design file of the URL's fragment, or null.
function fragmentFile() {
    const found = /^#toml=(.*)$/s.exec(location.hash);
    if (!found) {
        return null;
    }
    try {
        return decodeURIComponent(found[1]);
    } catch {
        return null;
    }
}

function openFragment() {
    const text = fragmentFile();
    if (text === null) {
        return false;
    }
    $("example").value = "";
    $("source").value = "design.toml";
    editor.setText(text);
    $("share").href = fragmentOf(text);
    run();
    return true;
}

// Every example is read at the start, so that the page needs nothing more
// from its server once it has loaded.
async function loadExamples() {
    const index = await (await fetch("examples/index.json")).json();
    const texts = await Promise.all(index.map(async ({ file }) => (await fetch(`examples/${file}`)).text()));
    index.forEach(({ file, title }, i) => {
        examples.set(file, texts[i]);
        const option = document.createElement("option");
        option.value = file;
        option.textContent = `${file.replace(/\.toml$/, "")}: ${title}`;
        $("example").append(option);
    });
}

async function start() {
    $("run").addEventListener("click", () => run());
    $("built-in").addEventListener("click", () => runBuiltIn());
    $("example").addEventListener("change", () => $("example").value && openExample($("example").value));
    $("source").addEventListener("change", () => run());
    $("report-details").addEventListener("toggle", () => $("report-details").open && showReport());
    for (const format of ["text", "json", "csv"]) {
        $(`download-${format}`).addEventListener("click", () => download(format));
    }
    $("share").addEventListener("click", async (event) => {
        event.preventDefault();
        history.replaceState(null, "", fragmentOf(editor.text()));
        await navigator.clipboard?.writeText(location.href).catch(() => {});
        $("status").textContent = "The link to this design is in the address bar (and copied).";
    });
    window.addEventListener("hashchange", openFragment);
    await loadExamples();
    if (!openFragment()) {
        openExample(firstExample);
    }
}

start().catch((error) => {
    $("status").textContent = `The page could not start: ${error.message}`;
    setState("failed");
});
