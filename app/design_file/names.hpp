// The [names] table of the design file: the labels of the columns of the
// response, which head the CSV output and key the JSON response, and of the
// estimator's measurements.
//
//   [names]   states (n), inputs (m), outputs (p): lists of strings, each
//             optional; a list that is absent takes the defaults x1 .. xn,
//             u1 .. um, y1 .. yp.
//             measurements (q, one per row of [estimator]'s C_m): optional,
//             and only with [estimator]; the default is the names of the
//             measured states when measured names them, else m1 .. mq.
//
// A name is non-empty and free of commas, double quotes and control
// characters (C0, DEL and C1, U+0085 among them), which break the CSV's
// cells and lines; of line and paragraph separators (U+2028, U+2029) and
// invisible format characters (category Cf: zero-width spaces, direction
// overrides, U+FEFF), which split lines or make two names look the same;
// and it does not start with =, +, - or @, which a spreadsheet runs as a
// formula (CSV injection): such names are refused, not quoted. The names
// of the columns the program makes are made here too: with [tracking] an
// integrator "xi(<output>)" per output with integral action, then a
// reference "r(<output>)" per output (Names::extraColumns), and with
// [estimator] an estimate "<state>_hat" per state (Names::estimates). Every
// name of a column, given or made, differs from the others and from "time"
// in Unicode normalisation form NFC (unicode_text.hpp), so that a
// precomposed letter and its decomposed spelling are one name; the names
// are kept as written. A clash is refused at the name of the file that
// takes part in it (a made name, at the name it is made from). The
// measurements, which head no column, differ from each other in form NFC
// and may share a state's name (a measured state's natural label).
#pragma once

#include "app/design_file/design_problem.hpp"
#include "app/design_file/toml_reader.hpp"

namespace lqr::app {

// The names of the [names] table (null when the file has none) for the
// plant's shapes, into plant.names, with the tracking run's columns when
// [tracking], read before, asks for them.
void readNamesTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant);

// The estimates' names into plant.names.estimates when the file has an
// [estimator] (read after [names]), each different in form NFC from every
// other column; table is the [names] table (null when the file has none).
void readEstimateNames(TomlReader const& reader, toml::table const* table, DesignProblem& plant);

// The measurements' names of the [names] table (null when the file has none)
// into plant.names.measurements, read after [estimator] has counted them;
// a file without [estimator] may not name measurements.
void readMeasurementNames(TomlReader const& reader, toml::table const* table, DesignProblem& plant);

}  // namespace lqr::app
