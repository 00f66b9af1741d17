// Matrix<T>: a dense, row-major matrix handle on shared, reference-counted
// storage.
//
// Copies of a handle share one element array and one count; there is no
// copy-on-write, so a write through any handle is seen through all of them,
// and copy() is the only way to obtain an independent matrix. The last handle
// to let go frees the storage. The count is atomic, so that handles of one
// matrix may be copied and let go in several threads at once (the analysis
// reads one form of a loop from all its threads); the elements are not
// guarded: threads that share a matrix must only read it. Every element access goes through the
// bounds-checked operator(), inside the library's own loops as well.
//
// Two instances are used: Matrix<double> and Matrix<Complex<double>>. The
// operations that exist for one instance only are constrained to it.
//
// This header holds the class, its storage rules and element access; the
// other operations are defined in the headers that matrix/matrix.hpp
// gathers. Include matrix/matrix.hpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <type_traits>

#include "matrix/complex.hpp"
#include "matrix/matrix_exception.hpp"

namespace lqr {

namespace matrix_detail {
struct ElementAccess;
}

template <typename T>
class Matrix {
    static constexpr bool isReal = std::is_same_v<T, double>;
    static constexpr bool isComplex = std::is_same_v<T, Complex<double>>;
    static_assert(isReal || isComplex, "Matrix is defined for double and Complex<double>");

public:
    // A rows x cols matrix with its own storage, every element zero, count 1.
    // Throws "Lack of memory!!" when the storage cannot be obtained, and also
    // when rows x cols does not fit the unsigned 32-bit element count.
    Matrix(unsigned const& rows, unsigned const& cols);

    // Copies share the other's storage (count + 1); nothing is copied.
    Matrix(Matrix const& other) noexcept;
    Matrix& operator=(Matrix const& other) noexcept;

    // Moving hands the share over and leaves the source without storage, a
    // handle that copies, assigns, releases and prints as empty.
    Matrix(Matrix&& other) noexcept;
    Matrix& operator=(Matrix&& other) noexcept;

    ~Matrix();

    // A new, independent matrix with the same dimensions and values.
    Matrix copy() const;

    // Element (i, j) of the shared storage; "Index incorrect" outside the
    // matrix. Constant handles give write access too: a handle's constness is
    // not the storage's.
    T& operator()(int const& i, int const& j) const;

    unsigned rowCount() const noexcept { return rows; }
    unsigned columnCount() const noexcept { return cols; }
    bool hasStorage() const noexcept { return elements != nullptr; }
    // Number of handles sharing this storage; 0 for a handle without storage.
    std::int32_t shareCount() const noexcept
    {
        return elements != nullptr ? refCount->load(std::memory_order_acquire) : 0;
    }

    // Arithmetic, row operations and block merging (matrix/arithmetic.hpp).
    Matrix& operator+=(Matrix const& m) requires std::is_same_v<T, double>;
    Matrix& operator*=(double const& s) requires std::is_same_v<T, double>;
    Matrix operator*(Matrix const& m) const;
    Matrix transpose() const requires std::is_same_v<T, double>;
    bool isSymmetric() const requires std::is_same_v<T, double>;
    Matrix& exchangeRows(unsigned const& p, unsigned const& q);
    Matrix pivotMerge(int const& r, int const& c, Matrix const& m);
    Matrix<Complex<double>> columnVector(
        unsigned const& c) const requires std::is_same_v<T, Complex<double>>;

    // Gauss-Jordan inversion (matrix/inverse.hpp).
    Matrix inverse() const;

    // Householder reduction to upper Hessenberg form (matrix/hessenberg.hpp).
    Matrix hessenberg(Matrix* transform) const requires std::is_same_v<T, double>;

    // Eigenvalues and unit eigenvectors by the Francis double-shift QR
    // iteration (matrix/eigen.hpp).
    Matrix<Complex<double>> eigen(double const& tolerance) const requires std::is_same_v<T, double>;
    // The two roots of the 2 x 2 block whose top-left entry is (i, j), handed
    // over as two new heap objects through first and second: the caller owns
    // both and must delete them.
    void eigen22(int const& i, int const& j, Complex<double>*& first,
                 Complex<double>*& second) const requires std::is_same_v<T, double>;

private:
    template <typename>
    friend class Matrix;
    friend struct matrix_detail::ElementAccess;

    // operator() for the library's own loops, whose indices are unsigned.
    T& at(std::uint32_t i, std::uint32_t j) const
    {
        return (*this)(static_cast<int>(i), static_cast<int>(j));
    }

    void release() noexcept;
    void share(Matrix const& other) noexcept;

    T* elements;
    std::atomic<std::int32_t>* refCount;
    std::uint32_t rows;
    std::uint32_t cols;
};

namespace matrix_detail {
// The row-major element array of a matrix, for the library's block kernels
// (matrix/householder.hpp): they check the index ranges they work on once,
// before their loops, instead of at every element. Not for use elsewhere.
struct ElementAccess {
    template <typename T>
    static T* elements(Matrix<T> const& m) noexcept
    {
        return m.elements;
    }
};
}  // namespace matrix_detail

// Throws MatrixException with the given text, for the constructor and
// operator(). Out of line and marked cold so that the checks before it are
// small enough to be inlined into every loop; it lets only MatrixException
// leave (building the exception's text may fail to allocate), so that the
// constructor and operator(), where nothing else can throw, keep that promise.
namespace matrix_detail {
[[noreturn, gnu::cold, gnu::noinline]] inline void throwMatrixException(char const* text)
{
    onlyMatrixException([text] { throw MatrixException(text); });
    std::terminate();
}
}  // namespace matrix_detail

template <typename T>
Matrix<T>::Matrix(unsigned const& rowCountArg, unsigned const& colCountArg)
    : elements(nullptr), refCount(nullptr), rows(rowCountArg), cols(colCountArg)
{
    // The element count must fit the unsigned 32-bit size: a product that
    // wrapped around would allocate far less than the bounds check admits.
    std::uint64_t const count = std::uint64_t{rows} * std::uint64_t{cols};
    if (count > std::numeric_limits<std::uint32_t>::max() ||
        count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
        matrix_detail::throwMatrixException(message::lackOfMemory);
    }
    // Obtained in the form that reports failure as a null pointer, so that
    // a failed allocation raises "Lack of memory!!".
    elements = new (std::nothrow) T[static_cast<std::size_t>(count)];
    refCount = new (std::nothrow) std::atomic<std::int32_t>(0);
    if (elements == nullptr || refCount == nullptr) {
        delete[] elements;
        delete refCount;
        elements = nullptr;
        refCount = nullptr;
        matrix_detail::throwMatrixException(message::lackOfMemory);
    }
    refCount->store(1, std::memory_order_relaxed);
    for (std::size_t p = 0; p < count; ++p) {
        elements[p] = T();
    }
}

template <typename T>
Matrix<T>::Matrix(Matrix const& other) noexcept
    : elements(nullptr), refCount(nullptr), rows(0), cols(0)
{
    share(other);
}

template <typename T>
Matrix<T>::Matrix(Matrix&& other) noexcept
    : elements(other.elements), refCount(other.refCount), rows(other.rows), cols(other.cols)
{
    other.elements = nullptr;
    other.refCount = nullptr;
    other.rows = 0;
    other.cols = 0;
}

template <typename T>
Matrix<T>& Matrix<T>::operator=(Matrix const& other) noexcept
{
    if (&other == this || other.elements == elements) {
        return *this;
    }
    release();
    share(other);
    return *this;
}

template <typename T>
Matrix<T>& Matrix<T>::operator=(Matrix&& other) noexcept
{
    if (&other == this || other.elements == elements) {
        return *this;
    }
    release();
    elements = other.elements;
    refCount = other.refCount;
    rows = other.rows;
    cols = other.cols;
    other.elements = nullptr;
    other.refCount = nullptr;
    other.rows = 0;
    other.cols = 0;
    return *this;
}

template <typename T>
Matrix<T>::~Matrix()
{
    release();
}

template <typename T>
void Matrix<T>::release() noexcept
{
    if (elements == nullptr) {
        return;
    }
    // The last release sees every write made through the other handles.
    if (refCount->fetch_sub(1, std::memory_order_acq_rel) <= 1) {
        delete[] elements;
        delete refCount;
    }
    elements = nullptr;
    refCount = nullptr;
}

template <typename T>
void Matrix<T>::share(Matrix const& other) noexcept
{
    elements = other.elements;
    if (elements == nullptr) {
        refCount = nullptr;
        rows = 0;
        cols = 0;
        return;
    }
    refCount = other.refCount;
    refCount->fetch_add(1, std::memory_order_relaxed);
    rows = other.rows;
    cols = other.cols;
}

// Element by element in storage order, which is row by row; the indices run
// over the matrix's own dimensions, so the elements are reached directly.
template <typename T>
Matrix<T> Matrix<T>::copy() const
{
    Matrix result(rows, cols);
    std::size_t const count = std::size_t{rows} * cols;
    for (std::size_t p = 0; p < count; ++p) {
        result.elements[p] = elements[p];
    }
    return result;
}

template <typename T>
T& Matrix<T>::operator()(int const& i, int const& j) const
{
    // Signed tests against zero, then the non-negative index against the
    // unsigned dimension. Nothing else here can throw.
    if (i < 0 || static_cast<std::uint32_t>(i) >= rows || j < 0 ||
        static_cast<std::uint32_t>(j) >= cols) {
        matrix_detail::throwMatrixException(message::indexIncorrect);
    }
    return elements[static_cast<std::size_t>(i) * cols + static_cast<std::size_t>(j)];
}

}  // namespace lqr
