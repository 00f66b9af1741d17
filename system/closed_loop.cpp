#include "system/closed_loop.hpp"

#include "system/interconnection.hpp"

namespace lqr {

namespace {

Matrix<double> measurementsOf(ControlLaw const& law, std::uint32_t const n)
{
    return law.estimator ? law.estimator->Cm : Matrix<double>(0, n);
}

// The controller of the law for the plant: its u must be the plant's.
StateSpace controllerFor(StateSpace const& plant, ControlLaw const& law)
{
    if (law.Kx.rowCount() != plant.inputCount()) {
        throw MatrixException("the control law: Kx has " + std::to_string(law.Kx.rowCount()) +
                              " rows, the plant " + std::to_string(plant.inputCount()) + " inputs");
    }
    return controllerOf(law, plant.stateCount(), plant.outputCount());
}

// The controller's inputs that the plant's signals [x; y; y_m] drive.
std::vector<std::uint32_t> signalInputs(ControllerShape const& s, std::uint32_t const n,
                                        std::uint32_t const p)
{
    return indexRange(s.references, n + p + s.measurements);
}

}  // namespace

StateSpace plantSignals(StateSpace const& plant, Matrix<double> const& G, Matrix<double> const& Cm)
{
    checkSystem(plant, "the plant");
    std::uint32_t const n = plant.stateCount();
    std::uint32_t const m = plant.inputCount();
    std::uint32_t const p = plant.outputCount();
    std::uint32_t const w = G.columnCount();
    std::uint32_t const q = Cm.rowCount();
    if ((w != 0 && G.rowCount() != n) || (q != 0 && Cm.columnCount() != n)) {
        throw MatrixException("the plant's signals: G is " + shapeText(G) + " and C_m " +
                              shapeText(Cm) + " for " + std::to_string(n) + " states");
    }
    StateSpace P{plant.A, Matrix<double>(n, m + w + q), Matrix<double>(n + p + q, n),
                 Matrix<double>(n + p + q, m + w + q), plant.sampleTime};
    placeBlock(P.B, plant.B, 0, 0);
    if (w != 0) {
        placeBlock(P.B, G, 0, m);
    }
    placeBlock(P.C, identityMatrix(n), 0, 0);
    placeBlock(P.C, plant.C, n, 0);
    placeBlock(P.D, plant.D, n, 0);
    if (q != 0) {
        placeBlock(P.C, Cm, n + p, 0);
        placeBlock(P.D, identityMatrix(q), n + p, m + w);
    }
    return P;
}

ClosedLoop closeLoop(StateSpace const& plant, ControlLaw const& law, Matrix<double> const& G)
{
    std::uint32_t const n = plant.stateCount();
    std::uint32_t const m = plant.inputCount();
    std::uint32_t const p = plant.outputCount();
    ControllerShape const s = controllerShape(law, n, p);
    StateSpace const K = controllerFor(plant, law);
    StateSpace const P = plantSignals(plant, G, measurementsOf(law, n));
    // States [x; xh; xi]; inputs [r; w; v]; outputs [x; y; y_m; u; xh; xi].
    StateSpace const loop = feedbackConnection(P, K, m);

    LoopLayout layout;
    layout.states = n;
    layout.estimates = s.estimates;
    layout.inputs = m;
    layout.outputs = p;
    layout.integrators = s.integrators;
    layout.references = s.references;
    layout.processNoise = G.columnCount();
    layout.measurementNoise = s.measurements;

    // The run's columns [x; xh; u; y; xi; r]: the loop's outputs in that
    // order, and r passed through.
    std::uint32_t const u = n + p + s.measurements;
    std::vector<std::uint32_t> order = indexRange(0, n);
    for (std::uint32_t const k : indexRange(u + m, s.estimates)) {
        order.push_back(k);
    }
    for (std::uint32_t const k : indexRange(u, m)) {
        order.push_back(k);
    }
    for (std::uint32_t const k : indexRange(n, p)) {
        order.push_back(k);
    }
    for (std::uint32_t const k : indexRange(u + m + s.estimates, s.integrators)) {
        order.push_back(k);
    }
    StateSpace const columns = withOutputs(loop, order);
    std::uint32_t const rows = layout.columns();
    ClosedLoop closed{{loop.A, loop.B, Matrix<double>(rows, loop.stateCount()),
                       Matrix<double>(rows, loop.inputCount()), plant.sampleTime},
                      layout};
    placeBlock(closed.system.C, columns.C, 0, 0);
    placeBlock(closed.system.D, columns.D, 0, 0);
    placeBlock(closed.system.D, identityMatrix(s.references), rows - s.references, 0);
    return closed;
}

StateSpace loopAtInput(StateSpace const& plant, ControlLaw const& law)
{
    std::uint32_t const n = plant.stateCount();
    std::uint32_t const m = plant.inputCount();
    std::uint32_t const p = plant.outputCount();
    ControllerShape const s = controllerShape(law, n, p);
    // u -> [x; y; y_m] -> -u.
    StateSpace const P = plantSignals(plant, Matrix<double>(0, 0), measurementsOf(law, n));
    StateSpace const K = controllerFor(plant, law);
    return series(
        withInputs(P, indexRange(0, m)),
        negatedOutputs(withOutputs(withInputs(K, signalInputs(s, n, p)), indexRange(0, m))));
}

}  // namespace lqr
