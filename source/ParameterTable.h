#pragma once

#include "ParameterIds.h"
#include "dsp/BandLimits.h"
#include "dsp/ParameterIndex.h"

#include <array>

// Plain data with no JUCE types: the plug-in's parameter layout and every other
// host format (the OBS filter) are built from the same table.
namespace vexil
{
// One row per parameter, in host order; the parameter layout, the processor's raw
// values and the command line's look-ups are all built from this table.
struct ParameterRow
{
    Param param; // the row's own index, so the table cannot drift from Param
    const char* id;
    const char* name;
    float start = 0.0f, end = 1.0f, step = 0.0f, skew = 1.0f, defaultValue = 0.0f;
    const char* label = "";
    std::array<const char*, 2> choices {}; // every choice parameter is a two-way switch
    bool isChoice() const { return choices[0] != nullptr; }
};

// clang-format off
inline constexpr std::array<ParameterRow, kNumParameters> kParameters { {
    { Param::bypass,  ids::bypass,  "Bypass",        0.0f,     1.0f, 0.0f, 1.0f,     0.0f, "",   { "Active", "Bypass" } },
    { Param::amt,     ids::amt,     "Amount",        0.0f,    18.0f, 0.1f, 1.0f,     6.0f, "dB" },
    { Param::thr,     ids::thr,     "Threshold",   -80.0f,   -20.0f, 0.1f, 1.0f,   -50.0f, "dB" },
    { Param::att,     ids::att,     "Attack",        1.0f,   100.0f, 0.1f, 0.5f,    10.0f, "ms" },
    { Param::rel,     ids::rel,     "Release",      20.0f,  1000.0f, 1.0f, 0.5f,   150.0f, "ms" },
    { Param::relAuto, ids::relAuto, "Release Auto",  0.0f,     1.0f, 0.0f, 1.0f,     1.0f, "",   { "Off", "On" } },
    { Param::lo,      ids::lo,      "From",         band::kLowestHz, 10000.0f, 1.0f, 0.3f, band::kLowestHz, "Hz" },
    { Param::hi,      ids::hi,      "To",           60.0f, band::kHighestHz, 1.0f, 0.3f, band::kHighestHz, "Hz" },
    { Param::listen,  ids::listen,  "Listen",        0.0f,     1.0f, 0.0f, 1.0f,     0.0f, "",   { "Off", "On" } },
    { Param::out,     ids::out,     "Output",      -12.0f,    12.0f, 0.1f, 1.0f,     0.0f, "dB" },
} };
// clang-format on

constexpr bool rowsFollowParam()
{
    for (size_t i = 0; i < kParameters.size(); ++i)
        if (indexOf (kParameters[i].param) != i)
            return false;
    return true;
}
static_assert (rowsFollowParam(), "row i of the parameter table is the parameter Param i");
} // namespace vexil
