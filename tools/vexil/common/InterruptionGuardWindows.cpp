#include "Interruption.h"

#include "CaughtSignal.h"

#include <csignal>

// Windows has no sigaction; its C runtime delivers Ctrl-C as SIGINT (and
// SIGTERM only when raised) through signal(), which stays installed.
namespace vexil::cli
{
namespace
{
void onSignal (int signal)
{
    caughtSignal.store (signal);
    std::signal (signal, onSignal); // as on POSIX, the handler stays for the next one
}
} // namespace

struct InterruptionGuard::Previous
{
    void (*interrupt) (int) = nullptr;
    void (*terminate) (int) = nullptr;
};

InterruptionGuard::InterruptionGuard()
    : previous (std::make_unique<Previous>())
{
    caughtSignal.store (0);
    previous->interrupt = std::signal (SIGINT, onSignal);
    previous->terminate = std::signal (SIGTERM, onSignal);
}

InterruptionGuard::~InterruptionGuard()
{
    std::signal (SIGINT, previous->interrupt);
    std::signal (SIGTERM, previous->terminate);
}
} // namespace vexil::cli
