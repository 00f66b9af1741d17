/*
 * Evaluates one scalar loop at given frequencies and turns its poles into frequencies. Values come
 * from the shared form while the gain is moderate, and from the loop's own realisation otherwise;
 * the pole frequencies use Li alone.
 */
#include "analysis/loop_response.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "analysis/frequency_response.hpp"
#include "matrix/eigen_decomposition.hpp"

namespace lqr {

namespace {

// Beyond this |L_i| the form's value has lost four digits.
constexpr double largeLoopGain = 1e4;

}  // namespace

std::vector<Complex<double>> loopResponse(LoopForm const& form, LoopRealisation const& Li,
                                          std::uint32_t const input,
                                          std::vector<double> const& frequencies)
{
    std::vector<Complex<double>> values;
    values.reserve(frequencies.size());
    std::optional<FrequencyResponse> own;
    for (double const w : frequencies) {
        std::complex<double> const l = form.loop(input, w);
        // Written so that a NaN gain fails the test too and, like an infinite or very large one,
        // is taken again below.
        if (std::abs(l) <= largeLoopGain) {
            values.emplace_back(l.real(), l.imag());
            continue;
        }
        // Built at the first such point and reused for the later ones, so a call sets it up at
        // most once.
        if (!own) {
            own.emplace(Li.A, Li.B, Li.C, Li.D);
        }
        values.push_back(own->at(responsePoint(Li, w))(0, 0));
    }
    return values;
}

std::vector<double> loopPoleFrequencies(LoopRealisation const& Li)
{
    std::vector<double> frequencies;
    if (Li.stateCount() == 0) {
        return frequencies;
    }
    for (Complex<double> const& p : eigenvaluesOf(Li.A)) {
        if (!Li.isDiscrete()) {
            frequencies.push_back(std::hypot(p.re, p.im));
            continue;
        }
        double const r = std::hypot(p.re, p.im);
        // |ln z| / T from the polar form of z: z = -1 with T = 0.1 has r = 1 and angle pi, giving
        // hypot(0, pi) / 0.1, about 31.4 rad/s.
        frequencies.push_back(r == 0.0 ? std::numeric_limits<double>::infinity()
                                       : std::hypot(std::log(r), std::atan2(p.im, p.re)) /
                                             Li.sampleTime);
    }
    // Neither sorted nor thinned: a complex pair leaves its frequency twice.
    return frequencies;
}

}  // namespace lqr
