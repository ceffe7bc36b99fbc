// Feeds arbitrary bytes to setStateInformation, as a host restoring a damaged
// or foreign project would. Whatever arrives, every parameter must stay inside
// its range, a block the processor cannot read must change nothing, and what it
// accepted must survive its own save and restore unchanged.
#include "SavedState.h"
#include "VexilProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
std::vector<float> parameterValues (VexilProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

void require (bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Never destroyed: at exit JUCE's own statics go first, and tearing down
    // after them frees memory twice.
    [[maybe_unused]] static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new VexilProcessor();

    const auto before = parameterValues (processor);
    processor.setStateInformation (data, (int) size);
    const auto after = parameterValues (processor);

    for (float value : after)
        require (std::isfinite (value) && value >= 0.0f && value <= 1.0f);

    if (vexil::readSavedState (data, (int) size, vexil::kStateTag) == nullptr)
        require (after == before);

    // Within float rounding: the skewed ranges need not map a value back to the same bits.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto reloaded = parameterValues (processor);
    for (size_t i = 0; i < after.size(); ++i)
        require (std::abs (reloaded[i] - after[i]) <= 1.0e-6f);
    return 0;
}
