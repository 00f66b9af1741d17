// The time response: the states (each with its estimate dashed beside it
// for an estimator), the inputs, the integrators of integral action, each
// in a panel of its own under its name; and each output in a plot of its
// own with its measures marked: for a regulator's run the overshoot sample,
// the ±5 % band and the settling time (docs/built-in-report.md); for a step
// of the reference ([tracking]) the reference, the settling band, the 10 %
// and 90 % levels of the rise, the settling time and peak, and the limits
// of the criteria, met or not.
import { number } from "./format.js";
import { Plotly, axis, band, colourOf, config, horizontalLine,
    layout, legendEntry, markColours, newFigure, plain, verticalLine } from "./plot_common.js";

// Beyond this many panels the columns share one plot.
const mostPanels = 16;

function gridShape(count) {
    const columns = count <= 2 ? count : count <= 4 ? 2 : count <= 9 ? 3 : 4;
    return { rows: Math.ceil(count / columns), columns };
}

// panels: [{name, lines: [{name, y, colour, dash}]}], one subplot each,
// titled by its name on the y axis.
function drawPanels(container, title, time, panels) {
    if (panels.length === 0) {
        return;
    }
    if (panels.length > mostPanels) {
        panels = [{ name: title.toLowerCase(), lines: panels.flatMap((p) => p.lines) }];
    }
    const { rows, columns } = gridShape(panels.length);
    const traces = [];
    const figureLayout = layout({
        title: { text: title, x: 0.01, xanchor: "left" },
        grid: { rows, columns, pattern: "independent", roworder: "top to bottom", ygap: 0.28, xgap: 0.18 },
        height: 90 + 210 * rows,
        showlegend: panels.some((p) => p.lines.length > 1),
    });
    panels.forEach((panel, k) => {
        const suffix = k === 0 ? "" : String(k + 1);
        for (const line of panel.lines) {
            traces.push({
                x: time,
                y: line.y,
                name: plain(line.name),
                xaxis: `x${suffix}`,
                yaxis: `y${suffix}`,
                mode: "lines",
                line: { color: line.colour, dash: line.dash ?? "solid", width: 1.6 },
            });
        }
        const lastRow = Math.floor(k / columns) === rows - 1 || k + columns >= panels.length;
        figureLayout[`xaxis${suffix}`] = axis(lastRow ? "time t [s]" : "");
        figureLayout[`yaxis${suffix}`] = axis(plain(panel.name));
    });
    Plotly.newPlot(newFigure(container), traces, figureLayout, config);
}

// The sample whose output is the overshoot (the first extreme of the run),
// as tools/plot_report finds it: the first one at that distance from the
// steady state before the settling time.
function overshootSample(time, y, m) {
    if (m.overshoot === 0) {
        return -1;
    }
    let last = time.length;
    if (m.settling_time !== 0) {
        const after = time.findIndex((t) => t >= m.settling_time);
        last = after < 0 ? last : after;
    }
    let best = 0;
    for (let i = 0; i < last; ++i) {
        const distance = Math.abs(Math.abs(y[i] - m.steady_state) - m.overshoot);
        if (distance < Math.abs(Math.abs(y[best] - m.steady_state) - m.overshoot)) {
            best = i;
        }
    }
    return best;
}

function regulatorMarks(time, y, m) {
    const traces = [];
    const shapes = [horizontalLine(m.steady_state, "#666666", "solid")];
    const sample = overshootSample(time, y, m);
    if (sample >= 0) {
        const width = 0.05 * m.overshoot;
        shapes.push(band(m.steady_state - width, m.steady_state + width, markColours.band));
        traces.push(legendEntry(`±5 % band: ±${number(width, 3)}`, markColours.band, "solid", "lines"));
        traces.push({
            x: [time[sample]],
            y: [y[sample]],
            mode: "markers",
            name: `overshoot ${number(m.overshoot)} at t = ${number(time[sample])} s`,
            marker: { color: markColours.overshoot, size: 10 },
        });
        if (m.settling_time !== 0) {
            shapes.push(verticalLine(m.settling_time, markColours.settling, "dash"));
            traces.push(
                legendEntry(`settling time ${number(m.settling_time)} s`, markColours.settling, "dash"),
            );
        }
    }
    return { traces, shapes };
}

// The limit of a criterion as a line: a level for the overshoot, a time for
// the rise and the settling, the band of the steady-state error.
function criterionMarks(c, y0, r, marks) {
    const colour = c.met ? markColours.met : markColours.notMet;
    const verdict = `${c.met ? "✓" : "✗"} ${c.criterion.replaceAll("_", " ")} ≤ ${number(c.limit)}`;
    const step = r - y0;
    if (c.criterion === "overshoot_percent") {
        marks.shapes.push(horizontalLine(y0 + (1 + c.limit / 100) * step, colour, "dashdot"));
    } else if (c.criterion === "rise_time" || c.criterion === "settling_time") {
        marks.shapes.push(verticalLine(c.limit, colour, "dashdot"));
    } else if (c.criterion === "steady_state_error_percent") {
        const width = (c.limit / 100) * Math.abs(step);
        marks.shapes.push(horizontalLine(r + width, colour, "dot"), horizontalLine(r - width, colour, "dot"));
    } else {
        return;
    }
    marks.traces.push(
        legendEntry(verdict, colour, c.criterion === "steady_state_error_percent" ? "dot" : "dashdot"),
    );
}

function trackingMarks(time, y, reference, s) {
    const y0 = y[0];
    const r = reference[reference.length - 1];
    const width = s.threshold * Math.abs(r - y0);
    const marks = {
        traces: [
            {
                x: time,
                y: reference,
                mode: "lines",
                name: `reference ${number(r)}`,
                line: { color: markColours.reference, dash: "dash", width: 1.2 },
            },
            legendEntry(`±${number(100 * s.threshold)} % band`, markColours.band),
        ],
        shapes: [band(r - width, r + width, markColours.band)],
    };
    const rise = s.rise_time === null ? "never reaches 90 %" : `${number(s.rise_time)} s`;
    for (const level of [0.1, 0.9]) {
        marks.shapes.push(horizontalLine(y0 + level * (r - y0), markColours.rise, "dot"));
    }
    marks.traces.push(legendEntry(`10 % to 90 %: rise time ${rise}`, markColours.rise, "dot"));
    if (s.settling_time !== null) {
        marks.shapes.push(verticalLine(s.settling_time, markColours.settling, "dash"));
        marks.traces.push(
            legendEntry(`settling time ${number(s.settling_time)} s`, markColours.settling, "dash"),
        );
    }
    if (s.peak !== null && s.peak_time !== null) {
        marks.traces.push({
            x: [s.peak_time],
            y: [y0 + s.peak],
            mode: "markers",
            name: `peak ${number(s.peak)} at t = ${number(s.peak_time)} s (overshoot ${number(s.overshoot_percent)} %)`,
            marker: { color: markColours.overshoot, size: 10 },
        });
    }
    for (const c of s.criteria ?? []) {
        criterionMarks(c, y0, r, marks);
    }
    return marks;
}

function drawOutput(container, result, k) {
    const name = result.names.outputs[k];
    const time = result.response.time;
    const y = result.response[name];
    const s = result.step_info?.[k];
    const marks = s
        ? trackingMarks(time, y, result.response[result.tracking.columns.references[k]], s)
        : regulatorMarks(time, y, result.measures[k]);
    const traces = [
        { x: time, y, mode: "lines", name: plain(name), line: { color: "#1f77b4", width: 2 } },
        ...marks.traces,
    ];
    const figureLayout = layout({
        title: {
            text: `Output ${plain(name)}${s ? ": step of the reference" : ""}`,
            x: 0.01,
            xanchor: "left",
        },
        height: 360,
        xaxis: axis("time t [s]"),
        yaxis: axis(plain(name)),
        shapes: marks.shapes,
        legend: { font: { size: 11 }, x: 1.02, xanchor: "left", y: 1, yanchor: "top" },
    });
    Plotly.newPlot(newFigure(container, "plot output"), traces, figureLayout, config);
}

export function drawResponse(container, result) {
    const { states, inputs, outputs, estimates } = result.names;
    const response = result.response;
    const time = response.time;
    drawPanels(
        container,
        estimates ? "States and their estimates (dashed)" : "States",
        time,
        states.map((name, i) => ({
            name,
            lines: [
                { name, y: response[name], colour: colourOf(i) },
                estimates
                    ? { name: estimates[i], y: response[estimates[i]], colour: colourOf(i), dash: "dash" }
                    : null,
            ].filter(Boolean),
        })),
    );
    drawPanels(
        container,
        "Inputs",
        time,
        inputs.map((name, i) => ({
            name,
            lines: [{ name, y: response[name], colour: colourOf(states.length + i) }],
        })),
    );
    const integrators = result.tracking?.columns.integrators ?? [];
    drawPanels(
        container,
        "Integrators of the output errors",
        time,
        integrators.map((name, i) => ({
            name,
            lines: [{ name, y: response[name], colour: colourOf(i + 5) }],
        })),
    );
    outputs.forEach((_, k) => drawOutput(container, result, k));
}
