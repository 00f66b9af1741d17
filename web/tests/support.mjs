// What the page's browser tests share: the settings CTest gives them, a
// static server of the site on the loopback address, headless Chromium, the
// native program's results, and the page's own results.
//
// The settings (web/CMakeLists.txt): AIRCRAFT_LQR_SITE (the site folder),
// AIRCRAFT_LQR_NODE_MODULES (the page's npm packages), AIRCRAFT_LQR_CHROMIUM,
// AIRCRAFT_LQR_NATIVE_PROGRAM, AIRCRAFT_LQR_EXAMPLES,
// AIRCRAFT_LQR_GOLDEN_REPORT and AIRCRAFT_LQR_ARTEFACTS (where the
// screenshots go).
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";
import { after, before } from "node:test";

export function setting(name) {
    const value = process.env[name];
    if (!value) {
        throw new Error(`${name} is not set: the browser tests run from CTest (web/CMakeLists.txt)`);
    }
    return value;
}

const { chromium } = createRequire(join(setting("AIRCRAFT_LQR_NODE_MODULES"), "tests.js"))("playwright-core");

const contentTypes = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".wasm": "application/wasm",
    ".toml": "text/plain; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
};

// The site on 127.0.0.1 at a port of the system's choice, as any static
// server serves it; every request is recorded, so that a test can see that
// the page asked for nothing else.
export async function serveSite(site) {
    const requests = [];
    const server = createServer((request, response) => {
        const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
        requests.push(path);
        const file = normalize(join(site, path.endsWith("/") ? path + "index.html" : path));
        if (!file.startsWith(normalize(site) + sep)) {
            response.writeHead(403).end();
            return;
        }
        try {
            const body = readFileSync(file);
            response.writeHead(200, {
                "Content-Type": contentTypes[extname(file)] ?? "application/octet-stream",
            });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    return {
        url: `http://127.0.0.1:${server.address().port}/`,
        requests,
        close: () => new Promise((resolve) => server.close(resolve)),
    };
}

// Headless Chromium with a profile of its own that nothing else uses, no
// network of its own (no background requests, updates or sync) and, only
// for root, whom it refuses otherwise, without its sandbox.
export async function launchBrowser() {
    const profile = mkdtempSync(join(tmpdir(), "aircraft-lqr-page-"));
    const asRoot = process.getuid?.() === 0;
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: setting("AIRCRAFT_LQR_CHROMIUM"),
        headless: true,
        chromiumSandbox: !asRoot,
        acceptDownloads: true,
        viewport: { width: 1400, height: 1000 },
        args: [
            "--headless",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
        ],
    });
    return {
        context,
        close: async () => {
            await context.close();
            rmSync(profile, { recursive: true, force: true });
        },
    };
}

// The native program on a design file's text, in a folder of its own where
// the file has the name source, so that its messages name it as the page
// does: {status, stdout (bytes), stderr}.
export function runNative(text, source, format) {
    const folder = mkdtempSync(join(tmpdir(), "aircraft-lqr-native-"));
    try {
        writeFileSync(join(folder, source), text);
        const args = format ? ["--format", format, source] : [source];
        return runProgram(args, folder);
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}

export function runProgram(args, cwd) {
    const run = spawnSync(setting("AIRCRAFT_LQR_NATIVE_PROGRAM"), args, {
        cwd,
        maxBuffer: 1 << 30,
    });
    if (run.error) {
        throw run.error;
    }
    return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString("utf8") };
}

// The page's message of a failure, as the program's on its error stream
// without the program's name.
export function nativeMessage(stderr) {
    return stderr.replace(/^aircraft_lqr: /, "").replace(/\n$/, "");
}

// The page's URL for a design file's text.
export function designUrl(site, text) {
    return `${site}#toml=${encodeURIComponent(text)}`;
}

// Waits until the page has run the file on screen: its result or its error
// is there and it is not running.
export async function waitForRun(page) {
    await page.waitForFunction(() => document.body.dataset.state === "done", null, {
        timeout: 60000,
    });
    return page.evaluate(() => ({
        json: document.getElementById("result-json").textContent,
        error: document.getElementById("result-error").textContent,
        status: Number(document.body.dataset.status),
        milliseconds: Number(document.body.dataset.milliseconds),
    }));
}

// The hooks of a test file: before its tests the site served, a browser
// with one page and then setUp(session), if given; after them all closed.
// Returns {server, browser, page}, filled in once the tests run.
export function withBrowser(setUp = async () => {}) {
    const session = {};
    before(async () => {
        session.server = await serveSite(setting("AIRCRAFT_LQR_SITE"));
        session.browser = await launchBrowser();
        session.page = await session.browser.context.newPage();
        await setUp(session);
    });
    after(async () => {
        await session.browser?.close();
        await session.server?.close();
    });
    return session;
}
