#pragma once

#include <vector>

namespace vexil
{
// Settings read once per analysis frame; levels and depths in dB, times in ms.
struct GainSettings
{
    float amount = 6.0f;
    float threshold = -50.0f;
    float attackMs = 10.0f;
    float releaseMs = 150.0f;
    bool autoRelease = true;
    bool bypass = false;
};

// Turns the sidechain's in-band levels into a reduction target per bin and
// smooths it with per-bin attack/release envelopes (plus a slow hold envelope
// that automatic release leans on after sustained ducking).
class GainComputer final
{
public:
    void prepare (int numBins, int hopSize, double sampleRate);

    // Runs one frame; returns the largest reduction over all bins (dB).
    float process (const float* levels, const float* bandWeights, const GainSettings& settings) noexcept;

    const float* reduction() const noexcept { return grEnv.data(); }

private:
    float processBins (const float* levels, const float* bandWeights, const GainSettings& settings) noexcept;
    float processWide (const float* levels, const float* bandWeights, const GainSettings& settings) noexcept;

    // One-pole coefficient for a time constant in ms at the frame rate.
    float coefficient (float timeMs) const noexcept;

    std::vector<float> grEnv, holdEnv;
    float hop = 128.0f;
    float sampleRateHz = 48000.0f;
    float holdRise = 0.0f, holdFall = 0.0f, autoReleaseCoeff = 0.0f;
};
} // namespace vexil
