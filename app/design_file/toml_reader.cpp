/*
 * Reads typed values out of a TOML document and turns whatever does not fit into a DesignFileError
 * that says where it is. The lookups (table, required, onlyKeys) find nodes, and the conversions
 * (number, matrix, vector) turn nodes into finite doubles and matrices. Their failures go through
 * the fail overloads, which meet in the one taking a source position. The reader holds nothing but
 * the source's name, so its methods can be called in any order and on any node of the document.
 */
#include "app/design_file/toml_reader.hpp"

#include <cmath>
#include <cstdint>

#include "app/text/value_text.hpp"

namespace lqr::app {

using app::counted;
using app::indexed;
using app::shortestDecimal;

// The article is part of the text because callers append it straight after "not ". The switch has
// no default, which lets a compiler warn about a node type left out.
char const* typeName(toml::node const& node)
{
    switch (node.type()) {
        case toml::node_type::table:
            return "a table";
        case toml::node_type::array:
            return "an array";
        case toml::node_type::string:
            return "a string";
        case toml::node_type::integer:
            return "an integer";
        case toml::node_type::floating_point:
            return "a floating-point number";
        case toml::node_type::boolean:
            return "a boolean";
        case toml::node_type::date:
            return "a date";
        case toml::node_type::time:
            return "a time";
        case toml::node_type::date_time:
            return "a date-time";
        case toml::node_type::none:
            break;
    }
    return "nothing";
}

// Hands source_ to the parser as the document's name and converts the library's own exception, so
// callers have one error type to catch. The catch block needs no return because fail never comes
// back.
toml::table TomlReader::parse(std::string_view const text) const
{
    try {
        return toml::parse(text, std::string_view(source_));
    } catch (toml::parse_error const& e) {
        fail(e.source().begin, "TOML syntax error: " + std::string(e.description()));
    }
}

void TomlReader::fail(toml::source_position const& at, std::string const& what) const
{
    std::string where = source_;
    if (at) {
        where += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
    }
    throw DesignFileError(app::oneLine(where + ": " + what));
}

void TomlReader::fail(toml::node const& node, std::string const& what) const
{
    fail(node.source().begin, what);
}

void TomlReader::failWithoutPosition(std::string const& what) const
{
    fail(toml::source_position{}, what);
}

// Stops at the first unknown key in the table's iteration order, which need not be the order of
// the file. The error is placed at the key itself, not at its value.
void TomlReader::onlyKeys(toml::table const& table, std::string const& place,
                          std::span<std::string_view const> const keys) const
{
    for (auto&& [key, value] : table) {
        bool known = false;
        for (std::string_view const k : keys) {
            known = known || key.str() == k;
        }
        if (!known) {
            fail(key.source().begin, "unknown key \"" + std::string(key.str()) + "\" " + place +
                                         "; expected " + app::alternatives(keys));
        }
    }
}

// Null comes back only for an absent optional table; a key of that name holding something else is
// an error even when the table is optional.
toml::table const* TomlReader::table(toml::table const& root, std::string_view const name,
                                     bool const required) const
{
    toml::node const* node = root.get(name);
    if (node == nullptr) {
        if (required) {
            // An absent table has no node, hence no position to report.
            failWithoutPosition("the table [" + std::string(name) + "] is missing");
        }
        return nullptr;
    }
    if (!node->is_table()) {
        fail(*node, std::string(name) + " must be a table, not " + typeName(*node));
    }
    return node->as_table();
}

// The missing key has no place of its own, so the error is put at its table. The reference
// returned points into the document, which must outlive it.
toml::node const& TomlReader::required(toml::table const& table, std::string_view const tableName,
                                       std::string_view const key, std::string const& meaning) const
{
    toml::node const* node = table.get(key);
    if (node == nullptr) {
        fail(table, "missing key " + std::string(key) + " in [" + std::string(tableName) +
                        "]: " + meaning);
    }
    return *node;
}

// Tests the node's exact type, so a boolean or a quoted number is refused rather than converted.
double TomlReader::number(toml::node const& node, std::string const& name) const
{
    double value;
    if (toml::value<double> const* f = node.as_floating_point()) {
        value = f->get();
    } else if (toml::value<std::int64_t> const* i = node.as_integer()) {
        // Rounded to the nearest double, as a decimal would be.
        value = static_cast<double>(i->get());
    } else {
        fail(node, name + " must be a number, not " + typeName(node));
    }
    // TOML can spell inf and nan as floats, so a well-typed value still needs this test.
    if (!std::isfinite(value)) {
        fail(node, name + " is " + shortestDecimal(value) + ": a number must be finite");
    }
    return value;
}

// Goes over the rows twice: first for the shape, since the matrix is created at its final size,
// then for the values. A row of the wrong length is therefore reported ahead of a bad number in an
// earlier row.
Matrix<double> TomlReader::matrix(toml::node const& node, std::string const& name) const
{
    toml::array const* rows = node.as_array();
    if (rows == nullptr) {
        fail(node,
             name + " must be an array of rows, each an array of numbers, not " + typeName(node));
    }
    if (rows->empty()) {
        fail(node, name + " is empty: a matrix needs at least one row of at least one number");
    }
    std::size_t columns = 0;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        toml::node const& row = (*rows)[i];
        toml::array const* numbers = row.as_array();
        if (numbers == nullptr) {
            fail(row,
                 indexed(name, i) + " must be a row, an array of numbers, not " + typeName(row));
        }
        if (numbers->empty()) {
            fail(row, indexed(name, i) + " is empty: a row needs at least one number");
        }
        // The first row sets the width. For [[1, 2], [3]] columns becomes 2, and the second row
        // fails with its single number.
        if (i == 0) {
            columns = numbers->size();
        } else if (numbers->size() != columns) {
            fail(row, indexed(name, i) + " has " + counted(numbers->size(), "number", "numbers") +
                          ", but " + indexed(name, 0) + " has " + std::to_string(columns) +
                          ": every row needs as many");
        }
    }
    Matrix<double> M(static_cast<unsigned>(rows->size()), static_cast<unsigned>(columns));
    for (std::size_t i = 0; i < rows->size(); ++i) {
        // The pointer is not null here: the first pass has refused any row that is not an array.
        toml::array const& numbers = *(*rows)[i].as_array();
        for (std::size_t j = 0; j < columns; ++j) {
            M(static_cast<int>(i), static_cast<int>(j)) =
                number(numbers[j], indexed(indexed(name, i), j));
        }
    }
    return M;
}

// An empty array is accepted and gives a 0 x 1 matrix; the length is for the caller to check, as
// it knows how many numbers are needed.
Matrix<double> TomlReader::vector(toml::node const& node, std::string const& name) const
{
    toml::array const* numbers = node.as_array();
    if (numbers == nullptr) {
        fail(node, name + " must be an array of numbers, not " + typeName(node));
    }
    Matrix<double> v(static_cast<unsigned>(numbers->size()), 1);
    for (std::size_t i = 0; i < numbers->size(); ++i) {
        v(static_cast<int>(i), 0) = number((*numbers)[i], indexed(name, i));
    }
    return v;
}

}  // namespace lqr::app
