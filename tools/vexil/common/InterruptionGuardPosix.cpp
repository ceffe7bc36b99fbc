#include "Interruption.h"

#include <atomic>
#include <csignal>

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

struct InterruptionGuard::Previous
{
    struct sigaction interrupt = {}, terminate = {};
};

InterruptionGuard::InterruptionGuard()
    : previous (std::make_unique<Previous>())
{
    caught.store (0);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, &previous->interrupt);
    sigaction (SIGTERM, &action, &previous->terminate);
}

InterruptionGuard::~InterruptionGuard()
{
    sigaction (SIGINT, &previous->interrupt, nullptr);
    sigaction (SIGTERM, &previous->terminate, nullptr);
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
