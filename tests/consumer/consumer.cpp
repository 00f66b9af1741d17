// Uses the installed library the way another project would: a matrix
// inversion from the header-only matrix library and a scalar regulator design
// from the design library, each checked against its closed form. Exits 0
// when both match.
#include <cmath>
#include <iostream>
#include <sstream>

#include "design/riccati.hpp"
#include "matrix/matrix.hpp"

static_assert(__cplusplus >= 202002L, "aircraft_lqr::matrix must bring the C++20 requirement");

namespace {

bool near(double actual, double expected, char const* what)
{
    bool const ok = std::abs(actual - expected) <= 1e-12 * std::abs(expected);
    if (!ok) {
        std::cerr << what << ": " << actual << ", expected " << expected << '\n';
    }
    return ok;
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
    bool ok =
        near(inverse(0, 0), 0.6, "inverse(0, 0)") & near(inverse(0, 1), -0.7, "inverse(0, 1)") &
        near(inverse(1, 0), -0.2, "inverse(1, 0)") & near(inverse(1, 1), 0.4, "inverse(1, 1)");

    // dx/dt = x + u with the weights q = r = 1: the Riccati equation
    // 2p - p^2 + 1 = 0 has the stabilising root p = 1 + sqrt(2).
    Matrix<double> A(1, 1);
    A(0, 0) = 1.0;
    Matrix<double> B(1, 1);
    B(0, 0) = 1.0;
    Matrix<double> Q(1, 1);
    Q(0, 0) = 1.0;
    Matrix<double> R(1, 1);
    R(0, 0) = 1.0;
    std::ostringstream report;
    Matrix<double> const P = lqr::getP(A, B, Q, R, report);
    ok = near(P(0, 0), 1.0 + std::sqrt(2.0), "P(0, 0)") & ok;
    if (report.str().find("eigen-values:") != 0) {
        std::cerr << "the design report does not start with the eigenvalues:\n" << report.str();
        ok = false;
    }

    std::cout << (ok ? "consumer: the installed library works\n" : "consumer: FAILED\n");
    return ok ? 0 : 1;
}
