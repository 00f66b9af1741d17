// Householder reflectors embedded in the identity, and their application as
// similarity transformations: the operations that the Hessenberg reduction
// and the double-shift sweeps of the eigen solver are built from.
//
// A reflector is given by its block B (b x b, B = -2 w w^T / (w^T w) for the
// reflection that maps w onto a multiple of the first unit vector) and the
// row and column at which B stands in the n x n matrix P = I + B. The
// embedding adds B into the identity by pivotMerge's rules, so that the parts
// of B past the border are dropped. Applying the reflector as a similarity
// replaces H by (P H) P, the left product first, and a transform target T by
// T P.
//
// What the results are is defined by those full matrix products of the
// library: each entry the sum, from +0.0 and in increasing k, of the terms
// P(i, k) H(k, j). SimilarityTransformation computes exactly those bits at a
// fraction of the cost, by touching only the rows and columns the reflector
// changes:
//  - a term whose factor from P is an exact 0 is +-0 when the other factor is
//    finite, and a sum that starts at +0.0 is never -0 in round-to-nearest
//    (x + (-x) is +0), so adding such a term leaves every partial sum as it
//    is: the entries of the changed rows (columns) are the sums over the
//    block alone, in the same order;
//  - an entry outside the block rows (columns) is the single term 1 * h, that
//    is 0.0 + h: h itself, except that -0 becomes +0. Before its first
//    application the transformation replaces every -0 of the matrix by +0
//    (and after that no sum it writes is -0), so that the untouched entries
//    are simply left in place.
// The argument needs finite operands (infinity times 0 is NaN): while a
// matrix or a reflector holds a non-finite value, the full products are used,
// so that such inputs keep their bits too.
//
// The matrices are changed in place only when their storage is not shared;
// shared storage is first copied, as the full product would give new storage,
// so that other handles keep their values.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "matrix/arithmetic.hpp"
#include "matrix/construction.hpp"
#include "matrix/dense_kernels.hpp"
#include "matrix/matrix_core.hpp"
#include "matrix/norms.hpp"

namespace lqr::householder {

// The reflector's block B and where its top-left entry stands.
struct Reflector {
    Matrix<double> block;
    std::uint32_t offset;
};

// P: the n x n identity with the reflector's block added into it at
// (offset, offset); entries of the block past the border are dropped.
inline Matrix<double> embed(Reflector const& reflector, std::uint32_t const n)
{
    Matrix<double> P = identityMatrix(n);
    int const offset = static_cast<int>(reflector.offset);
    P.pivotMerge(offset, offset, reflector.block);
    return P;
}

// A reflector of order 3 or less, as the double-shift sweeps make them: its
// block B in row-major order, without a matrix of its own.
struct SmallReflector {
    std::array<double, 9> block;
    std::uint32_t size;
    std::uint32_t offset;

    // The same reflector with its block as a matrix, for the embedding.
    Reflector asReflector() const
    {
        Matrix<double> B(size, size);
        for (std::uint32_t i = 0; i < size; ++i) {
            for (std::uint32_t j = 0; j < size; ++j) {
                B(static_cast<int>(i), static_cast<int>(j)) = block[i * size + j];
            }
        }
        return {B, offset};
    }
};

// How a SimilarityTransformation applies its reflectors: by touching only
// what they change (the default), or always by the full products, which
// define the bits and serve the tests that compare the two.
enum class Application { structured, fullProducts };

namespace detail {

inline bool isFinite(double const x)
{
    return std::fabs(x) <= std::numeric_limits<double>::max();
}

// Replaces every -0 of M by +0, in place: M's storage must not be shared.
inline void clearNegativeZeros(Matrix<double>& M)
{
    double* const e = matrix_detail::ElementAccess::elements(M);
    std::size_t const count = std::size_t{M.rowCount()} * M.columnCount();
    for (std::size_t p = 0; p < count; ++p) {
        e[p] = 0.0 + e[p];
    }
}

// Two doubles, added and multiplied lane by lane (matrix/dense_kernels.hpp):
// each lane is an ordinary IEEE product or sum, so that a loop over them
// computes the same bits as one over single doubles.
using kernels::Lanes;

// out = a b for a (rows x inner, row stride lda) and b (inner x cols, row
// stride ldb), out row-major with row stride cols: each entry the sum from
// +0.0 of a(i, k) b(k, j) in increasing k, as the library's product forms
// it. Two rows and eight columns at a time, so that the partial sums stay in
// registers; the order of each entry's sum is not changed by that.
inline void orderedProduct(double const* const a, std::size_t const lda, double const* const b,
                           std::size_t const ldb, std::size_t const rows, std::size_t const inner,
                           std::size_t const cols, double* const out)
{
    std::size_t i = 0;
    for (; i + 2 <= rows; i += 2) {
        double const* const a0 = a + i * lda;
        double const* const a1 = a0 + lda;
        std::size_t j = 0;
        for (; j + 8 <= cols; j += 8) {
            Lanes s0[4] = {};
            Lanes s1[4] = {};
            for (std::size_t k = 0; k < inner; ++k) {
                double const* const bk = b + k * ldb + j;
                Lanes const f0 = {a0[k], a0[k]};
                Lanes const f1 = {a1[k], a1[k]};
                for (int q = 0; q < 4; ++q) {
                    Lanes const bq = kernels::load(bk + 2 * q);
                    s0[q] = f0 * bq + s0[q];
                    s1[q] = f1 * bq + s1[q];
                }
            }
            for (int q = 0; q < 4; ++q) {
                kernels::store(out + i * cols + j + 2 * q, s0[q]);
                kernels::store(out + (i + 1) * cols + j + 2 * q, s1[q]);
            }
        }
        for (; j < cols; ++j) {
            double sum0 = 0.0;
            double sum1 = 0.0;
            for (std::size_t k = 0; k < inner; ++k) {
                sum0 = a0[k] * b[k * ldb + j] + sum0;
                sum1 = a1[k] * b[k * ldb + j] + sum1;
            }
            out[i * cols + j] = sum0;
            out[(i + 1) * cols + j] = sum1;
        }
    }
    for (; i < rows; ++i) {
        double const* const a0 = a + i * lda;
        for (std::size_t j = 0; j < cols; ++j) {
            double sum = 0.0;
            for (std::size_t k = 0; k < inner; ++k) {
                sum = a0[k] * b[k * ldb + j] + sum;
            }
            out[i * cols + j] = sum;
        }
    }
}

// Copies the rows x cols buffer into M at (row, col), row-major; returns
// false when one of the values is not finite.
inline bool storeBlock(Matrix<double>& M, std::size_t const row, std::size_t const col,
                       double const* const values, std::size_t const rows, std::size_t const cols)
{
    std::size_t const c = M.columnCount();
    double* const m = matrix_detail::ElementAccess::elements(M) + row * c + col;
    bool finite = true;
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < cols; ++j) {
            double const v = values[i * cols + j];
            m[i * c + j] = v;
            finite = finite && isFinite(v);
        }
    }
    return finite;
}

// Rows offset .. offset+b-1, columns 0 .. columns-1 of M become those of
// Pb M restricted to the block: entry (i, j) is the sum from +0.0 over k of
// Pb(i, k) M(offset + k, j). Pb is b x b, row-major. Returns false when a
// new entry is not finite.
inline bool applyOnTheLeft(Matrix<double>& M, std::uint32_t const offset, double const* const pb,
                           std::uint32_t const b, std::uint32_t const columns,
                           std::vector<double>& scratch)
{
    if (b == 0 || columns == 0) {
        return true;
    }
    // The ranges the kernel reads and writes, checked once.
    (void)M(static_cast<int>(offset), 0);
    (void)M(static_cast<int>(offset + b - 1), static_cast<int>(columns - 1));
    std::size_t const c = M.columnCount();
    if (b == 3) {
        // The sweeps' case: the three rows at once, column by column.
        double* const r0 = matrix_detail::ElementAccess::elements(M) + offset * c;
        double* const r1 = r0 + c;
        double* const r2 = r1 + c;
        double const p00 = pb[0], p01 = pb[1], p02 = pb[2];
        double const p10 = pb[3], p11 = pb[4], p12 = pb[5];
        double const p20 = pb[6], p21 = pb[7], p22 = pb[8];
        // Two columns at a time in vector lanes, the rest one by one; every
        // lane computes the same expression as the scalar loop.
        Lanes const zero = {0.0, 0.0};
        Lanes const q00 = {p00, p00}, q01 = {p01, p01}, q02 = {p02, p02};
        Lanes const q10 = {p10, p10}, q11 = {p11, p11}, q12 = {p12, p12};
        Lanes const q20 = {p20, p20}, q21 = {p21, p21}, q22 = {p22, p22};
        Lanes const largest = {std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::max()};
        bool finite = true;
        std::size_t j = 0;
        for (; j + 2 <= columns; j += 2) {
            Lanes const x0 = kernels::load(r0 + j), x1 = kernels::load(r1 + j),
                        x2 = kernels::load(r2 + j);
            Lanes const y0 = q02 * x2 + (q01 * x1 + (q00 * x0 + zero));
            Lanes const y1 = q12 * x2 + (q11 * x1 + (q10 * x0 + zero));
            Lanes const y2 = q22 * x2 + (q21 * x1 + (q20 * x0 + zero));
            kernels::store(r0 + j, y0);
            kernels::store(r1 + j, y1);
            kernels::store(r2 + j, y2);
            // |y| <= largest is false for an infinity and a NaN.
            auto const inRange = (y0 <= largest) & (-y0 <= largest) & (y1 <= largest) &
                                 (-y1 <= largest) & (y2 <= largest) & (-y2 <= largest);
            finite = finite && inRange[0] != 0 && inRange[1] != 0;
        }
        for (; j < columns; ++j) {
            double const x0 = r0[j], x1 = r1[j], x2 = r2[j];
            double const y0 = p02 * x2 + (p01 * x1 + (p00 * x0 + 0.0));
            double const y1 = p12 * x2 + (p11 * x1 + (p10 * x0 + 0.0));
            double const y2 = p22 * x2 + (p21 * x1 + (p20 * x0 + 0.0));
            r0[j] = y0;
            r1[j] = y1;
            r2[j] = y2;
            finite = finite && isFinite(y0) && isFinite(y1) && isFinite(y2);
        }
        return finite;
    }
    double const* const rows = matrix_detail::ElementAccess::elements(M) + offset * c;
    scratch.resize(std::size_t{b} * columns);
    orderedProduct(pb, b, rows, c, b, b, columns, scratch.data());
    return storeBlock(M, offset, 0, scratch.data(), b, columns);
}

// Columns offset .. offset+b-1, rows 0 .. rows-1 of M become those of M Pb
// restricted to the block: entry (i, j) is the sum from +0.0 over k of
// M(i, offset + k) Pb(k, j). Returns false when a new entry is not finite.
inline bool applyOnTheRight(Matrix<double>& M, std::uint32_t const offset, double const* const pb,
                            std::uint32_t const b, std::uint32_t const rows,
                            std::vector<double>& scratch)
{
    if (b == 0 || rows == 0) {
        return true;
    }
    (void)M(0, static_cast<int>(offset));
    (void)M(static_cast<int>(rows - 1), static_cast<int>(offset + b - 1));
    std::size_t const c = M.columnCount();
    double* const m = matrix_detail::ElementAccess::elements(M);
    if (b == 3) {
        // The sweeps' case, with the block held in registers.
        double const p00 = pb[0], p01 = pb[1], p02 = pb[2];
        double const p10 = pb[3], p11 = pb[4], p12 = pb[5];
        double const p20 = pb[6], p21 = pb[7], p22 = pb[8];
        bool finite = true;
        for (std::size_t i = 0; i < rows; ++i) {
            double* const row = m + i * c + offset;
            double const x0 = row[0], x1 = row[1], x2 = row[2];
            double const y0 = x2 * p20 + (x1 * p10 + (x0 * p00 + 0.0));
            double const y1 = x2 * p21 + (x1 * p11 + (x0 * p01 + 0.0));
            double const y2 = x2 * p22 + (x1 * p12 + (x0 * p02 + 0.0));
            row[0] = y0;
            row[1] = y1;
            row[2] = y2;
            finite = finite && isFinite(y0) && isFinite(y1) && isFinite(y2);
        }
        return finite;
    }
    scratch.resize(std::size_t{rows} * b);
    orderedProduct(m + offset, c, pb, b, rows, b, b, scratch.data());
    return storeBlock(M, 0, offset, scratch.data(), rows, b);
}

}  // namespace detail

// Applies reflectors, one after the other, as similarities to H and, when
// transform is not null, on the right to *transform. Holds what it has
// learnt of both matrices between applications: whether the structured
// application gives the full products' bits for them.
class SimilarityTransformation {
public:
    SimilarityTransformation(Matrix<double>& H, Matrix<double>* const transform,
                             Application const application = Application::structured)
        : H_(H), transform_(transform), application_(application)
    {
    }

    // H <- (P H) P, then *transform <- *transform P. A transform whose column
    // count is not H's order raises "Operatiorn void!!" and keeps its value.
    void apply(Reflector const& reflector)
    {
        std::uint32_t const size = reflector.block.rowCount();
        blockScratch_.resize(std::size_t{size} * size);
        for (std::uint32_t i = 0; i < size; ++i) {
            for (std::uint32_t j = 0; j < size; ++j) {
                blockScratch_[i * size + j] =
                    reflector.block(static_cast<int>(i), static_cast<int>(j));
            }
        }
        applyBlock(blockScratch_.data(), size, reflector.offset, H_.rowCount(),
                   [&] { return embed(reflector, H_.rowCount()); });
    }

    // The same for a sweep's reflector, whose effect on the rows and columns
    // from limit on is not wanted: the structured application leaves them
    // as they are. Every entry in rows and columns 0 .. limit-1 is what the
    // full products give, as long as those stay finite, since the full
    // products compute them from those rows and columns alone (the block
    // lies inside them); the full products, which the tests compare with,
    // still change the whole of H.
    void apply(SmallReflector const& reflector, std::uint32_t const limit)
    {
        applyBlock(reflector.block.data(), reflector.size, reflector.offset, limit,
                   [&] { return embed(reflector.asReflector(), H_.rowCount()); });
    }

private:
    enum class State {
        unknown,       // not looked at yet
        structured,    // own storage, finite, no -0: structured application is exact
        fullProducts,  // may hold a non-finite value: full products only
    };

    // P's block over rows and columns offset .. offset+b-1 inside the n x n
    // matrix (B row-major, size x size): B(i, j) + I(i, j), as the
    // embedding forms it, into pb_. Returns whether it is finite.
    bool clippedBlock(double const* const block, std::uint32_t const size,
                      std::uint32_t const offset, std::uint32_t const n, std::uint32_t& b)
    {
        b = offset >= n ? 0 : std::min(size, n - offset);
        pb_.resize(std::size_t{b} * b);
        bool finite = true;
        for (std::uint32_t i = 0; i < b; ++i) {
            for (std::uint32_t j = 0; j < b; ++j) {
                double const identity = i == j ? 1.0 : 0.0;
                double const entry = block[i * size + j] + identity;
                pb_[i * b + j] = entry;
                finite = finite && detail::isFinite(entry);
            }
        }
        return finite;
    }

    template <typename FullP>
    void applyBlock(double const* const block, std::uint32_t const size, std::uint32_t const offset,
                    std::uint32_t const limit, FullP fullP)
    {
        std::uint32_t const n = H_.rowCount();
        if (transform_ != nullptr && transform_->columnCount() != n) {
            throw MatrixException(message::operationVoid);
        }
        std::uint32_t b = 0;
        bool const blockFinite = clippedBlock(block, size, offset, n, b);
        bool const structured = application_ == Application::structured && blockFinite;

        if (structured && prepare(H_, hState_)) {
            bool const leftFinite =
                detail::applyOnTheLeft(H_, offset, pb_.data(), b, limit, scratch_);
            bool const rightFinite =
                detail::applyOnTheRight(H_, offset, pb_.data(), b, limit, scratch_);
            if (!(leftFinite && rightFinite)) {
                hState_ = State::fullProducts;
            }
        } else {
            Matrix<double> const P = fullP();
            H_ = (P * H_) * P;
            hState_ = State::fullProducts;
        }

        if (transform_ == nullptr) {
            return;
        }
        if (structured && prepare(*transform_, transformState_)) {
            if (!detail::applyOnTheRight(*transform_, offset, pb_.data(), b, transform_->rowCount(),
                                         scratch_)) {
                transformState_ = State::fullProducts;
            }
        } else {
            *transform_ = *transform_ * fullP();
            transformState_ = State::fullProducts;
        }
    }

    // Whether M may be transformed in place by the structured application;
    // on the first call takes M's storage for its own (a copy, when shared)
    // and replaces its -0 entries by +0.
    static bool prepare(Matrix<double>& M, State& state)
    {
        if (state == State::unknown) {
            if (!allFinite(M)) {
                state = State::fullProducts;
                return false;
            }
            if (M.shareCount() > 1) {
                M = M.copy();
            }
            detail::clearNegativeZeros(M);
            state = State::structured;
        }
        return state == State::structured;
    }

    Matrix<double>& H_;
    Matrix<double>* transform_;
    Application application_;
    State hState_ = State::unknown;
    State transformState_ = State::unknown;
    std::vector<double> blockScratch_;
    std::vector<double> pb_;
    std::vector<double> scratch_;
};

}  // namespace lqr::householder
