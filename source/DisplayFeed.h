#pragma once

#include "dsp/PublishedSpectrum.h"

#include <atomic>

namespace vexil
{
// What the audio thread publishes, as the window sees it: the processor owns
// the values and hands out this view, so the window needs no more of it than
// this and the parameters.
struct DisplayFeed
{
    const PublishedSpectrum& spectrum;    // per-bin reduction and input spectrum
    const std::atomic<float>& grDb;       // the largest reduction of the last frame, dB
    const std::atomic<float>& scLevelDb;  // the sidechain's level, dB
    const std::atomic<bool>& scConnected; // a sidechain bus feeds the blocks
};
} // namespace vexil
