#pragma once

#include "LoudnessMeter.h"

namespace vexil::cli
{
// Where a file's integrated loudness should land, and the true peak it must stay under.
struct LoudnessTarget
{
    double integrated = -16.0;     // LUFS
    double truePeakCeiling = -1.0; // dBTP
};

// One static gain for a whole file: the target's, unless that would lift the
// true peak over the ceiling (or, for integer samples, any sample over full
// scale), where it stops.
struct StaticGain
{
    double gainDb = 0.0;
    double shortfall = 0.0; // LU the file stays below the target; 0 when the target is reached
};

// Throws CliError when the audio is silent (no gain reaches any target).
StaticGain gainFor (const LoudnessFigures& measured, const LoudnessTarget& target, bool integerSamples);
} // namespace vexil::cli
