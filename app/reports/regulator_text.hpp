// The text of a regulator design, the opening section of both text reports
// (the built-in aircraft's and a design file's): the Hamiltonian's
// eigenvalues, then P and F in the matrix text format.
//
// The built-in report's design (the eigenvector method of getP,
// design/riccati.hpp) has getP's eigen report: the eigenvalues as a diagonal
// matrix after "eigen-values:", then each eigenvector after
// "eigen-vector(k):". getP writes it while it solves; the report writes it
// from the checked design's eigen result. A design file's design (the Schur
// method, design/regulator.hpp) has the eigenvalues alone, as the method
// found them, after "eigen-values:".
#pragma once

#include <ostream>

#include "design/regulator.hpp"
#include "design/riccati.hpp"
#include "matrix/matrix.hpp"

namespace lqr::app {

// The eigen report of the eigen solver's result E of the 2n x 2n
// Hamiltonian, 2n x (2n + 1): eigenvectors in columns 0 .. 2n-1, eigenvalues
// in column 2n.
void writeEigenReport(std::ostream& os, Matrix<Complex<double>> const& E);

// The eigenvalues of the design's Hamiltonian, "P:" and "F:".
void writeRegulatorText(std::ostream& os, RegulatorDesign const& design);

// getP's eigen report of the design's Hamiltonian, "P:" and "F:".
void writeRegulatorText(std::ostream& os, EigenvectorDesign const& design);

}  // namespace lqr::app
