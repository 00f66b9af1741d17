// The built-in aircraft's report read back for the page's plots: its time
// history under the Shift_JIS header "time,u,w,Θ,q,δ_e,y(=γ)" and the line
// of its measures under "行き過ぎ量,定常量,整定時間(s)" (overshoot,
// steady-state value, settling time; docs/built-in-report.md), as a result
// of the shape of the JSON one, for the response plots.
const columnHeader = "time,u,w,Θ,q,δ_e,y(=γ)";
const measuresHeader = "行き過ぎ量,定常量,整定時間(s)";

// The report's bytes as text.
export function reportText(bytes) {
    return new TextDecoder("shift_jis").decode(bytes);
}

export function builtInResult(text) {
    const lines = text.split("\n");
    const start = lines.indexOf(columnHeader);
    const end = lines.indexOf(measuresHeader);
    if (start < 0 || end < start) {
        throw new Error("the built-in report has no time history");
    }
    const names = columnHeader.split(",");
    const response = Object.fromEntries(names.map((name) => [name, []]));
    for (const line of lines.slice(start + 1, end)) {
        line.split(",").forEach((value, i) => response[names[i]].push(Number(value)));
    }
    const [overshoot, steady, settling] = lines[end + 1].split(",").map(Number);
    const output = names[6];
    return {
        names: { states: names.slice(1, 5), inputs: [names[5]], outputs: [output] },
        response,
        measures: [{ output, overshoot, steady_state: steady, settling_time: settling }],
    };
}
