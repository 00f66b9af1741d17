// The discretisation and the discrete regulator design on problems read from standard
// input, for their comparison with scipy (discrete_vs_scipy.py). Each problem is a line
// with its kind and sizes, then its matrices' entries row by row:
//
//   expm n            A                      e^A
//   zoh n m T         A B                    Ad Bd
//   sampled n m T     A B Q R N              Ad Bd Qd Rd Nd
//   dare n m          A B Q R N              method, P, F, the verification's figures
//   design n m        A B Q R N              method, P, F, the relative residual and its
//                                            limit, the error estimate, the spectral
//                                            radius and its tolerance
//   lqrd n m T        A B Q R N              the same for the design of the sampled cost
//   dlqi n m p T      A B C Q R Qi           integral action: method, P, Kx, Ki, the
//                                            figures of design
//
// and gets one line back: "ok" and the results' entries (17 significant digits), or
// "error" and the text of the exception.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "design/discrete_regulator.hpp"
#include "design/tracking.hpp"
#include "matrix/discretisation.hpp"
#include "matrix/matrix.hpp"

namespace {

using lqr::Matrix;

Matrix<double> readMatrix(unsigned const rows, unsigned const cols)
{
    Matrix<double> M(rows, cols);
    for (int i = 0; i < static_cast<int>(rows); ++i) {
        for (int j = 0; j < static_cast<int>(cols); ++j) {
            if (!(std::cin >> M(i, j))) {
                throw std::runtime_error("a problem is cut short");
            }
        }
    }
    return M;
}

void write(std::string& line, Matrix<double> const& M)
{
    char buffer[32];
    for (int i = 0; i < static_cast<int>(M.rowCount()); ++i) {
        for (int j = 0; j < static_cast<int>(M.columnCount()); ++j) {
            std::snprintf(buffer, sizeof buffer, " %.17g", M(i, j));
            line += buffer;
        }
    }
}

void write(std::string& line, double const x)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " %.17g", x);
    line += buffer;
}

// The method, P, and the verification's figures of a design (its gain written by the
// caller between them).
void writeFigures(std::string& line, lqr::DiscreteDesignVerification const& v)
{
    for (double const x : {v.relativeResidual, v.residualLimit, v.relativeErrorEstimate,
                           v.spectralRadius, v.stabilityTolerance}) {
        write(line, x);
    }
}

void writeDesign(std::string& line, lqr::DiscreteRegulatorDesign const& d)
{
    line += ' ';
    line += lqr::methodName(d.method);
    write(line, d.P);
    write(line, d.F);
    writeFigures(line, d.verification);
}

}  // namespace

int main()
{
    std::string kind;
    while (std::cin >> kind) {
        unsigned n = 0;
        unsigned m = 0;
        double T = 0.0;
        std::cin >> n;
        if (kind != "expm") {
            std::cin >> m;
        }
        unsigned p = 0;
        if (kind == "dlqi") {
            std::cin >> p;
        }
        if (kind == "zoh" || kind == "sampled" || kind == "lqrd" || kind == "dlqi") {
            std::cin >> T;
        }
        std::string line = "ok";
        try {
            Matrix<double> const A = readMatrix(n, n);
            if (kind == "expm") {
                write(line, lqr::matrixExponential(A));
            } else if (kind == "zoh") {
                Matrix<double> const B = readMatrix(n, m);
                lqr::ZeroOrderHold const zoh = lqr::zeroOrderHold(A, B, T);
                write(line, zoh.Ad);
                write(line, zoh.Bd);
            } else if (kind == "dlqi") {
                Matrix<double> const B = readMatrix(n, m);
                Matrix<double> const C = readMatrix(p, n);
                Matrix<double> const Q = readMatrix(n, n);
                Matrix<double> const R = readMatrix(m, m);
                Matrix<double> const Qi = readMatrix(p, p);
                lqr::DiscreteIntegralActionDesign const d = lqr::designDiscreteIntegralAction(
                    A, B, C, Matrix<double>(0, 0), Q, R, Matrix<double>(0, 0), Qi, T);
                line += ' ';
                line += lqr::methodName(d.augmented.method);
                write(line, d.augmented.P);
                write(line, d.Kx);
                write(line, d.Ki);
                writeFigures(line, d.augmented.verification);
            } else {
                Matrix<double> const B = readMatrix(n, m);
                Matrix<double> const Q = readMatrix(n, n);
                Matrix<double> const R = readMatrix(m, m);
                Matrix<double> const N = readMatrix(n, m);
                if (kind == "sampled") {
                    lqr::SampledCost const c = lqr::sampledCost(A, B, Q, R, N, T);
                    for (Matrix<double> const* X : {&c.Ad, &c.Bd, &c.Q, &c.R, &c.N}) {
                        write(line, *X);
                    }
                } else if (kind == "dare") {
                    lqr::DiscreteRegulatorDesign const d =
                        lqr::designDiscreteRegulator(A, B, Q, R, N);
                    line += ' ';
                    line += lqr::methodName(d.method);
                    write(line, d.P);
                    write(line, d.F);
                    write(line, d.verification.relativeResidual);
                    write(line, d.verification.gainResidual);
                    write(line, d.verification.spectralRadius);
                } else if (kind == "design") {
                    writeDesign(line, lqr::designDiscreteRegulator(A, B, Q, R, N));
                } else if (kind == "lqrd") {
                    lqr::SampledCost const c = lqr::sampledCost(A, B, Q, R, N, T);
                    writeDesign(line, lqr::designDiscreteRegulator(c.Ad, c.Bd, c.Q, c.R, c.N));
                } else {
                    std::cerr << "discrete_driver: unknown problem kind " << kind << "\n";
                    return 2;
                }
            }
        } catch (std::runtime_error const& e) {
            line = std::string("error ") + e.what();
        } catch (lqr::MatrixException const& e) {
            line = std::string("error ") + e.what();
        }
        std::cout << line << "\n";
    }
    return 0;
}
