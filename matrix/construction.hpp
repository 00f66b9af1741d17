// New matrices: from their rows, and formed from others in the library's conventions: the
// identity, and the sum, scaled and negated copies that leave their operands
// untouched.
//
// Each result has its own storage. The sum X + Y is a copy of X to which Y is
// added in place (operator+=), a scaled matrix a copy scaled in place
// (operator*=), a negated one a copy scaled by -1.0: every element is thus
// y(i, j) + x(i, j), c * x(i, j) or -1.0 * x(i, j), the exact IEEE value of
// that one operation. IEEE addition and multiplication are commutative, bit
// for bit, so that adding X into a copy of Y instead gives the same sum:
// code that owns a temporary may do the operation in place on it
// (ownedOrCopied) and save the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "matrix/arithmetic.hpp"
#include "matrix/matrix_core.hpp"

namespace lqr {

// The n x n identity: zeros with 1.0 on the diagonal.
inline Matrix<double> identityMatrix(std::uint32_t const n)
{
    Matrix<double> I(n, n);
    for (std::uint32_t i = 0; i < n; ++i) {
        I(static_cast<int>(i), static_cast<int>(i)) = 1.0;
    }
    return I;
}

namespace construction_detail {
template <typename T>
Matrix<T> fromRows(std::initializer_list<std::initializer_list<T>> const rows)
{
    std::size_t const columns = rows.size() == 0 ? 0 : rows.begin()->size();
    for (auto const& row : rows) {
        if (row.size() != columns) {
            throw MatrixException(message::operationVoid);
        }
    }
    Matrix<T> M(static_cast<unsigned>(rows.size()), static_cast<unsigned>(columns));
    int i = 0;
    for (auto const& row : rows) {
        int j = 0;
        for (T const& value : row) {
            M(i, j) = value;
            ++j;
        }
        ++i;
    }
    return M;
}
}  // namespace construction_detail

// The matrix with the given rows: matrixFromRows({{1, 2}, {3, 4}}) is the
// 2 x 2 matrix with first row (1, 2). A factory rather than a constructor:
// beside the (rows, cols) constructor, Matrix<double>{2, 3} (a 2 x 3 zero
// matrix) and Matrix<double>{{2, 3}} (the row (2, 3)) would read alike.
// Throws "Operatiorn void!!" when the rows differ in length. (An empty {}
// would fit both overloads: a 0 x 0 matrix is Matrix<double>(0, 0).)
inline Matrix<double> matrixFromRows(
    std::initializer_list<std::initializer_list<double>> const rows)
{
    return construction_detail::fromRows(rows);
}

inline Matrix<Complex<double>> matrixFromRows(
    std::initializer_list<std::initializer_list<Complex<double>>> const rows)
{
    return construction_detail::fromRows(rows);
}

// X + Y as a new matrix. Throws "Operatiorn void!!" when the dimensions
// differ. Written for any matrix-like type with copy() and operator+=, so
// that the Runge-Kutta step can use it on its state type.
template <typename M>
M sum(M const& X, M const& Y)
{
    M result = X.copy();
    result += Y;
    return result;
}

// c X as a new matrix.
template <typename M, typename Scalar>
M scaled(M const& X, Scalar const& c)
{
    M result = X.copy();
    result *= c;
    return result;
}

// X itself when it is a temporary whose storage nothing else shares, else a
// copy of it: what an in-place operation may work on without disturbing
// anybody. Types without a share count are always copied.
template <typename M>
M ownedOrCopied(M&& X) requires(!std::is_lvalue_reference_v<M>)
{
    if constexpr (requires { X.shareCount(); }) {
        if (X.shareCount() == 1) {
            return std::move(X);
        }
    }
    return X.copy();
}

// -X as a new matrix, the copy scaled by -1.0.
template <typename M>
M negated(M const& X)
{
    return scaled(X, -1.0);
}

// X - Y as a new matrix, X + (-Y): the same bits as subtracting element by
// element.
template <typename M>
M difference(M const& X, M const& Y)
{
    return sum(X, negated(Y));
}

}  // namespace lqr
