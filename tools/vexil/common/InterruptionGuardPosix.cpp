/*
 * Routes SIGINT and SIGTERM into caughtSignal while a guard lives; nested guards must end in
 * reverse order, as each restores the handlers it found.
 */
#include "Interruption.h"

#include "CaughtSignal.h"

#include <csignal>

namespace vexil::cli
{
namespace
{
void onSignal (int signal)
{
    caughtSignal.store (signal);
}
} // namespace

struct InterruptionGuard::Previous
{
    struct sigaction interrupt = {}, terminate = {};
};

InterruptionGuard::InterruptionGuard()
    : previous (std::make_unique<Previous>())
{
    caughtSignal.store (0);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    // Restartable system calls go on after the handler returns instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, &previous->interrupt);
    sigaction (SIGTERM, &action, &previous->terminate);
}

InterruptionGuard::~InterruptionGuard()
{
    sigaction (SIGINT, &previous->interrupt, nullptr);
    sigaction (SIGTERM, &previous->terminate, nullptr);
}
} // namespace vexil::cli
