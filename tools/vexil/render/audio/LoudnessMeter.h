#pragma once

#include "SampleStreams.h"

#include <memory>

namespace vexil::cli
{
// What a listener and a platform's loudness rules care about in a file.
struct LoudnessFigures
{
    double integrated = 0.0; // LUFS; minus infinity when everything is below the gate (silence)
    double range = 0.0;      // LU, the loudness range
    double truePeak = 0.0;   // dBTP, the highest of the channels
    double samplePeak = 0.0; // dBFS, the highest of the channels
};

// Integrated loudness, loudness range and true peak of audio fed in order
// (ITU-R BS.1770-4 and EBU R128, as libebur128 measures them), in constant
// memory whatever the length.
class LoudnessMeter
{
public:
    // Everything, or the integrated loudness alone (a fraction of the work:
    // the true peak's oversampling is most of it), the rest left at 0.
    enum class Measures
    {
        all,
        integratedOnly
    };

    // Throws CliError if the library cannot measure this many channels at this rate.
    LoudnessMeter (int numChannels, double sampleRate, Measures measures = Measures::all);
    ~LoudnessMeter();

    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    // Measures numSamples from startSample of block's channels firstChannel onwards.
    void add (const juce::AudioBuffer<float>& block, int firstChannel, int startSample, int numSamples);

    LoudnessFigures figures() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

// A source that measures what is read from it.
class MeasuredSource final : public SampleSource
{
public:
    MeasuredSource (SampleSource& input, double sampleRate,
                    LoudnessMeter::Measures measures = LoudnessMeter::Measures::all);

    int getNumChannels() const override { return input.getNumChannels(); }
    void read (juce::AudioBuffer<float>& block, int firstChannel, int numSamples) override;

    LoudnessFigures figures() const { return meter.figures(); }

private:
    SampleSource& input;
    LoudnessMeter meter;
};

// A sink that measures what is written through it to the next one.
class MeasuredSink final : public SampleSink
{
public:
    MeasuredSink (SampleSink& output, int numChannels, double sampleRate,
                  LoudnessMeter::Measures measures = LoudnessMeter::Measures::all);

    void write (const juce::AudioBuffer<float>& block, int startSample, int numSamples) override;

    LoudnessFigures figures() const { return meter.figures(); }

private:
    SampleSink& output;
    LoudnessMeter meter;
};
} // namespace vexil::cli
