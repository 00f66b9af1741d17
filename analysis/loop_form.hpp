// The one form of a loop that its margins, its responses and its return
// difference share: the loop closed, balanced, on the real Schur basis of its
// closed-loop matrix.
//
//   LoopForm form(L);                  L from analysis/loop.hpp
//   form.complement(i, w)              T_i(w) = 1 - S_ii(w)
//   form.loop(i, w)                    L_i(w) = T_i / (1 - T_i)
//   form.closedLoop(w)                 S(w) = (I + L(w))^-1
//
// The sensitivity at the plant input, S = (I + L)^-1, is
//   S(s) = E - E C (s I - A_cl)^-1 B E,  E = (I + D)^-1,  A_cl = A - B E C,
// and its diagonal holds every scalar loop: 1 / (1 + L_i) = S_ii, L_i the
// loop broken at input i with the other loops closed (singleInputLoop), so
// that L_i = T_i / (1 - T_i) with T_i = 1 - S_ii. T_i has the closed loop's
// poles, which are stable: it is finite on the whole axis, where L_i is
// infinite at its poles (an integrator at s = 0, an undamped mode), and
// |L_i| = 1 exactly where Re T_i = 1/2, L_i is real exactly where T_i is,
// the critical gain -1 / L_i is 1 - 1 / T_i, and the smallest singular value
// of I + L is 1 / sigma_max(S), its limit at a pole of L included.
//
// The states are scaled by powers of two (exactly) so that each state's row
// of [A_cl, B E] and its column of [A_cl; E C] have 2-norms within a factor
// of about two (the system balancing of SLICOT's TB01ID, as dgebal does for
// a matrix alone): the balanced loop is the same, to the power-of-two steps
// of the scaling, whatever the units of the states, and so is every figure
// computed from it. The balanced A_cl is then taken to its real Schur form
// Z^T A_cl Z = T (matrix/schur_decomposition.hpp), and a response costs one
// quasi-triangular solve (matrix/quasi_triangular.hpp), 2 n^2 operations an
// input.
//
// A discrete loop (sampleTime > 0) is read on z = e^{j w T}; its eigenvalue
// problems run on the continuous image of the closed loop by the Cayley map
// (bilinearImage), which keeps T quasi-triangular on the same basis:
// image() is that system, for a continuous loop the form itself.
//
// Throws what checkLoop throws, MatrixException when I + D is singular or
// the Schur iteration does not converge, and AnalysisError when the closed
// loop is not stable: margins are defined for a stable loop only.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "analysis/loop.hpp"
#include "matrix/matrix.hpp"

namespace lqr {

// S(s) = D - C (s I - T)^-1 B with T quasi upper triangular; Bt = B^T, so
// that the columns of B are contiguous rows.
struct SchurSystem {
    Matrix<double> T{0, 0};
    Matrix<double> Bt{0, 0};
    Matrix<double> C{0, 0};
    Matrix<double> D{0, 0};
};

class LoopForm {
public:
    // With requireStable false an unstable closed loop is taken as well
    // (for the return difference, which is defined for any loop whose closed
    // loop has no pole on the axis).
    explicit LoopForm(LoopRealisation const& L, bool requireStable = true);
    // The same with the closed loop's matrix A - B (I + D)^-1 C of L given,
    // as a structure its realisation knows keeps it (the separated states of
    // an observer-based loop, system/separated_states.hpp, whose exact zeros
    // the product would fill with rounding).
    LoopForm(LoopRealisation const& L, Matrix<double> const& closedLoop, bool requireStable = true);

    std::uint32_t stateCount() const { return form_.T.rowCount(); }
    std::uint32_t inputCount() const { return form_.D.rowCount(); }
    bool discrete() const { return sampleTime_ > 0.0; }
    double sampleTime() const { return sampleTime_; }
    // The highest frequency of the loop: infinity, or the Nyquist frequency.
    double topFrequency() const;
    // The closed loop's poles (z for a discrete loop), from T's blocks.
    std::vector<Complex<double>> const& closedLoopPoles() const { return poles_; }

    SchurSystem const& form() const { return form_; }
    SchurSystem const& image() const { return image_; }
    // The loop's frequency of the point j nu of the image's axis.
    double imageFrequency(double nu) const;
    // ||T||_F + ||B||_F ||C||_F of the form: the size of its rounding.
    double scale() const { return scale_; }

    // T_i at frequency w (w = inf: its limit), and a bound of its rounding
    // error: the closed loop's backward error carried through both solves.
    std::complex<double> complement(std::uint32_t input, double w) const;
    struct Bounded {
        std::complex<double> value;
        double error;
    };
    Bounded complementWithError(std::uint32_t input, double w) const;
    std::complex<double> loop(std::uint32_t input, double w) const;
    // S(w), m x m.
    Matrix<Complex<double>> closedLoop(double w) const;

private:
    std::complex<double> point(double w) const;

    SchurSystem form_;
    SchurSystem image_;
    std::vector<Complex<double>> poles_;
    double sampleTime_ = 0.0;
    int mapSign_ = 0;
    double scale_ = 0.0;
};

}  // namespace lqr
