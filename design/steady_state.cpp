#include "design/steady_state.hpp"

#include <cmath>
#include <string>

#include "design/stabilisability.hpp"
#include "matrix/equilibration.hpp"
#include "matrix/qr_decomposition.hpp"

namespace lqr::tracking_detail {

std::string counted(std::uint32_t const count, char const* singular, char const* plural)
{
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

double& entry(Matrix<double> const& M, std::uint32_t const i, std::uint32_t const j)
{
    return M(static_cast<int>(i), static_cast<int>(j));
}

Matrix<double> feedthrough(Matrix<double> const& D, std::uint32_t const p, std::uint32_t const m)
{
    return D.rowCount() == 0 && D.columnCount() == 0 ? Matrix<double>(p, m) : D;
}

void checkPlantShapes(char const* function, Matrix<double> const& A, Matrix<double> const& B,
                      Matrix<double> const& C, Matrix<double> const& D)
{
    std::uint32_t const n = A.rowCount();
    std::uint32_t const m = B.columnCount();
    std::uint32_t const p = C.rowCount();
    bool const noD = D.rowCount() == 0 && D.columnCount() == 0;
    bool const fits = n >= 1 && m >= 1 && A.columnCount() == n && B.rowCount() == n &&
                      C.columnCount() == n && (noD || (D.rowCount() == p && D.columnCount() == m));
    if (!fits) {
        throw MatrixException(std::string(function) + ": the shapes do not fit: A " + shapeText(A) +
                              ", B " + shapeText(B) + ", C " + shapeText(C) + ", D " +
                              shapeText(D));
    }
}

void place(Matrix<double>& T, Matrix<double> const& M, std::uint32_t const row,
           std::uint32_t const column)
{
    for (std::uint32_t i = 0; i < M.rowCount(); ++i) {
        for (std::uint32_t j = 0; j < M.columnCount(); ++j) {
            entry(T, row + i, column + j) = entry(M, i, j);
        }
    }
}

// The rows of C and D that rows selects (all when rows is empty) under
// [A - shift I, B]: the matrix whose row rank decides whether those outputs
// can be moved at steady state.
Matrix<double> steadyStateMatrix(Matrix<double> const& A, Matrix<double> const& B,
                                 Matrix<double> const& C, Matrix<double> const& D,
                                 double const shift, std::optional<std::uint32_t> const row)
{
    std::uint32_t const n = A.rowCount();
    std::uint32_t const m = B.columnCount();
    std::uint32_t const outputs = row ? 1 : C.rowCount();
    Matrix<double> M(n + outputs, n + m);
    place(M, A, 0, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        entry(M, i, i) -= shift;
    }
    place(M, B, 0, n);
    for (std::uint32_t k = 0; k < outputs; ++k) {
        std::uint32_t const source = row ? *row : k;
        for (std::uint32_t j = 0; j < n; ++j) {
            entry(M, n + k, j) = entry(C, source, j);
        }
        for (std::uint32_t j = 0; j < m; ++j) {
            entry(M, n + k, n + j) = entry(D, source, j);
        }
    }
    return M;
}

// Full row rank as the units of the rows and columns make no difference
// (rankInAnyUnits, design/stabilisability.hpp).
bool fullRowRank(Matrix<double> const& M)
{
    return rankInAnyUnits(M) == M.rowCount();
}

bool fullRowRankAgainst(Matrix<double> const& steadyStateGain, Matrix<double> const& termSizes)
{
    Matrix<double> G = steadyStateGain.copy();
    Matrix<double> Gt = termSizes.copy();
    Equilibration const e = equilibrate(Gt);
    double largest = 0.0;
    for (std::uint32_t i = 0; i < G.rowCount(); ++i) {
        for (std::uint32_t j = 0; j < G.columnCount(); ++j) {
            entry(G, i, j) *= e.rows[i] * e.columns[j];
            largest = std::fmax(largest, std::fabs(entry(Gt, i, j)));
        }
    }
    if (!(largest > 0.0)) {
        return false;
    }
    qr_detail::triangularize(G, nullptr, true);
    for (std::uint32_t k = 0; k < G.rowCount(); ++k) {
        if (!(std::fabs(entry(G, k, k)) > rankTolerance * largest)) {
            return false;
        }
    }
    return true;
}

Matrix<double> magnitudesOf(Matrix<double> const& M)
{
    Matrix<double> R(M.rowCount(), M.columnCount());
    for (std::uint32_t i = 0; i < M.rowCount(); ++i) {
        for (std::uint32_t j = 0; j < M.columnCount(); ++j) {
            entry(R, i, j) = std::fabs(entry(M, i, j));
        }
    }
    return R;
}

std::string steadyStateZero(Matrix<double> const& A, Matrix<double> const& B,
                            Matrix<double> const& C, Matrix<double> const& D, bool const discrete,
                            bool const integral, std::vector<std::string> const& outputNames)
{
    double const shift = discrete ? 1.0 : 0.0;
    std::string const why = std::string("the plant has a transmission zero at ") +
                            (discrete ? "z = 1" : "s = 0") + ": the inputs cannot move ";
    for (std::uint32_t k = 0; k < C.rowCount(); ++k) {
        if (!fullRowRank(steadyStateMatrix(A, B, C, D, shift, k))) {
            std::string const output =
                k < outputNames.size() ? "\"" + outputNames[k] + "\"" : std::to_string(k + 1);
            return why + "output " + output + " at steady state" +
                   (integral ? ", so its integrator cannot come to rest"
                             : "; no reference gain can hold it at its reference");
        }
    }
    return why + "the outputs independently at steady state" +
           (integral ? ", so the integrators cannot all come to rest"
                     : "; no reference gain can hold them at their references");
}

std::optional<std::string> steadyStateObstacle(Matrix<double> const& A, Matrix<double> const& B,
                                               Matrix<double> const& C,
                                               Matrix<double> const& Dgiven, bool const discrete,
                                               std::vector<std::string> const& outputNames)
{
    std::uint32_t const m = B.columnCount();
    std::uint32_t const p = C.rowCount();
    if (p == 0) {
        return "integral action needs outputs to integrate, and the plant has none";
    }
    if (p > m) {
        return "integral action on " + counted(p, "output", "outputs") +
               " needs at least as many inputs, and the plant has " +
               counted(m, "input", "inputs") +
               ": the inputs cannot hold more outputs than inputs at independent references, "
               "so the integrators cannot all come to rest";
    }
    Matrix<double> const D = feedthrough(Dgiven, p, m);
    if (!fullRowRank(steadyStateMatrix(A, B, C, D, discrete ? 1.0 : 0.0, std::nullopt))) {
        return steadyStateZero(A, B, C, D, discrete, true, outputNames);
    }
    return std::nullopt;
}

}  // namespace lqr::tracking_detail
