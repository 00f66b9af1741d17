#include "analysis/loop.hpp"

#include <cmath>
#include <numbers>
#include <string>

namespace lqr {

void checkLoop(LoopRealisation const& L)
{
    std::uint32_t const m = L.B.columnCount();
    checkSystem(L, "the loop");
    if (L.C.rowCount() != m || m == 0) {
        throw MatrixException("the loop: it has " + std::to_string(m) + " inputs and " +
                              std::to_string(L.C.rowCount()) +
                              " outputs, it must have as many of each, at least one");
    }
    if (!allFinite(L.A) || !allFinite(L.B) || !allFinite(L.C) || !allFinite(L.D)) {
        throw MatrixException(message::eigenNonFinite);
    }
}

LoopRealisation bilinearImage(LoopRealisation const& L, int& mapSign)
{
    std::uint32_t const n = L.stateCount();
    Matrix<double> const I = identityMatrix(n);
    // M = (I + sign A)^-1 for either sign; the smaller inverse is the better
    // conditioned map.
    LuDecomposition const plus(sum(I, L.A));
    LuDecomposition const minus(difference(I, L.A));
    double plusSize = HUGE_VAL;
    double minusSize = HUGE_VAL;
    Matrix<double> plusInverse(0, 0);
    Matrix<double> minusInverse(0, 0);
    if (!plus.singular()) {
        plusInverse = plus.inverse();
        plusSize = frobeniusNorm(plusInverse);
    }
    if (!minus.singular()) {
        minusInverse = minus.inverse();
        minusSize = frobeniusNorm(minusInverse);
    }
    if (!std::isfinite(plusSize) && !std::isfinite(minusSize)) {
        throw MatrixException(message::noInverse);
    }
    mapSign = plusSize <= minusSize ? 1 : -1;
    // The map of (sign A, B, sign C, D) with sign = +1.
    Matrix<double> const A = mapSign > 0 ? L.A : negated(L.A);
    Matrix<double> const C = mapSign > 0 ? L.C : negated(L.C);
    Matrix<double> const M = mapSign > 0 ? plusInverse : minusInverse;
    double const root2 = std::numbers::sqrt2;
    return {M * difference(A, I), scaled(M * L.B, root2), scaled(C * M, root2),
            difference(L.D, C * (M * L.B)), 0.0};
}

double frequencyOfImage(double const nu, int const mapSign, double const sampleTime)
{
    double theta = 2.0 * std::atan(std::fabs(nu));
    if (mapSign < 0) {
        theta = std::numbers::pi - theta;
    }
    return theta / sampleTime;
}

Complex<double> responsePoint(LoopRealisation const& L, double const w)
{
    if (!L.isDiscrete()) {
        return Complex<double>(0.0, w);
    }
    double const theta = w * L.sampleTime;
    return Complex<double>(std::cos(theta), std::sin(theta));
}

}  // namespace lqr
