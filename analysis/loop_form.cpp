#include "analysis/loop_form.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>

#include "analysis/analysis_error.hpp"
#include "analysis/system_balancing.hpp"
#include "matrix/quasi_triangular.hpp"
#include "matrix/schur_decomposition.hpp"
#include "matrix/shape_text.hpp"

namespace lqr {

namespace {

using Cx = std::complex<double>;

constexpr double eps = std::numeric_limits<double>::epsilon();

Matrix<double> difference(Matrix<double> const& X, Matrix<double> const& Y)
{
    return sum(X, negated(Y));
}

// The worst pole of the closed loop in the loop's sense; AnalysisError when
// it is not stable.
void requireStablePoles(std::vector<Complex<double>> const& poles, bool const discrete)
{
    double worst = -std::numeric_limits<double>::infinity();
    for (Complex<double> const& lambda : poles) {
        worst = std::max(worst, discrete ? std::hypot(lambda.re, lambda.im) - 1.0 : lambda.re);
    }
    if (!(worst < 0.0) && !poles.empty()) {
        std::ostringstream text;
        text.precision(6);
        text << "the closed loop is not stable ("
             << (discrete ? "largest pole magnitude " : "largest real part of its poles ")
             << (discrete ? worst + 1.0 : worst) << "): its margins are not defined";
        throw AnalysisError(text.str());
    }
}

// The Cayley image of S = D - C (z I - T)^-1 B on the same basis (see
// bilinearImage): with M = (I + sign T)^-1, the better conditioned sign,
//   T_G = M (sign T - I),  B_G = sqrt2 M B,  C_G = sqrt2 sign C M,
//   D_G = D + sign C M B.
SchurSystem cayleyImage(SchurSystem const& S, int& mapSign)
{
    std::uint32_t const n = S.T.rowCount();
    Matrix<double> const I = identityMatrix(n);
    Matrix<double> const plus = solveQuasiTriangular(sum(I, S.T), I);
    Matrix<double> const minus = solveQuasiTriangular(difference(I, S.T), I);
    double const plusSize = allFinite(plus) ? frobeniusNorm(plus) : HUGE_VAL;
    double const minusSize = allFinite(minus) ? frobeniusNorm(minus) : HUGE_VAL;
    mapSign = plusSize <= minusSize ? 1 : -1;
    double const sign = mapSign;
    Matrix<double> const& M = mapSign > 0 ? plus : minus;
    Matrix<double> const signedT = scaled(S.T, sign);
    Matrix<double> const MB = M * S.Bt.transpose();
    SchurSystem image;
    image.T = M * difference(signedT, I);
    image.Bt = scaled(MB, std::numbers::sqrt2).transpose();
    image.C = scaled(S.C * M, std::numbers::sqrt2 * sign);
    image.D = sum(S.D, scaled(S.C * MB, sign));
    return image;
}

}  // namespace

LoopForm::LoopForm(LoopRealisation const& L, bool const requireStable)
    : LoopForm(L, Matrix<double>(0, 0), requireStable)
{
}

LoopForm::LoopForm(LoopRealisation const& L, Matrix<double> const& closedLoop,
                   bool const requireStable)
    : sampleTime_(L.sampleTime)
{
    checkLoop(L);
    std::uint32_t const m = L.inputCount();
    LuDecomposition const lu(sum(identityMatrix(m), L.D));
    if (lu.singular()) {
        throw MatrixException(message::noInverse);
    }
    Matrix<double> const E = lu.solve(identityMatrix(m));
    if (closedLoop.rowCount() != 0 &&
        (closedLoop.rowCount() != L.stateCount() || closedLoop.columnCount() != L.stateCount())) {
        throw MatrixException("the loop's closed loop is " + shapeText(closedLoop) + " for " +
                              std::to_string(L.stateCount()) + " states");
    }
    Matrix<double> A = closedLoop.rowCount() != 0 ? closedLoop.copy() : closedLoopMatrix(L);
    Matrix<double> B = L.B * E;
    Matrix<double> C = E * L.C;
    analysis_detail::balanceSystem(A, B, C);
    SchurDecomposition const schur = realSchurDecomposition(A);
    if (!schur.converged) {
        throw MatrixException(message::schurNoConvergence);
    }
    form_.T = schur.T;
    form_.Bt = (schur.Z.transpose() * B).transpose();
    form_.C = C * schur.Z;
    form_.D = E;
    poles_ = eigenvaluesOfSchurForm(form_.T);
    if (requireStable) {
        requireStablePoles(poles_, discrete());
    }
    scale_ = frobeniusNorm(form_.T) + frobeniusNorm(form_.Bt) * frobeniusNorm(form_.C);
    image_ = discrete() ? cayleyImage(form_, mapSign_) : form_;
}

double LoopForm::topFrequency() const
{
    return discrete() ? std::numbers::pi / sampleTime_ : std::numeric_limits<double>::infinity();
}

double LoopForm::imageFrequency(double const nu) const
{
    return discrete() ? frequencyOfImage(nu, mapSign_, sampleTime_) : std::fabs(nu);
}

Cx LoopForm::point(double const w) const
{
    if (!discrete()) {
        return {0.0, w};
    }
    double const theta = w * sampleTime_;
    return {std::cos(theta), std::sin(theta)};
}

Cx LoopForm::complement(std::uint32_t const input, double const w) const
{
    std::size_t const n = stateCount();
    int const i = static_cast<int>(input);
    Cx value(1.0 - form_.D(i, i), 0.0);
    if (std::isinf(w) || n == 0) {
        return value;
    }
    double const* const b = kernels::data(form_.Bt) + input * n;
    double const* const c = kernels::data(form_.C) + input * n;
    std::vector<double> xre(b, b + n);
    std::vector<double> xim(n, 0.0);
    solveShifted(form_.T, point(w), xre.data(), xim.data(), 1);
    return value + Cx(kernels::dot(c, xre.data(), n), kernels::dot(c, xim.data(), n));
}

LoopForm::Bounded LoopForm::complementWithError(std::uint32_t const input, double const w) const
{
    std::size_t const n = stateCount();
    int const i = static_cast<int>(input);
    Cx const direct(1.0 - form_.D(i, i), 0.0);
    if (std::isinf(w) || n == 0) {
        return {direct, 4.0 * eps * std::fabs(direct.real())};
    }
    Cx const s = point(w);
    double const* const b = kernels::data(form_.Bt) + input * n;
    double const* const c = kernels::data(form_.C) + input * n;
    std::vector<double> xre(b, b + n);
    std::vector<double> xim(n, 0.0);
    solveShifted(form_.T, s, xre.data(), xim.data(), 1);
    std::vector<Cx> y(c, c + n);
    solveShiftedTransposed(form_.T, s, y);
    Cx value = direct;
    double absolute = std::fabs(direct.real());
    double xSize = 0.0;
    double ySize = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        Cx const x(xre[k], xim[k]);
        value += c[k] * x;
        absolute += std::fabs(c[k]) * std::abs(x);
        xSize = std::hypot(xSize, std::abs(x));
        ySize = std::hypot(ySize, std::abs(y[k]));
    }
    // The form is the exact Schur form of a loop within 4 (n + 1) eps of its
    // scale, which holds the rounding of the loop's own entries (a few eps
    // of each) and the Schur form's backward error (measured at most
    // 1.5 (n + 1) eps of the balanced loop's norm, 7 eps at order 4 and 48
    // eps at 256 on Gaussian and graded matrices), and each solve is
    // backward stable: to first order the error is y^T E x for such an E.
    double const unit = 4.0 * static_cast<double>(n + 1) * eps;
    return {value, unit * (xSize * ySize * scale_ + absolute)};
}

Cx LoopForm::loop(std::uint32_t const input, double const w) const
{
    Cx const t = complement(input, w);
    return t / (1.0 - t);
}

Matrix<Complex<double>> LoopForm::closedLoop(double const w) const
{
    std::size_t const n = stateCount();
    std::size_t const m = inputCount();
    Matrix<Complex<double>> S(static_cast<unsigned>(m), static_cast<unsigned>(m));
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            S(static_cast<int>(i), static_cast<int>(j)) =
                Complex<double>(form_.D(static_cast<int>(i), static_cast<int>(j)), 0.0);
        }
    }
    if (std::isinf(w) || n == 0) {
        return S;
    }
    // X = (s I - T)^-1 B, row k of X at x[k m ..].
    std::vector<double> xre(n * m);
    std::vector<double> xim(n * m, 0.0);
    double const* const bt = kernels::data(form_.Bt);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t j = 0; j < m; ++j) {
            xre[k * m + j] = bt[j * n + k];
        }
    }
    solveShifted(form_.T, point(w), xre.data(), xim.data(), m);
    // Row i of C X as the sum of C(i, k) X's row k, along the rows.
    double const* const c = kernels::data(form_.C);
    std::vector<double> re(m);
    std::vector<double> im(m);
    for (std::size_t i = 0; i < m; ++i) {
        std::fill(re.begin(), re.end(), 0.0);
        std::fill(im.begin(), im.end(), 0.0);
        for (std::size_t k = 0; k < n; ++k) {
            kernels::axpy(c[i * n + k], xre.data() + k * m, re.data(), m);
            kernels::axpy(c[i * n + k], xim.data() + k * m, im.data(), m);
        }
        for (std::size_t j = 0; j < m; ++j) {
            Complex<double>& e = S(static_cast<int>(i), static_cast<int>(j));
            e = Complex<double>(e.re - re[j], e.im - im[j]);
        }
    }
    return S;
}

}  // namespace lqr
