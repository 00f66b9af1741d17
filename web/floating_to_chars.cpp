// The browser's shortest digits of a double, for the page's std::to_chars
// (web/floating_to_chars.hpp).
#include <emscripten.h>

// clang-format off
EM_JS(int, aircraft_lqr_shortest_exponential, (double value, char* text), {
    const digits = value.toExponential();
    for (let i = 0; i < digits.length; ++i) {
        HEAPU8[text + i] = digits.charCodeAt(i);
    }
    return digits.length;
});
// clang-format on
