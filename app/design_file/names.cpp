#include "app/design_file/names.hpp"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/design_file/unicode_text.hpp"
#include "app/text/value_text.hpp"

namespace lqr::app {

namespace {

using app::counted;
using app::indexed;

std::vector<std::string> defaultNames(char const* prefix, std::uint32_t const count)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 1; i <= count; ++i) {
        names.push_back(prefix + std::to_string(i));
    }
    return names;
}

// "U+2028".
std::string codePoint(std::int32_t const c)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

constexpr char const* csvRule =
    ": names head the CSV columns and may hold no commas, double quotes or control characters";
constexpr char const* listRule =
    ": the report joins the measurements' names with commas, and a name may hold no commas, "
    "double quotes or control characters";
constexpr char const* visibleRule =
    ": a name is one line of visible text, without line or paragraph separators or invisible "
    "format characters";

// Why the name may not stand, after its label ("holds a comma: ..."), or
// empty when it may; a column's name or, not a column, a measurement's.
// toml++ has checked that a string is UTF-8.
std::string refusal(std::string const& label, bool const column)
{
    char const first = label.front();
    if (first == '=' || first == '+' || first == '-' || first == '@') {
        return std::string("starts with ") + first +
               (column ? ": a spreadsheet would read the CSV header cell as a formula; a name "
                         "may not start with =, +, - or @"
                       : ": a name may not start with =, +, - or @, which a spreadsheet reads "
                         "as a formula");
    }
    char const* const rule = column ? csvRule : listRule;
    for (std::size_t i = 0; i < label.size();) {
        auto const [c, next] = decodeUtf8(label, i);
        i = next;
        if (c == ',') {
            return std::string("holds a comma") + rule;
        }
        if (c == '"') {
            return std::string("holds a double quote") + rule;
        }
        if (c < 0) {
            return "holds bytes that are not UTF-8";
        }
        switch (categoryOf(static_cast<char32_t>(c))) {
            case CodePointCategory::control:
                return "holds a control character" + (c >= 0x80 ? " (" + codePoint(c) + ")" : "") +
                       rule;
            case CodePointCategory::lineSeparator:
                return "holds a line separator (" + codePoint(c) + ")" + visibleRule;
            case CodePointCategory::paragraphSeparator:
                return "holds a paragraph separator (" + codePoint(c) + ")" + visibleRule;
            case CodePointCategory::format:
                return "holds an invisible format character (" + codePoint(c) + ")" + visibleRule;
            case CodePointCategory::other:
                break;
        }
    }
    return std::string();
}

class NameReader {
public:
    // The names of columns, or of the measurements.
    NameReader(TomlReader const& reader, toml::table const* table, bool const columns)
        : reader_(reader), table_(table), columns_(columns)
    {
    }

    // The names of the key, count of them (what explains the count), or the
    // defaults prefix1 .. prefixN when the key is absent.
    std::vector<std::string> read(std::string_view const key, std::uint32_t const count,
                                  std::string const& what, char const* prefix)
    {
        toml::node const* node = table_ == nullptr ? nullptr : table_->get(key);
        if (node == nullptr) {
            std::vector<std::string> names = defaultNames(prefix, count);
            nodes_.insert(nodes_.end(), names.size(), nullptr);
            labels_.insert(labels_.end(), names.size(), std::string());
            return names;
        }
        std::string const name(key);
        toml::array const* list = node->as_array();
        if (list == nullptr) {
            reader_.fail(*node, name + " must be an array of strings, not " + typeName(*node));
        }
        if (list->size() != count) {
            reader_.fail(*node, name + " has " + counted(list->size(), "name", "names") + ", but " +
                                    what + ": it needs " + std::to_string(count));
        }
        std::vector<std::string> names;
        for (std::size_t i = 0; i < list->size(); ++i) {
            toml::node const& element = (*list)[i];
            toml::value<std::string> const* text = element.as_string();
            if (text == nullptr) {
                reader_.fail(element,
                             indexed(name, i) + " must be a string, not " + typeName(element));
            }
            std::string const& label = text->get();
            if (label.empty()) {
                reader_.fail(element,
                             indexed(name, i) + " is empty: a name needs at least one character");
            }
            std::string const why = refusal(label, columns_);
            if (!why.empty()) {
                reader_.fail(element, indexed(name, i) + " " + why);
            }
            names.push_back(label);
            nodes_.push_back(&element);
            labels_.push_back(indexed(name, i));
        }
        return names;
    }

    // Every name of the groups differs from the others in form NFC, and a
    // column's name from "time" too; the error is at the later of two equal
    // names when the file gave it, else at the earlier (a default name
    // clashes only with a name of the file). The columns are checked in the
    // order states, inputs, outputs; the measurements, which head no column,
    // among themselves.
    void checkDistinct(std::initializer_list<std::vector<std::string> const*> const groups) const
    {
        bool const columns = columns_;
        std::vector<std::string const*> all;
        std::vector<std::string> forms;
        for (auto const* group : groups) {
            for (std::string const& name : *group) {
                all.push_back(&name);
                forms.push_back(toNfc(name));
            }
        }
        for (std::size_t k = 0; k < all.size(); ++k) {
            std::string const& name = *all[k];
            bool const isTime = columns && forms[k] == "time";
            std::size_t earlier = k;
            for (std::size_t j = 0; j < k && earlier == k; ++j) {
                if (forms[j] == forms[k]) {
                    earlier = j;
                }
            }
            if (isTime || earlier != k) {
                std::size_t const at = nodes_[k] != nullptr ? k : earlier;
                std::string const other = isTime    ? "the time column"
                                          : columns ? "another column"
                                                    : "another measurement";
                bool const spelledAlike = isTime ? name == "time" : *all[earlier] == name;
                reader_.fail(
                    *nodes_[at],
                    labels_[at] + " \"" + *all[at] + "\" is the name of " + other +
                        ": every name must be different" +
                        (spelledAlike ? "" : " (compared in Unicode normalisation form NFC)"));
            }
        }
    }

private:
    TomlReader const& reader_;
    toml::table const* table_;
    bool columns_;
    // One per name, in column order: the node and the label ("states[2]") of
    // a name of the file, or null and empty for a default name.
    std::vector<toml::node const*> nodes_;
    std::vector<std::string> labels_;
};

}  // namespace

void readNamesTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant)
{
    if (table != nullptr) {
        reader.onlyKeys(*table, "in [names]", {"states", "inputs", "outputs", "measurements"});
    }
    NameReader names(reader, table, true);
    plant.names.states =
        names.read("states", plant.stateCount(), "A is " + shapeText(plant.A), "x");
    plant.names.inputs =
        names.read("inputs", plant.inputCount(), "B is " + shapeText(plant.B), "u");
    plant.names.outputs =
        names.read("outputs", plant.outputCount(),
                   plant.outputCount() > 0 ? "C is " + shapeText(plant.C) : "there is no C", "y");
    names.checkDistinct({&plant.names.states, &plant.names.inputs, &plant.names.outputs});
}

void readMeasurementNames(TomlReader const& reader, toml::table const* table, DesignProblem& plant)
{
    toml::node const* node = table == nullptr ? nullptr : table->get("measurements");
    if (!plant.estimator) {
        if (node != nullptr) {
            reader.fail(*node,
                        "measurements names the measurements of an estimator, but the file has "
                        "no [estimator]: give [estimator], or remove measurements");
        }
        return;
    }
    EstimatorProblem const& estimator = *plant.estimator;
    std::uint32_t const q = estimator.Cm.rowCount();
    if (node == nullptr) {
        if (estimator.measuredStates.empty()) {
            plant.names.measurements = defaultNames("m", q);
        } else {
            for (std::uint32_t const state : estimator.measuredStates) {
                plant.names.measurements.push_back(plant.names.states[state]);
            }
        }
        return;
    }
    std::string const what = estimator.measuredStates.empty()
                                 ? "measured is " + shapeText(estimator.Cm)
                                 : "measured names " + counted(q, "state", "states");
    NameReader names(reader, table, false);
    plant.names.measurements = names.read("measurements", q, what, "m");
    names.checkDistinct({&plant.names.measurements});
}

}  // namespace lqr::app
