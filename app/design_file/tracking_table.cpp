/*
 * Reads the optional [tracking] table into a TrackingProblem and stores it in the plant once the
 * whole table has been accepted. The number of outputs p, taken from the plant, sizes both the
 * reference and Qi, so C must have been read before. Whether Qi must be present or absent follows
 * from the integral flag, which is why the flag is read ahead of it. The criteria are a nested
 * table with a reader of its own.
 */
#include "app/design_file/tracking_table.hpp"

#include <string>

#include "app/design_file/schema.hpp"
#include "app/text/value_text.hpp"

namespace lqr::app {

namespace {

using app::counted;
using app::shortestDecimal;

// A limit of [tracking.criteria]: a number, at least 0 for a percentage and
// positive for a time.
std::optional<double> criterion(TomlReader const& reader, toml::table const& criteria,
                                std::string_view const key, bool const time)
{
    // An absent key gives no limit at all, which differs from a limit of 0.
    toml::node const* node = criteria.get(key);
    if (node == nullptr) {
        return std::nullopt;
    }
    std::string const name(key);
    double const limit = reader.number(*node, name);
    // A percentage may be exactly 0, which asks for no overshoot or no error, while a time of 0 is
    // refused.
    if (time ? !(limit > 0.0) : !(limit >= 0.0)) {
        reader.fail(*node, name + " must be " + (time ? "positive" : "at least 0") + ", not " +
                               shortestDecimal(limit));
    }
    return limit;
}

// An empty table is accepted and leaves the four limits unset. The key names are given twice, in
// the list of known keys and in the calls below; a new criterion needs both, or its key would be
// refused as unknown.
TrackingCriteria readCriteria(TomlReader const& reader, toml::node const& node)
{
    toml::table const* criteria = node.as_table();
    if (criteria == nullptr) {
        reader.fail(node, "criteria must be a table, not " + std::string(typeName(node)));
    }
    reader.onlyKeys(
        *criteria, "in [tracking.criteria]",
        {"overshoot_percent", "rise_time", "settling_time", "steady_state_error_percent"});
    TrackingCriteria c;
    c.overshootPercent = criterion(reader, *criteria, "overshoot_percent", false);
    c.riseTime = criterion(reader, *criteria, "rise_time", true);
    c.settlingTime = criterion(reader, *criteria, "settling_time", true);
    c.steadyStateErrorPercent = criterion(reader, *criteria, "steady_state_error_percent", false);
    return c;
}

}  // namespace

void readTrackingTable(TomlReader const& reader, toml::table const* const table,
                       DesignProblem& plant)
{
    // plant.tracking stays empty, and readSimulationTable then requires x0 and adds neither states
    // nor a sample to the run.
    if (table == nullptr) {
        return;
    }
    toml::table const& tracking = *table;
    reader.onlyKeys(tracking, "in [tracking]",
                    {"reference", "integral", "Qi", "settling_threshold", "criteria"});
    std::uint32_t const p = plant.outputCount();
    if (p == 0) {
        reader.fail(tracking,
                    "[tracking] makes the outputs follow a reference, but [plant] has no C: give "
                    "C, the outputs to follow");
    }
    std::string const shapeC = "C is " + shapeText(plant.C);

    // Filled locally and moved into the plant at the end, so a table that fails part-way leaves
    // plant.tracking untouched.
    TrackingProblem t;
    toml::node const& nodeReference = reader.required(
        tracking, "tracking", "reference", "the outputs' targets, one number per output");
    t.reference = reader.vector(nodeReference, "reference");
    if (t.reference.rowCount() != p) {
        reader.fail(nodeReference, "reference has " +
                                       counted(t.reference.rowCount(), "number", "numbers") +
                                       ", but " + shapeC + ": reference needs " +
                                       std::to_string(p) + ", one per output");
    }

    // Without the key the flag keeps its default, false. The node must be a TOML boolean: integral
    // = 1 is refused.
    if (toml::node const* node = tracking.get("integral")) {
        toml::value<bool> const* flag = node->as_boolean();
        if (flag == nullptr) {
            reader.fail(*node,
                        "integral must be true or false, not " + std::string(typeName(*node)));
        }
        t.integral = flag->get();
    }
    toml::node const* nodeQi = tracking.get("Qi");
    // This test and the next tie Qi to the flag: past them, Qi is present exactly when integral is
    // true. The block that reads it can therefore test the node alone, and t.Qi stays 0 x 0 for a
    // reference gain.
    if (t.integral && nodeQi == nullptr) {
        reader.fail(tracking, "missing key Qi in [tracking]: the " + std::to_string(p) + " x " +
                                  std::to_string(p) +
                                  " weight of the integrators, required with integral = true");
    }
    if (!t.integral && nodeQi != nullptr) {
        reader.fail(*nodeQi,
                    "Qi weights the integrators of integral action, but integral is not true: "
                    "set integral = true, or remove Qi");
    }
    if (nodeQi != nullptr) {
        t.Qi = squareWeight(reader, *nodeQi, "Qi", p, shapeC);
        // Only semi-definiteness is asked for, so a zero on the diagonal, an integrator without
        // weight, is allowed.
        checkWeight(reader, *nodeQi, "Qi", t.Qi, false);
    }

    if (toml::node const* node = tracking.get("settling_threshold")) {
        t.settlingThreshold = reader.number(*node, "settling_threshold");
        // Both ends are excluded. A value of 0.02 means a band of 2 percent of the step on either
        // side, so 0 would leave no band and 1 would make it as wide as the step itself.
        if (!(t.settlingThreshold > 0.0 && t.settlingThreshold < 1.0)) {
            reader.fail(*node,
                        "settling_threshold must lie between 0 and 1 (a fraction of the "
                        "step), not " +
                            shortestDecimal(t.settlingThreshold));
        }
    }
    if (toml::node const* node = tracking.get("criteria")) {
        t.criteria = readCriteria(reader, *node);
    }
    // From here on the plant counts as tracking, which the simulation reader relies on when it
    // sizes the run.
    plant.tracking = std::move(t);
}

}  // namespace lqr::app
