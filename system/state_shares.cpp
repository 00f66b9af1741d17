/*
 * Weighs how much each state takes part in a mode and picks the states that dominate it. The
 * weights from participationWeights suit dominantStates, which uses only their ratios.
 */
#include "system/state_shares.hpp"

#include <algorithm>
#include <cmath>

namespace lqr {

ModeWeights participationWeights(std::vector<Complex<double>> const& right,
                                 std::optional<std::vector<Complex<double>>> const& left)
{
    std::size_t const n = right.size();
    ModeWeights result{std::vector<double>(n), false};
    if (left && left->size() == n) {
        // |w^H v| against sum |w_i| |v_i|: both unchanged by the units of
        // the states, and the first 0 for a defective eigenvalue.
        Complex<double> inner(0.0, 0.0);
        double total = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            Complex<double> const& v = right[i];
            Complex<double> const& w = (*left)[i];
            inner = Complex<double>(inner.re + (w.re * v.re + w.im * v.im),
                                    inner.im + (w.re * v.im - w.im * v.re));
            result.weights[i] = modulus(v) * modulus(w);
            total += result.weights[i];
        }
        double const cosine = modulus(inner);
        // A zero or NaN inner product fails this test too, and the loop below then overwrites the
        // products with |v_i|.
        if (cosine > 0.0 && total <= defectiveLimit * cosine) {
            result.byParticipation = true;
            return result;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        result.weights[i] = modulus(right[i]);
    }
    return result;
}

std::vector<StateShare> dominantStates(std::vector<double> const& weights)
{
    double total = 0.0;
    double largest = 0.0;
    for (double const w : weights) {
        total += w;
        largest = std::max(largest, w);
    }
    std::vector<StateShare> shares;
    // The negated test also catches NaN. Past it, largest is positive for weights that are not
    // negative, so the divisions below are defined.
    if (!(total > 0.0) || !std::isfinite(total)) {
        return shares;
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Weights 4, 1 and 0.5 keep states 0 and 1 with shares 0.727 and 0.182: the total still
        // counts the state left out.
        if (weights[i] >= dominanceFraction * largest) {
            shares.push_back({static_cast<std::uint32_t>(i), weights[i] / total});
        }
    }
    // Comparing rounded ranks keeps the order transitive, as the sort requires; a tolerance
    // between pairs would not.
    auto rank = [&](StateShare const& s) { return std::round(weights[s.state] / largest * 1e6); };
    std::stable_sort(shares.begin(), shares.end(),
                     [&](StateShare const& a, StateShare const& b) { return rank(a) > rank(b); });
    return shares;
}

}  // namespace lqr
