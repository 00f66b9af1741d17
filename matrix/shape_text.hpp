// The shape of a matrix as the messages of every layer write it: "4 x 1".
#pragma once

#include <string>

#include "matrix/matrix_core.hpp"

namespace lqr {

template <typename T>
std::string shapeText(Matrix<T> const& M)
{
    return std::to_string(M.rowCount()) + " x " + std::to_string(M.columnCount());
}

}  // namespace lqr
