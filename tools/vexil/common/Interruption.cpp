/*
 * Holds the arrived signal in one atomic; reading leaves it set, so later checks still see it.
 */
#include "Interruption.h"

#include "CaughtSignal.h"

namespace vexil::cli
{
std::atomic<int> caughtSignal { 0 };

int pendingInterruption()
{
    return caughtSignal.load();
}

void throwIfInterrupted()
{
    if (const int signal = caughtSignal.load(); signal != 0)
        throw Interrupted { signal };
}
} // namespace vexil::cli
