#include "analysis/loop_response.hpp"

#include <cmath>
#include <limits>

#include "matrix/eigen_decomposition.hpp"

namespace lqr {

std::vector<Complex<double>> loopResponse(LoopForm const& form, std::uint32_t const input,
                                          std::vector<double> const& frequencies)
{
    std::vector<Complex<double>> values;
    values.reserve(frequencies.size());
    for (double const w : frequencies) {
        std::complex<double> const l = form.loop(input, w);
        values.emplace_back(l.real(), l.imag());
    }
    return values;
}

std::vector<double> loopPoleFrequencies(LoopForm const& form, std::uint32_t const input)
{
    SchurSystem const& S = form.form();
    std::size_t const n = form.stateCount();
    int const i = static_cast<int>(input);
    Matrix<double> A = S.T.copy();
    double const* const b = kernels::data(S.Bt) + input * n;
    double const* const c = kernels::data(S.C) + input * n;
    double const d = S.D(i, i);
    double* const a = kernels::data(A);
    for (std::size_t r = 0; r < n; ++r) {
        kernels::axpy(b[r] / d, c, a + r * n, n);
    }
    std::vector<double> frequencies;
    for (Complex<double> const& p : eigenvaluesOf(A)) {
        if (!form.discrete()) {
            frequencies.push_back(std::hypot(p.re, p.im));
            continue;
        }
        double const r = std::hypot(p.re, p.im);
        frequencies.push_back(r == 0.0 ? std::numeric_limits<double>::infinity()
                                       : std::hypot(std::log(r), std::atan2(p.im, p.re)) /
                                             form.sampleTime());
    }
    return frequencies;
}

}  // namespace lqr
