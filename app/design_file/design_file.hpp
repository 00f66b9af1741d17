// The design file: a regulator problem in TOML, read into the matrices of the
// design and the settings of the closed-loop run (app/design_file/design_problem.hpp).
// Its tables and their rules are the schema (app/design_file/schema.hpp), the
// positioned reading of values is app/design_file/toml_reader.hpp, the names
// app/design_file/names.hpp and the limits of the run app/design_file/run_limits.hpp.
//
// A file passes only when its shapes fit, R is symmetric positive definite
// and Q (or Qy) symmetric positive semi-definite (design/weight_checks.hpp),
// the run has at least one step and stays within its limits, and the names
// are as many as their columns, non-empty, distinct and free of commas,
// double quotes and control characters.
//
// Every error is a DesignFileError whose text is one line:
// "FILE:LINE:COLUMN: what is wrong, and what was expected", or "FILE: ..."
// where there is no position (a missing table, an unreadable file).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/design_file/design_problem.hpp"

namespace lqr::app {

// The largest design file read: a 128 x 128 matrix written with 17 digits a
// number takes some 400 kB, so 16 MiB leave room for every matrix and many
// comments, and a file that is not a design file at all is refused unread.
inline constexpr std::size_t maxFileBytes = std::size_t{16} << 20;

// The plant of a file's text; source names the file in the messages. A
// text beyond maxFileBytes, or of more TOML nodes than a file within the
// limits can hold (maxDocumentNodes, app/design_file/document_size.hpp), is
// refused before its document is built, so that what a refused file costs
// stays bounded (some 21 MB; 125 MB for the most a file within both limits
// may hold).
DesignProblem parseDesignFile(std::string_view text, std::string const& source);

// Reads and parses the file at path; "-" reads standard input, named
// "<stdin>" in the messages.
DesignProblem readDesignFile(std::string const& path);

}  // namespace lqr::app
