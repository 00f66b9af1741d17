#include "arrays.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "design/estimator.hpp"
#include "design/weight_checks.hpp"

namespace lqr::python {

namespace {

// The shortest decimal that reads back as the same double, as Python's repr
// writes it: an entry as the caller gave it.
std::string shortest(double const value)
{
    char text[32];
    auto const end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Six significant digits, for the figures the checks compute.
std::string figure(double const value)
{
    std::ostringstream os;
    os << value;
    return os.str();
}

std::string shapeText(Matrix<double> const& M)
{
    return std::to_string(M.rowCount()) + " x " + std::to_string(M.columnCount());
}

std::string arrayShape(py::array const& array)
{
    std::string text = "(";
    for (py::ssize_t k = 0; k < array.ndim(); ++k) {
        text += (k > 0 ? ", " : "") + std::to_string(array.shape(k));
    }
    return text + (array.ndim() == 1 ? ",)" : ")");
}

std::string entryName(char const* name, std::uint32_t const i, std::uint32_t const j)
{
    return std::string(name) + "[" + std::to_string(i) + ", " + std::to_string(j) + "]";
}

py::array asArray(py::handle value, char const* name)
{
    try {
        return py::module_::import("numpy").attr("asarray")(value);
    } catch (py::error_already_set const& e) {
        throw ArgumentError(std::string(name) + " is not an array of numbers: " + e.what());
    }
}

// The array as a matrix, its dimensions checked against the matrix
// library's 32-bit element count.
Matrix<double> matrixOf(py::array_t<double, py::array::c_style> const& values, char const* name)
{
    bool const scalar = values.ndim() == 0;
    py::ssize_t const rows = scalar ? 1 : values.shape(0);
    py::ssize_t const cols = scalar ? 1 : values.shape(1);
    constexpr py::ssize_t largest = std::numeric_limits<std::uint32_t>::max();
    if (rows > largest || cols > largest || (cols > 0 && rows > largest / cols)) {
        throw ArgumentError(std::string(name) + " has too many entries for a matrix: " +
                            std::to_string(rows) + " x " + std::to_string(cols));
    }
    Matrix<double> M(static_cast<unsigned>(rows), static_cast<unsigned>(cols));
    double const* data = values.data();
    for (std::uint32_t i = 0; i < M.rowCount(); ++i) {
        for (std::uint32_t j = 0; j < M.columnCount(); ++j) {
            double const x = data[std::size_t{i} * M.columnCount() + j];
            if (!std::isfinite(x)) {
                throw ArgumentError(entryName(name, i, j) + " is " + shortest(x) +
                                    ": every entry must be finite");
            }
            M(static_cast<int>(i), static_cast<int>(j)) = x;
        }
    }
    return M;
}

// The message of a weight that breaks its rule; empty when it passes.
std::string weightFailure(Matrix<double> const& W, char const* name, bool const definite)
{
    WeightCheck const check = definite ? checkPositiveDefinite(W) : checkPositiveSemiDefinite(W);
    std::string const text = name;
    switch (check.verdict) {
        case WeightCheck::Verdict::passes:
            return "";
        case WeightCheck::Verdict::notSquare:
            return text + " must be square: it is " + shapeText(W);
        case WeightCheck::Verdict::notSymmetric: {
            int const i = static_cast<int>(check.row);
            int const j = static_cast<int>(check.column);
            return text + " is not symmetric: " + entryName(name, check.row, check.column) + " = " +
                   shortest(W(i, j)) + " but " + entryName(name, check.column, check.row) + " = " +
                   shortest(W(j, i)) + ", a difference of " + figure(check.asymmetry) +
                   " above the rounding tolerance " + figure(check.symmetryTolerance);
        }
        case WeightCheck::Verdict::notDefinite:
            break;
    }
    std::string why = text + " is not positive " + (definite ? "definite" : "semi-definite") +
                      ": its smallest eigenvalue is " + figure(check.smallestEigenvalue);
    if (definite && check.smallestEigenvalue > 0.0) {
        why += ", within rounding of 0 (at most " + figure(check.bound) +
               "): its condition number " + figure(check.conditionNumber) +
               " is beyond what double precision can use";
    }
    return why;
}

}  // namespace

Matrix<double> matrixArgument(py::handle value, char const* name)
{
    if (value.is_none()) {
        throw ArgumentError(std::string(name) + " is None: it must be a 2-D array");
    }
    py::array const array = asArray(value, name);
    char const kind = array.dtype().kind();
    if (kind == 'c') {
        throw ArgumentError(std::string(name) +
                            " has complex entries: the matrices of a plant are real");
    }
    if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f') {
        throw ArgumentError(std::string(name) + " must be an array of real numbers, not of dtype " +
                            py::str(array.dtype()).cast<std::string>());
    }
    if (array.ndim() != 0 && array.ndim() != 2) {
        throw ArgumentError(std::string(name) + " must be a 2-D array (a matrix): it has shape " +
                            arrayShape(array));
    }
    auto const values =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
    if (!values) {
        throw py::error_already_set();
    }
    return matrixOf(values, name);
}

Matrix<double> optionalMatrixArgument(py::handle value, char const* name)
{
    if (value.is_none()) {
        return Matrix<double>(0, 0);
    }
    return matrixArgument(value, name);
}

double sampleTimeArgument(double const dt, char const* name, bool const zeroAllowed)
{
    bool const valid = std::isfinite(dt) && (dt > 0.0 || (zeroAllowed && dt == 0.0));
    if (!valid) {
        throw ArgumentError(std::string(name) + " is " + shortest(dt) + ": it must be " +
                            (zeroAllowed ? "0 (continuous time) or a positive" : "a positive") +
                            " finite number of seconds");
    }
    return dt;
}

void requireShape(Matrix<double> const& M, char const* name, std::uint32_t const rows,
                  std::uint32_t const cols, char const* why)
{
    bool const rowsFit = rows == anyCount ? M.rowCount() > 0 : M.rowCount() == rows;
    bool const colsFit = cols == anyCount ? M.columnCount() > 0 : M.columnCount() == cols;
    if (rowsFit && colsFit) {
        return;
    }
    std::string expected;
    if (rows == anyCount) {
        expected = "have " + std::to_string(cols) + " columns (" + why + ") and at least one row";
    } else if (cols == anyCount) {
        expected = "have " + std::to_string(rows) + " rows (" + why + ") and at least one column";
    } else {
        expected = "be " + std::to_string(rows) + " x " + std::to_string(cols) + " (" + why + ")";
    }
    throw ArgumentError(std::string(name) + " must " + expected + ": it is " + shapeText(M));
}

void requireSquare(Matrix<double> const& A, char const* name)
{
    if (A.rowCount() == 0 || A.rowCount() != A.columnCount()) {
        throw ArgumentError(std::string(name) + " must be square with at least one row: it is " +
                            shapeText(A));
    }
}

void checkWeights(Matrix<double> const& Q, Matrix<double> const& R, Matrix<double> const& N,
                  WeightNames const names)
{
    for (std::string const& why :
         {weightFailure(Q, names.Q, false), weightFailure(R, names.R, true)}) {
        if (!why.empty()) {
            throw ArgumentError(why);
        }
    }
    if (N.rowCount() == 0) {
        return;
    }
    // [[Q, N], [N^T, R]], the joint covariance of a noise model of those blocks.
    WeightCheck const joint =
        checkPositiveSemiDefinite(jointNoiseCovariance(NoiseModel{Matrix<double>(0, 0), Q, R, N}));
    if (!joint.passes()) {
        throw ArgumentError(std::string("[[") + names.Q + ", " + names.N + "], [" + names.N +
                            "^T, " + names.R +
                            "]] is not positive semi-definite: its smallest eigenvalue is " +
                            figure(joint.smallestEigenvalue) + ": the cross term " + names.N +
                            " is too large for " + names.Q + " and " + names.R);
    }
}

py::array_t<double> arrayOf(Matrix<double> const& M)
{
    py::array_t<double> array(
        {static_cast<py::ssize_t>(M.rowCount()), static_cast<py::ssize_t>(M.columnCount())});
    auto out = array.mutable_unchecked<2>();
    for (std::uint32_t i = 0; i < M.rowCount(); ++i) {
        for (std::uint32_t j = 0; j < M.columnCount(); ++j) {
            out(i, j) = M(static_cast<int>(i), static_cast<int>(j));
        }
    }
    return array;
}

py::array_t<std::complex<double>> complexArrayOf(Matrix<Complex<double>> const& column)
{
    py::array_t<std::complex<double>> array(static_cast<py::ssize_t>(column.rowCount()));
    auto out = array.mutable_unchecked<1>();
    for (std::uint32_t i = 0; i < column.rowCount(); ++i) {
        Complex<double> const z = column(static_cast<int>(i), 0);
        out(i) = std::complex<double>(z.re, z.im);
    }
    return array;
}

py::array_t<double> arrayOf(std::vector<double> const& values)
{
    py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
    auto out = array.mutable_unchecked<1>();
    for (std::size_t i = 0; i < values.size(); ++i) {
        out(static_cast<py::ssize_t>(i)) = values[i];
    }
    return array;
}

}  // namespace lqr::python
