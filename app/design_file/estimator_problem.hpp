// EstimatorProblem: what the [estimator] table of a design file asks for
// (app/design_file/estimator_table.hpp): the measurements, the noise model of the Kalman
// estimator (design/estimator.hpp), the estimator's initial state of the LQG
// run and, optionally, the seed of its simulated noise.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "design/estimator.hpp"
#include "matrix/matrix.hpp"

namespace lqr::app {

struct EstimatorProblem {
    // The measurement matrix C_m, q x n: the file's matrix, or one unit row
    // per measured state named.
    Matrix<double> Cm{0, 0};
    // The measured states by index, in the order of the rows of C_m, when the
    // file names them; empty for the file's matrix.
    std::vector<std::uint32_t> measuredStates;
    // G (n x w, the identity unless given), Qn, Rn and Nn (0 x 0 unless given).
    NoiseModel noise;
    // The estimator's initial state, n x 1 (zero unless given).
    Matrix<double> x0{0, 0};
    // The seed of the simulated process and measurement noise; none for the
    // run without noise.
    std::optional<std::uint64_t> noiseSeed;
};

}  // namespace lqr::app
