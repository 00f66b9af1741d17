// hypot(x, y) as the program's platform computes it, for the page's build:
// the algorithm of the C library of Debian 12 (glibc 2.35 and later), so
// that the page's Householder reflectors, Givens rotations and moduli, and
// with them its designs, are the native program's to the bit. Emscripten's C
// library (musl) has a hypot of its own, which differs from it in the last
// bit of about one result in five hundred; neither is correctly rounded.
//
// It is Borges' corrected hypot (C. F. Borges, "An improved algorithm for
// hypot(a, b)", 2019, the correction of the fused-multiply-add-free kind):
// the square root of ax² + ay², corrected by the rounding error of the sum
// of squares, written with exact products of the halves; ax ≥ ay the
// magnitudes. A pair whose larger magnitude is above 2^511 or whose smaller
// is below 2^-511 is scaled by 2^∓600 first; when ay ≤ ax·2^-54 the result
// is ax + ay.
//
// web/design_module.cpp defines the C library's hypot with it, in place of
// emscripten's; tests/web/platform_hypot_test.cpp compares it with the
// native C library's.
#pragma once

#include <cmath>
#include <limits>

namespace lqr::web {

namespace hypot_detail {

inline double corrected(double const ax, double const ay)
{
    double h = std::sqrt(ax * ax + ay * ay);
    double t1;
    double t2;
    if (h <= 2.0 * ay) {
        double const delta = h - ay;
        t1 = ax * (2.0 * delta - ax);
        t2 = (delta - 2.0 * (ax - ay)) * delta;
    } else {
        double const delta = h - ax;
        t1 = 2.0 * delta * (ax - 2.0 * ay);
        t2 = (4.0 * delta - ay) * ay + delta * delta;
    }
    h -= (t1 + t2) / (2.0 * h);
    return h;
}

}  // namespace hypot_detail

inline double platformHypot(double const x, double const y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) {
        if (std::isinf(x) || std::isinf(y)) {
            return std::numeric_limits<double>::infinity();
        }
        return x + y;
    }
    double const ax = std::fmax(std::fabs(x), std::fabs(y));
    double const ay = std::fmin(std::fabs(x), std::fabs(y));
    double const scale = 0x1p-600;
    double const epsilon = 0x1p-54;
    if (ax > 0x1p+511) {
        if (ay <= ax * epsilon) {
            return ax + ay;
        }
        return hypot_detail::corrected(ax * scale, ay * scale) / scale;
    }
    if (ay < 0x1p-511) {
        if (ax >= ay / epsilon) {
            return ax + ay;
        }
        return hypot_detail::corrected(ax / scale, ay / scale) * scale;
    }
    if (ay <= ax * epsilon) {
        return ax + ay;
    }
    return hypot_detail::corrected(ax, ay);
}

}  // namespace lqr::web
