// Uses the installed libraries the way another project would: a matrix
// inversion from the header-only matrix library, a verified regulator design
// from the design library and its closed-loop run from the system and
// response libraries,
// each checked against its closed form, and the error of a plant that has no
// regulator. Exits 0 when all match.
#include <cmath>
#include <iostream>
#include <string>

#include "design/regulator.hpp"
#include "matrix/matrix.hpp"
#include "response/closed_loop_run.hpp"
#include "system/closed_loop.hpp"

static_assert(__cplusplus >= 202002L, "aircraft_lqr::matrix must bring the C++20 requirement");

namespace {

bool near(double actual, double expected, double tolerance, char const* what)
{
    bool const ok = std::abs(actual - expected) <= tolerance * std::abs(expected);
    if (!ok) {
        std::cerr << what << ": " << actual << ", expected " << expected << '\n';
    }
    return ok;
}

lqr::Matrix<double> scalar(double value)
{
    lqr::Matrix<double> m(1, 1);
    m(0, 0) = value;
    return m;
}

}  // namespace

int main()
{
    using lqr::Matrix;

    // [[4, 7], [2, 6]] has the inverse [[0.6, -0.7], [-0.2, 0.4]].
    Matrix<double> a(2, 2);
    a(0, 0) = 4.0;
    a(0, 1) = 7.0;
    a(1, 0) = 2.0;
    a(1, 1) = 6.0;
    Matrix<double> const inverse = a.inverse();
    bool ok = near(inverse(0, 0), 0.6, 1e-12, "inverse(0, 0)") &
              near(inverse(0, 1), -0.7, 1e-12, "inverse(0, 1)") &
              near(inverse(1, 0), -0.2, 1e-12, "inverse(1, 0)") &
              near(inverse(1, 1), 0.4, 1e-12, "inverse(1, 1)");

    // dx/dt = x + u with the weights q = r = 1: the Riccati equation
    // 2p - p^2 + 1 = 0 has the stabilising root p = 1 + sqrt(2), the gain is
    // f = p and the closed loop dx/dt = (1 - f) x = -sqrt(2) x.
    double const root2 = std::sqrt(2.0);
    lqr::RegulatorDesign const design =
        lqr::designRegulator(scalar(1.0), scalar(1.0), scalar(1.0), scalar(1.0));
    ok = near(design.P(0, 0), 1.0 + root2, 1e-12, "P(0, 0)") & ok;
    ok = near(design.F(0, 0), 1.0 + root2, 1e-12, "F(0, 0)") & ok;
    ok = near(design.verification.spectralAbscissa, -root2, 1e-12, "closed-loop pole") & ok;
    if (!design.verification.passes()) {
        std::cerr << "the design is not verified: " << lqr::verificationFailure(design.verification)
                  << '\n';
        ok = false;
    }

    // The closed loop from x0 = 1 for 1 s in steps of h = 0.01 s, exact:
    // x(t) = e^(-sqrt(2) t).
    lqr::ControlLaw law;
    law.Kx = design.F;
    lqr::RunSettings settings;
    settings.initialState = scalar(1.0);
    settings.step = 0.01;
    settings.duration = 1.0;
    lqr::ClosedLoopResponse const run = lqr::runClosedLoop(
        lqr::closeLoop(
            lqr::stateSpace(scalar(1.0), scalar(1.0), Matrix<double>(0, 1), Matrix<double>(0, 0)),
            law),
        settings);
    std::size_t const samples = run.sampleCount();
    ok = near(run.value(samples - 1, 1), std::exp(-root2 * run.value(samples - 1, 0)), 1e-13,
              "x at the end") &
         ok;

    // dx/dt = x with no input: no regulator can stabilise it.
    try {
        lqr::designRegulator(scalar(1.0), scalar(0.0), scalar(1.0), scalar(1.0));
        std::cerr << "a plant that cannot be stabilised was given a design\n";
        ok = false;
    } catch (lqr::DesignError const& e) {
        if (std::string(e.what()).find("not stabilisable") == std::string::npos) {
            std::cerr << "unexpected reason: " << e.what() << '\n';
            ok = false;
        }
    }

    std::cout << (ok ? "consumer: the installed library works\n" : "consumer: FAILED\n");
    return ok ? 0 : 1;
}
