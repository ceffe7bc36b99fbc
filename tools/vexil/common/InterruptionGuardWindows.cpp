#include "Interruption.h"

#include <atomic>
#include <csignal>

// Windows has no sigaction; its C runtime delivers Ctrl-C as SIGINT (and
// SIGTERM only when raised) through signal(), which stays installed.
namespace vexil::cli
{
namespace
{
std::atomic<int> caught { 0 };
static_assert (std::atomic<int>::is_always_lock_free);

void onSignal (int signal)
{
    caught.store (signal);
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
    caught.store (0);
    previous->interrupt = std::signal (SIGINT, onSignal);
    previous->terminate = std::signal (SIGTERM, onSignal);
}

InterruptionGuard::~InterruptionGuard()
{
    std::signal (SIGINT, previous->interrupt);
    std::signal (SIGTERM, previous->terminate);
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
