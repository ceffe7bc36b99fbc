#pragma once

#include "ParameterIds.h"
#include "dsp/BandLimits.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace vexil
{
// One row per parameter, in host order; the parameter layout is built from this table.
struct ParameterRow
{
    const char* id;
    const char* name;
    float start = 0.0f, end = 1.0f, step = 0.0f, skew = 1.0f, defaultValue = 0.0f;
    const char* label = "";
    std::array<const char*, 2> choices {}; // both choice parameters are two-way switches
    bool isChoice() const { return choices[0] != nullptr; }
};

inline constexpr int kNumParameters = 10;

// clang-format off
inline constexpr std::array<ParameterRow, kNumParameters> kParameters { {
    { ids::bypass,  "Bypass",        0.0f,     1.0f, 0.0f, 1.0f,     0.0f, "",   { "Active", "Bypass" } },
    { ids::amt,     "Amount",        0.0f,    18.0f, 0.1f, 1.0f,     6.0f, "dB" },
    { ids::thr,     "Threshold",   -80.0f,   -20.0f, 0.1f, 1.0f,   -50.0f, "dB" },
    { ids::att,     "Attack",        1.0f,   100.0f, 0.1f, 0.5f,    10.0f, "ms" },
    { ids::rel,     "Release",      20.0f,  1000.0f, 1.0f, 0.5f,   150.0f, "ms" },
    { ids::relAuto, "Release Auto",  0.0f,     1.0f, 0.0f, 1.0f,     1.0f, "",   { "Off", "On" } },
    { ids::lo,      "From",         band::kLowestHz, 10000.0f, 1.0f, 0.3f, band::kLowestHz, "Hz" },
    { ids::hi,      "To",           60.0f, band::kHighestHz, 1.0f, 0.3f, band::kHighestHz, "Hz" },
    { ids::listen,  "Listen",        0.0f,     1.0f, 0.0f, 1.0f,     0.0f, "",   { "Off", "On" } },
    { ids::out,     "Output",      -12.0f,    12.0f, 0.1f, 1.0f,     0.0f, "dB" },
} };
// clang-format on

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace vexil
