// The regulator step of the pipeline (app/pipeline/pipeline.hpp): the
// verified linear-quadratic regulator of the design plant (designLqr,
// design/family.hpp), continuous or discrete as the plant is, for every
// design file. Throws DesignError when no verified design exists.
#pragma once

#include "app/pipeline/design_result.hpp"

namespace lqr::app {

void regulatorStep(DesignResult& result);

}  // namespace lqr::app
