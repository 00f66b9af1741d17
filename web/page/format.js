// The page's texts of the result's numbers and the elements it builds them
// into.

// A figure of the JSON result (a number, "inf", "-inf" or null) as a number:
// null is NaN.
export function figure(value) {
    if (value === null || value === undefined) {
        return NaN;
    }
    if (value === "inf") {
        return Infinity;
    }
    if (value === "-inf") {
        return -Infinity;
    }
    return Number(value);
}

// Six significant digits, as the text report writes them, with a true minus.
export function number(value, digits = 6) {
    const x = figure(value);
    if (Number.isNaN(x)) {
        return "none";
    }
    if (!Number.isFinite(x)) {
        return x > 0 ? "∞" : "−∞";
    }
    if (x === 0) {
        return "0";
    }
    const text =
        Math.abs(x) >= 1e-4 && Math.abs(x) < 1e6
            ? String(Number(x.toPrecision(digits)))
            : x.toExponential(digits - 1).replace(/\.?0+e/, "e");
    return text.replace(/^-/, "−");
}

// re ± im i of a pole [re, im].
export function complex([re, im]) {
    const imaginary = figure(im);
    if (imaginary === 0) {
        return number(re);
    }
    return `${number(re)} ${imaginary < 0 ? "−" : "+"} ${number(Math.abs(imaginary))}i`;
}

// An element with its attributes and children (elements or texts).
export function element(tag, attributes = {}, ...children) {
    const made = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
        if (name === "class") {
            made.className = value;
        } else {
            made.setAttribute(name, value);
        }
    }
    made.append(...children.flat().filter((child) => child !== null && child !== undefined));
    return made;
}

// A matrix as a table, its rows and columns headed by the names of the file.
export function matrixTable(matrix, rowNames, columnNames, caption) {
    return element(
        "table",
        { class: "matrix" },
        element("caption", {}, caption),
        element(
            "tr",
            {},
            element("th"),
            columnNames.map((name) => element("th", {}, name)),
        ),
        matrix.map((row, i) =>
            element(
                "tr",
                {},
                element("th", {}, rowNames[i] ?? String(i + 1)),
                row.map((value) => element("td", {}, number(value))),
            ),
        ),
    );
}

// A table of named rows of texts.
export function table(caption, header, rows) {
    return element(
        "table",
        {},
        element("caption", {}, caption),
        element(
            "tr",
            {},
            header.map((name) => element("th", {}, name)),
        ),
        rows.map((row) =>
            element(
                "tr",
                {},
                row.map((cell) => element("td", {}, cell)),
            ),
        ),
    );
}
