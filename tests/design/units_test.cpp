// Every verdict of the design in other units of the states: x = D x~ with D diagonal,
// factors 10^+-3 and 10^+-6, makes A~ = D^-1 A D, B~ = D^-1 B, C~ = C D, Q~ = D Q D and
// the process-noise input G~ = D^-1 G, the same plant and cost, and nothing the design
// decides may change: stabilisability, detectability, the obstacles to integral action
// (a transmission zero at s = 0 or z = 1, an unreached mode), and whether the regulator,
// integral action, the estimator and the reference gain are designed or refused, with
// the same reason. Random plants of 2 to 4 states, continuous and discrete, free ones and
// ones built with each obstacle in rotated coordinates (where only the rounding of the
// data hides it); the verdict in unit scale is checked against the one the plant was
// built with.
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/design_error.hpp"
#include "design/discrete_regulator.hpp"
#include "design/estimator.hpp"
#include "design/regulator.hpp"
#include "design/stabilisability.hpp"
#include "design/tracking.hpp"
#include "matrix/lu_decomposition.hpp"
#include "matrix/matrix.hpp"
#include "support/named_cases.hpp"
#include "support/random_matrices.hpp"

namespace {

using lqr::Complex;
using lqr::identityMatrix;
using lqr::Matrix;
using lqr::test::randomMatrix;

enum class Built { free, unreachedMode, zeroAtSteadyState, unseenMode };

struct Plant {
    std::string name;
    bool discrete;
    Built built;
    Matrix<double> A{0, 0}, B{0, 0}, C{0, 0}, Cm{0, 0}, Q{0, 0}, G{0, 0};
};

// An orthogonal n x n matrix: Gram-Schmidt on a random one.
Matrix<double> rotation(unsigned const n, std::uint32_t const seed)
{
    Matrix<double> V = randomMatrix(n, n, seed);
    for (int j = 0; j < static_cast<int>(n); ++j) {
        for (int k = 0; k < j; ++k) {
            double d = 0.0;
            for (int i = 0; i < static_cast<int>(n); ++i) {
                d += V(i, j) * V(i, k);
            }
            for (int i = 0; i < static_cast<int>(n); ++i) {
                V(i, j) -= d * V(i, k);
            }
        }
        double length = 0.0;
        for (int i = 0; i < static_cast<int>(n); ++i) {
            length = std::hypot(length, V(i, j));
        }
        for (int i = 0; i < static_cast<int>(n); ++i) {
            V(i, j) /= length;
        }
    }
    return V;
}

// M less its component along the unit vector v in each row: M (I - v v').
Matrix<double> withoutDirection(Matrix<double> const& M, Matrix<double> const& v)
{
    Matrix<double> R = M.copy();
    for (int i = 0; i < static_cast<int>(M.rowCount()); ++i) {
        double d = 0.0;
        for (int k = 0; k < static_cast<int>(v.rowCount()); ++k) {
            d += M(i, k) * v(k, 0);
        }
        for (int k = 0; k < static_cast<int>(v.rowCount()); ++k) {
            R(i, k) -= d * v(k, 0);
        }
    }
    return R;
}

Matrix<double> normalised(Matrix<double> const& v)
{
    return lqr::scaled(v, 1.0 / lqr::frobeniusNorm(v));
}

// A plant of n states and one input, one output and one measurement (two for n = 4),
// with the obstacle it is built with. Unstable modes: 0.7 (continuous), 1.3 (discrete).
Plant plantOf(std::uint32_t const seed, bool const discrete, Built const built)
{
    unsigned const n = 2 + seed % 3;
    unsigned const q = n == 4 ? 2 : 1;
    double const unstable = discrete ? 1.3 : 0.7;
    Plant p{"", discrete, built};
    Matrix<double> const V = rotation(n, seed + 100);
    // T: a random block with its first state's mode `unstable` decoupled as the obstacle
    // needs it; A = V T V'.
    Matrix<double> T = randomMatrix(n, n, seed, discrete ? 0.0 : -0.5);
    Matrix<double> B0 = randomMatrix(n, 1, seed + 1);
    if (built == Built::unreachedMode) {
        for (int j = 1; j < static_cast<int>(n); ++j) {
            T(0, j) = 0.0;  // x0 moves by itself alone, no input reaches it
        }
        T(0, 0) = unstable;
        B0(0, 0) = 0.0;
    }
    if (built == Built::unseenMode) {
        for (int i = 1; i < static_cast<int>(n); ++i) {
            T(i, 0) = 0.0;  // e0 is the mode's eigenvector
        }
        T(0, 0) = unstable;
    }
    p.A = (V * T) * V.transpose();
    p.B = V * B0;
    p.C = randomMatrix(1, n, seed + 2);
    if (built == Built::zeroAtSteadyState) {
        // C orthogonal to the steady state of a constant input: -A^-1 B (or (I - A)^-1 B).
        Matrix<double> system = discrete ? lqr::sum(identityMatrix(n), lqr::negated(p.A)) : p.A;
        p.C = withoutDirection(p.C, normalised(lqr::LuDecomposition(system).solve(p.B)));
    }
    p.Cm = randomMatrix(q, n, seed + 3);
    if (built == Built::unseenMode) {
        Matrix<double> e0(n, 1);
        e0(0, 0) = 1.0;
        p.Cm = withoutDirection(p.Cm, V * e0);
    }
    p.Q = identityMatrix(n);
    p.G = identityMatrix(n);
    std::ostringstream name;
    char const* const kinds[] = {"free", "unreachedMode", "zeroAtSteadyState", "unseenMode"};
    name << (discrete ? "discrete_" : "") << kinds[static_cast<int>(built)] << "_n" << n << "_"
         << seed;
    p.name = name.str();
    return p;
}

std::vector<Plant> plants()
{
    std::vector<Plant> all;
    for (bool const discrete : {false, true}) {
        for (Built const built :
             {Built::free, Built::unreachedMode, Built::zeroAtSteadyState, Built::unseenMode}) {
            for (std::uint32_t seed = 1; seed <= 6; ++seed) {
                all.push_back(
                    plantOf(seed * 7 + static_cast<std::uint32_t>(built), discrete, built));
            }
        }
    }
    return all;
}

// The plant in the units x = D x~.
Plant inUnits(Plant const& p, std::vector<double> const& d)
{
    Plant s = p;
    int const n = static_cast<int>(p.A.rowCount());
    s.A = p.A.copy();
    s.B = p.B.copy();
    s.C = p.C.copy();
    s.Cm = p.Cm.copy();
    s.Q = p.Q.copy();
    s.G = p.G.copy();
    for (int i = 0; i < n; ++i) {
        double const di = d[static_cast<std::size_t>(i)];
        for (int j = 0; j < n; ++j) {
            double const dj = d[static_cast<std::size_t>(j)];
            s.A(i, j) = p.A(i, j) * dj / di;
            s.Q(i, j) = p.Q(i, j) * di * dj;
            s.G(i, j) = p.G(i, j) / di;
        }
        s.B(i, 0) = p.B(i, 0) / di;
        for (int k = 0; k < static_cast<int>(p.C.rowCount()); ++k) {
            s.C(k, i) = p.C(k, i) * di;
        }
        for (int k = 0; k < static_cast<int>(p.Cm.rowCount()); ++k) {
            s.Cm(k, i) = p.Cm(k, i) * di;
        }
    }
    return s;
}

std::string modeText(std::optional<Complex<double>> const& mode)
{
    if (!mode) {
        return "none";
    }
    std::ostringstream os;
    os.precision(4);
    os << mode->re << " " << std::fabs(mode->im);
    return os.str();
}

// A design's verdict: "designed", or the reason of its refusal up to its figures (the
// first digit after the reason's first words), which are the problem's own and may
// differ in the last places with the units.
template <typename Design>
std::string designVerdict(Design design)
{
    try {
        design();
        return "designed";
    } catch (lqr::DesignError const& e) {
        std::string const text = e.what();
        std::size_t const colon = text.find(':');
        return colon == std::string::npos ? text : text.substr(0, colon);
    }
}

struct Verdict {
    char const* name;
    std::function<std::string(Plant const&)> of;
};

void PrintTo(Verdict const& v, std::ostream* os)
{
    *os << v.name;
}

std::vector<Verdict> verdicts()
{
    Matrix<double> const one = identityMatrix(1);
    auto const noise = [](Plant const& p) {
        return lqr::NoiseModel{p.G, identityMatrix(p.A.rowCount()),
                               identityMatrix(p.Cm.rowCount())};
    };
    return {
        {"stabilisability",
         [](Plant const& p) {
             return modeText(p.discrete ? lqr::uncontrollableUnstableDiscreteMode(p.A, p.B)
                                        : lqr::uncontrollableUnstableMode(p.A, p.B));
         }},
        {"detectability",
         [](Plant const& p) {
             auto const mode = lqr::undetectableMode(p.A, p.Cm, p.discrete);
             return modeText(mode ? std::optional<Complex<double>>(mode->eigenvalue)
                                  : std::nullopt);
         }},
        {"integralActionObstacle",
         [](Plant const& p) {
             return lqr::integralActionObstacle(p.A, p.B, p.C, Matrix<double>(0, 0), p.discrete)
                 .value_or("none");
         }},
        {"regulator",
         [one](Plant const& p) {
             return designVerdict([&] {
                 if (p.discrete) {
                     lqr::designDiscreteRegulator(p.A, p.B, p.Q, one);
                 } else {
                     lqr::designRegulator(p.A, p.B, p.Q, one);
                 }
             });
         }},
        {"integralAction",
         [one](Plant const& p) {
             return designVerdict([&] {
                 if (p.discrete) {
                     lqr::designDiscreteIntegralAction(p.A, p.B, p.C, Matrix<double>(0, 0), p.Q,
                                                       one, Matrix<double>(0, 0), one, 0.1);
                 } else {
                     lqr::designIntegralAction(p.A, p.B, p.C, Matrix<double>(0, 0), p.Q, one, one);
                 }
             });
         }},
        {"estimator",
         [noise](Plant const& p) {
             return designVerdict([&] {
                 if (p.discrete) {
                     lqr::designDiscreteEstimator(p.A, p.Cm, noise(p));
                 } else {
                     lqr::designEstimator(p.A, p.Cm, noise(p));
                 }
             });
         }},
        {"referenceGain",
         [one](Plant const& p) {
             // The regulator of each plant in its own units, then N-bar, which maps the
             // reference to the input: the same number in any units of the states.
             std::ostringstream os;
             try {
                 Matrix<double> const F = p.discrete
                                              ? lqr::designDiscreteRegulator(p.A, p.B, p.Q, one).F
                                              : lqr::designRegulator(p.A, p.B, p.Q, one).F;
                 lqr::ReferenceGain const g =
                     p.discrete ? lqr::discreteReferenceGain(p.A, p.B, p.C, Matrix<double>(0, 0), F)
                                : lqr::referenceGain(p.A, p.B, p.C, Matrix<double>(0, 0), F);
                 os.precision(4);
                 os << "N-bar " << g.Nbar(0, 0);
             } catch (lqr::DesignError const& e) {
                 os << e.what();
             }
             return os.str();
         }},
    };
}

// What each verdict must be for a plant built with its obstacle: its start, or a text
// it holds in parentheses; empty where the plant says nothing.
std::string expected(std::string const& verdict, Plant const& p)
{
    std::string const mode = p.discrete ? "1.3 0" : "0.7 0";
    switch (p.built) {
        case Built::free:
            if (verdict == "stabilisability" || verdict == "detectability" ||
                verdict == "integralActionObstacle") {
                return "none";
            }
            return verdict == "referenceGain" ? "N-bar " : "designed";
        case Built::unreachedMode:
            return verdict == "stabilisability" ? mode : "";
        case Built::unseenMode:
            if (verdict == "detectability") {
                return mode;
            }
            return verdict == "estimator" ? "no stabilising estimator" : "";
        case Built::zeroAtSteadyState:
            if (verdict == "integralActionObstacle" || verdict == "referenceGain") {
                return "(transmission zero)";
            }
            return verdict == "integralAction" ? "integral action cannot be stabilised" : "";
    }
    return "";
}

// The units of the states, 10^k with k from {3, -6, 6, -3} in turn from the pattern on.
std::vector<double> units(unsigned const n, int const pattern)
{
    int const exponents[] = {3, -6, 6, -3};
    std::vector<double> d(n);
    for (unsigned i = 0; i < n; ++i) {
        d[i] = std::pow(10.0, exponents[(i + static_cast<unsigned>(pattern)) % 4]);
    }
    return d;
}

class VerdictInOtherUnits : public testing::TestWithParam<Verdict> {};

TEST_P(VerdictInOtherUnits, IsTheVerdictInUnitScale)
{
    Verdict const& verdict = GetParam();
    for (Plant const& p : plants()) {
        std::string const reference = verdict.of(p);
        std::string const wanted = expected(verdict.name, p);
        if (!wanted.empty() && wanted.front() == '(') {
            EXPECT_NE(reference.find(wanted.substr(1, wanted.size() - 2)), std::string::npos)
                << p.name << ": " << reference;
        } else if (!wanted.empty()) {
            EXPECT_EQ(reference.rfind(wanted, 0), 0u) << p.name << ": " << reference;
        }
        for (int pattern = 0; pattern < 4; ++pattern) {
            EXPECT_EQ(verdict.of(inUnits(p, units(p.A.rowCount(), pattern))), reference)
                << p.name << " in units pattern " << pattern;
        }
    }
}

std::string verdictName(testing::TestParamInfo<Verdict> const& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Design, VerdictInOtherUnits, testing::ValuesIn(verdicts()), verdictName);

}  // namespace
