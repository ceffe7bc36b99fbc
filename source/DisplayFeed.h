#pragma once

#include "dsp/PublishedSpectrum.h"

#include <atomic>

namespace vexil
{
// What the audio thread publishes for the window, hosts' meters and tests to
// read on any thread. The processor owns it; besides the parameters, it is all
// the window reads of the processor.
struct DisplayFeed
{
    PublishedSpectrum spectrum;               // per-bin reduction and input spectrum
    std::atomic<float> grDb { 0.0f };         // the largest reduction of the last frame, dB
    std::atomic<float> scLevelDb { -120.0f }; // the sidechain's level, dB
    std::atomic<bool> scConnected { false };  // a sidechain bus feeds the blocks
};
} // namespace vexil
