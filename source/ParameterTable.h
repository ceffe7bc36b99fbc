#pragma once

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
    Param param;    // the row's own index, so the table cannot drift from Param
    const char* id; // what hosts automate and saved states hold, so it never changes
    const char* name;
    float start = 0.0f, end = 1.0f, step = 0.0f, skew = 1.0f, defaultValue = 0.0f;
    const char* label = "";
    std::array<const char*, 2> choices {}; // every choice parameter is a two-way switch
    bool isChoice() const { return choices[0] != nullptr; }
};

// clang-format off
inline constexpr std::array<ParameterRow, kNumParameters> kParameters { {
    { Param::bypass,  "bypass",  "Bypass",        0.0f,     1.0f, 0.0f, 1.0f,     0.0f, "",   { "Active", "Bypass" } },
    { Param::amt,     "amt",     "Amount",        0.0f,    18.0f, 0.1f, 1.0f,     6.0f, "dB" },
    { Param::thr,     "thr",     "Threshold",   -80.0f,   -20.0f, 0.1f, 1.0f,   -50.0f, "dB" },
    { Param::att,     "att",     "Attack",        1.0f,   100.0f, 0.1f, 0.5f,    10.0f, "ms" },
    { Param::rel,     "rel",     "Release",      20.0f,  1000.0f, 1.0f, 0.5f,   150.0f, "ms" },
    { Param::relAuto, "relauto", "Release Auto",  0.0f,     1.0f, 0.0f, 1.0f,     1.0f, "",   { "Off", "On" } },
    { Param::lo,      "lo",      "From",         band::kLowestHz, 10000.0f, 1.0f, 0.3f, band::kLowestHz, "Hz" },
    { Param::hi,      "hi",      "To",           60.0f, band::kHighestHz, 1.0f, 0.3f, band::kHighestHz, "Hz" },
    { Param::listen,  "listen",  "Listen",        0.0f,     1.0f, 0.0f, 1.0f,     0.0f, "",   { "Off", "On" } },
    { Param::out,     "out",     "Output",      -12.0f,    12.0f, 0.1f, 1.0f,     0.0f, "dB" },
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

// The parameter's id, as hosts and saved states know it.
constexpr const char* idOf (Param p) noexcept
{
    return kParameters[indexOf (p)].id;
}
} // namespace vexil
