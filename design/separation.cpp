#include "design/separation.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "matrix/eigen_decomposition.hpp"

namespace lqr {

SeparationCheck checkSeparation(Matrix<double> const& M,
                                Matrix<Complex<double>> const& regulatorPoles,
                                Matrix<Complex<double>> const& estimatorPoles)
{
    int const size = static_cast<int>(M.rowCount());
    if (static_cast<int>(regulatorPoles.rowCount() + estimatorPoles.rowCount()) != size) {
        throw MatrixException(message::operationVoid);
    }
    std::vector<Complex<double>> expected;
    for (std::uint32_t k = 0; k < regulatorPoles.rowCount(); ++k) {
        expected.push_back(regulatorPoles(static_cast<int>(k), 0));
    }
    for (std::uint32_t k = 0; k < estimatorPoles.rowCount(); ++k) {
        expected.push_back(estimatorPoles(static_cast<int>(k), 0));
    }

    std::vector<Complex<double>> const E = eigenvaluesOf(M);
    SeparationCheck check;
    check.loopPoles = Matrix<Complex<double>>(M.rowCount(), 1);
    std::vector<bool> used(expected.size(), false);
    double largest = 0.0;
    for (int k = 0; k < size; ++k) {
        Complex<double> const z = E[static_cast<std::size_t>(k)];
        check.loopPoles(k, 0) = z;
        if (std::isnan(z.re) || std::isnan(z.im)) {
            largest = NAN;  // a NaN pole matches nothing: the check fails
            break;
        }
        double nearest = HUGE_VAL;
        std::size_t match = 0;
        for (std::size_t j = 0; j < expected.size(); ++j) {
            double const distance = std::hypot(z.re - expected[j].re, z.im - expected[j].im);
            if (!used[j] && distance < nearest) {
                nearest = distance;
                match = j;
            }
        }
        if (nearest == HUGE_VAL) {
            largest = NAN;  // only NaN design poles are left
            break;
        }
        used[match] = true;
        largest = std::max(largest, nearest);
    }
    double const scale = frobeniusNorm(M);
    check.largestMismatch = scale > 0.0 ? largest / scale : largest;
    return check;
}

}  // namespace lqr
