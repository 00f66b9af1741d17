/*
 * Prints the opening of a regulator's text report, eigenvalues first and then P and F. The two
 * overloads differ in where the eigenvalues come from: a plain list, or an eigen solver's matrix
 * that also supplies eigenvectors.
 */
#include "app/reports/regulator_text.hpp"

#include <cstddef>

namespace lqr::app {

void writeEigenReport(std::ostream& os, Matrix<Complex<double>> const& E)
{
    unsigned const order = E.rowCount();
    // Only the diagonal is assigned here. For a 4 x 4 Hamiltonian E is 4 x 5, so the eigenvalues
    // are read from column 4, the one after the last eigenvector.
    Matrix<Complex<double>> values(order, order);
    for (unsigned k = 0; k < order; ++k) {
        values(static_cast<int>(k), static_cast<int>(k)) =
            E(static_cast<int>(k), static_cast<int>(order));
    }
    os << "eigen-values:" << values << std::endl;
    for (unsigned k = 0; k < order; ++k) {
        os << "eigen-vector(" << k << "):" << E.columnVector(k) << std::endl;
    }
}

void writeRegulatorText(std::ostream& os, RegulatorDesign const& design)
{
    std::size_t const order = design.hamiltonianEigenvalues.size();
    Matrix<Complex<double>> values(static_cast<unsigned>(order), static_cast<unsigned>(order));
    for (std::size_t k = 0; k < order; ++k) {
        values(static_cast<int>(k), static_cast<int>(k)) = design.hamiltonianEigenvalues[k];
    }
    os << "eigen-values:" << values << std::endl;
    os << "P:" << design.P << std::endl;
    os << "F:" << design.F << std::endl;
}

void writeRegulatorText(std::ostream& os, EigenvectorDesign const& design)
{
    writeEigenReport(os, design.hamiltonianEigen);
    os << "P:" << design.P << std::endl;
    os << "F:" << design.F << std::endl;
}

}  // namespace lqr::app
