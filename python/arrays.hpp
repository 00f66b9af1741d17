// The arguments and results of the Python module: numpy arrays to the matrix
// library's matrices and back, and the checks that make a bad argument a
// ValueError that names it.
//
// Every argument is read once, with the GIL held, into a Matrix of its own:
// a call never shares a matrix (whose handles count their copies without
// atomics, matrix/matrix_core.hpp) with another thread, and the caller's
// array may change as soon as the GIL is released without changing the call.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <complex>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "matrix/matrix.hpp"

namespace lqr::python {

namespace py = pybind11;

// A bad argument: its message names the argument and what is wrong with it.
// Raised in Python as ValueError.
class ArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The argument as a matrix: any array-like of real numbers (lists, numpy
// arrays of any real or integer type, a 0-d scalar as 1 x 1), 2-D, each
// entry finite. Throws ArgumentError naming `name` for anything else: a
// complex or non-numeric array, another number of dimensions, a
// non-finite entry.
Matrix<double> matrixArgument(py::handle value, char const* name);

// The same, or the 0 x 0 matrix of "none" for None.
Matrix<double> optionalMatrixArgument(py::handle value, char const* name);

// A finite sample time: positive, or with zeroAllowed also 0 (continuous).
double sampleTimeArgument(double dt, char const* name, bool zeroAllowed);

// Throws ArgumentError unless M is rows x cols; a dimension given as
// anyCount may be any number from 1 on. `why` says where the dimensions
// come from, for example "as A".
inline constexpr std::uint32_t anyCount = 0;
void requireShape(Matrix<double> const& M, char const* name, std::uint32_t rows, std::uint32_t cols,
                  char const* why);

// Throws ArgumentError unless A is square with at least one row.
void requireSquare(Matrix<double> const& A, char const* name);

// The weights of a quadratic cost or the covariances of a noise model, by
// their argument names: Q (or QN) symmetric positive semi-definite, R (RN)
// symmetric positive definite and, with N (NN, not 0 x 0), the joint
// [[Q, N], [N^T, R]] positive semi-definite, each to the rounding of its
// own data (design/weight_checks.hpp).
struct WeightNames {
    char const* Q;
    char const* R;
    char const* N;
};
void checkWeights(Matrix<double> const& Q, Matrix<double> const& R, Matrix<double> const& N,
                  WeightNames names);

// The results as numpy arrays (copies): a matrix as a 2-D float64 array,
// a column of complex numbers as a 1-D complex128 array, a list of
// numbers as a 1-D float64 array.
py::array_t<double> arrayOf(Matrix<double> const& M);
py::array_t<std::complex<double>> complexArrayOf(Matrix<Complex<double>> const& column);
py::array_t<double> arrayOf(std::vector<double> const& values);

}  // namespace lqr::python
