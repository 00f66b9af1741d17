// ResponseMeasures: overshoot and settling time of a sampled output that
// settles towards a steady-state value of zero.
//
// The overshoot is the first extreme of the output: the distance from zero of
// the last sample before the output first changes the direction of its slope
// (a step with no change counts as falling). The settling time is the time of
// the first later sample strictly inside +-5 % of the overshoot; it is never
// revised, even if the output leaves the band again. Both stay 0 until found.
#pragma once

namespace lqr {

class ResponseMeasures {
public:
    static constexpr double steadyState = 0.0;
    static constexpr double bandWidth = 0.05;

    // Takes the output y of the sample at time t.
    void update(double y, double t);

    double overshoot() const noexcept { return overshoot_; }
    double settlingTime() const noexcept { return settlingTime_; }

private:
    double overshoot_ = 0.0;
    double previous_ = 0.0;
    double direction_ = 0.0;  // 0 not yet known, +1 rising, -1 falling
    double band_ = 0.0;
    double settlingTime_ = 0.0;
};

}  // namespace lqr
