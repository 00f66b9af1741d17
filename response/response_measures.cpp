#include "response/response_measures.hpp"

#include <cmath>

namespace lqr {

namespace {

double slopeDirection(double y, double previous)
{
    return y - previous > 0 ? 1.0 : -1.0;
}

}  // namespace

void ResponseMeasures::update(double y, double t)
{
    if (overshoot_ == 0.0) {
        // Searching for the first reversal. A previous output of exactly zero
        // (the first sample, or one after an output of zero) only starts over.
        if (previous_ == 0.0) {
            previous_ = y;
        } else if (direction_ == 0.0) {
            direction_ = slopeDirection(y, previous_);
            previous_ = y;
        } else {
            if (slopeDirection(y, previous_) != direction_) {
                overshoot_ = std::fabs(previous_ - steadyState);
                band_ = overshoot_ * bandWidth;
            }
            previous_ = y;
        }
    } else if (settlingTime_ == 0.0 && std::fabs(y - steadyState) < band_) {
        settlingTime_ = t;
    }
}

}  // namespace lqr
