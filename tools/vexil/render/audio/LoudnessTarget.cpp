/*
 * Turns a file's measured loudness and peaks into one gain in dB, held back where the peaks leave
 * too little room.
 */
#include "LoudnessTarget.h"

#include "common/CliError.h"

namespace vexil::cli
{
StaticGain gainFor (const LoudnessFigures& measured, const LoudnessTarget& target, bool integerSamples)
{
    if (!std::isfinite (measured.integrated))
        throw CliError (("is silent (below the -70 LUFS gate), so no gain brings it to " +
                         juce::String (target.integrated, 1) + " LUFS")
                            .toStdString());

    auto limit = target.truePeakCeiling - measured.truePeak;
    if (integerSamples)
        limit = std::min (limit, -measured.samplePeak); // past full scale an integer sample clips
    const auto wanted = target.integrated - measured.integrated;
    if (wanted <= limit)
        return { wanted, 0.0 };
    // Measured -24 against a target of -16 wants 8 dB; a true peak of -5 under a -1 ceiling allows
    // 4, giving { 4, 4 }.
    return { limit, wanted - limit };
}
} // namespace vexil::cli
