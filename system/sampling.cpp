/*
 * Samples a continuous system, which must pass checkSystem first, and maps discrete poles back to
 * continuous ones.
 */
#include "system/sampling.hpp"

#include <cmath>

#include "matrix/discretisation.hpp"

namespace lqr {

StateSpace zeroOrderHold(StateSpace const& G, double const T)
{
    checkSystem(G, "the system sampled");
    if (G.isDiscrete()) {
        throw MatrixException("the system sampled: it is discrete already");
    }
    ZeroOrderHold const hold = zeroOrderHold(G.A, G.B, T);
    return {hold.Ad, hold.Bd, G.C, G.D, T};
}

Matrix<Complex<double>> continuousEquivalents(Matrix<Complex<double>> const& z, double const T)
{
    Matrix<Complex<double>> s(z.rowCount(), 1);
    for (int k = 0; k < static_cast<int>(z.rowCount()); ++k) {
        Complex<double> const p = z(k, 0);
        // atan2 returns the principal angle, so the imaginary parts stay within pi / T: z = -1 at
        // T = 0.1 gives about 31.4.
        s(k, 0) = Complex<double>(std::log(std::hypot(p.re, p.im)) / T, std::atan2(p.im, p.re) / T);
    }
    return s;
}

}  // namespace lqr
