// TomlReader: the positioned reading of a TOML document's values, for the
// tables of the design file (app/design_file/schema.hpp). Every check that fails
// throws DesignFileError with one line "SOURCE:LINE:COLUMN: what is wrong,
// and what was expected", or "SOURCE: ..." where there is no position.
//
// Numbers are TOML floats or integers (an integer rounded to the nearest
// double, as a decimal would be); they must be finite. A matrix is an array
// of rows, each a non-empty array of numbers, all rows as long.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "app/design_file/design_problem.hpp"
#include "app/design_file/toml.hpp"
#include "matrix/matrix.hpp"

namespace lqr::app {

// "a table", "an integer", ... for messages.
char const* typeName(toml::node const& node);

class TomlReader {
public:
    explicit TomlReader(std::string source) : source_(std::move(source)) {}

    std::string const& source() const { return source_; }

    // The document of text; a syntax error is a DesignFileError at its place.
    toml::table parse(std::string_view text) const;

    [[noreturn]] void fail(toml::source_position const& at, std::string const& what) const;
    [[noreturn]] void fail(toml::node const& node, std::string const& what) const;
    [[noreturn]] void failWithoutPosition(std::string const& what) const;

    // Every key of table is one of keys; place says where ("in [plant]").
    void onlyKeys(toml::table const& table, std::string const& place,
                  std::span<std::string_view const> keys) const;
    void onlyKeys(toml::table const& table, std::string const& place,
                  std::initializer_list<std::string_view> const keys) const
    {
        onlyKeys(table, place, std::span(keys.begin(), keys.size()));
    }

    // The table [name] of the root; null when it is absent and not required.
    toml::table const* table(toml::table const& root, std::string_view name, bool required) const;

    // The key of table [tableName]; meaning explains it when it is missing.
    toml::node const& required(toml::table const& table, std::string_view tableName,
                               std::string_view key, std::string const& meaning) const;

    double number(toml::node const& node, std::string const& name) const;
    Matrix<double> matrix(toml::node const& node, std::string const& name) const;
    // An array of numbers as an n x 1 matrix.
    Matrix<double> vector(toml::node const& node, std::string const& name) const;

private:
    std::string source_;
};

}  // namespace lqr::app
