// The schema of the design file: its tables, in the order they are read, and
// the reader of each. A table is read after the tables its checks depend on
// ([plant] first: every shape is checked against A, B and C).
//
//   [plant]        A (n x n), B (n x m), C (p x n, optional: no outputs)
//   [weights]      exactly one of Q (n x n) and Qy (p x p, Q = (C^T Qy) C),
//                  and R (m x m)
//   [design]       optional: time, sample_time, cost (app/design_file/design_table.hpp,
//                  with [plant]'s D and dt and [weights]' N)
//   [tracking]     optional: a step of the reference on the outputs
//                  (app/design_file/tracking_table.hpp)
//   [simulation]   x0 (n numbers; optional with [tracking], default 0), step
//                  and duration (seconds)
//   [names]        optional: states, inputs, outputs (app/design_file/names.hpp);
//                  its measurements are read after [estimator]
//   [estimator]    optional: the Kalman estimator (app/design_file/estimator_table.hpp)
//
// A table the format gains is a reader in a file of its own and one row of
// plantTables() (app/design_file/schema.cpp); an unknown table or key is an
// error, so a misspelt key is never ignored.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/design_file/design_problem.hpp"
#include "app/design_file/toml_reader.hpp"

namespace lqr::app {

// Reads the table (null when the file has none) into the plant, checking
// every key; throws DesignFileError through the reader.
using TableReader = void (*)(TomlReader const& reader, toml::table const* table,
                             DesignProblem& plant);

struct TableSchema {
    std::string_view name;
    bool required;
    TableReader read;
};

// Every table of the format, in reading order.
std::span<TableSchema const> plantTables();

// The plant of a parsed document: the top-level keys checked, then each
// table read in order.
DesignProblem readTables(TomlReader const& reader, toml::table const& root);

// The weight's symmetry and definiteness (definite for R, semi-definite for
// Q, Qy and Qi), failing at the weight's node with the rule it breaks.
void checkWeight(TomlReader const& reader, toml::node const& node, std::string const& name,
                 Matrix<double> const& W, bool definite);

// The square weight of the key, size x size; what explains the size.
Matrix<double> squareWeight(TomlReader const& reader, toml::node const& node,
                            std::string const& name, std::uint32_t size, std::string const& what);

void readPlantTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant);
void readWeightsTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant);
void readSimulationTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant);

}  // namespace lqr::app
