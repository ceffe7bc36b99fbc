/*
 * Under LV2 only, repeats every parameter's current value to its listeners until enough samples
 * have run.
 */
#include "ParameterAnnouncer.h"

namespace vexil
{
void ParameterAnnouncer::start (double sampleRate)
{
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_LV2)
        return;

    announce();
    runUntil.store (samplesRun.load() + (int64_t) (0.25 * sampleRate));
    startTimer (50);
}

void ParameterAnnouncer::timerCallback()
{
    announce();
    // Measured in samples, not time: while samplesRun stands still, announcing goes on.
    if (samplesRun.load() >= runUntil.load())
        stopTimer();
}

void ParameterAnnouncer::announce()
{
    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
} // namespace vexil
