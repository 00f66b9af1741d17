#include "app/pipeline/regulator_step.hpp"

namespace lqr::app {

void regulatorStep(DesignResult& result)
{
    result.regulator = designLqr(result.plant.system, result.plant.weights);
}

}  // namespace lqr::app
