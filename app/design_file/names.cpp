#include "app/design_file/names.hpp"

#include <cstdint>
#include <cstdio>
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

// fact(), or the file refused without a position when the Unicode facts
// cannot be had (ICU's library cannot be loaded: unicode_text.hpp).
template <typename Fact>
std::string unicodeFact(TomlReader const& reader, Fact const& fact)
{
    try {
        return fact();
    } catch (std::runtime_error const& e) {
        reader.failWithoutPosition(e.what());
    }
}

// A name that must differ from others in form NFC: the name, its node and
// label ("states[2]") where the file gives it (null and empty for a default
// or a made name), and what another name that clashes with it is told it
// is ("another column", "the estimate column of the state \"a\"").
struct Entry {
    std::string name;
    toml::node const* node;
    std::string label;
    std::string what;
};

// Every entry differs from the others in form NFC; the error is at the
// later of two equal names when the file gave it, else at the earlier. A
// default or made name clashes only with a name of the file: the defaults
// (x1, u1, y1, m1 ...) differ from each other, the estimates end in "_hat"
// and the tracking run's columns in ")", and "time" is neither.
void checkDistinct(TomlReader const& reader, std::vector<Entry> const& entries)
{
    std::vector<std::string> forms;
    for (Entry const& e : entries) {
        forms.push_back(unicodeFact(reader, [&] { return toNfc(e.name); }));
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        std::size_t earlier = k;
        for (std::size_t j = 0; j < k && earlier == k; ++j) {
            if (forms[j] == forms[k]) {
                earlier = j;
            }
        }
        if (earlier == k) {
            continue;
        }
        bool const atLater = entries[k].node != nullptr || entries[earlier].node == nullptr;
        Entry const& at = entries[atLater ? k : earlier];
        Entry const& other = entries[atLater ? earlier : k];
        std::string const why =
            at.label + " \"" + at.name + "\" is the name of " + other.what +
            ": every name must be different" +
            (at.name == other.name ? "" : " (compared in Unicode normalisation form NFC)");
        if (at.node == nullptr) {
            reader.failWithoutPosition("the column" + why);
        }
        reader.fail(*at.node, why);
    }
}

// The names of a group, with the nodes of the key's list in table where
// the file gives it.
void addGroup(std::vector<Entry>& entries, toml::table const* table, std::string_view const key,
              std::vector<std::string> const& names, std::string const& what)
{
    toml::node const* node = table == nullptr ? nullptr : table->get(key);
    toml::array const* list = node == nullptr ? nullptr : node->as_array();
    for (std::size_t i = 0; i < names.size(); ++i) {
        bool const given = list != nullptr && i < list->size();
        entries.push_back({names[i], given ? &(*list)[i] : nullptr,
                           given ? indexed(std::string(key), i) : std::string(), what});
    }
}

// Every column of the response in its order: time, the states, their
// estimates, the inputs, the outputs, the tracking run's integrators and
// references; table is the [names] table (null when the file has none).
std::vector<Entry> columnEntries(toml::table const* table, Names const& names, bool const integral)
{
    std::vector<Entry> entries{{"time", nullptr, "", "the time column"}};
    addGroup(entries, table, "states", names.states, "another column");
    for (std::size_t k = 0; k < names.estimates.size(); ++k) {
        entries.push_back({names.estimates[k], nullptr, "",
                           "the estimate column of the state \"" + names.states[k] + "\""});
    }
    addGroup(entries, table, "inputs", names.inputs, "another column");
    addGroup(entries, table, "outputs", names.outputs, "another column");
    std::size_t const p = names.outputs.size();
    for (std::size_t k = 0; k < names.extraColumns.size(); ++k) {
        bool const integrator = integral && k < p;
        std::size_t const output = integrator ? k : k - (integral ? p : 0);
        entries.push_back(
            {names.extraColumns[k], nullptr, "",
             std::string(integrator ? "the integrator column" : "the reference column") +
                 " of the output \"" + names.outputs[output] + "\""});
    }
    return entries;
}

// The names of columns, or of the measurements, from the [names] table.
class NameReader {
public:
    NameReader(TomlReader const& reader, toml::table const* table, bool const columns)
        : reader_(reader), table_(table), columns_(columns)
    {
    }

    // The names of the key, count of them (what explains the count), or the
    // defaults prefix1 .. prefixN when the key is absent.
    std::vector<std::string> read(std::string_view const key, std::uint32_t const count,
                                  std::string const& what, char const* prefix) const
    {
        toml::node const* node = table_ == nullptr ? nullptr : table_->get(key);
        if (node == nullptr) {
            return defaultNames(prefix, count);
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
            std::string const why = unicodeFact(reader_, [&] { return refusal(label, columns_); });
            if (!why.empty()) {
                reader_.fail(element, indexed(name, i) + " " + why);
            }
            names.push_back(label);
        }
        return names;
    }

private:
    TomlReader const& reader_;
    toml::table const* table_;
    bool columns_;
};

}  // namespace

void readNamesTable(TomlReader const& reader, toml::table const* table, DesignProblem& plant)
{
    if (table != nullptr) {
        reader.onlyKeys(*table, "in [names]", {"states", "inputs", "outputs", "measurements"});
    }
    NameReader const names(reader, table, true);
    plant.names.states =
        names.read("states", plant.stateCount(), "A is " + shapeText(plant.A), "x");
    plant.names.inputs =
        names.read("inputs", plant.inputCount(), "B is " + shapeText(plant.B), "u");
    plant.names.outputs =
        names.read("outputs", plant.outputCount(),
                   plant.outputCount() > 0 ? "C is " + shapeText(plant.C) : "there is no C", "y");
    // [tracking], read before, adds its run's columns: an integrator per
    // output with integral action, then a reference per output.
    bool const integral = plant.tracking && plant.tracking->integral;
    if (plant.tracking) {
        for (char const* prefix : {"xi(", "r("}) {
            if (prefix[0] == 'x' && !integral) {
                continue;
            }
            for (std::string const& output : plant.names.outputs) {
                plant.names.extraColumns.push_back(prefix + output + ")");
            }
        }
    }
    checkDistinct(reader, columnEntries(table, plant.names, integral));
}

void readEstimateNames(TomlReader const& reader, toml::table const* table, DesignProblem& plant)
{
    if (!plant.estimator) {
        return;
    }
    for (std::string const& state : plant.names.states) {
        plant.names.estimates.push_back(state + "_hat");
    }
    checkDistinct(reader,
                  columnEntries(table, plant.names, plant.tracking && plant.tracking->integral));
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
    plant.names.measurements = NameReader(reader, table, false).read("measurements", q, what, "m");
    std::vector<Entry> entries;
    addGroup(entries, table, "measurements", plant.names.measurements, "another measurement");
    checkDistinct(reader, entries);
}

}  // namespace lqr::app
