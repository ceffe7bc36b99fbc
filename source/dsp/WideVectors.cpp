#include "WideVectors.h"

#include <atomic>

namespace vexil::wideVectors
{
namespace
{
bool processorHasAvx2() noexcept
{
#if VEXIL_WIDE_VECTORS
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

// Decided once, when the module loads, so the audio thread only ever reads it.
const bool wideAvailable = processorHasAvx2();
std::atomic<bool> wideInUse { wideAvailable };
} // namespace

bool available() noexcept
{
    return wideAvailable;
}

bool inUse() noexcept
{
    return wideInUse.load (std::memory_order_relaxed);
}

void use (bool wide) noexcept
{
    wideInUse.store (wide && wideAvailable, std::memory_order_relaxed);
}
} // namespace vexil::wideVectors
