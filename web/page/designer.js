// The page's side of the worker (worker.js) that runs the program: one
// request at a time, and of the requests that wait only the newest design,
// since a design superseded by a later change of the file is not worth its
// time. The results are kept: {status, bytes, milliseconds}.
export function createDesigner() {
    let worker = null;
    let next = 1;
    let running = null;
    const waiting = [];
    const answers = new Map();

    // A worker of its own for the module, and a new one after the module
    // failed (status -1), whose memory may be left in any state.
    function spawn() {
        worker?.terminate();
        worker = new Worker(new URL("worker.js", import.meta.url), { type: "module" });
        worker.onmessage = ({ data }) => {
            answers.get(data.id)(data);
            answers.delete(data.id);
            running = null;
            if (data.status === -1) {
                spawn();
            }
            start();
        };
    }
    spawn();

    function start() {
        if (running || waiting.length === 0) {
            return;
        }
        running = waiting.shift();
        worker.postMessage(running.request);
    }

    // The request's answer; a design that a newer one replaces before it
    // starts is answered {superseded: true}.
    function ask(request) {
        const id = next++;
        return new Promise((resolve) => {
            if (request.kind === "design" && request.newest) {
                for (const old of waiting.filter((w) => w.request.newest)) {
                    waiting.splice(waiting.indexOf(old), 1);
                    answers.get(old.request.id)({ superseded: true });
                    answers.delete(old.request.id);
                }
            }
            answers.set(id, resolve);
            waiting.push({ request: { ...request, id } });
            start();
        });
    }

    return {
        // The result of the design file text in format "text", "json" or
        // "csv"; newest: true when only the latest of such requests counts.
        design: (text, source, format, newest = false) =>
            ask({ kind: "design", text, source, format, newest }),
        builtIn: () => ask({ kind: "built-in" }),
    };
}
