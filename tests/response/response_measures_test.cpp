// ResponseMeasures on short hand-made output sequences: where the first
// extreme is taken, what counts as entering the settling band, and what stays
// zero when a phase is never left. Sample k is taken at time k + 1.
#include <vector>

#include <gtest/gtest.h>

#include "response/response_measures.hpp"

namespace {

TEST(ResponseMeasures, OvershootIsTheFirstExtremeAndSettlingTheFirstLaterEntryIntoTheBand)
{
    struct Case {
        char const* name;
        std::vector<double> outputs;
        double overshoot;
        double settlingTime;
    };
    Case const cases[] = {
        {"never reverses", {0.5, 0.4, 0.3, 0.2, 0.1}, 0.0, 0.0},
        {"reverses but never enters the band", {-1, -2, -3, -2.5, -2, -1, -0.5, -0.2}, 3.0, 0.0},
        {"enters, leaves and re-enters: first entry kept", {1, 2, 1.5, 0.05, 0.5, 0.01}, 2.0, 4.0},
        {"equal outputs after a rise count as falling: a reversal", {1, 2, 2, 0.01}, 2.0, 4.0},
        {"equal outputs while falling keep falling", {-1, -2, -2, -0.01, -0.02}, 2.0, 5.0},
        {"negative extreme gives a positive overshoot", {-0.5, -1, -0.8, -0.01}, 1.0, 4.0},
        {"the reversal sample itself is not tested against the band", {1, 2, 0.01, 0.05}, 2.0, 4.0},
        {"the band is open: an output on its edge is outside",
         {1, 2, 1, 0.1, -0.1, 0.09},
         2.0,
         6.0},
        {"leading zero outputs only restart the search", {0, 0, 1, 2, 1, 0.01}, 2.0, 6.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        lqr::ResponseMeasures measures;
        for (std::size_t k = 0; k < c.outputs.size(); ++k) {
            measures.update(c.outputs[k], static_cast<double>(k + 1));
        }
        EXPECT_EQ(measures.overshoot(), c.overshoot);
        EXPECT_EQ(measures.settlingTime(), c.settlingTime);
    }
}

}  // namespace
