#pragma once

#include "Estoi.h"
#include "PushResampler.h"
#include "SampleStreams.h"
#include "TappedSource.h"

#include <functional>

namespace vexil::cli
{
// ESTOI of the voice over the music before ducking and over the ducked music
// after it; NaN where there is nothing to measure (a silent or a very short voice).
struct Intelligibility
{
    double before, after;
};

// Measures a render's voice over its music and over its ducked music, each
// against the voice alone, from the streams as the render reads and writes
// them at its rate. Every stream is mixed to mono at its channels' mean (as
// the mix adds a stereo voice into a mono bed) and converted to ESTOI's 10 kHz;
// the voice joins each music at unity gain, whatever --voice-gain says, so the
// scores measure the ducking alone. The ducked music may lag the voice by any
// bounded time: what is waiting for its partner is all that is kept.
class IntelligibilityMeter
{
public:
    // Counts the first length samples of each stream; loudestVoiceFrame is
    // what the function below found.
    IntelligibilityMeter (double sampleRate, juce::int64 length, int musicChannels, double loudestVoiceFrame);

    // The voice and the music, read through these as the render reads them, reach the meter too.
    TappedSource voiceFrom (SampleSource& source) { return tapInto (voice, source); }
    TappedSource musicFrom (SampleSource& source) { return tapInto (music, source); }

    // Where the ducked music goes, lined up sample for sample with the music.
    SampleSink& ducked() { return duckedInput; }

    // Call once, after the last sample of every stream.
    Intelligibility finish();

private:
    struct Stream
    {
        PushResampler resampler;
        juce::int64 left;             // samples at the render's rate that still count
        std::vector<float> converted; // at 10 kHz, not yet measured
    };

    class DuckedInput final : public SampleSink
    {
    public:
        explicit DuckedInput (IntelligibilityMeter& m)
            : meter (m)
        {
        }
        void write (const juce::AudioBuffer<float>& block, int startSample, int numSamples) override;

    private:
        IntelligibilityMeter& meter;
    };

    TappedSource tapInto (Stream& stream, SampleSource& source);
    void add (Stream& stream, const juce::AudioBuffer<float>& block, int firstChannel, int numChannels,
              int startSample, int numSamples);
    void measureWaiting();
    void measure (Estoi& estoi, Stream& music, size_t& voiceAt);

    const int musicChannels;
    Stream voice, music, duckedMusic;
    size_t beforeAt = 0, afterAt = 0; // how much of voice.converted each score has taken
    Estoi before, after;
    std::vector<float> mono, mixed;
    DuckedInput duckedInput { *this };
};

// The first pass: the energy of the loudest ESTOI frame of length samples of
// the voice at sampleRate, read from its start as the render will read it.
// progress gets the fraction done and may throw to stop.
double loudestVoiceFrame (SampleSource& voice, juce::int64 length, double sampleRate,
                          const std::function<void (double)>& progress);
} // namespace vexil::cli
