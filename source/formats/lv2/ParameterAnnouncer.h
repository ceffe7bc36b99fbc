#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace vexil
{
// Makes LV2 hosts see every parameter's value. JUCE's LV2 wrapper sends the host
// only the values whose listeners fired, and a host may run the plug-in before
// it reads what the plug-in sends (Ardour runs it once to measure its latency),
// so after each preparation or restore every value is announced, and announced
// again from the message thread until the host has run the plug-in for a quarter
// of a second. A host's patch:Get (seen by the LV2 entry point) is answered the
// same way. Other formats tell their hosts the values themselves.
class ParameterAnnouncer final : private juce::Timer
{
public:
    explicit ParameterAnnouncer (juce::AudioProcessor& owner);

    ~ParameterAnnouncer() override { stopTimer(); }

    // After the processor is prepared or its state restored.
    void start (double sampleRate);

    // Audio thread: counts what the host has run since.
    void processed (int numSamples) noexcept { samplesRun.fetch_add (numSamples, std::memory_order_relaxed); }

    // Audio thread: a host asked for every value; the next tick announces them.
    void requestAnnouncement() noexcept { requested.store (true); }

    juce::AudioProcessor& getProcessor() const noexcept { return processor; }

    // The announcer most recently constructed on this thread: how the LV2 entry
    // point finds the one belonging to the instance JUCE's wrapper just made.
    static ParameterAnnouncer*& lastConstructedOnThisThread() noexcept;

private:
    void timerCallback() override;
    void announce();

    juce::AudioProcessor& processor;
    std::atomic<int64_t> samplesRun { 0 };
    std::atomic<int64_t> runUntil { 0 };
    std::atomic<bool> requested { false };
};
} // namespace vexil
