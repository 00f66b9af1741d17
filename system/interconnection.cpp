#include "system/interconnection.hpp"

#include <algorithm>
#include <string>

namespace lqr {

namespace {

void requireSameTime(StateSpace const& G1, StateSpace const& G2, char const* what)
{
    if (G1.sampleTime != G2.sampleTime) {
        throw MatrixException(std::string(what) + ": the systems have different sample times (" +
                              std::to_string(G1.sampleTime) + " s and " +
                              std::to_string(G2.sampleTime) + " s)");
    }
}

bool isZero(Matrix<double> const& M)
{
    for (std::uint32_t i = 0; i < M.rowCount(); ++i) {
        for (std::uint32_t j = 0; j < M.columnCount(); ++j) {
            if (M(static_cast<int>(i), static_cast<int>(j)) != 0.0) {
                return false;
            }
        }
    }
    return true;
}

// (I - M)^-1 X. Where M is nilpotent, as it is when the loop's algebraic
// paths run one way (the law feeds the state through to u, the plant u to
// an output that the controller only integrates or filters), the Neumann
// series X + M X + M^2 X + ... ends and is summed as it is: its products
// with zeros and ones change no bits. Otherwise by LU with partial
// pivoting; throws MatrixException when I - M is singular.
Matrix<double> solveLoop(Matrix<double> const& M, Matrix<double> const& X, char const* what)
{
    if (isZero(M)) {
        return X;
    }
    // The least k with M^k = 0, if there is one of at most three: the loops
    // of the family's laws have k = 2.
    std::uint32_t const size = M.rowCount();
    std::uint32_t order = 0;
    Matrix<double> power = M;
    for (std::uint32_t k = 2; k <= std::min(size, 3u) && order == 0; ++k) {
        power = power * M;
        order = isZero(power) ? k : 0;
    }
    if (order != 0) {
        Matrix<double> term = X;
        Matrix<double> total = X.copy();
        for (std::uint32_t k = 1; k < order; ++k) {
            term = M * term;
            total += term;
        }
        return total;
    }
    LuDecomposition const lu(difference(identityMatrix(size), M));
    if (lu.singular()) {
        throw MatrixException(std::string(what) +
                              ": the loop is not well posed: I - D_u D_y is singular");
    }
    return lu.solve(X);
}

// The rows x columns matrix with the block S at (row, column), plus X.
Matrix<double> placedPlus(std::uint32_t const rows, std::uint32_t const columns,
                          Matrix<double> const& S, std::uint32_t const row,
                          std::uint32_t const column, Matrix<double> const& X)
{
    Matrix<double> M(rows, columns);
    placeBlock(M, S, row, column);
    M += X;
    return M;
}

}  // namespace

StateSpace series(StateSpace const& G1, StateSpace const& G2)
{
    checkSystem(G1, "series: the first system");
    checkSystem(G2, "series: the second system");
    requireSameTime(G1, G2, "series");
    if (G1.outputCount() != G2.inputCount()) {
        throw MatrixException("series: the first system has " + std::to_string(G1.outputCount()) +
                              " outputs, the second " + std::to_string(G2.inputCount()) +
                              " inputs");
    }
    std::uint32_t const n1 = G1.stateCount();
    std::uint32_t const n2 = G2.stateCount();
    StateSpace G{Matrix<double>(n1 + n2, n1 + n2), Matrix<double>(n1 + n2, G1.inputCount()),
                 Matrix<double>(G2.outputCount(), n1 + n2), G2.D * G1.D, G1.sampleTime};
    placeBlock(G.A, G1.A, 0, 0);
    placeBlock(G.A, G2.B * G1.C, n1, 0);
    placeBlock(G.A, G2.A, n1, n1);
    placeBlock(G.B, G1.B, 0, 0);
    placeBlock(G.B, G2.B * G1.D, n1, 0);
    placeBlock(G.C, G2.D * G1.C, 0, 0);
    placeBlock(G.C, G2.C, 0, n1);
    return G;
}

StateSpace feedbackConnection(StateSpace const& P, StateSpace const& K, std::uint32_t const m)
{
    char const* const what = "the loop of a plant and its controller";
    checkSystem(P, "the plant");
    checkSystem(K, "the controller");
    requireSameTime(P, K, what);
    std::uint32_t const np = P.stateCount();
    std::uint32_t const nk = K.stateCount();
    std::uint32_t const py = P.outputCount();
    std::uint32_t const d = P.inputCount() - m;
    std::uint32_t const r = K.inputCount() - py;
    if (m > P.inputCount() || m > K.outputCount() || K.inputCount() < py) {
        throw MatrixException(std::string(what) + ": the plant has " +
                              std::to_string(P.inputCount()) + " inputs and " + std::to_string(py) +
                              " outputs, the controller " + std::to_string(K.inputCount()) +
                              " inputs and " + std::to_string(K.outputCount()) + " outputs, for " +
                              std::to_string(m) + " inputs of the plant driven");
    }
    std::uint32_t const pk = K.outputCount();
    std::vector<std::uint32_t> const uRows = indexRange(0, m);
    Matrix<double> const Bu = columnsOf(P.B, uRows);
    Matrix<double> const Bd = columnsOf(P.B, indexRange(m, d));
    Matrix<double> const Du = columnsOf(P.D, uRows);
    Matrix<double> const Dd = columnsOf(P.D, indexRange(m, d));
    Matrix<double> const Bkr = columnsOf(K.B, indexRange(0, r));
    Matrix<double> const Bky = columnsOf(K.B, indexRange(r, py));
    Matrix<double> const Dkr = columnsOf(K.D, indexRange(0, r));
    Matrix<double> const Dky = columnsOf(K.D, indexRange(r, py));
    Matrix<double> const Cku = rowsOf(K.C, uRows);
    Matrix<double> const Dkur = rowsOf(Dkr, uRows);
    Matrix<double> const Dkuy = rowsOf(Dky, uRows);

    // yp = Cp xp + Du u + Dd d and u = Cku xk + Dkur r + Dkuy yp, so that
    // (I - Du Dkuy) yp = [Cp, Du Cku] [xp; xk] + [Du Dkur, Dd] [r; d].
    Matrix<double> ypState(py, np + nk);
    placeBlock(ypState, P.C, 0, 0);
    placeBlock(ypState, Du * Cku, 0, np);
    Matrix<double> ypInput(py, r + d);
    placeBlock(ypInput, Du * Dkur, 0, 0);
    placeBlock(ypInput, Dd, 0, r);
    Matrix<double> const loopGain = Du * Dkuy;
    Matrix<double> const Cy = solveLoop(loopGain, ypState, what);
    Matrix<double> const Dy = solveLoop(loopGain, ypInput, what);

    // yk = [0, Ck] [xp; xk] + [Dkr, 0] [r; d] + Dky yp.
    Matrix<double> const ykState = placedPlus(pk, np + nk, K.C, 0, np, Dky * Cy);
    Matrix<double> const ykInput = placedPlus(pk, r + d, Dkr, 0, 0, Dky * Dy);
    Matrix<double> const uState = rowsOf(ykState, uRows);
    Matrix<double> const uInput = rowsOf(ykInput, uRows);

    StateSpace G{Matrix<double>(np + nk, np + nk), Matrix<double>(np + nk, r + d),
                 Matrix<double>(py + pk, np + nk), Matrix<double>(py + pk, r + d), P.sampleTime};
    // dxp = Ap xp + Bu u + Bd d;  dxk = Ak xk + Bkr r + Bky yp.
    Matrix<double> const plantRows = placedPlus(np, np + nk, P.A, 0, 0, Bu * uState);
    Matrix<double> const plantInputs = placedPlus(np, r + d, Bd, 0, r, Bu * uInput);
    Matrix<double> const controllerRows = placedPlus(nk, np + nk, K.A, 0, np, Bky * Cy);
    Matrix<double> const controllerInputs = placedPlus(nk, r + d, Bkr, 0, 0, Bky * Dy);

    placeBlock(G.A, plantRows, 0, 0);
    placeBlock(G.A, controllerRows, np, 0);
    placeBlock(G.B, plantInputs, 0, 0);
    placeBlock(G.B, controllerInputs, np, 0);
    placeBlock(G.C, Cy, 0, 0);
    placeBlock(G.C, ykState, py, 0);
    placeBlock(G.D, Dy, 0, 0);
    placeBlock(G.D, ykInput, py, 0);
    return G;
}

StateSpace withInputs(StateSpace const& G, std::vector<std::uint32_t> const& inputs)
{
    return {G.A, columnsOf(G.B, inputs), G.C, columnsOf(G.D, inputs), G.sampleTime};
}

StateSpace withOutputs(StateSpace const& G, std::vector<std::uint32_t> const& outputs)
{
    return {G.A, G.B, rowsOf(G.C, outputs), rowsOf(G.D, outputs), G.sampleTime};
}

StateSpace negatedOutputs(StateSpace const& G)
{
    return {G.A, G.B, negated(G.C), negated(G.D), G.sampleTime};
}

StateSpace singleInputLoop(StateSpace const& L, std::uint32_t const input)
{
    std::uint32_t const m = L.inputCount();
    if (input >= m || L.outputCount() != m) {
        throw MatrixException(message::indexIncorrect);
    }
    std::vector<std::uint32_t> const self{input};
    std::vector<std::uint32_t> others;
    for (std::uint32_t j = 0; j < m; ++j) {
        if (j != input) {
            others.push_back(j);
        }
    }
    Matrix<double> const bi = columnsOf(L.B, self);
    Matrix<double> const ci = rowsOf(L.C, self);
    Matrix<double> const dii = rowsOf(columnsOf(L.D, self), self);
    if (others.empty()) {
        return {L.A.copy(), bi, ci, dii, L.sampleTime};
    }
    Matrix<double> const Bo = columnsOf(L.B, others);
    Matrix<double> const Co = rowsOf(L.C, others);
    Matrix<double> const Doo = rowsOf(columnsOf(L.D, others), others);
    Matrix<double> const Doi = rowsOf(columnsOf(L.D, self), others);
    Matrix<double> const Dio = rowsOf(columnsOf(L.D, others), self);
    LuDecomposition const lu(sum(identityMatrix(Doo.rowCount()), Doo));
    Matrix<double> const MCo = lu.solve(Co);
    Matrix<double> const MDoi = lu.solve(Doi);
    return {difference(L.A, Bo * MCo), difference(bi, Bo * MDoi), difference(ci, Dio * MCo),
            difference(dii, Dio * MDoi), L.sampleTime};
}

Matrix<double> closedLoopMatrix(StateSpace const& L)
{
    LuDecomposition const lu(sum(identityMatrix(L.inputCount()), L.D));
    return difference(L.A, L.B * lu.solve(L.C));
}

StateSpace stateFeedbackLoop(Matrix<double> const& A, Matrix<double> const& B,
                             Matrix<double> const& F, double const sampleTime)
{
    StateSpace L{A.copy(), B.copy(), F.copy(), Matrix<double>(B.columnCount(), B.columnCount()),
                 sampleTime};
    checkSystem(L, "the loop of a state feedback");
    return L;
}

}  // namespace lqr
