// The loop broken at each input, the others closed, as the result's margins
// sample it (margins.inputs[i].loop_response, docs/margins.md): its Bode
// plot (magnitude and phase) and its Nyquist plot, with the margins marked
// as tools/plot_report marks them: the gain crossover and the phase margin,
// the critical gains of the gain margins, the point −1 and the unit circle.
import { figure, number } from "./format.js";
import { Plotly, axis, config, horizontalLine, layout,
    legendEntry, markColours, newFigure, plain, verticalLine } from "./plot_common.js";

// The phase in degrees, continuous along the frequencies (numpy's unwrap).
function unwrappedPhase(re, im) {
    const phase = [];
    let turns = 0;
    let previous = null;
    for (let i = 0; i < re.length; ++i) {
        const angle = (Math.atan2(im[i], re[i]) * 180) / Math.PI;
        if (previous !== null) {
            turns += Math.round((previous - angle) / 360);
        }
        previous = angle;
        phase.push(angle + 360 * turns);
    }
    return phase;
}

// The value at x of the curve ys over xs, linear in log x.
function atLogFrequency(xs, ys, x) {
    const i = xs.findIndex((w) => w >= x);
    if (i <= 0) {
        return ys[Math.max(i, 0)];
    }
    const f = (Math.log(x) - Math.log(xs[i - 1])) / (Math.log(xs[i]) - Math.log(xs[i - 1]));
    return ys[i - 1] + f * (ys[i] - ys[i - 1]);
}

// The Nyquist plot widens to show a critical point up to this far out.
const farthestCritical = 20;

function marginText(value, unit) {
    const x = figure(value);
    return Number.isFinite(x) ? `${number(x, 4)}${unit}` : Number.isNaN(x) ? "none" : x > 0 ? "∞" : "−∞";
}

function drawLoop(container, loop) {
    const input = plain(loop.input);
    const { frequency_rad_s: w, real, imag } = loop.loop_response;
    const re = real.map(figure);
    const im = imag.map(figure);
    const magnitude = re.map((x, i) => 20 * Math.log10(Math.hypot(x, im[i])));
    const phase = unwrappedPhase(re, im);
    const pm = figure(loop.phase_margin_deg);
    const crossover = figure(loop.crossover_rad_s);
    const bode = { x: "x", y: "y" };
    const arg = { x: "x2", y: "y2" };
    const traces = [
        {
            x: w,
            y: magnitude,
            mode: "lines",
            name: "|L(jω)|",
            line: { color: "#1f77b4", width: 1.8 },
            showlegend: false,
        },
        {
            x: w,
            y: phase,
            xaxis: "x2",
            yaxis: "y2",
            mode: "lines",
            name: "arg L(jω)",
            line: { color: "#1f77b4", width: 1.8 },
            showlegend: false,
        },
        {
            x: re,
            y: im,
            xaxis: "x3",
            yaxis: "y3",
            mode: "lines",
            name: "L(jω), ω > 0",
            line: { color: "#1f77b4", width: 1.8 },
        },
        {
            x: re,
            y: im.map((v) => -v),
            xaxis: "x3",
            yaxis: "y3",
            mode: "lines",
            name: "ω < 0",
            line: { color: "#1f77b4", width: 1, dash: "dot" },
        },
        {
            x: [-1],
            y: [0],
            xaxis: "x3",
            yaxis: "y3",
            mode: "markers",
            name: "−1",
            marker: {
                symbol: "cross-thin",
                size: 14,
                color: "#d62728",
                line: { width: 2, color: "#d62728" },
            },
        },
    ];
    const shapes = [
        horizontalLine(0, "#666666", "solid", bode),
        {
            type: "circle",
            x0: -1,
            x1: 1,
            y0: -1,
            y1: 1,
            xref: "x3",
            yref: "y3",
            line: { color: "#aaaaaa", width: 1 },
        },
    ];
    const annotations = [];
    if (Number.isFinite(crossover) && Number.isFinite(pm)) {
        const at = atLogFrequency(w, phase, crossover);
        const below = -180 + 360 * Math.round((at + 180 - pm) / 360);
        const label = `PM ${number(pm, 4)}° at ${number(crossover, 4)} rad/s`;
        shapes.push(
            verticalLine(crossover, markColours.margin, "dash", bode),
            verticalLine(crossover, markColours.margin, "dash", arg),
        );
        shapes.push(horizontalLine(below, "#666666", "solid", arg));
        annotations.push({
            x: Math.log10(crossover),
            y: below + pm,
            ax: Math.log10(crossover),
            ay: below,
            xref: "x2",
            yref: "y2",
            axref: "x2",
            ayref: "y2",
            showarrow: true,
            arrowhead: 2,
            arrowside: "end+start",
            arrowcolor: markColours.margin,
            arrowwidth: 1.6,
            text: "",
        });
        const angle = (pm * Math.PI) / 180;
        traces.push({
            x: [-Math.cos(angle)],
            y: [-Math.sin(angle)],
            xaxis: "x3",
            yaxis: "y3",
            mode: "markers",
            name: label,
            marker: { color: markColours.margin, size: 10 },
        });
    }
    let reach = 3;
    for (const [value, frequency, name] of [
        [loop.gain_margin_lower_db, loop.lower_gain_frequency_rad_s, "lower"],
        [loop.gain_margin_upper_db, loop.upper_gain_frequency_rad_s, "upper"],
    ]) {
        const db = figure(value);
        if (!Number.isFinite(db)) {
            continue;
        }
        const critical = -(10 ** (-db / 20));
        if (Math.abs(critical) <= farthestCritical) {
            reach = Math.max(reach, 1.2 * Math.abs(critical));
            traces.push({
                x: [critical],
                y: [0],
                xaxis: "x3",
                yaxis: "y3",
                mode: "markers",
                name: `${name} GM ${number(db, 4)} dB`,
                marker: { symbol: "square", color: markColours.gainMargin, size: 9 },
            });
        } else {
            // The view around −1 is what the margins are about.
            traces.push(
                legendEntry(
                    `${name} GM ${number(db, 4)} dB: at ${number(critical, 3)}, off the plot`,
                    markColours.gainMargin,
                    "solid",
                    "markers",
                    "square",
                ),
            );
        }
        const f = figure(frequency);
        if (Number.isFinite(f) && f > 0) {
            shapes.push(
                verticalLine(f, markColours.gainMargin, "dot", bode),
                verticalLine(f, markColours.gainMargin, "dot", arg),
            );
            annotations.push({
                x: Math.log10(f),
                y: 0,
                ax: Math.log10(f),
                ay: -db,
                xref: "x",
                yref: "y",
                axref: "x",
                ayref: "y",
                showarrow: true,
                arrowhead: 2,
                arrowside: "end+start",
                arrowcolor: markColours.gainMargin,
                arrowwidth: 1.6,
                text: "",
            });
        }
    }
    traces.push(
        legendEntry("phase crossover: gain margin", markColours.gainMargin, "dot"),
        legendEntry("gain crossover: phase margin", markColours.margin, "dash"),
    );
    const figureLayout = layout({
        title: {
            text:
                `Loop at ${input}: PM ${marginText(pm, "°")}, ` +
                `GM ${marginText(loop.gain_margin_lower_db, " dB")} / ${marginText(loop.gain_margin_upper_db, " dB")}, ` +
                `delay margin ${marginText(loop.delay_margin_s, " s")}`,
            x: 0.01,
            xanchor: "left",
        },
        height: 520,
        xaxis: axis("", {
            type: "log",
            dtick: 1,
            domain: [0, 0.52],
            anchor: "y",
            matches: "x2",
            showticklabels: false,
        }),
        yaxis: axis(`|L| at ${input} [dB]`, { domain: [0.55, 1] }),
        xaxis2: axis("ω [rad/s]", { type: "log", dtick: 1, domain: [0, 0.52], anchor: "y2" }),
        yaxis2: axis(`arg L at ${input} [°]`, { domain: [0, 0.45] }),
        xaxis3: axis(`Re L at ${input}`, { domain: [0.62, 1], anchor: "y3", range: [-reach, reach] }),
        yaxis3: axis(`Im L at ${input}`, {
            domain: [0, 1],
            anchor: "x3",
            range: [-reach, reach],
            scaleanchor: "x3",
            scaleratio: 1,
        }),
        shapes,
        annotations,
        legend: { x: 1, xanchor: "right", y: 1, bgcolor: "rgba(255,255,255,0.8)", font: { size: 10 } },
    });
    Plotly.newPlot(newFigure(container, "plot loop"), traces, figureLayout, config);
}

export function drawLoops(container, result) {
    for (const loop of result.margins.inputs) {
        drawLoop(container, loop);
    }
}
