// The finite zeros of scalar loops (analysis/zeros.hpp): closed forms (a
// known zero, a direct term, a zero at the origin and near infinity, no
// finite zero, cancelled modes, a loop that is zero), known zeros behind
// relative degrees up to 8 in a rotated basis, the units of the states, the
// input and the output, which move no zero; and GNU Octave's zero, which
// forms each input's loop with the others closed by its own arithmetic, on
// random loops of 1 to 12 states and on every example's loop at the plant
// input. Octave's comparisons are skipped without Octave.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/zeros.hpp"
#include "app/design_file/design_file.hpp"
#include "app/pipeline/pipeline.hpp"
#include "matrix/matrix.hpp"
#include "matrix/schur_decomposition.hpp"
#include "support/golden_text.hpp"
#include "support/octave_run.hpp"
#include "support/random_matrices.hpp"

namespace {

using lqr::Complex;
using lqr::LoopRealisation;
using lqr::Matrix;
using lqr::matrixFromRows;
using Cplx = Complex<double>;
using Zeros = std::vector<Cplx>;

double magnitude(Cplx const& z)
{
    return std::hypot(z.re, z.im);
}

// The largest distance of a zero of one list from its match in the other,
// relative to max(1, |z|), each zero of reference matched to the nearest
// one of ours not matched yet; infinity when the counts differ.
double largestMismatch(Zeros const& ours, Zeros const& reference)
{
    if (ours.size() != reference.size()) {
        return std::numeric_limits<double>::infinity();
    }
    std::vector<bool> used(ours.size(), false);
    double worst = 0.0;
    for (Cplx const& r : reference) {
        std::size_t best = ours.size();
        double distance = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < ours.size(); ++k) {
            double const d = std::hypot(ours[k].re - r.re, ours[k].im - r.im);
            if (!used[k] && d < distance) {
                best = k;
                distance = d;
            }
        }
        used[best] = true;
        worst = std::max(worst, distance / std::max(1.0, magnitude(r)));
    }
    return worst;
}

std::string listed(Zeros const& zeros)
{
    std::ostringstream text;
    text.precision(17);
    for (Cplx const& z : zeros) {
        text << " (" << z.re << ", " << z.im << ")";
    }
    return zeros.empty() ? " none" : text.str();
}

LoopRealisation scalarLoop(Matrix<double> const& A, Matrix<double> const& b,
                           Matrix<double> const& c, double const d, double const sampleTime = 0.0)
{
    return {A, b, c, matrixFromRows({{d}}), sampleTime};
}

// The monic polynomial with the given roots (pairs given as both members),
// highest power first, its coefficients real.
std::vector<double> polynomialOf(Zeros const& roots)
{
    std::vector<Cplx> p{Cplx(1.0, 0.0)};
    for (Cplx const& r : roots) {
        p.push_back(Cplx());
        for (std::size_t k = p.size() - 1; k > 0; --k) {
            p[k] = p[k] - r * p[k - 1];
        }
    }
    std::vector<double> real;
    for (Cplx const& c : p) {
        real.push_back(c.re);
    }
    return real;
}

// (s - z_1) .. (s - z_k) / (s - p_1) .. (s - p_n), k < n, in the companion
// form of its denominator.
LoopRealisation companionLoop(Zeros const& zeros, Zeros const& poles)
{
    std::vector<double> const den = polynomialOf(poles);
    std::vector<double> const num = polynomialOf(zeros);
    auto const n = static_cast<unsigned>(poles.size());
    Matrix<double> A(n, n), b(n, 1), c(1, n);
    for (unsigned j = 0; j < n; ++j) {
        A(0, static_cast<int>(j)) = -den[j + 1];
    }
    for (unsigned i = 1; i < n; ++i) {
        A(static_cast<int>(i), static_cast<int>(i - 1)) = 1.0;
    }
    b(0, 0) = 1.0;
    // c holds the numerator's coefficients, s^(n-1) first.
    for (std::size_t k = 0; k < num.size(); ++k) {
        c(0, static_cast<int>(n - num.size() + k)) = num[k];
    }
    return scalarLoop(A, b, c, 0.0);
}

// The same loop with the states x = Z x' (Z orthogonal) scaled: x' = S x''.
LoopRealisation transformed(LoopRealisation const& G, Matrix<double> const& Z,
                            std::vector<double> const& s)
{
    LoopRealisation H = G;
    H.A = Z.transpose() * G.A * Z;
    H.B = Z.transpose() * G.B;
    H.C = G.C * Z;
    for (std::size_t i = 0; i < s.size(); ++i) {
        for (std::size_t j = 0; j < s.size(); ++j) {
            H.A(static_cast<int>(i), static_cast<int>(j)) *= s[j] / s[i];
        }
        H.B(static_cast<int>(i), 0) /= s[i];
        H.C(0, static_cast<int>(i)) *= s[i];
    }
    return H;
}

struct ClosedForm {
    char const* name;
    LoopRealisation G;
    Zeros zeros;  // in the order of magnitude
};

TEST(ScalarZeros, ClosedForms)
{
    Matrix<double> const twoModes = matrixFromRows({{-1.0, 0.0}, {0.0, -2.0}});
    Matrix<double> const companion2 = matrixFromRows({{0.0, 1.0}, {-2.0, -3.0}});
    Matrix<double> const e2 = matrixFromRows({{0.0}, {1.0}});
    Matrix<double> integrators(4, 4);
    for (int i = 0; i < 3; ++i) {
        integrators(i, i + 1) = 1.0;
    }
    Matrix<double> e4(4, 1), first4(1, 4);
    e4(3, 0) = 1.0;
    first4(0, 0) = 1.0;
    // (s + 1)(1e-6 s + 1) / ((s + 2)(s + 3)): d = 1e-6 and the rest.
    double const tiny = 1e-6;
    std::vector<ClosedForm> const cases{
        {"(s + 3) / ((s + 1)(s + 2))",
         scalarLoop(companion2, e2, matrixFromRows({{3.0, 1.0}}), 0.0),
         {Cplx(-3.0, 0.0)}},
        {"the same read as z, T = 0.5 s",
         scalarLoop(companion2, e2, matrixFromRows({{3.0, 1.0}}), 0.0, 0.5),
         {Cplx(-3.0, 0.0)}},
        {"(s + 1) / (s + 2), a direct term",
         scalarLoop(matrixFromRows({{-2.0}}), matrixFromRows({{1.0}}), matrixFromRows({{-1.0}}),
                    1.0),
         {Cplx(-1.0, 0.0)}},
        {"s / (s + 1), a zero at the origin",
         scalarLoop(matrixFromRows({{-1.0}}), matrixFromRows({{1.0}}), matrixFromRows({{-1.0}}),
                    1.0),
         {Cplx(0.0, 0.0)}},
        {"(s^2 + 2 s + 5) / (s + 1)^3, a pair",
         scalarLoop(matrixFromRows({{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {-1.0, -3.0, -3.0}}),
                    matrixFromRows({{0.0}, {0.0}, {1.0}}), matrixFromRows({{5.0, 2.0, 1.0}}), 0.0),
         {Cplx(-1.0, 2.0), Cplx(-1.0, -2.0)}},
        {"1 / s^4, no finite zero", scalarLoop(integrators, e4, first4, 0.0), {}},
        {"a mode that b does not reach is a zero",
         scalarLoop(twoModes, matrixFromRows({{1.0}, {0.0}}), matrixFromRows({{1.0, 1.0}}), 0.0),
         {Cplx(-2.0, 0.0)}},
        {"a mode that c does not see is a zero",
         scalarLoop(twoModes, matrixFromRows({{1.0}, {1.0}}), matrixFromRows({{1.0, 0.0}}), 0.0),
         {Cplx(-2.0, 0.0)}},
        {"every mode cancelled: G = d, its zeros by magnitude",
         scalarLoop(matrixFromRows({{-4.0, 0.0, 0.0}, {0.0, 3.0, 0.0}, {0.0, 0.0, -1.0}}),
                    matrixFromRows({{1.0}, {1.0}, {1.0}}), matrixFromRows({{0.0, 0.0, 0.0}}), 2.0),
         {Cplx(-1.0, 0.0), Cplx(3.0, 0.0), Cplx(-4.0, 0.0)}},
        {"G = 0 has no zeros listed",
         scalarLoop(twoModes, e2, matrixFromRows({{0.0, 0.0}}), 0.0),
         {}},
        {"a zero at -1e6 beside one at -1",
         scalarLoop(matrixFromRows({{0.0, 1.0}, {-6.0, -5.0}}), e2,
                    matrixFromRows({{1.0 - 6.0 * tiny, 1.0 + tiny - 5.0 * tiny}}), tiny),
         {Cplx(-1.0, 0.0), Cplx(-1.0 / tiny, 0.0)}},
        {"no states",
         scalarLoop(Matrix<double>(0, 0), Matrix<double>(0, 1), Matrix<double>(1, 0), 3.0),
         {}},
    };
    for (ClosedForm const& c : cases) {
        SCOPED_TRACE(c.name);
        Zeros const zeros = lqr::scalarZeros(c.G);
        ASSERT_EQ(zeros.size(), c.zeros.size()) << listed(zeros);
        for (std::size_t k = 0; k < zeros.size(); ++k) {
            double const scale = std::max(1.0, magnitude(c.zeros[k]));
            EXPECT_NEAR(zeros[k].re, c.zeros[k].re, 1e-12 * scale) << listed(zeros);
            EXPECT_NEAR(zeros[k].im, c.zeros[k].im, 1e-12 * scale) << listed(zeros);
        }
    }
}

// The zeros behind a relative degree of 1 to 8, the loop's Markov
// parameters zero only to rounding once its states are rotated (and scaled
// by 10^+-6 after the rotation): the right number of zeros, each where it is.
// Rotated, the pair and the real zero of the loops of 9 to 11 states move by
// up to 5e-8 of their size: their own sensitivity, Octave's zero is as far
// off on the same matrices (and finds one to three zeros too many on some).
TEST(ScalarZeros, KnownZerosBehindAnyRelativeDegree)
{
    std::vector<Zeros> const zeroSets{
        {}, {Cplx(-5.0, 0.0)}, {Cplx(2.0, 0.0), Cplx(-0.5, 1.0), Cplx(-0.5, -1.0)}};
    for (Zeros const& zeros : zeroSets) {
        for (std::size_t r = 1; r <= 8; ++r) {
            std::size_t const n = zeros.size() + r;
            Zeros poles;
            for (std::size_t k = 0; k < n; ++k) {
                poles.push_back(Cplx(-0.5 - 1.5 * static_cast<double>(k) / n, 0.0));
            }
            LoopRealisation const G = companionLoop(zeros, poles);
            Matrix<double> const Z =
                lqr::realSchurDecomposition(
                    lqr::test::randomMatrix(static_cast<unsigned>(n), static_cast<unsigned>(n),
                                            static_cast<std::uint32_t>(40 + n)))
                    .Z;
            std::vector<double> units(n, 1.0);
            for (std::size_t k = 0; k < n; ++k) {
                units[k] = std::pow(10.0, static_cast<double>((5 * k) % 13) - 6.0);
            }
            for (auto const& [basis, H] :
                 {std::pair{"companion", G}, std::pair{"rotated", transformed(G, Z, {})},
                  std::pair{"rotated and scaled", transformed(G, Z, units)}}) {
                SCOPED_TRACE(std::string(basis) + ", relative degree " + std::to_string(r) +
                             ", zeros" + listed(zeros));
                Zeros const found = lqr::scalarZeros(H);
                EXPECT_LE(largestMismatch(found, zeros), 1e-6) << listed(found);
            }
        }
    }
}

// Random loops with their states in units from 1e-6 to 1e6 of theirs, and
// with their input and their output in 1e-9 (the loop 1e-18 of its size):
// the same zeros to rounding.
TEST(ScalarZeros, TheUnitsOfTheStatesAndSignalsMoveNoZero)
{
    for (unsigned n = 1; n <= 12; ++n) {
        for (double const d : {0.0, 0.7}) {
            auto const seed = static_cast<std::uint32_t>(100 * n + (d != 0.0));
            LoopRealisation const G = scalarLoop(lqr::test::randomMatrix(n, n, seed),
                                                 lqr::test::randomMatrix(n, 1, seed + 1),
                                                 lqr::test::randomMatrix(1, n, seed + 2), d);
            std::vector<double> units(n);
            for (unsigned k = 0; k < n; ++k) {
                units[k] = std::pow(10.0, static_cast<double>((5 * k) % 13) - 6.0);
            }
            LoopRealisation H = transformed(G, lqr::identityMatrix(n), units);
            H.B = lqr::scaled(H.B, 1e-9);
            H.C = lqr::scaled(H.C, 1e-9);
            H.D = lqr::scaled(H.D, 1e-18);
            SCOPED_TRACE("n = " + std::to_string(n) + ", d = " + std::to_string(d));
            Zeros const reference = lqr::scalarZeros(G);
            ASSERT_EQ(reference.size(), d != 0.0 ? n : n - 1);
            Zeros const scaledZeros = lqr::scalarZeros(H);
            EXPECT_LE(largestMismatch(scaledZeros, reference), 1e-12)
                << listed(scaledZeros) << " against" << listed(reference);
        }
    }
}

TEST(ScalarZeros, RefusesALoopOfMoreInputsAndAnInputOutOfRange)
{
    LoopRealisation const L{lqr::test::randomMatrix(3, 3, 7), lqr::test::randomMatrix(3, 2, 8),
                            lqr::test::randomMatrix(2, 3, 9), Matrix<double>(2, 2), 0.0};
    EXPECT_THROW(lqr::scalarZeros(L), lqr::MatrixException);
    EXPECT_EQ(lqr::loopZeros(L, 1).size(), 2u);
    EXPECT_THROW(lqr::loopZeros(L, 2), lqr::MatrixException);
}

// A loop at the plant input to compare: its realisation and the zeros of
// each input's loop found here.
struct OctaveCase {
    std::string name;
    LoopRealisation L;
    std::vector<Zeros> zeros;
};

// For each input of each case the line
//   Z case input count re_1 im_1 .. re_count im_count
// of Octave's zero of the loop broken there, the others closed by feedback.
std::string zeroScript(std::vector<OctaveCase> const& cases)
{
    std::ostringstream s;
    s.precision(17);
    for (std::size_t c = 0; c < cases.size(); ++c) {
        LoopRealisation const& L = cases[c].L;
        s << "A = " << lqr::test::octaveMatrix(L.A) << "; B = " << lqr::test::octaveMatrix(L.B)
          << "; C = " << lqr::test::octaveMatrix(L.C) << "; D = " << lqr::test::octaveMatrix(L.D)
          << "; T = " << L.sampleTime << "; m = columns(B);\n"
          << "if T > 0, L = ss(A, B, C, D, T); else L = ss(A, B, C, D); end\n"
          << "for i = 1:m\n"
             "  o = setdiff(1:m, i);\n"
             "  if isempty(o), Li = L; else Lc = feedback(L, eye(m - 1), o, o); Li = Lc(i, i); "
             "end\n"
             "  z = zero(Li);\n"
             "  printf('Z "
          << c
          << " %d %d', i - 1, numel(z)); printf(' %.17g %.17g', [real(z(:))'; imag(z(:))']);"
             " printf('\\n');\n"
             "end\n";
    }
    return s.str();
}

double number(std::istringstream& in)
{
    std::string token;
    in >> token;
    return std::strtod(token.c_str(), nullptr);
}

// Every input's zeros against Octave's, to tolerance relative to
// max(1, |z|); the lines Octave wrote, one an input.
void expectOctaveZeros(std::vector<OctaveCase> const& cases, double const tolerance)
{
    lqr::test::OctaveRun const run =
        lqr::test::runOctave(zeroScript(cases), "loop_zeros_reference");
    if (!run.skipped.empty()) {
        GTEST_SKIP() << run.skipped;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t lines = 0;
    std::istringstream all(run.out);
    std::string line;
    while (std::getline(all, line)) {
        std::istringstream in(line);
        std::string kind;
        std::size_t c = 0, input = 0, count = 0;
        if (!(in >> kind >> c >> input >> count) || kind != "Z") {
            continue;
        }
        ASSERT_LT(c, cases.size());
        ASSERT_LT(input, cases[c].zeros.size());
        Zeros reference;
        for (std::size_t k = 0; k < count; ++k) {
            double const re = number(in);
            reference.push_back(Cplx(re, number(in)));
        }
        ++lines;
        Zeros const& ours = cases[c].zeros[input];
        EXPECT_LE(largestMismatch(ours, reference), tolerance)
            << cases[c].name << ", input " << input << ": ours" << listed(ours) << ", Octave's"
            << listed(reference);
    }
    std::size_t expected = 0;
    for (OctaveCase const& c : cases) {
        expected += c.zeros.size();
    }
    EXPECT_EQ(lines, expected) << lqr::test::excerpt(run.out, 2000)
                               << lqr::test::excerpt(run.err, 2000);
}

// Loops of 1 to 12 states and 1 to 3 inputs, continuous and discrete, with
// and without a direct term.
TEST(LoopZeros, RandomLoopsAgainstOctave)
{
    std::vector<OctaveCase> cases;
    for (unsigned n = 1; n <= 12; ++n) {
        for (double const sampleTime : {0.0, 0.1}) {
            for (double const direct : {0.0, 0.8}) {
                unsigned const m = 1 + n % 3;
                auto const seed =
                    static_cast<std::uint32_t>(1000 * n + 10 * (sampleTime > 0.0) + (direct > 0.0));
                LoopRealisation const L{
                    lqr::test::randomMatrix(n, n, seed), lqr::test::randomMatrix(n, m, seed + 1),
                    lqr::test::randomMatrix(m, n, seed + 2),
                    lqr::scaled(lqr::test::randomMatrix(m, m, seed + 3), direct), sampleTime};
                OctaveCase c{"n = " + std::to_string(n) + ", m = " + std::to_string(m) +
                                 (sampleTime > 0.0 ? ", discrete" : ", continuous") +
                                 (direct > 0.0 ? ", D != 0" : ", D = 0"),
                             L,
                             {}};
                for (std::uint32_t i = 0; i < m; ++i) {
                    c.zeros.push_back(lqr::loopZeros(L, i));
                }
                cases.push_back(std::move(c));
            }
        }
    }
    expectOctaveZeros(cases, 1e-10);
}

// Every example's loop at the plant input, as the pipeline analyses it: the
// zeros the JSON result writes against Octave's of the same loop.
TEST(LoopZeros, EveryExampleAgainstOctave)
{
    std::vector<OctaveCase> cases;
    for (char const* file :
         {"aircraft_discrete_100ms", "aircraft_discrete_10ms", "aircraft_flight_path_hold",
          "aircraft_flight_path_hold_discrete", "aircraft_longitudinal", "aircraft_lqg",
          "aircraft_pitch", "aircraft_pitch_lqg", "boeing747_lateral", "cart_pole",
          "dc_motor_speed", "delayed_double_integrator", "double_integrator", "quadrotor_hover"}) {
        lqr::app::DesignResult const r = lqr::app::designAndRun(
            lqr::app::readDesignFile(std::string(AIRCRAFT_LQR_EXAMPLES) + "/" + file + ".toml"));
        ASSERT_TRUE(r.loopAtInput);
        ASSERT_EQ(r.analysis.loopZeros.size(), r.loopAtInput->inputCount()) << file;
        cases.push_back({file, *r.loopAtInput, r.analysis.loopZeros});
    }
    expectOctaveZeros(cases, 1e-10);
}

}  // namespace
