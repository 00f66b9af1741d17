// The verified design beside the file: how it was verified and how well,
// the gain F and the Riccati solution P under the file's names, the
// closed-loop poles, the margins at each input, the measures of the run,
// and what a tracking law or an estimator adds.
import { complex, element, matrixTable, number, table } from "./format.js";

// "value ≤ limit" of a verification figure.
function within(value, limit) {
    return `${number(value, 3)} ≤ ${number(limit, 3)}`;
}

function verification(result) {
    const v = result.verification;
    const discrete = result.design?.time === "discrete";
    const rows = [
        ["method", v.method],
        ["relative residual", within(v.relative_residual, v.residual_limit)],
        ["symmetry of P", within(v.symmetry, v.symmetry_limit)],
        discrete
            ? ["spectral radius", `${number(v.spectral_radius)} < 1 − ${number(v.stability_tolerance, 3)}`]
            : ["spectral abscissa", `${number(v.spectral_abscissa)} < −${number(v.stability_margin, 3)}`],
    ];
    if (v.relative_error_estimate !== undefined) {
        rows.push(["estimated relative error of P", number(v.relative_error_estimate, 3)]);
    }
    if (v.gain_residual !== undefined) {
        rows.push(["gain residual", number(v.gain_residual, 3)]);
    }
    return element(
        "div",
        { class: "verification" },
        table("Verification", ["check", "result"], rows),
        v.accuracy_note ? element("p", { class: "note" }, v.accuracy_note) : null,
    );
}

function poles(result) {
    const discrete = result.design?.time === "discrete";
    const rows = result.closed_loop_poles.map((pole, i) => {
        const row = [complex(pole)];
        if (discrete) {
            row.push(complex(result.closed_loop_poles_s[i]));
        }
        return row;
    });
    return table("Closed-loop poles, A − B·F", discrete ? ["z", "ln(z)/T"] : ["s"], rows);
}

function margins(result) {
    const rows = result.margins.inputs.map((m) => [
        m.input,
        `${number(m.gain_margin_lower_db, 4)} / ${number(m.gain_margin_upper_db, 4)}`,
        m.crossover_rad_s === null
            ? `${number(m.phase_margin_deg, 4)} (|L| never 1)`
            : `${number(m.phase_margin_deg, 4)} at ${number(m.crossover_rad_s, 4)} rad/s`,
        number(m.delay_margin_s, 4),
    ]);
    const r = result.margins.min_return_difference;
    return element(
        "div",
        {},
        table(
            "Loop margins at each input (the others closed)",
            ["input", "gain margin, dB", "phase margin, °", "delay margin, s"],
            rows,
        ),
        element(
            "p",
            { class: "note" },
            `Smallest return difference ${number(r.value, 4)} at ${number(r.frequency_rad_s, 4)} rad/s.`,
        ),
    );
}

function measures(result) {
    if (result.step_info) {
        const rows = result.step_info.map((s) => [
            s.output,
            number(s.rise_time),
            number(s.settling_time),
            number(s.overshoot_percent),
            number(s.steady_state),
        ]);
        const criteria = result.step_info.flatMap((s) =>
            (s.criteria ?? []).map((c) => [
                s.output,
                c.criterion.replaceAll("_", " "),
                number(c.limit),
                number(c.value),
                element("span", { class: c.met ? "met" : "not-met" }, c.met ? "✓ met" : "✗ not met"),
            ]),
        );
        return element(
            "div",
            {},
            table(
                "Step of the reference",
                ["output", "rise time, s", "settling time, s", "overshoot, %", "steady state"],
                rows,
            ),
            criteria.length
                ? table("Criteria", ["output", "criterion", "limit", "value", "verdict"], criteria)
                : null,
        );
    }
    return table(
        "Measures of the run",
        ["output", "overshoot", "steady state", "settling time, s"],
        result.measures.map((m) => [
            m.output,
            number(m.overshoot),
            number(m.steady_state),
            number(m.settling_time),
        ]),
    );
}

function tracking(result) {
    const t = result.tracking;
    if (!t) {
        return null;
    }
    const { states, inputs, outputs } = result.names;
    if (t.integral) {
        return element(
            "div",
            {},
            matrixTable(t.Kx, inputs, states, "Kx of u = −Kx·x − Ki·xi"),
            matrixTable(t.Ki, inputs, t.columns.integrators, "Ki"),
        );
    }
    return matrixTable(t.Nbar, inputs, outputs, "Reference gain N̄ of u = N̄·r − F·x");
}

function estimator(result) {
    const e = result.estimator;
    if (!e) {
        return null;
    }
    const { states, measurements } = result.names;
    return element(
        "div",
        {},
        element("h3", {}, "Estimator"),
        element("p", { class: "note" }, e.form),
        matrixTable(e.L, states, measurements, e.time === "discrete" ? "Predictor gain L" : "Gain L"),
        table(
            "Estimator poles, A − L·C_m",
            [e.time === "discrete" ? "z" : "s"],
            e.poles.map((p) => [complex(p)]),
        ),
        element(
            "p",
            { class: "note" },
            `Separation ${e.separation.holds ? "holds" : "does not hold"}: largest mismatch ` +
                `${number(e.separation.largest_mismatch, 3)} ≤ ${number(e.separation.tolerance, 3)}.`,
        ),
    );
}

function heading(result) {
    const d = result.design;
    const time = d?.time === "discrete" ? `discrete, T = ${number(d.sample_time)} s` : "continuous";
    const { states, inputs, outputs } = result.names;
    return element(
        "h2",
        {},
        "Verified design ",
        element(
            "span",
            {},
            `${time}; ${states.length} states, ${inputs.length} inputs, ${outputs.length} outputs`,
        ),
    );
}

export function showSummary(container, result) {
    const { states, inputs } = result.names;
    const big = states.length > 8;
    const P = matrixTable(result.P, states, states, "Riccati solution P");
    const sections = [
        heading(result),
        verification(result),
        matrixTable(result.F, inputs, states, "Gain F of u = −F·x"),
        big ? element("details", {}, element("summary", {}, "Riccati solution P"), P) : P,
        poles(result),
        tracking(result),
        measures(result),
        margins(result),
        estimator(result),
    ];
    container.replaceChildren(...sections.filter(Boolean));
}

// The built-in aircraft's report has its own summary: its measures.
export function showBuiltInSummary(container, result) {
    const [m] = result.measures;
    container.replaceChildren(
        element("h2", {}, "The built-in aircraft ", element("span", {}, "the program without a design file")),
        element(
            "p",
            {},
            "The report of the longitudinal motion of the program's aircraft (docs/built-in-report.md): ",
            `overshoot ${number(m.overshoot)}, settling time ${number(m.settling_time)} s. `,
            "The whole report is below; its headers are Shift_JIS, as the program writes them.",
        ),
    );
}
