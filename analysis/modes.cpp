#include "analysis/modes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "analysis/spectral_tools.hpp"
#include "matrix/eigen_decomposition.hpp"

namespace lqr {

namespace {

using analysis_detail::magnitude;
using Cplx = Complex<double>;

// The size of a left eigenvector (with a unit right one) beyond which the
// eigenvalue counts as defective.
constexpr double defectiveLimit = 1e8;

void setFigures(Mode& mode, double const sampleTime)
{
    Cplx s = mode.pole;
    if (sampleTime > 0.0) {
        double const r = magnitude(mode.pole);
        if (r == 0.0) {
            mode.s = Cplx(-std::numeric_limits<double>::infinity(), 0.0);
            mode.wn = std::numeric_limits<double>::infinity();
            mode.zeta = 1.0;
            mode.timeConstant = 0.0;
            return;
        }
        s = Cplx(std::log(r) / sampleTime, std::atan2(mode.pole.im, mode.pole.re) / sampleTime);
    }
    mode.s = s;
    mode.wn = magnitude(s);
    mode.zeta = mode.wn > 0.0 ? -s.re / mode.wn : -1.0;
    mode.timeConstant = s.re == 0.0 ? std::numeric_limits<double>::infinity() : -1.0 / s.re;
}

std::vector<StateShare> dominantStates(std::vector<double> const& weights)
{
    double total = 0.0;
    double largest = 0.0;
    for (double const w : weights) {
        total += w;
        largest = std::max(largest, w);
    }
    std::vector<StateShare> shares;
    if (!(total > 0.0)) {
        return shares;
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] >= dominanceFraction * largest) {
            shares.push_back({static_cast<std::uint32_t>(i), weights[i] / total});
        }
    }
    std::stable_sort(shares.begin(), shares.end(),
                     [](StateShare const& a, StateShare const& b) { return a.share > b.share; });
    return shares;
}

}  // namespace

std::vector<Mode> modes(Matrix<double> const& A, double const sampleTime)
{
    if (!(sampleTime >= 0.0) || !std::isfinite(sampleTime)) {
        throw MatrixException("the sample time must be 0 or a positive number");
    }
    if (A.rowCount() != A.columnCount()) {
        throw MatrixException(message::operationVoid);
    }
    int const n = static_cast<int>(A.rowCount());
    if (n == 0) {
        return {};
    }
    Eigensystem const eigen = eigensystemOf(A);
    Matrix<Cplx> const& V = eigen.vectors;
    std::optional<Matrix<Cplx>> const W = analysis_detail::complexInverse(V);

    std::vector<Mode> result;
    for (int k = 0; k < n; ++k) {
        Mode mode{};
        mode.pole = eigen.values[static_cast<std::size_t>(k)];
        setFigures(mode, sampleTime);
        std::vector<double> weights(static_cast<std::size_t>(n));
        double leftSize = 0.0;
        if (W) {
            for (int i = 0; i < n; ++i) {
                leftSize = std::hypot(leftSize, magnitude((*W)(k, i)));
            }
        }
        mode.byParticipation = W.has_value() && leftSize <= defectiveLimit;
        for (int i = 0; i < n; ++i) {
            double const right = magnitude(V(i, k));
            weights[static_cast<std::size_t>(i)] =
                mode.byParticipation ? right * magnitude((*W)(k, i)) : right;
        }
        mode.dominantStates = dominantStates(weights);
        result.push_back(mode);
    }
    std::stable_sort(result.begin(), result.end(), [](Mode const& a, Mode const& b) {
        if (a.wn != b.wn) {
            return a.wn < b.wn;
        }
        return a.s.im > b.s.im;
    });
    return result;
}

}  // namespace lqr
