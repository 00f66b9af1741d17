// The poles and zeros in the complex plane: the poles (x) of the open loop,
// of the closed loop (the loop that runs: with integrators or an estimator,
// theirs too) and, for an estimator, its own; the zeros (o, as the
// toolboxes' pzmap draws them) of each input's loop, broken there with the
// other loops closed (margins.inputs[i].zeros); s for a continuous design
// with the imaginary axis, z for a discrete one with the unit circle. Each
// pole's hover text is its mode: ωn, ζ and the states it lives in most.
import { complex, figure, number } from "./format.js";
import { Plotly, axis, config, layout, newFigure, plain } from "./plot_common.js";

// The zeros' colours, one per input: none of the poles' grey, red and blue.
const zeroColours = ["#2ca02c", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2", "#17becf", "#bcbd22"];

function modeText(mode) {
    const states = mode.dominant_states
        .map((d) => `${plain(d.state)} ${number(100 * d.share, 3)} %`)
        .join(", ");
    return `${complex(mode.pole)}<br>ωn ${number(mode.wn)} rad/s, ζ ${number(mode.zeta)}<br>${states}`;
}

function poleTrace(name, poles, texts, symbol, colour, size = 11) {
    return {
        x: poles.map((p) => figure(p[0])),
        y: poles.map((p) => figure(p[1])),
        text: texts,
        hovertemplate: "%{text}<extra>" + name + "</extra>",
        mode: "markers",
        name,
        marker: { symbol, color: colour, size, line: { width: 2, color: colour } },
    };
}

export function drawPoles(container, result) {
    const discrete = result.design?.time === "discrete";
    const variable = discrete ? "z" : "s";
    const open = result.modes.open_loop;
    const closed = result.modes.closed_loop;
    const traces = [
        poleTrace(
            "open loop",
            open.map((m) => m.pole),
            open.map(modeText),
            "x-thin",
            "#7f7f7f",
            12,
        ),
        poleTrace(
            result.estimator
                ? "closed loop (LQG)"
                : result.tracking?.integral
                  ? "closed loop, with integrators"
                  : "closed loop",
            closed.map((m) => m.pole),
            closed.map(modeText),
            "x",
            "#d62728",
        ),
    ];
    if (result.estimator) {
        const poles = result.estimator.poles;
        traces.push(
            poleTrace("estimator, A − L·C_m", poles, poles.map(complex), "x-open", "#1f77b4", 12),
        );
    }
    result.margins?.inputs.forEach((loop, i) => {
        const zeros = loop.zeros ?? [];
        if (zeros.length === 0) {
            return;
        }
        const name = `zeros of L at ${plain(loop.input)}`;
        const colour = zeroColours[i % zeroColours.length];
        traces.push(poleTrace(name, zeros, zeros.map(complex), "circle-open", colour, 12));
    });
    const shapes = discrete
        ? [
              {
                  type: "circle",
                  x0: -1,
                  x1: 1,
                  y0: -1,
                  y1: 1,
                  xref: "x",
                  yref: "y",
                  line: { color: "#888888", width: 1 },
              },
          ]
        : [
              {
                  type: "line",
                  x0: 0,
                  x1: 0,
                  y0: 0,
                  y1: 1,
                  xref: "x",
                  yref: "y domain",
                  line: { color: "#888888", width: 1 },
              },
          ];
    const figureLayout = layout({
        title: {
            text: discrete
                ? `Poles and zeros in the z-plane (T = ${number(result.design.sample_time)} s) and the unit circle`
                : "Poles and zeros in the s-plane",
            x: 0.01,
            xanchor: "left",
        },
        height: 460,
        xaxis: axis(`Re ${variable}`, { zeroline: true, zerolinecolor: "#cccccc" }),
        yaxis: axis(`Im ${variable}`, {
            scaleanchor: "x",
            scaleratio: 1,
            zeroline: true,
            zerolinecolor: "#cccccc",
        }),
        shapes,
        legend: { x: 1, xanchor: "right", y: 1, bgcolor: "rgba(255,255,255,0.8)" },
    });
    if (discrete) {
        // The unit circle in full, and every pole and zero.
        const reach =
            Math.max(1.1, ...traces.flatMap((t) => t.x.concat(t.y).map(Math.abs)).filter(Number.isFinite)) *
            1.05;
        figureLayout.xaxis.range = [-reach, reach];
        figureLayout.yaxis.range = [-reach, reach];
    }
    Plotly.newPlot(newFigure(container, "plot poles"), traces, figureLayout, config);
}
