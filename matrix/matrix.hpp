// The matrix library: Matrix<T> on shared, reference-counted storage for
// T = double and T = Complex<double>, with its arithmetic, text format,
// Gauss-Jordan inversion, Hessenberg reduction and eigen solver, and the
// decompositions of the field's methods: LU, QR, Cholesky, balancing, the
// Hessenberg reduction with reflectors as vectors, the real Schur
// decomposition and its reordering, the Sylvester and Lyapunov solvers. Every
// failure is a MatrixException with one of the texts of matrix_exception.hpp.
//
// Include this header to use the library.
#pragma once

#include "matrix/arithmetic.hpp"
#include "matrix/balance.hpp"
#include "matrix/cholesky.hpp"
#include "matrix/complex.hpp"
#include "matrix/construction.hpp"
#include "matrix/eigen.hpp"
#include "matrix/eigen_decomposition.hpp"
#include "matrix/hessenberg.hpp"
#include "matrix/hessenberg_reduction.hpp"
#include "matrix/inverse.hpp"
#include "matrix/lu_decomposition.hpp"
#include "matrix/lyapunov.hpp"
#include "matrix/matrix_core.hpp"
#include "matrix/matrix_exception.hpp"
#include "matrix/norms.hpp"
#include "matrix/qr_decomposition.hpp"
#include "matrix/quasi_triangular.hpp"
#include "matrix/schur_decomposition.hpp"
#include "matrix/schur_reorder.hpp"
#include "matrix/text_output.hpp"
