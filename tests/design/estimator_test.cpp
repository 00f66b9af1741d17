// designEstimator and the separation check: the Kalman gain and the error
// covariance against scipy's solve_continuous_are on the dual problem
// (tests/design/estimator_references.py prints the references), the
// published example to its printed digits, the estimator's own verification,
// the refusals of bad noise models and of problems without a stabilising
// estimator, and the separation of the LQG loop's poles.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/design_error.hpp"
#include "design/discrete_regulator.hpp"
#include "design/estimator.hpp"
#include "design/regulator.hpp"
#include "design/separation.hpp"
#include "matrix/eigen_decomposition.hpp"
#include "matrix/matrix.hpp"
#include "support/aircraft_problem.hpp"
#include "support/matrix_differences.hpp"
#include "support/matrix_test_support.hpp"
#include "support/named_cases.hpp"
#include "support/thrown_text.hpp"
#include "system/closed_loop.hpp"

namespace {

using lqr::Complex;
using lqr::DesignError;
using lqr::designEstimator;
using lqr::EstimatorDesign;
using lqr::identityMatrix;
using lqr::Matrix;
using lqr::NoiseModel;
using lqr::test::caseName;
using lqr::test::elementsOf;
using lqr::test::frobeniusDistance;
using lqr::test::matrixOf;
using lqr::test::PrintTo;
using lqr::test::thrownText;
using Values = std::vector<double>;

Matrix<double> square(unsigned const n, Values const& values)
{
    return matrixOf<double>(n, n, values);
}

// An estimator problem with scipy's P and L (row by row).
struct ContinuousCase {
    std::string name;
    Matrix<double> A;
    Matrix<double> Cm;
    NoiseModel noise;
    Values P;
    Values L;
};

Matrix<double> aircraftThetaQ()
{
    return matrixOf<double>(2, 4, {0, 0, 1, 0, 0, 0, 0, 1});
}

NoiseModel aircraftNoise()
{
    return {identityMatrix(4), square(4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e-4}),
            square(2, {1e-6, 0, 0, 1e-6})};
}

std::vector<ContinuousCase> continuousCases()
{
    return {
        {"published",
         square(2, {-1, 0.1, 0, -2}),
         matrixOf<double>(1, 2, {1, 0}),
         {identityMatrix(2), square(2, {0.1, 0, 0, 0.1}), square(1, {1})},
         {0.048887025931151344, 0.000819965833478946, 0.000819965833478946, 0.02499983191400798},
         {0.048887025931151344, 0.000819965833478946}},
        {"unstable_cross",
         square(2, {0, 1, 2, -1}),
         matrixOf<double>(1, 2, {1, 0}),
         {matrixOf<double>(2, 1, {0, 1}), square(1, {1}), square(1, {0.5}), square(1, {0.2})},
         {0.9487266298961132, 0.9000822182740376, 0.9000822182740376, 1.089983549585348},
         {1.8974532597922265, 2.200164436548075}},
        {"three_states_two_measurements",
         square(3, {-0.5, 1, 0, 0, -0.2, 1, 0.3, 0, 0.1}),
         matrixOf<double>(2, 3, {1, 0, 0, 0, 0, 1}),
         {matrixOf<double>(3, 2, {1, 0, 0, 1, 0.5, 0}), square(2, {2, 0.3, 0.3, 1}),
          square(2, {0.1, 0.02, 0.02, 0.2})},
         {0.44755384261718484, 0.26054709149607225, 0.2070573563613357, 0.26054709149607225,
          0.8146241409332988, 0.007439152114381809, 0.2070573563613357, 0.007439152114381809,
          0.2618269265744169},
         {4.355592928378074, 0.5997274889688711, 2.6510528192309595, -0.22790952135118692,
          1.8456598337132042, 1.1245686495007643}},
        // The noise model of examples/aircraft_lqg.toml: the pitch angle has
        // noise too.
        {"aircraft_lqg_example",
         lqr::aircraft::systemMatrix(),
         aircraftThetaQ(),
         {identityMatrix(4), square(4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-4, 0, 0, 0, 0, 1e-4}),
          square(2, {1e-6, 0, 0, 1e-6})},
         {48.58905066156081, -7.1466907665118695, -3.112048296330143e-05, 1.622664480328338e-05,
          -7.1466907665118695, 2.3576311819659024, 6.313030651491745e-05, 0.0005340303198570433,
          -3.112048296330143e-05, 6.313030651491745e-05, 1.0035325048244852e-05,
          4.593973954323869e-07, 1.622664480328338e-05, 0.0005340303198570433,
          4.593973954323869e-07, 9.261443117517216e-06},
         {-31.12048296330143, 16.226644803283378, 63.13030651491745, 534.0303198570433,
          10.035325048244852, 0.4593973954323869, 0.4593973954323869, 9.261443117517215}},
        {"aircraft_theta_q",
         lqr::aircraft::systemMatrix(),
         aircraftThetaQ(),
         aircraftNoise(),
         {48.52312980703235, -7.156254718660941, -1.5189855491543928e-05, 1.790083432874433e-05,
          -7.156254718660941, 2.1756508268448833, 0.00047842854940049773, 0.0005273433805971087,
          -1.5189855491543928e-05, 0.00047842854940049773, 9.759612550805732e-07,
          7.820559049182109e-07, 1.790083432874433e-05, 0.0005273433805971087,
          7.820559049182109e-07, 9.242246911480649e-06},
         {-15.189855491543927, 17.90083432874433, 478.42854940049773, 527.3433805971088,
          0.9759612550805732, 0.782055904918211, 0.782055904918211, 9.242246911480649}},
        // A random plant whose residual rounds above the base limit 16 n eps
        // (P C_m^T cancels): it verifies under the limit of its own rounding.
        {"random_cancelling",
         square(3, {0.4524802510839217, -0.011934480165588821, -1.622092382053128,
                    0.6303881452550308, 0.9917895401754936, -0.6040662869250096,
                    -0.14331214000054443, -0.11206690450144494, -0.35787164561047624}),
         matrixOf<double>(1, 3, {-1.8020528937539402, -0.3258995799968365, -0.21727918918251563}),
         {matrixOf<double>(3, 1, {-1.128329240949911, -2.527393401830409, 0.8277593603348499}),
          square(1, {0.0010505875750780966}), square(1, {4.81179354432573})},
         {3.305232161367014, -18.911461982419485, 1.0615064916112615, -18.911461982419485,
          272.9878472290775, -18.109857789646238, 1.0615064916112615, -18.109857789646238,
          1.2203489357024428},
         {-0.004906472672851691, -10.589040090674782, 0.7739209384042971}},
    };
}

class ContinuousEstimator : public testing::TestWithParam<ContinuousCase> {};

// The design agrees with scipy to 1e-9 of each matrix's norm, passes its own
// verification, and its figures are those of verifyEstimator on its (P, L).
TEST_P(ContinuousEstimator, AgreesWithScipyAndVerifies)
{
    ContinuousCase const& c = GetParam();
    EstimatorDesign const d = designEstimator(c.A, c.Cm, c.noise);
    unsigned const n = c.A.rowCount();
    Matrix<double> const P = matrixOf<double>(n, n, c.P);
    Matrix<double> const L = matrixOf<double>(n, c.Cm.rowCount(), c.L);
    EXPECT_LE(frobeniusDistance(d.P, P), 1e-9 * frobeniusNorm(P));
    EXPECT_LE(frobeniusDistance(d.L, L), 1e-9 * frobeniusNorm(L));
    EXPECT_FALSE(d.discrete);
    EXPECT_EQ(d.M.rowCount(), 0u);

    lqr::EstimatorVerification const v = lqr::verifyEstimator(c.A, c.Cm, c.noise, d.P, d.L);
    EXPECT_EQ(d.verification.relativeResidual, v.relativeResidual);
    EXPECT_EQ(d.verification.stabilityFigure, v.stabilityFigure);
    EXPECT_TRUE(d.verification.passes()) << lqr::estimatorVerificationFailure(d.verification);
    ASSERT_EQ(d.verification.poles.rowCount(), n);
}

INSTANTIATE_TEST_SUITE_P(Estimator, ContinuousEstimator, testing::ValuesIn(continuousCases()),
                         caseName);

// A discrete estimator problem with scipy's P, predictor gain L, filter
// gain M and updated covariance Z (row by row).
struct DiscreteCase {
    std::string name;
    Matrix<double> A;
    Matrix<double> Cm;
    NoiseModel noise;
    Values P;
    Values L;
    Values M;
    Values Z;
};

std::vector<DiscreteCase> discreteCases()
{
    return {
        {"double_integrator",
         square(2, {1, 0.1, 0, 1}),
         matrixOf<double>(1, 2, {1, 0}),
         {matrixOf<double>(2, 1, {0.005, 0.1}), square(1, {1}), square(1, {0.01})},
         {0.0056249999999999885, 0.012500000000000002, 0.012500000000000002, 0.05000000000000007},
         {0.43999999999999956, 0.8000000000000007},
         {0.3599999999999995, 0.8000000000000007},
         {0.003599999999999996, 0.008000000000000009, 0.008000000000000007, 0.04000000000000006}},
        {"unstable_cross",
         square(2, {1.2, 0.1, 0, 0.9}),
         matrixOf<double>(1, 2, {1, 0}),
         {identityMatrix(2), square(2, {0.1, 0, 0, 0.2}), square(1, {0.5}),
          matrixOf<double>(2, 1, {0.05, 0.1})},
         {0.367749100036157, 0.057240127219999354, 0.057240127219999354, 0.913389699543735},
         {0.5727726283377057, 0.17460820701708146},
         {0.42379657901210593, 0.06596391424389181},
         {0.21189828950605297, 0.032981957121945904, 0.032981957121945904, 0.9096139167004854}},
        // A singular (a chain of delays): the predictor gain of the last
        // state is zero, the filter gain is not.
        {"singular_A",
         square(3, {0, 1, 0, 0, 0, 1, 0, 0, 0}),
         matrixOf<double>(2, 3, {1, 0, 0, 0, 1, 1}),
         {identityMatrix(3), square(3, {1, 0, 0, 0, 0.5, 0, 0, 0, 2}), square(2, {1, 0.1, 0.1, 2})},
         {2.1794815904509273, -0.596794656769762, -1.6497708972524512e-16, -0.596794656769762,
          1.8011273034729527, 6.324127738957901e-16, -1.6497708972524512e-16, 6.324127738957901e-16,
          2.0000000000000004},
         {-0.14107723088598384, 0.29839732838488175, 0.05459950176149151, 0.34943634826352193, 0.0,
          0.0},
         {0.6784877512819174, -0.04477156829392185, -0.14107723088598384, 0.29839732838488175,
          0.05459950176149151, 0.34943634826352193},
         {0.6740105944525258, -0.1112374980474958, 0.08954313658784369, -0.11123749804749572,
          1.1794815904509282, -0.5967946567697632, 0.08954313658784376, -0.5967946567697631,
          1.3011273034729562}},
        // Three measurements of a random plant, the process noise 10^4 times
        // the measurement noise: the gain from an explicit inverse of S misses
        // its own residual limit, the dual design's gain does not.
        {"random_three_measurements",
         square(3, {-1.3148454096073832, -1.5342612182390116, -0.23246248775706366,
                    -0.7613859888773692, 0.5603119663175729, -0.001288298249294557,
                    0.5855029713682793, 0.28743282151436106, 0.1723198890895052}),
         matrixOf<double>(3, 3,
                          {2.003266274493833, -1.7932113018098277, -0.219007576057218,
                           0.9714456144687365, 0.3867476360702449, 1.3761785388259307,
                           0.5163381789360199, -1.2964743865148376, -0.3632682113949992}),
         {matrixOf<double>(3, 3,
                           {-1.4387404200659533, 0.9507840522094574, 1.4084936006324307,
                            -0.47700963588611045, 0.5066640196955889, -0.4481562821350965,
                            -1.4769049366749967, -0.485876861035575, -1.62258774580968}),
          square(3, {774.7949823595803, -620.6148303609751, -1895.4959388500097, -620.6148303609751,
                     1559.8341813115271, -246.3866169976778, -1895.4959388500097,
                     -246.3866169976778, 7840.102603654864}),
          square(3, {0.11453786337938374, 0.15605409912841212, -0.0071293149994654925,
                     0.15605409912841212, 0.253203903790476, 0.033686377020000866,
                     -0.0071293149994654925, 0.033686377020000866, 0.1465904982185161})},
         {27290.704058002037, -2951.2329148618337, -16488.4144258882, -2951.2329148618337,
          1752.8367417914358, 3610.692425627448, -16488.4144258882, 3610.692425627448,
          12335.862420827736},
         {-1.9687234865609753, 0.5459073898832685, 4.022881723439696, -0.3829623860412994,
          -0.03956650252507643, 0.08538480386960146, 0.5824454741512, -0.04570822810399022,
          -1.029686927560988},
         {0.9452037690725774, -0.19481897207197107, -1.3501379877207, 0.599009709423342,
          -0.33315717219784347, -1.6790136458407687, -0.8307177589297225, 0.9524098802689878,
          1.4126431190179574},
         {0.3681414061214525, 0.4033858363027534, -0.3349457324028151, 0.40338583083047297,
          0.49051805282191197, -0.4570720577240195, -0.33494573801624483, -0.45707206066610695,
          0.4805022773810208}},
    };
}

class DiscreteEstimator : public testing::TestWithParam<DiscreteCase> {};

// Both gains and both covariances agree with scipy to 1e-9 of each
// matrix's norm (absolute 1e-14 for entries that are zero; Z = P - M C_m P,
// which may cancel, to 1e-9 of ||P||), the design passes its own
// verification, and its poles are inside the unit circle.
TEST_P(DiscreteEstimator, AgreesWithScipyAndVerifies)
{
    DiscreteCase const& c = GetParam();
    EstimatorDesign const d = lqr::designDiscreteEstimator(c.A, c.Cm, c.noise);
    unsigned const n = c.A.rowCount();
    unsigned const q = c.Cm.rowCount();
    auto expectNear = [](Matrix<double> const& got, Matrix<double> const& expected,
                         double const scale, char const* what) {
        EXPECT_LE(frobeniusDistance(got, expected), 1e-9 * scale + 1e-14) << what;
    };
    Matrix<double> const P = matrixOf<double>(n, n, c.P);
    Matrix<double> const L = matrixOf<double>(n, q, c.L);
    Matrix<double> const M = matrixOf<double>(n, q, c.M);
    expectNear(d.P, P, frobeniusNorm(P), "P");
    expectNear(d.L, L, frobeniusNorm(L), "L");
    expectNear(d.M, M, frobeniusNorm(M), "M");
    expectNear(d.Z, matrixOf<double>(n, n, c.Z), frobeniusNorm(P), "Z");
    EXPECT_TRUE(d.discrete);
    EXPECT_TRUE(d.verification.passes()) << lqr::estimatorVerificationFailure(d.verification);
    EXPECT_LT(d.verification.stabilityFigure, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Estimator, DiscreteEstimator, testing::ValuesIn(discreteCases()),
                         caseName);

// The example of the usual `lqe` documentation, to its printed digits.
TEST(Estimator, PublishedExampleToItsPrintedDigits)
{
    EstimatorDesign const d =
        designEstimator(square(2, {-1, 0.1, 0, -2}), matrixOf<double>(1, 2, {1, 0}),
                        {identityMatrix(2), square(2, {0.1, 0, 0, 0.1}), square(1, {1})});
    EXPECT_NEAR(d.L(0, 0), 0.04889, 0.5e-5);
    EXPECT_NEAR(d.L(1, 0), 0.00082, 0.5e-5);
}

// A P that is not the solution, a non-symmetric one and an unstable gain
// each fail the estimator's own check with their figure in the text.
TEST(Estimator, VerificationFailsForWrongSolutions)
{
    Matrix<double> const A = square(2, {-1, 0.1, 0, -2});
    Matrix<double> const Cm = matrixOf<double>(1, 2, {1, 0});
    NoiseModel const noise{identityMatrix(2), square(2, {0.1, 0, 0, 0.1}), square(1, {1})};
    EstimatorDesign const d = designEstimator(A, Cm, noise);

    lqr::EstimatorVerification const doubled =
        lqr::verifyEstimator(A, Cm, noise, lqr::scaled(d.P, 2.0), d.L);
    EXPECT_FALSE(doubled.residualPasses());
    EXPECT_NE(lqr::estimatorVerificationFailure(doubled).find("filter Riccati equation"),
              std::string::npos);

    Matrix<double> skewed = d.P.copy();
    skewed(0, 1) += 1e-3;
    EXPECT_FALSE(lqr::verifyEstimator(A, Cm, noise, skewed, d.L).symmetryPasses());

    // L = [-2, 0]^T puts a pole of A - L C_m at +1.
    lqr::EstimatorVerification const unstable =
        lqr::verifyEstimator(A, Cm, noise, d.P, matrixOf<double>(2, 1, {-2, 0}));
    EXPECT_FALSE(unstable.stable());
    EXPECT_EQ(lqr::estimatorVerificationFailure(unstable),
              "the estimator A - L C_m is not stable: its spectral abscissa is 1");
}

// A noise model that does not fit or is not a covariance is refused before
// anything is designed, with the matrix named: the message, or for a
// definiteness its start up to the bound (the weight checks' tolerance).
struct BadNoiseCase {
    std::string name;
    Matrix<double> Cm;
    NoiseModel noise;
    std::string message;
};

std::vector<BadNoiseCase> badNoiseCases()
{
    Matrix<double> const I2 = identityMatrix(2);
    Matrix<double> const Cm = matrixOf<double>(1, 2, {1, 0});
    return {
        {"rn_not_definite",
         Cm,
         {I2, I2, square(1, {0})},
         "Rn is not positive definite: its smallest eigenvalue 0 is not above "},
        {"rn_negative",
         Cm,
         {I2, I2, square(1, {-1})},
         "Rn is not positive definite: its smallest eigenvalue -1 is not above "},
        {"qn_indefinite",
         Cm,
         {I2, square(2, {1, 2, 2, 1}), square(1, {1})},
         "Qn is not positive semi-definite: its smallest eigenvalue -1 is below "},
        {"qn_not_symmetric",
         Cm,
         {I2, square(2, {1, 0.5, 0, 1}), square(1, {1})},
         "Qn is not symmetric: entry (1, 2) differs from entry (2, 1)"},
        {"qn_wrong_shape",
         Cm,
         {I2, identityMatrix(3), square(1, {1})},
         "Qn must be 2 x 2: it is 3 x 3"},
        {"rn_wrong_shape", Cm, {I2, I2, I2}, "Rn must be 1 x 1: it is 2 x 2"},
        {"nn_wrong_shape",
         Cm,
         {I2, I2, square(1, {1}), matrixOf<double>(1, 2, {0, 0})},
         "Nn must be 2 x 1: it is 1 x 2"},
        {"g_wrong_rows",
         Cm,
         {identityMatrix(3), identityMatrix(3), square(1, {1})},
         "G must have 2 rows and at least one column: it is 3 x 3"},
        {"measurement_wrong_columns",
         matrixOf<double>(1, 3, {1, 0, 0}),
         {I2, I2, square(1, {1})},
         "the measurement matrix C_m must have 2 columns and at least one row: it is 1 x 3"},
        // Var(w) = 1, Var(v) = 1 and a cross covariance of 2: no covariance.
        {"joint_not_semi_definite",
         Cm,
         {matrixOf<double>(2, 1, {1, 0}), square(1, {1}), square(1, {1}), square(1, {2})},
         "the joint covariance [[Qn, Nn], [Nn^T, Rn]] is not positive semi-definite: its "
         "smallest eigenvalue -1 is below "},
    };
}

class BadNoiseModel : public testing::TestWithParam<BadNoiseCase> {};

TEST_P(BadNoiseModel, IsRefusedWithWhatIsWrong)
{
    BadNoiseCase const& c = GetParam();
    std::string const text = thrownText<lqr::MatrixException>([&] {
        designEstimator(square(2, {-1, 0.1, 0, -2}), c.Cm, c.noise);
    });
    bool const boundFollows = c.message.back() == ' ';
    EXPECT_EQ(boundFollows ? text.substr(0, c.message.size()) : text, c.message) << text;
}

INSTANTIATE_TEST_SUITE_P(Estimator, BadNoiseModel, testing::ValuesIn(badNoiseCases()), caseName);

// Problems without a stabilising estimator end in a DesignError that names
// the reason: the unobserved mode with the states that dominate it, or a
// mode on the imaginary axis that no noise excites.
struct NoEstimatorCase {
    std::string name;
    Matrix<double> A;
    Matrix<double> Cm;
    std::vector<std::string> stateNames;
    std::string message;
    bool discrete = false;
};

std::vector<NoEstimatorCase> noEstimatorCases()
{
    return {
        // x3 grows by itself and reaches no measurement.
        {"unobserved_unstable_state",
         square(3, {-1, 1, 0, 0, -2, 0, 0, 0, 0.5}),
         matrixOf<double>(1, 3, {1, 0, 0}),
         {},
         "no stabilising estimator: (A, C_m) is not detectable: the mode 0.5 of A is not "
         "seen by the measurements; it lies mainly in x3"},
        // An undamped oscillation of w and theta that the measurement of u
        // does not see.
        {"unobserved_oscillation",
         square(3, {-1, 0, 0, 0, 0, 1, 0, -1, 0}),
         matrixOf<double>(1, 3, {1, 0, 0}),
         {"u", "w", "theta"},
         "no stabilising estimator: (A, C_m) is not detectable: the mode 0 + 1i of A is not "
         "seen by the measurements; it lies mainly in w and theta"},
        // The unobserved integrator is x1 + x2 (the measurement is x1 - x2),
        // on both states alike.
        {"unobserved_combination",
         square(2, {0, 0, 0, 0}),
         matrixOf<double>(1, 2, {1, -1}),
         {},
         "no stabilising estimator: (A, C_m) is not detectable: the mode 0 of A is not seen "
         "by the measurements; it lies mainly in x1 and x2"},
        // In discrete time the unobserved x2 with z = 1 does not decay; the
        // unobserved x3 with z = 0.5 does.
        {"discrete_unobserved_integrator",
         square(3, {0.5, 0, 0, 0, 1, 0, 0, 0, 0.5}),
         matrixOf<double>(1, 3, {1, 0, 0}),
         {},
         "no stabilising estimator: (A, C_m) is not detectable: the mode 1 of A is not seen "
         "by the measurements; it lies mainly in x2",
         true},
    };
}

class NoEstimator : public testing::TestWithParam<NoEstimatorCase> {};

TEST_P(NoEstimator, NamesTheReason)
{
    NoEstimatorCase const& c = GetParam();
    unsigned const n = c.A.rowCount();
    NoiseModel const noise{identityMatrix(n), identityMatrix(n), square(1, {1})};
    EXPECT_EQ(thrownText<DesignError>([&] {
                  if (c.discrete) {
                      lqr::designDiscreteEstimator(c.A, c.Cm, noise, c.stateNames);
                  } else {
                      designEstimator(c.A, c.Cm, noise, c.stateNames);
                  }
              }),
              c.message);
}

INSTANTIATE_TEST_SUITE_P(Estimator, NoEstimator, testing::ValuesIn(noEstimatorCases()), caseName);

// The unseen mode 0.5 lives in x1 and drives x2 (v = (1, 2/3, 0)), but only
// x1 takes part in it (its left eigenvector is e1): the states named are the
// same in any units of x2, though |v_2| alone would name x2 first once x2 is
// measured in units 10^3 smaller.
TEST(Estimator, UnseenModeIsNamedByItsStatesInAnyUnits)
{
    Matrix<double> const A = square(3, {0.5, 0, 0, 1, -1, 0, 0, 0, -3});
    Matrix<double> const Cm = matrixOf<double>(1, 3, {0, 0, 1});
    NoiseModel const noise{identityMatrix(3), identityMatrix(3), square(1, {1})};
    for (double const unit : {1e-6, 1e-3, 1.0, 1e3, 1e6}) {
        // x2 -> x2 / unit: A -> D A D^-1, C_m -> C_m D^-1, D = diag(1, 1 / unit, 1).
        Matrix<double> scaled = A;
        scaled(1, 0) = A(1, 0) / unit;
        EXPECT_EQ(thrownText<DesignError>([&] { designEstimator(scaled, Cm, noise); }),
                  "no stabilising estimator: (A, C_m) is not detectable: the mode 0.5 of A is "
                  "not seen by the measurements; it lies mainly in x1")
            << "unit " << unit;
    }
}

// An observed integrator that no process noise drives: the Hamiltonian has
// the eigenvalue 0 (the symplectic pencil the eigenvalue 1) and no
// stabilising solution exists.
TEST(Estimator, ModeOnTheAxisThatNoNoiseExcitesIsRefused)
{
    NoiseModel const noise{square(1, {1}), square(1, {0}), square(1, {1})};
    std::string const continuous =
        thrownText<DesignError>([&] { designEstimator(square(1, {0}), square(1, {1}), noise); });
    EXPECT_EQ(continuous.rfind("no stabilising estimator: the Hamiltonian of the filter Riccati "
                               "equation has an eigenvalue on the imaginary axis, ",
                               0),
              0u)
        << continuous;
    std::string const discrete = thrownText<DesignError>(
        [&] { lqr::designDiscreteEstimator(square(1, {1}), square(1, {1}), noise); });
    EXPECT_EQ(discrete.rfind("no stabilising estimator: a mode of A on the unit circle is not "
                             "excited by the process noise",
                             0),
              0u)
        << discrete;
}

// The double integrator measuring its position, G = I, Qn = I and a measurement noise
// Rn = r down to 1e-30: by duality the cheap-control double integrator, with
// P = [[sqrt(r (1 + 2 sqrt r)), sqrt r], [sqrt r, sqrt(1 + 2 sqrt r)]] and L = P C_m^T / r
// of 1e15. The estimator is designed to those digits; where double precision cannot
// reach the solution (r = 1e-32 and less), the refusal says what was found (the dual
// design's figures), not that a mode lies on the imaginary axis (the old test named one
// at 1e15: any eigenvalue within the margin of a Hamiltonian of norm 1e30).
TEST(Estimator, TinyMeasurementNoiseIsDesignedOrRefusedWithWhatWasFound)
{
    Matrix<double> const A = square(2, {0, 1, 0, 0});
    Matrix<double> const Cm = matrixOf<double>(1, 2, {1, 0});
    for (double const r : {1e-20, 1e-24, 1e-28, 1e-30}) {
        NoiseModel const noise{identityMatrix(2), identityMatrix(2), square(1, {r})};
        EstimatorDesign const d = designEstimator(A, Cm, noise);
        double const s = std::sqrt(r);
        double const p00 = std::sqrt(r * (1 + 2 * s));
        double const p11 = std::sqrt(1 + 2 * s);
        EXPECT_TRUE(lqr::test::valuesNear(elementsOf(d.P), {p00, s, s, p11}, 1e-14, 0.0)) << r;
        EXPECT_TRUE(lqr::test::valuesNear(elementsOf(d.L), {p00 / r, s / r}, 1e-14, 0.0)) << r;
        EXPECT_TRUE(d.verification.passes()) << lqr::estimatorVerificationFailure(d.verification);
    }
    for (double const r : {1e-32, 1e-34}) {
        NoiseModel const noise{identityMatrix(2), identityMatrix(2), square(1, {r})};
        std::string const text = thrownText<DesignError>([&] { designEstimator(A, Cm, noise); });
        EXPECT_EQ(text.rfind("no verified estimator: the dual regulator design: the problem could "
                             "not be solved to the accuracy the data allow: ",
                             0),
                  0u)
            << text;
        EXPECT_EQ(text.find("imaginary axis, 1e"), std::string::npos) << text;
    }
}

// The loop of the law u = -F xh (or -Kx xh - Ki xi) on the estimate of the
// gain L, as the pipeline closes it (system/closed_loop.hpp): plant (A, B,
// C, D), T its sample time.
lqr::ClosedLoop lqgLoop(Matrix<double> const& A, Matrix<double> const& B, Matrix<double> const& Kx,
                        Matrix<double> const& Cm, Matrix<double> const& L, double const T = 0.0,
                        Matrix<double> const& Ki = Matrix<double>(0, 0),
                        Matrix<double> const& C = Matrix<double>(0, 0),
                        Matrix<double> const& D = Matrix<double>(0, 0))
{
    lqr::ControlLaw law;
    law.Kx = Kx;
    law.Ki = Ki;
    law.estimator = lqr::EstimatorModel{A, B, Cm, L};
    law.sampleTime = T;
    Matrix<double> const outputs = C.rowCount() == 0 ? Matrix<double>(0, A.rowCount()) : C;
    return lqr::closeLoop(lqr::stateSpace(A, B, outputs, D, T), law);
}

// The aircraft's regulator and its estimator measuring theta and q: the
// loop has 2n poles, those of the regulator and of the estimator. A loop
// built with another gain than the estimator's poles come from fails.
TEST(Separation, HoldsForTheAircraftLoopAndFailsForAnotherGain)
{
    Matrix<double> const A = lqr::aircraft::systemMatrix();
    Matrix<double> const B = lqr::aircraft::inputMatrix();
    lqr::RegulatorDesign const regulator = lqr::designRegulator(
        A, B,
        lqr::aircraft::stateWeight(lqr::aircraft::outputMatrix(), lqr::aircraft::outputWeight()),
        lqr::aircraft::inputWeight());
    EstimatorDesign const estimator = designEstimator(A, aircraftThetaQ(), aircraftNoise());

    lqr::SeparationCheck const check =
        lqr::checkSeparation(lqgLoop(A, B, regulator.F, aircraftThetaQ(), estimator.L),
                             regulator.verification.closedLoopPoles, estimator.verification.poles);
    EXPECT_EQ(check.loopPoles.rowCount(), 8u);
    EXPECT_TRUE(check.holds()) << check.largestMismatch;
    EXPECT_LT(check.largestMismatch, 1e-12);

    lqr::SeparationCheck const other = lqr::checkSeparation(
        lqgLoop(A, B, regulator.F, aircraftThetaQ(), lqr::scaled(estimator.L, 0.5)),
        regulator.verification.closedLoopPoles, estimator.verification.poles);
    EXPECT_FALSE(other.holds()) << other.largestMismatch;
}

// Where the regulator's and the estimator's poles are close and the loop's
// coupling large, the loop matrix M is ill-conditioned: x' = 1e4 x + u with
// F = 1e4 + 1e-4 and L = 1e4 + 2e-4 has the poles -1e-4 and -2e-4, which an
// eigenvalue solver of M gives with an error of the order of
// sqrt(eps ||M||) ~ 1e-4 itself; the separated form gives each to its
// block's rounding.
TEST(Separation, TakesTheLoopsPolesFromTheSeparatedForm)
{
    double const a = 1e4;
    Matrix<double> const A = square(1, {a});
    Matrix<double> const one = square(1, {1});
    Matrix<double> const F = square(1, {a + 1e-4});
    Matrix<double> const L = square(1, {a + 2e-4});
    Matrix<Complex<double>> regulatorPole(1, 1);
    regulatorPole(0, 0) = Complex<double>(a - F(0, 0), 0.0);
    Matrix<Complex<double>> estimatorPole(1, 1);
    estimatorPole(0, 0) = Complex<double>(a - L(0, 0), 0.0);
    lqr::ClosedLoop const loop = lqgLoop(A, one, F, one, L);
    lqr::SeparationCheck const check = lqr::checkSeparation(loop, regulatorPole, estimatorPole);
    EXPECT_TRUE(check.holds()) << check.largestMismatch << ", " << check.coupling;
    ASSERT_EQ(check.loopPoles.rowCount(), 2u);
    EXPECT_EQ(check.loopPoles(0, 0).re, regulatorPole(0, 0).re);
    EXPECT_EQ(check.loopPoles(1, 0).re, estimatorPole(0, 0).re);
    // The poles of M as assembled, for comparison: the smaller is off by
    // more than a tenth of itself.
    std::vector<Complex<double>> const direct = lqr::eigenvaluesOf(loop.system.A);
    double worst = 0.0;
    for (Complex<double> const& z : direct) {
        worst = std::fmax(worst,
                          std::fmin(std::hypot(z.re + 1e-4, z.im), std::hypot(z.re + 2e-4, z.im)));
    }
    EXPECT_GT(worst, 1e-5);
}

// Regulator and estimator with the same poles (the scalar plant dx/dt = x
// with the dual weights): the loop's double eigenvalues still match.
TEST(Separation, HoldsWhenRegulatorAndEstimatorShareTheirPoles)
{
    Matrix<double> const A = square(1, {1});
    Matrix<double> const one = square(1, {1});
    lqr::RegulatorDesign const regulator = lqr::designRegulator(A, one, one, one);
    EstimatorDesign const estimator = designEstimator(A, one, {one, one, one});
    EXPECT_EQ(elementsOf(regulator.F), elementsOf(estimator.L));
    lqr::SeparationCheck const check =
        lqr::checkSeparation(lqgLoop(A, one, regulator.F, one, estimator.L),
                             regulator.verification.closedLoopPoles, estimator.verification.poles);
    EXPECT_TRUE(check.holds()) << check.largestMismatch;
}

// The discrete loop of a regulator and a predictor on the sampled double
// integrator: its poles, z this time, are the regulator's and the
// estimator's.
TEST(Separation, HoldsForADiscreteLoop)
{
    Matrix<double> const A = square(2, {1, 0.1, 0, 1});
    Matrix<double> const B = matrixOf<double>(2, 1, {0.005, 0.1});
    Matrix<double> const Cm = matrixOf<double>(1, 2, {1, 0});
    lqr::DiscreteRegulatorDesign const regulator =
        lqr::designDiscreteRegulator(A, B, identityMatrix(2), square(1, {1}));
    EstimatorDesign const estimator =
        lqr::designDiscreteEstimator(A, Cm, {B, square(1, {1}), square(1, {0.01})});
    lqr::SeparationCheck const check =
        lqr::checkSeparation(lqgLoop(A, B, regulator.F, Cm, estimator.L, 0.1),
                             regulator.verification.closedLoopPoles, estimator.verification.poles);
    EXPECT_TRUE(check.holds()) << check.largestMismatch;
}

// The loop of a law with an integrator on the estimate, [x; xh; xi], has
// the augmented design's poles and the estimator's: the plant of the
// tracking runs of tests/response/closed_loop_laws_run_test.cpp,
// dx/dt = [0 1; -2 -0.5] x + [0; 1] u, y = x1 + u / 4, with Kz = [3 2 -4],
// in continuous time (L = [6; 5]) and sampled at T = 0.1 (Ad = expm(A T),
// Bd = A^-1 (Ad - I) B, the predictor gain [0.6; 0.9]). The poles are
// scipy.linalg.eigvals of Aa - Ba Kz (Aa = [A 0; -C 0], Ba = [B; -D];
// sampled [Ad 0; -T C 1], [Bd; -T D]) and of A - L C_m. The same loop with
// the integrator's gain of the other sign fails.
TEST(Separation, HoldsForTheLoopWithIntegrators)
{
    struct Loop {
        char const* name;
        Matrix<double> A;
        Matrix<double> B;
        Matrix<double> L;
        double T;
        std::vector<Complex<double>> trackingPoles;
        std::vector<Complex<double>> estimatorPoles;
    };
    std::vector<Loop> const loops = {
        {"continuous",
         matrixOf<double>(2, 2, {0, 1, -2, -0.5}),
         matrixOf<double>(2, 1, {0, 1}),
         matrixOf<double>(2, 1, {6, 5}),
         0.0,
         {{-2.240446428782086, 0},
          {-0.6297767856089573, 1.510436658656414},
          {-0.6297767856089573, -1.510436658656414}},
         {{-3.9999999999999996, 0}, {-2.5000000000000004, 0}}},
        {"discrete",
         matrixOf<double>(
             2, 2,
             {0.990180930582829, 0.09721635233819681, -0.19443270467639362, 0.9415727544137306}),
         matrixOf<double>(2, 1, {0.004909534708585517, 0.09721635233819681}),
         matrixOf<double>(2, 1, {0.6, 0.9}),
         0.1,
         {{0.7607627618540238, 0},
          {0.9309148071701938, 0.14017677702480663},
          {0.9309148071701938, -0.14017677702480663}},
         {{0.6658768424982798, 0.1743230322744931}, {0.6658768424982798, -0.1743230322744931}}},
    };
    Matrix<double> const Cm = matrixOf<double>(1, 2, {1, 0});
    Matrix<double> const C = matrixOf<double>(1, 2, {1, 0});
    Matrix<double> const D = square(1, {0.25});
    Matrix<double> const Kx = matrixOf<double>(1, 2, {3, 2});
    auto column = [](std::vector<Complex<double>> const& v) {
        Matrix<Complex<double>> M(static_cast<unsigned>(v.size()), 1);
        for (std::size_t k = 0; k < v.size(); ++k) {
            M(static_cast<int>(k), 0) = v[k];
        }
        return M;
    };
    for (Loop const& loop : loops) {
        lqr::SeparationCheck const check = lqr::checkSeparation(
            lqgLoop(loop.A, loop.B, Kx, Cm, loop.L, loop.T, square(1, {-4}), C, D),
            column(loop.trackingPoles), column(loop.estimatorPoles));
        EXPECT_EQ(check.loopPoles.rowCount(), 5u) << loop.name;
        EXPECT_LT(check.largestMismatch, 1e-12) << loop.name;
        lqr::SeparationCheck const other = lqr::checkSeparation(
            lqgLoop(loop.A, loop.B, Kx, Cm, loop.L, loop.T, square(1, {4}), C, D),
            column(loop.trackingPoles), column(loop.estimatorPoles));
        EXPECT_FALSE(other.holds()) << loop.name << ": " << other.largestMismatch;
    }
}

}  // namespace
