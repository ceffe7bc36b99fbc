#pragma once

#include <array>
#include <string_view>

// Plain data with no JUCE types, so that tools and tests which load the built
// plug-in can read it without linking the plug-in's code.
namespace vexil
{
struct PresetValue
{
    std::string_view id; // a parameter id from kParameters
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
      { { { "amt", 9.0f }, { "thr", -50.0f }, { "att", 10.0f }, { "rel", 150.0f },
          { "relauto", 1.0f }, { "lo", 200.0f }, { "hi", 8000.0f }, { "out", 0.0f } } } },
    { "Dialogue Over Score", "dialogue-over-score", "film or game dialogue over an orchestral score",
      { { { "amt", 7.0f }, { "thr", -55.0f }, { "att", 15.0f }, { "rel", 250.0f },
          { "relauto", 1.0f }, { "lo", 150.0f }, { "hi", 6000.0f }, { "out", 0.0f } } } },
    { "Podcast Intro", "podcast-intro", "a host talking over the intro or outro music",
      { { { "amt", 12.0f }, { "thr", -50.0f }, { "att", 5.0f }, { "rel", 200.0f },
          { "relauto", 1.0f }, { "lo", 100.0f }, { "hi", 10000.0f }, { "out", 0.0f } } } },
    { "Vocal Over Guitars", "vocal-over-guitars", "a lead vocal through a wall of distorted guitars",
      { { { "amt", 6.0f }, { "thr", -45.0f }, { "att", 8.0f }, { "rel", 120.0f },
          { "relauto", 1.0f }, { "lo", 300.0f }, { "hi", 5000.0f }, { "out", 0.0f } } } },
    { "Kick Over Bass", "kick-over-bass", "the kick carving room in the bass's low end",
      { { { "amt", 8.0f }, { "thr", -40.0f }, { "att", 2.0f }, { "rel", 80.0f },
          { "relauto", 0.0f }, { "lo", 40.0f }, { "hi", 150.0f }, { "out", 0.0f } } } },
    { "Gentle", "gentle", "a light touch across the whole spectrum",
      { { { "amt", 3.0f }, { "thr", -50.0f }, { "att", 20.0f }, { "rel", 300.0f },
          { "relauto", 1.0f }, { "lo", 30.0f }, { "hi", 20000.0f }, { "out", 0.0f } } } },
    { "Deep", "deep", "a strong cut wherever the sidechain sounds",
      { { { "amt", 15.0f }, { "thr", -60.0f }, { "att", 5.0f }, { "rel", 200.0f },
          { "relauto", 1.0f }, { "lo", 80.0f }, { "hi", 12000.0f }, { "out", 0.0f } } } },
} };
// clang-format on
} // namespace vexil
