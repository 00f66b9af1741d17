#!/usr/bin/python3
"""Checks plot_report on the real program output.

    check_plot_report.py AIRCRAFT_LQR PLOT_REPORT WORK_DIR [PLANT_FILE]

Without PLANT_FILE: runs the program, has plot_report render PNG and SVG and
export the CSV, and checks that the PNG is a well-formed image of plausible
size, that the SVG is SVG with a plot of each of the six quantities and marks
the report's own overshoot and settling time, and that the CSV is the
report's time history in UTF-8. Then checks that a report without its column
header is refused.

With PLANT_FILE: the same for the program's JSON result and text report of
that design file: a panel titled with each state's and output's name, one for
the inputs, each output's overshoot and settling time marked, each estimate
of an LQG run labelled, and the CSV with the names in its header and the
result's numbers; for its CSV output, a
panel per column name (or, with --states and --inputs, the panels of the
JSON result) and the export equal to the program's CSV. Then checks that
what the tool cannot read (an empty input, a ragged or non-finite CSV line,
a null in the JSON response, a result without response, wrong kinds, another
program's text, a JSON document that is not a result) is refused with its
reason. Exits 0 when every check passes.
"""

import json
import pathlib
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib

COLUMN_HEADER = "time,u,w,Θ,q,δ_e,y(=γ)"
DATA_LINES = 2999

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def check_png(path):
    data = path.read_bytes()
    if not check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: no PNG signature"):
        return
    length, kind = struct.unpack(">I4s", data[8:16])
    if not check(kind == b"IHDR" and length == 13, f"{path}: the first chunk is not IHDR"):
        return
    header = data[16:29]
    (crc,) = struct.unpack(">I", data[29:33])
    check(zlib.crc32(kind + header) == crc, f"{path}: IHDR checksum wrong")
    width, height = struct.unpack(">II", header[:8])
    check(800 <= width <= 4000 and 600 <= height <= 4000, f"{path}: {width} x {height} pixels")
    check(data[-12:] == b"\x00\x00\x00\x00IEND\xaeB`\x82", f"{path}: does not end with IEND")
    # Six curves with axes and text; an empty canvas compresses to a few kB.
    check(len(data) > 40_000, f"{path}: only {len(data)} bytes")


def check_svg(path, overshoot, settling_time):
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        check(False, f"{path}: not XML: {error}")
        return
    namespace = "{http://www.w3.org/2000/svg}"
    check(root.tag == namespace + "svg", f"{path}: root element {root.tag}")
    texts = {"".join(node.itertext()) for node in root.iter(namespace + "text")}
    for label in (f"settling time {settling_time} s", f"overshoot {overshoot} at t = "):
        check(any(text.startswith(label) for text in texts), f"{path}: no label {label!r}")
    for quantity in ("u:", "w:", "θ:", "q:", "δe:", "y = γ:"):
        check(any(text.startswith(quantity) for text in texts), f"{path}: no plot of {quantity}")


def check_csv(path, report_lines):
    try:
        lines = path.read_bytes().decode("utf-8").split("\n")
    except UnicodeDecodeError as error:
        check(False, f"{path}: not UTF-8: {error}")
        return
    check(lines[-1] == "", f"{path}: the last line has no line end")
    check(lines[0] == COLUMN_HEADER, f"{path}: header {lines[0]!r}")
    rows = lines[1:-1]
    check(len(rows) == DATA_LINES, f"{path}: {len(rows)} rows, expected {DATA_LINES}")
    start = report_lines.index(COLUMN_HEADER) + 1
    check(rows == report_lines[start : start + DATA_LINES], f"{path}: rows differ from the report")


def render(plot_report, stem, data, options=()):
    """Runs the plot tool on data; returns the PNG, SVG and CSV paths it wrote."""
    png, svg, csv = (stem.with_suffix(suffix) for suffix in (".png", ".svg", ".csv"))
    for path in (png, svg, csv):
        path.unlink(missing_ok=True)
    subprocess.run(
        [plot_report, *options, "--png", str(png), "--svg", str(svg), "--csv", str(csv)],
        input=data,
        check=True,
        stderr=subprocess.DEVNULL,
    )
    return png, svg, csv


def svg_texts(path):
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        check(False, f"{path}: not XML: {error}")
        return set()
    namespace = "{http://www.w3.org/2000/svg}"
    check(root.tag == namespace + "svg", f"{path}: root element {root.tag}")
    return {"".join(node.itertext()) for node in root.iter(namespace + "text")}


def check_plant(program, plot_report, work, plant_file):
    result = json.loads(
        subprocess.run(
            [program, plant_file, "--format", "json"], check=True, stdout=subprocess.PIPE
        ).stdout
    )
    names = result["names"]
    estimates = names.get("estimates", [])
    # A tracking run's integrators and references follow the outputs.
    extra = []
    if "tracking" in result:
        columns = result["tracking"]["columns"]
        extra = columns["integrators"] + columns["references"]
    order = ["time"] + names["states"] + estimates + names["inputs"] + names["outputs"] + extra
    samples = len(result["response"]["time"])
    report = subprocess.run([program, plant_file], check=True, stdout=subprocess.PIPE).stdout
    report_lines = report.decode("utf-8").split("\n")
    header = ",".join(order)

    for kind, data in (("json", json.dumps(result).encode("utf-8")), ("text", report)):
        png, svg, csv = render(plot_report, work / f"plant_{kind}", data)
        check_png(png)
        texts = svg_texts(svg)
        titles = names["states"] + names["outputs"] + ["inputs: " + ", ".join(names["inputs"])]
        for title in titles:
            check(title in texts, f"{svg}: no panel titled {title!r}")
        # Each estimate in the legend of its state's panel.
        for estimate in estimates:
            check(estimate in texts, f"{svg}: no curve labelled {estimate!r}")
        # A tracking run marks each output's step: the reference and the rise
        # time, in place of the regulator's measures.
        for step in result.get("step_info", []):
            rise = step["rise_time"]
            label = "10 % to 90 %: rise time " + (
                "never reaches 90 %" if rise is None else f"{rise:g} s"
            )
            check(label in texts, f"{svg}: no label {label!r} for {step['output']}")
        for measure in [] if "tracking" in result else result["measures"]:
            if measure["overshoot"] == 0.0:
                continue
            labels = [f"overshoot {measure['overshoot']:g} at t = "]
            # A settling time of 0 is not marked (plot_report's mark_measures).
            if measure["settling_time"] != 0.0:
                labels.append(f"settling time {measure['settling_time']:g} s")
            for label in labels:
                check(
                    any(text.startswith(label) for text in texts),
                    f"{svg}: no label {label!r} for {measure['output']}",
                )

        lines = csv.read_bytes().decode("utf-8").split("\n")
        check(lines[0] == header, f"{csv}: header {lines[0]!r}, expected {header!r}")
        rows = lines[1:-1]
        check(len(rows) == samples, f"{csv}: {len(rows)} rows, expected {samples}")
        if kind == "json":
            exact = all(
                float(field) == result["response"][name][i]
                for i, row in enumerate(rows)
                for name, field in zip(order, row.split(","))
            )
            check(exact, f"{csv}: numbers differ from the JSON result")
        else:
            start = report_lines.index(header) + 1
            check(
                rows == report_lines[start : start + samples], f"{csv}: rows differ from the report"
            )

    check_loops(plot_report, work, result, report)

    # The CSV output: every column by its name, or grouped by the kinds
    # given; the export is the program's CSV byte for byte.
    csv_output = subprocess.run(
        [program, plant_file, "--format", "csv"], check=True, stdout=subprocess.PIPE
    ).stdout
    # The CSV does not say which columns are estimates: given as states, the
    # estimates are panels of their own before the inputs.
    n, m = len(names["states"]) + len(estimates), len(names["inputs"])
    layouts = (
        ("csv", (), order[1:]),
        ("csv_kinds", ("--states", str(n), "--inputs", str(m)), titles + estimates),
    )
    for stem, options, panel_titles in layouts:
        png, svg, csv = render(plot_report, work / f"plant_{stem}", csv_output, options)
        check_png(png)
        texts = svg_texts(svg)
        for title in panel_titles:
            check(title in texts, f"{svg}: no panel titled {title!r}")
        check(csv.read_bytes() == csv_output, f"{csv}: not the program's CSV output")
    noted = subprocess.run(
        [plot_report, "--csv", str(work / "noted.csv")], input=csv_output, stderr=subprocess.PIPE
    )
    check(
        noted.returncode == 0 and b"no measures marked" in noted.stderr,
        f"a CSV without kinds: exit {noted.returncode}, {noted.stderr!r}",
    )

    # What the tool cannot read, each refused with its reason.
    lines = csv_output.split(b"\n")
    with_null = json.loads(json.dumps(result))
    with_null["response"][order[1]][3] = None
    fields = lines[2].split(b",")
    not_finite = b",".join(fields[:1] + [b"inf"] + fields[2:])
    without_response = json.loads(json.dumps(result))
    del without_response["response"]
    short_line = b"\n".join(lines[:3] + [b"0.5,1"]) + b"\n"
    not_finite_line = b"\n".join(lines[:2] + [not_finite]) + b"\n"
    refusals = (
        ("empty input", b"", (), b"the input is empty"),
        ("a CSV line cut short", short_line, (), b"line 4: 2 values"),
        ("a CSV value that is not finite", not_finite_line, (), b"line 3: a value that is not"),
        ("a null in the JSON", json.dumps(with_null).encode(), (), b"sample 4: null is not a"),
        ("no response", json.dumps(without_response).encode(), (), b"not an aircraft_lqr result"),
        ("more kinds than columns", csv_output, ("--states", str(len(order))), b"has only"),
        ("kinds for JSON", json.dumps(result).encode(), ("--inputs", "1"), b"are for a CSV input"),
        ("another program's text", b"hello\n", (), b"not an output of aircraft_lqr"),
    )
    for name, data, options, reason in refusals:
        refused = subprocess.run(
            [plot_report, *options, "--csv", str(work / "refused.csv")],
            input=data,
            stderr=subprocess.PIPE,
        )
        check(
            refused.returncode == 1 and reason in refused.stderr,
            f"{name}: exit {refused.returncode}, {refused.stderr!r}",
        )


def check_loops(plot_report, work, result, report):
    """The Bode and Nyquist plots of the loops, labelled with their margins."""
    png, svg = work / "loops.png", work / "loops.svg"
    subprocess.run(
        [plot_report, "--loops-png", str(png), "--loops-svg", str(svg)],
        input=json.dumps(result).encode("utf-8"),
        check=True,
    )
    check_png(png)
    texts = svg_texts(svg)
    for entry in result["margins"]["inputs"]:
        for title in (f"{entry['input']}: phase", f"{entry['input']}: Nyquist"):
            check(title in texts, f"{svg}: no panel titled {title!r}")
        if entry["crossover_rad_s"] is not None:
            label = f"PM {entry['phase_margin_deg']:.4g}° at {entry['crossover_rad_s']:.4g} rad/s"
            check(label in texts, f"{svg}: no label {label!r}")
        for key, name in (("gain_margin_lower_db", "lower"), ("gain_margin_upper_db", "upper")):
            if isinstance(entry[key], float):
                label = f"{name} GM {entry[key]:.4g} dB"
                check(label in texts, f"{svg}: no label {label!r}")
    refused = subprocess.run(
        [plot_report, "--loops-png", str(work / "refused.png")],
        input=report,
        stderr=subprocess.PIPE,
    )
    check(
        refused.returncode == 1 and b"need the JSON result" in refused.stderr,
        f"loop plots of a text report: exit {refused.returncode}, {refused.stderr!r}",
    )


def main():
    program, plot_report, work_dir = sys.argv[1:4]
    work = pathlib.Path(work_dir)
    work.mkdir(parents=True, exist_ok=True)
    if len(sys.argv) > 4:
        check_plant(program, plot_report, work, sys.argv[4])
        for failure in failures:
            print("FAILED:", failure)
        return 1 if failures else 0
    report = subprocess.run([program], check=True, stdout=subprocess.PIPE).stdout
    report_lines = report.decode("cp932").split("\n")
    overshoot, _, settling_time = report_lines[-2].split(",")

    png, svg, csv = render(plot_report, work / "response", report)
    check_png(png)
    check_svg(svg, overshoot, settling_time)
    check_csv(csv, report_lines)

    header = COLUMN_HEADER.encode("cp932") + b"\n"
    refused = subprocess.run(
        [plot_report, "--csv", str(work / "refused.csv")],
        input=report.replace(header, b""),
        stderr=subprocess.PIPE,
    )
    check(
        refused.returncode == 1 and b"no column header" in refused.stderr,
        f"a report without column header: exit {refused.returncode}, {refused.stderr!r}",
    )

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
