#include "system/control_law.hpp"

#include <string>

namespace lqr {

namespace {

void requireShape(Matrix<double> const& M, std::uint32_t const rows, std::uint32_t const columns,
                  char const* name)
{
    if (M.rowCount() != rows || M.columnCount() != columns) {
        throw MatrixException(std::string("the control law: ") + name + " is " + shapeText(M) +
                              ", it must be " + std::to_string(rows) + " x " +
                              std::to_string(columns));
    }
}

void checkLaw(ControlLaw const& law, std::uint32_t const n, std::uint32_t const p)
{
    std::uint32_t const m = law.Kx.rowCount();
    requireShape(law.Kx, m, n, "Kx");
    if (law.N.rowCount() != 0) {
        requireShape(law.N, m, p, "N");
    }
    if (law.Ki.rowCount() != 0) {
        requireShape(law.Ki, m, p, "Ki");
    }
    if (law.estimator) {
        EstimatorModel const& e = *law.estimator;
        requireShape(e.A, n, n, "the estimator's A");
        requireShape(e.B, n, m, "the estimator's B");
        requireShape(e.Cm, e.Cm.rowCount(), n, "C_m");
        requireShape(e.L, n, e.Cm.rowCount(), "L");
    }
}

}  // namespace

ControllerShape controllerShape(ControlLaw const& law, std::uint32_t const n, std::uint32_t const p)
{
    ControllerShape shape;
    shape.references = law.hasReference() ? p : 0;
    shape.measurements = law.estimator ? law.estimator->Cm.rowCount() : 0;
    shape.estimates = law.estimator ? n : 0;
    shape.integrators = law.hasIntegrators() ? p : 0;
    return shape;
}

StateSpace integrators(std::uint32_t const p, double const sampleTime)
{
    Matrix<double> const I = identityMatrix(p);
    if (sampleTime > 0.0) {
        return {I, scaled(I, sampleTime), I, Matrix<double>(p, p), sampleTime};
    }
    return {Matrix<double>(p, p), I, I, Matrix<double>(p, p), 0.0};
}

StateSpace controllerOf(ControlLaw const& law, std::uint32_t const n, std::uint32_t const p)
{
    checkLaw(law, n, p);
    ControllerShape const s = controllerShape(law, n, p);
    std::uint32_t const m = law.Kx.rowCount();
    std::uint32_t const order = s.estimates + s.integrators;
    // The columns of the inputs [r; x; y; y_m] and of the states [xh; xi].
    std::uint32_t const rColumn = 0;
    std::uint32_t const xColumn = s.references;
    std::uint32_t const yColumn = xColumn + n;
    std::uint32_t const ymColumn = yColumn + p;
    std::uint32_t const xi = s.estimates;

    StateSpace K{Matrix<double>(order, order), Matrix<double>(order, ymColumn + s.measurements),
                 Matrix<double>(m + order, order),
                 Matrix<double>(m + order, ymColumn + s.measurements), law.sampleTime};
    placeBlock(K.C, identityMatrix(order), m, 0);
    if (law.N.rowCount() != 0) {
        placeBlock(K.D, law.N, 0, rColumn);
    }
    if (law.estimator) {
        // xh' = (A - B Kx - L C_m) xh - B Ki xi + B N r + L y_m, u = -Kx xh ...
        EstimatorModel const& e = *law.estimator;
        placeBlock(K.A, difference(difference(e.A, e.B * law.Kx), e.L * e.Cm), 0, 0);
        placeBlock(K.B, e.L, 0, ymColumn);
        placeBlock(K.C, negated(law.Kx), 0, 0);
        if (law.hasIntegrators()) {
            placeBlock(K.A, negated(e.B * law.Ki), 0, xi);
        }
        if (law.N.rowCount() != 0) {
            placeBlock(K.B, e.B * law.N, 0, rColumn);
        }
    } else {
        // ... or u = -Kx x.
        placeBlock(K.D, negated(law.Kx), 0, xColumn);
    }
    if (law.hasIntegrators()) {
        // The integrators of r - y, and u's part -Ki xi.
        StateSpace const I = integrators(p, law.sampleTime);
        placeBlock(K.A, I.A, xi, xi);
        placeBlock(K.B, I.B, xi, rColumn);
        placeBlock(K.B, negated(I.B), xi, yColumn);
        placeBlock(K.C, negated(law.Ki), 0, xi);
    }
    return K;
}

}  // namespace lqr
