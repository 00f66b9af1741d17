#include "app/command_line/temporary_guard.hpp"

#include <csignal>
#include <cstring>
#include <iterator>

#include <unistd.h>

namespace lqr::app {

namespace {

constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};
constexpr std::size_t signalCount = std::size(signals);

// The temporary file, for the signal handler: set and cleared only while
// the handled signals are blocked, read by the handler.
volatile std::sig_atomic_t armed = 0;
int folderFd = -1;
char name[64];
struct sigaction previous[signalCount];
bool installed[signalCount];

// Removes the temporary file, gives the signal back its earlier action and
// raises it again, so that it ends the program as it would have. Only
// async-signal-safe calls (unlinkat, sigaction, raise).
extern "C" void onSignal(int const signal)
{
    if (armed != 0) {
        ::unlinkat(folderFd, name, 0);
        armed = 0;
    }
    for (std::size_t k = 0; k < signalCount; ++k) {
        if (signals[k] == signal && installed[k]) {
            ::sigaction(signal, &previous[k], nullptr);
            installed[k] = false;
        }
    }
    ::raise(signal);
}

}  // namespace

TemporaryGuard::Blocked::Blocked()
{
    sigset_t set;
    sigemptyset(&set);
    for (int const signal : signals) {
        sigaddset(&set, signal);
    }
    ::sigprocmask(SIG_BLOCK, &set, &old_);
}

TemporaryGuard::Blocked::~Blocked()
{
    ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

void TemporaryGuard::arm(int const folder, std::string const& temporary)
{
    folderFd = folder;
    std::strncpy(name, temporary.c_str(), sizeof name - 1);
    name[sizeof name - 1] = '\0';
    for (std::size_t k = 0; k < signalCount; ++k) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        installed[k] = false;
        if (::sigaction(signals[k], nullptr, &previous[k]) == 0 &&
            previous[k].sa_handler != SIG_IGN) {
            installed[k] = ::sigaction(signals[k], &action, nullptr) == 0;
        }
    }
    armed = 1;
}

void TemporaryGuard::disarm()
{
    armed = 0;
    for (std::size_t k = 0; k < signalCount; ++k) {
        if (installed[k]) {
            ::sigaction(signals[k], &previous[k], nullptr);
            installed[k] = false;
        }
    }
}

}  // namespace lqr::app
