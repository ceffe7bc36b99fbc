/*
 * Allocates both arrays once, rewrites their values and geometry at each preparation, and gives
 * readers an empty view until the first one is done.
 */
#include "PublishedSpectrum.h"

#include <cassert>

namespace vexil
{
void PublishedSpectrum::prepare (int numBins, int fftSize, double sampleRate)
{
    assert (numBins <= kMaxBins);

    if (!allocated.load (std::memory_order_acquire))
    {
        grBins = std::make_unique<std::atomic<float>[]> ((size_t) kMaxBins);
        mainBins = std::make_unique<std::atomic<float>[]> ((size_t) kMaxBins);
    }

    for (size_t k = 0; k < (size_t) kMaxBins; ++k)
    {
        grBins[k].store (0.0f, std::memory_order_relaxed);
        mainBins[k].store (-120.0f, std::memory_order_relaxed);
    }

    bins.store (numBins);
    size.store (fftSize);
    rate.store (sampleRate);
    // Stored last, with release: a reader whose acquire load in view() sees true also sees both
    // array pointers set.
    allocated.store (true, std::memory_order_release);
}

PublishedSpectrum::View PublishedSpectrum::view() const noexcept
{
    if (!allocated.load (std::memory_order_acquire))
        return {};

    return { grBins.get(), mainBins.get(), bins.load(), size.load(), rate.load() };
}
} // namespace vexil
