// The temporary file of a replacement (app/command_line/output_target.hpp)
// removed when SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGXFSZ ends the program
// while it exists: the handler removes it, gives the signal back its earlier
// action and raises it again, so that the signal takes its usual course. A
// signal that the program was started to ignore stays ignored.
//
//   TemporaryGuard::Blocked b;       the handled signals blocked while b lives
//   TemporaryGuard::arm(folder, n)   the handler removes n in folder
//   TemporaryGuard::disarm()         the handler has nothing more to remove
//
// arm and disarm are called with the signals blocked.
#pragma once

#include <signal.h>

#include <string>

namespace lqr::app {

struct TemporaryGuard {
    class Blocked {
    public:
        Blocked();
        ~Blocked();
        Blocked(Blocked const&) = delete;
        Blocked& operator=(Blocked const&) = delete;

    private:
        sigset_t old_;
    };

    static void arm(int folder, std::string const& temporary);
    static void disarm();
};

}  // namespace lqr::app
