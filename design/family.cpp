#include "design/family.hpp"

namespace lqr {

Matrix<double> const& Regulator::P() const
{
    return std::visit([](auto const& d) -> Matrix<double> const& { return d.P; }, design);
}

Matrix<double> const& Regulator::F() const
{
    return std::visit([](auto const& d) -> Matrix<double> const& { return d.F; }, design);
}

Matrix<Complex<double>> const& Regulator::closedLoopPoles() const
{
    return std::visit(
        [](auto const& d) -> Matrix<Complex<double>> const& {
            return d.verification.closedLoopPoles;
        },
        design);
}

char const* Regulator::method() const
{
    return std::visit([](auto const& d) { return methodName(d.method); }, design);
}

Regulator designLqr(StateSpace const& plant, Weights const& weights)
{
    if (plant.isDiscrete()) {
        return {designDiscreteRegulator(plant.A, plant.B, weights.Q, weights.R, weights.N)};
    }
    return {designRegulator(plant.A, plant.B, weights.Q, weights.R, weights.N)};
}

IntegralAction designLqi(StateSpace const& plant, Weights const& weights, Matrix<double> const& Qi,
                         std::vector<std::string> const& outputNames)
{
    if (plant.isDiscrete()) {
        DiscreteIntegralActionDesign d =
            designDiscreteIntegralAction(plant.A, plant.B, plant.C, plant.D, weights.Q, weights.R,
                                         weights.N, Qi, plant.sampleTime, outputNames);
        return {{std::move(d.augmented)}, d.Kx, d.Ki};
    }
    IntegralActionDesign d = designIntegralAction(plant.A, plant.B, plant.C, plant.D, weights.Q,
                                                  weights.R, weights.N, Qi, outputNames);
    return {{std::move(d.augmented)}, d.Kx, d.Ki};
}

ReferenceGain referenceGainOf(StateSpace const& plant, Matrix<double> const& F,
                              std::vector<std::string> const& outputNames)
{
    if (plant.isDiscrete()) {
        return discreteReferenceGain(plant.A, plant.B, plant.C, plant.D, F, outputNames);
    }
    return referenceGain(plant.A, plant.B, plant.C, plant.D, F, outputNames);
}

EstimatorDesign designKalman(StateSpace const& plant, Matrix<double> const& Cm,
                             NoiseModel const& noise, std::vector<std::string> const& stateNames)
{
    if (plant.isDiscrete()) {
        return designDiscreteEstimator(plant.A, Cm, noise, stateNames);
    }
    return designEstimator(plant.A, Cm, noise, stateNames);
}

}  // namespace lqr
