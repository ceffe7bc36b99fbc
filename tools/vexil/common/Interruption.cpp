/*
 * Stores the number of a caught SIGINT or SIGTERM in one process-wide flag, which work polls at
 * points where it can stop.
 */
#include "Interruption.h"

#include <atomic>

namespace vexil::cli
{
namespace
{
std::atomic<int> caught { 0 };
static_assert (std::atomic<int>::is_always_lock_free); // safe to store from a signal handler

void onSignal (int signal)
{
    caught.store (signal);
}
} // namespace

InterruptionGuard::InterruptionGuard()
{
    // Cleared before the handlers go in: a signal from an earlier guard is forgotten, and a new
    // one is not lost.
    caught.store (0);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    // Lets interrupted system calls such as reads resume where they can, instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, &previousInt);
    sigaction (SIGTERM, &action, &previousTerm);
}

InterruptionGuard::~InterruptionGuard()
{
    sigaction (SIGINT, &previousInt, nullptr);
    sigaction (SIGTERM, &previousTerm, nullptr);
}

int pendingInterruption()
{
    return caught.load();
}

void throwIfInterrupted()
{
    if (const int signal = caught.load(); signal != 0)
        throw Interrupted { signal };
}
} // namespace vexil::cli
