/*
 * Works out how many samples a run takes and whether it is small enough, leaving the reason in
 * size.excess when it is not; an empty excess means the run fits. The limits on steps, stored
 * numbers and products are tested in that order, and the first one exceeded writes the text.
 */
#include "app/design_file/run_limits.hpp"

#include "app/text/value_text.hpp"
#include "response/closed_loop_run.hpp"

namespace lqr::app {

using app::counted;
using app::shortestDecimal;

RunSize runSize(double const step, double const duration, std::uint32_t const n,
                std::uint32_t const m, std::uint32_t const p)
{
    RunSize size;
    size.samples = closedLoopSampleCount(step, duration, maxSteps);
    std::string const settings =
        "step = " + shortestDecimal(step) + " and duration = " + shortestDecimal(duration);
    if (size.samples > maxSteps) {
        // The text gives the plain quotient, not size.samples, hence "about".
        size.excess = settings + " make about " + app::sixDigits(duration / step) +
                      " steps, more than the limit of " + std::to_string(maxSteps);
        return size;
    }
    // Starting from a std::size_t keeps the sum from wrapping in 32 bits. For n = 4, m = 1 and p =
    // 2 there are 8 columns, so 1001 samples make 8008 numbers.
    std::size_t const columns = std::size_t{1} + n + m + p;
    if (size.samples * columns > maxResponseNumbers) {
        size.excess = settings + " make " + std::to_string(size.samples) + " steps of " +
                      std::to_string(columns) + " numbers (time, states, inputs, outputs): " +
                      std::to_string(size.samples * columns) + " numbers, more than the limit of " +
                      std::to_string(maxResponseNumbers);
        return size;
    }
    std::size_t const productsPerStep = std::size_t{n} * (std::size_t{n} + m + p);
    // The division below is reached only when this product exceeds the limit, so productsPerStep
    // is not 0 there, even though n = 0 would make it 0.
    if (size.samples * productsPerStep > maxRunProducts) {
        size.excess = settings + " make " + std::to_string(size.samples) +
                      " steps, but a plant of " + counted(n, "state", "states") + ", " +
                      counted(m, "input", "inputs") + " and " + counted(p, "output", "outputs") +
                      " may run " + std::to_string(maxRunProducts / productsPerStep) +
                      " steps at most (n (n + m + p) = " + std::to_string(productsPerStep) +
                      " products a step, at most " + std::to_string(maxRunProducts) + ")";
    }
    return size;
}

}  // namespace lqr::app
