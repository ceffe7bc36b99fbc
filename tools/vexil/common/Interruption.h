#pragma once

#include <memory>

namespace vexil::cli
{
// Thrown where work notices Ctrl-C (SIGINT) or SIGTERM; unwinding removes
// every temporary file on the way out.
struct Interrupted
{
    int signal;
};

// While one exists, SIGINT and SIGTERM only raise a flag that running renders
// check, instead of ending the process with files half written. The previous
// handlers come back when it goes.
class InterruptionGuard
{
public:
    InterruptionGuard();
    ~InterruptionGuard();

    InterruptionGuard (const InterruptionGuard&) = delete;
    InterruptionGuard& operator= (const InterruptionGuard&) = delete;

private:
    struct Previous; // the handlers to restore, as the platform keeps them
    std::unique_ptr<Previous> previous;
};

// The signal that arrived under the current guard, or 0.
int pendingInterruption();

// Throws Interrupted if a signal has arrived.
void throwIfInterrupted();
} // namespace vexil::cli
