// What the page's plots share: Plotly (vendor/plotly.min.js, loaded before
// the page's script), its settings, the colours and the marks.
export const Plotly = globalThis.Plotly;

export const config = {
    displaylogo: false,
    responsive: true,
    modeBarButtonsToRemove: ["lasso2d", "select2d"],
};

// Plotly's own ten colours, one per state in every plot, so that a state's
// estimate wears its state's colour.
export const palette = [
    "#1f77b4",
    "#ff7f0e",
    "#2ca02c",
    "#d62728",
    "#9467bd",
    "#8c564b",
    "#e377c2",
    "#7f7f7f",
    "#bcbd22",
    "#17becf",
];
export const colourOf = (i) => palette[i % palette.length];

// A name of the file as Plotly's text, which reads a few HTML tags and
// entities: shown as it is written, "<b>" included.
export function plain(text) {
    return String(text).replaceAll("&", "&amp;").replaceAll("<", "&lt;").replaceAll(">", "&gt;");
}

export const markColours = {
    band: "rgba(44, 160, 44, 0.22)",
    overshoot: "#d62728",
    settling: "#9467bd",
    rise: "#ff7f0e",
    reference: "#444444",
    met: "#2ca02c",
    notMet: "#d62728",
    margin: "#9467bd",
    gainMargin: "#ff7f0e",
};

export function layout(extra) {
    return {
        margin: { l: 70, r: 20, t: 46, b: 50 },
        font: { size: 12, family: "system-ui, sans-serif" },
        legend: { font: { size: 11 } },
        hovermode: "closest",
        ...extra,
    };
}

// An axis with its title; Plotly's axis object.
export function axis(title, extra = {}) {
    return { title: { text: title, standoff: 6 }, automargin: true, zeroline: false, ...extra };
}

// A legend entry of its own for a mark drawn as a shape, which Plotly's
// legend does not list: an empty trace of that colour and dash.
export function legendEntry(name, colour, dash = "solid", mode = "lines", symbol = "circle") {
    return {
        x: [null],
        y: [null],
        mode,
        name,
        line: { color: colour, dash, width: 2 },
        marker: { color: colour, symbol, size: 9 },
        hoverinfo: "skip",
    };
}

function line(colour, dash, width, geometry) {
    return { type: "line", ...geometry, line: { color: colour, dash, width } };
}

// A vertical line at x over the whole height of the axes (xref, yref).
export function verticalLine(x, colour, dash, refs = {}) {
    const [xref, yref] = [refs.x ?? "x", `${refs.y ?? "y"} domain`];
    return line(colour, dash, 1.5, { x0: x, x1: x, y0: 0, y1: 1, xref, yref });
}

// A horizontal line at y across the axes.
export function horizontalLine(y, colour, dash, refs = {}) {
    const [xref, yref] = [`${refs.x ?? "x"} domain`, refs.y ?? "y"];
    return line(colour, dash, 1.2, { x0: 0, x1: 1, y0: y, y1: y, xref, yref });
}

// A band from y0 to y1 across the axes.
export function band(y0, y1, colour, refs = {}) {
    return {
        type: "rect",
        x0: 0,
        x1: 1,
        y0,
        y1,
        xref: `${refs.x ?? "x"} domain`,
        yref: refs.y ?? "y",
        fillcolor: colour,
        line: { width: 0 },
        layer: "below",
    };
}

// A figure in a new box of the container, with a heading for the page.
export function newFigure(container, className = "plot") {
    const box = document.createElement("div");
    box.className = className;
    container.append(box);
    return box;
}
