#pragma once

#include "ParameterTable.h"
#include "dsp/BandLimits.h"

#include <array>
#include <string_view>

// Plain data with no JUCE types, so that tools and tests which load the built
// plug-in can read it without linking the plug-in's code.
namespace vexil
{
// A preset sets every parameter but Bypass and Listen: applied over other
// settings it leaves those two as they are, and a preset file holds them off.
constexpr bool presetSets (Param p) noexcept
{
    return p != Param::bypass && p != Param::listen;
}

constexpr size_t countPresetParameters() noexcept
{
    size_t count = 0;
    for (const auto& row : kParameters)
        if (presetSets (row.param))
            ++count;
    return count;
}

struct PresetValue
{
    Param param;
    float value; // in the parameter's own units; a switch's choice index
};

// What a preset is judged by (scripts/tune-presets.sh): a voice preset must make
// the voice more intelligible (ESTOI) than a broadband sidechain compressor that
// costs the music as much loudness; the kick preset must take the bass down under
// the kicks and leave it alone between them.
enum class Judge
{
    voice,
    kick
};

struct FactoryPreset
{
    std::string_view name; // as hosts list it
    std::string_view slug; // for file names, preset URIs and the command line
    std::string_view job;  // one line on what it is for
    Judge judge;
    float depthDb; // the loudness it aims to take off the music (bass for kick), on the tuning material
    std::array<PresetValue, countPresetParameters()> values; // in host order
};

// clang-format off
inline constexpr std::array<FactoryPreset, 7> kFactoryPresets { {
    { "Voice Over Music Bed", "voice-over-music-bed", "a narrator or presenter over a music bed", Judge::voice, 1.5f,
      { { { Param::amt, 9.0f }, { Param::thr, -50.0f }, { Param::att, 10.0f }, { Param::rel, 300.0f },
          { Param::relAuto, 0.0f }, { Param::lo, 200.0f }, { Param::hi, 5000.0f }, { Param::out, 0.0f } } } },
    { "Dialogue Over Score", "dialogue-over-score", "film or game dialogue over an orchestral score", Judge::voice, 1.8f,
      { { { Param::amt, 8.0f }, { Param::thr, -55.0f }, { Param::att, 15.0f }, { Param::rel, 400.0f },
          { Param::relAuto, 0.0f }, { Param::lo, 150.0f }, { Param::hi, 6000.0f }, { Param::out, 0.0f } } } },
    { "Podcast Intro", "podcast-intro", "a host talking over the intro or outro music", Judge::voice, 2.2f,
      { { { Param::amt, 12.0f }, { Param::thr, -55.0f }, { Param::att, 5.0f }, { Param::rel, 300.0f },
          { Param::relAuto, 0.0f }, { Param::lo, 150.0f }, { Param::hi, 6000.0f }, { Param::out, 0.0f } } } },
    { "Vocal Over Guitars", "vocal-over-guitars", "a lead vocal through a wall of distorted guitars", Judge::voice, 0.9f,
      { { { Param::amt, 6.0f }, { Param::thr, -45.0f }, { Param::att, 8.0f }, { Param::rel, 300.0f },
          { Param::relAuto, 0.0f }, { Param::lo, 300.0f }, { Param::hi, 5000.0f }, { Param::out, 0.0f } } } },
    { "Kick Over Bass", "kick-over-bass", "the kick carving room in the bass's low end", Judge::kick, 2.8f,
      { { { Param::amt, 8.0f }, { Param::thr, -40.0f }, { Param::att, 2.0f }, { Param::rel, 80.0f },
          { Param::relAuto, 0.0f }, { Param::lo, 40.0f }, { Param::hi, 150.0f }, { Param::out, 0.0f } } } },
    { "Gentle", "gentle", "a light touch across the voice's range", Judge::voice, 0.9f,
      { { { Param::amt, 3.0f }, { Param::thr, -50.0f }, { Param::att, 20.0f }, { Param::rel, 400.0f },
          { Param::relAuto, 0.0f }, { Param::lo, 100.0f }, { Param::hi, 8000.0f }, { Param::out, 0.0f } } } },
    { "Deep", "deep", "a strong cut wherever the sidechain sounds", Judge::voice, 4.0f,
      { { { Param::amt, 18.0f }, { Param::thr, -70.0f }, { Param::att, 5.0f }, { Param::rel, 800.0f },
          { Param::relAuto, 0.0f }, { Param::lo, 120.0f }, { Param::hi, 6000.0f }, { Param::out, 0.0f } } } },
} };
// clang-format on

// A value left out of a preset would read as a Bypass of 0; this catches it.
constexpr bool presetsSetEachParameterOnceInHostOrder()
{
    for (const auto& preset : kFactoryPresets)
    {
        size_t next = 0;
        for (const auto& row : kParameters)
        {
            if (!presetSets (row.param))
                continue;
            if (preset.values[next].param != row.param)
                return false;
            ++next;
        }
    }
    return true;
}
static_assert (presetsSetEachParameterOnceInHostOrder(),
               "every preset sets each parameter presetSets() names, once and in host order");
} // namespace vexil
