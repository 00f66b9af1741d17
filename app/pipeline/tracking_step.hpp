// The steps of a design file with [tracking] (app/design_file/
// tracking_table.hpp) in the pipeline (app/pipeline/pipeline.hpp): the
// tracking design before the loop is closed, the step measures after the
// run. Both do nothing without the table.
//
//   design   a reference gain Nbar for the regulator's F (referenceGainOf),
//            or the regulator with integral action (designLqi), each
//            verified before it is used (design/tracking.hpp), in the
//            plant's sense of time, with the cross weight N and the
//            feedthrough D; the law then acts with Nbar or with [Kx Ki]
//            (system/control_law.hpp), on the estimate with [estimator] too;
//   measure  the step measures of each output (stepInfoOf) from the run of
//            the step of the reference, and the criteria of
//            [tracking.criteria]: met when the measure exists and is at most
//            the limit.
#pragma once

#include "app/pipeline/design_result.hpp"

namespace lqr::app {

// Throws DesignError when no verified tracking design exists.
void trackingStep(DesignResult& result);

void trackingMeasures(DesignResult& result);

}  // namespace lqr::app
