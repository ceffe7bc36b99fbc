#pragma once

#include <atomic>

namespace vexil::cli
{
// The signal that arrived under the current guard, or 0: what the platform's
// handler stores and the rest reads (Interruption.h).
extern std::atomic<int> caughtSignal;
static_assert (std::atomic<int>::is_always_lock_free); // safe to store from a signal handler
} // namespace vexil::cli
