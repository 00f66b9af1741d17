// The C library's hypot in the page's module: the platform's algorithm
// (web/platform_hypot.hpp) in place of emscripten's, which the linker then
// leaves out. std::hypot(double, double) is this function.
#include <math.h>

#include "web/platform_hypot.hpp"

extern "C" double hypot(double const x, double const y)
{
    return lqr::web::platformHypot(x, y);
}
