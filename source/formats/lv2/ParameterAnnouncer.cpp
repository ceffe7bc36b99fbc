/*
 * Sends every parameter's value to its listeners, once when start is called and then from timer
 * ticks as long as the host needs it.
 */
#include "ParameterAnnouncer.h"

namespace vexil
{
ParameterAnnouncer::ParameterAnnouncer (juce::AudioProcessor& owner)
    : processor (owner)
{
    lastConstructedOnThisThread() = this;
}

ParameterAnnouncer*& ParameterAnnouncer::lastConstructedOnThisThread() noexcept
{
    static thread_local ParameterAnnouncer* last = nullptr;
    return last;
}

void ParameterAnnouncer::start (double sampleRate)
{
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_LV2)
        return;

    announce();
    // At 48 kHz this is 12000 samples past the current count.
    runUntil.store (samplesRun.load() + (int64_t) (0.25 * sampleRate));
    // Keeps ticking, to answer requests; a tick with nothing to do reads two atomics.
    startTimer (50);
}

void ParameterAnnouncer::timerCallback()
{
    // The exchange clears a request before announcing, so one that arrives meanwhile waits for the
    // next tick.
    if (requested.exchange (false) || samplesRun.load() < runUntil.load())
        announce();
}

void ParameterAnnouncer::announce()
{
    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
} // namespace vexil
