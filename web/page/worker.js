// The page's worker: the program's WebAssembly module (web/design_module.cpp),
// run away from the page so that the page answers while a design runs.
//
// A message {id, kind: "design", text, source, format} asks for the result
// of a design file in format "text", "json" or "csv"; {id, kind: "built-in"}
// for the built-in aircraft's report. The answer is {id, status, bytes,
// milliseconds}: the program's exit status, the result's bytes (the
// one-line message when status is not 0) and the time the module took.
// After a failure of the module (status -1) the module may be unusable:
// the page starts a new worker.
import createDesignModule from "./aircraft_lqr_page.mjs";

const formats = { text: 0, json: 1, csv: 2 };
const modulePromise = createDesignModule();

// A string as UTF-8 bytes in the module's memory, with a terminating NUL,
// for call(pointer, size); the memory is freed after.
function withBytes(module, text, call) {
    const bytes = new TextEncoder().encode(text);
    const pointer = module._malloc(bytes.length + 1);
    try {
        module.HEAPU8.set(bytes, pointer);
        module.HEAPU8[pointer + bytes.length] = 0;
        return call(pointer, bytes.length);
    } finally {
        module._free(pointer);
    }
}

function run(module, request) {
    if (request.kind === "built-in") {
        return module._aircraft_lqr_built_in_report();
    }
    return withBytes(module, request.text, (text, size) =>
        withBytes(module, request.source, (source) =>
            module._aircraft_lqr_design(text, size, source, formats[request.format]),
        ),
    );
}

// A failure of the module itself (not of the design: the program reports
// those) is answered with status -1 and its message.
self.onmessage = async ({ data: request }) => {
    try {
        const module = await modulePromise;
        const started = performance.now();
        const status = run(module, request);
        const milliseconds = performance.now() - started;
        const data = module._aircraft_lqr_result_data();
        const bytes = module.HEAPU8.slice(data, data + module._aircraft_lqr_result_size());
        self.postMessage({ id: request.id, status, bytes, milliseconds }, [bytes.buffer]);
    } catch (error) {
        const bytes = new TextEncoder().encode(`the page's program failed: ${error.message ?? error}`);
        self.postMessage({ id: request.id, status: -1, bytes, milliseconds: 0 }, [bytes.buffer]);
    }
};
