#pragma once

#include "ParameterIds.h"
#include "dsp/BandLimits.h"

#include <array>
#include <string_view>

// Plain data with no JUCE types, so that tools and tests which load the built
// plug-in can read it without linking the plug-in's code.
namespace vexil
{
struct PresetValue
{
    std::string_view id; // a parameter id (ParameterIds.h)
    float value;         // in the parameter's own units; a switch's choice index
};

struct FactoryPreset
{
    std::string_view name; // as hosts list it
    std::string_view slug; // for file names, preset URIs and the command line
    std::string_view job;  // one line on what it is for
    std::array<PresetValue, 8> values;
};

// Bypass and Listen stay off in every preset.
// clang-format off
inline constexpr std::array<FactoryPreset, 7> kFactoryPresets { {
    { "Voice Over Music Bed", "voice-over-music-bed", "a narrator or presenter over a music bed",
      { { { ids::amt, 9.0f }, { ids::thr, -50.0f }, { ids::att, 10.0f }, { ids::rel, 150.0f },
          { ids::relAuto, 1.0f }, { ids::lo, 200.0f }, { ids::hi, 8000.0f }, { ids::out, 0.0f } } } },
    { "Dialogue Over Score", "dialogue-over-score", "film or game dialogue over an orchestral score",
      { { { ids::amt, 7.0f }, { ids::thr, -55.0f }, { ids::att, 15.0f }, { ids::rel, 250.0f },
          { ids::relAuto, 1.0f }, { ids::lo, 150.0f }, { ids::hi, 6000.0f }, { ids::out, 0.0f } } } },
    { "Podcast Intro", "podcast-intro", "a host talking over the intro or outro music",
      { { { ids::amt, 12.0f }, { ids::thr, -50.0f }, { ids::att, 5.0f }, { ids::rel, 200.0f },
          { ids::relAuto, 1.0f }, { ids::lo, 100.0f }, { ids::hi, 10000.0f }, { ids::out, 0.0f } } } },
    { "Vocal Over Guitars", "vocal-over-guitars", "a lead vocal through a wall of distorted guitars",
      { { { ids::amt, 6.0f }, { ids::thr, -45.0f }, { ids::att, 8.0f }, { ids::rel, 120.0f },
          { ids::relAuto, 1.0f }, { ids::lo, 300.0f }, { ids::hi, 5000.0f }, { ids::out, 0.0f } } } },
    { "Kick Over Bass", "kick-over-bass", "the kick carving room in the bass's low end",
      { { { ids::amt, 8.0f }, { ids::thr, -40.0f }, { ids::att, 2.0f }, { ids::rel, 80.0f },
          { ids::relAuto, 0.0f }, { ids::lo, 40.0f }, { ids::hi, 150.0f }, { ids::out, 0.0f } } } },
    { "Gentle", "gentle", "a light touch across the whole spectrum",
      { { { ids::amt, 3.0f }, { ids::thr, -50.0f }, { ids::att, 20.0f }, { ids::rel, 300.0f },
          { ids::relAuto, 1.0f }, { ids::lo, band::kLowestHz }, { ids::hi, band::kHighestHz }, { ids::out, 0.0f } } } },
    { "Deep", "deep", "a strong cut wherever the sidechain sounds",
      { { { ids::amt, 15.0f }, { ids::thr, -60.0f }, { ids::att, 5.0f }, { ids::rel, 200.0f },
          { ids::relAuto, 1.0f }, { ids::lo, 80.0f }, { ids::hi, 12000.0f }, { ids::out, 0.0f } } } },
} };
// clang-format on
} // namespace vexil
