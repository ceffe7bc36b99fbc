#pragma once

#include "AlignedBuffer.h"
#include "AnalysisSize.h"
#include "BandMask.h"
#include "GainComputer.h"
#include "ParameterIndex.h"
#include "PublishedSpectrum.h"
#include "RealFft.h"
#include "ReductionObserver.h"
#include "SidechainAnalyser.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace vexil
{
// Every parameter's raw value by Param, owned elsewhere (the processor's
// parameter tree); the signal path only reads them.
using RawParameterValues = std::array<std::atomic<float>*, kNumParameters>;

// Where the signal path publishes what the editor and hosts display.
struct DuckerOutputs
{
    std::atomic<float>* grDb;
    std::atomic<float>* scLevelDb;
    PublishedSpectrum* spectrum;
};

// Short-time spectral ducker: every hop it analyses the last N samples of the
// main signal and the sidechain, computes a reduction per bin and resynthesises
// the main signal by overlap-add. Output lags input by exactly N samples.
class SpectralDucker final
{
public:
    // Makes the transform of a given order, or null when it cannot be planned.
    using TransformMaker = std::function<std::unique_ptr<RealFft> (int order)>;

    // Every entry of controls must be set.
    SpectralDucker (const RawParameterValues& controls, const DuckerOutputs& outputs,
                    TransformMaker makeTransform = &RealFft::create);

    // Not real-time safe: sizes every buffer for this sample rate. Should the
    // transform or a buffer be out of reach (memory), the ducker stays
    // unprepared, which callers treat as passing the main signal through.
    void prepare (double sampleRate) noexcept;

    // Real-time safe. main: numMain channels processed in place (at most 2 are
    // used); sidechain: numSidechain channels (at most 2 are used, none is fine).
    void process (float* const* main, int numMain, const float* const* sidechain, int numSidechain,
                  int numSamples) noexcept;

    // Any thread: shows every later frame's reduction to observer (null: to none).
    // The observer must outlive its use: remove it, and let any block being
    // processed finish, before it goes.
    void setReductionObserver (ReductionObserver* observer) noexcept { reductionObserver.store (observer); }

    bool isPrepared() const noexcept { return fft != nullptr; }
    int getFftSize() const noexcept { return fftSize; }

private:
    // The controls as each stage reads them: the band's and the gain computer's
    // once per frame, the smoothers' targets once per block.
    struct BandEdges
    {
        float lo, hi;
    };
    struct MixTargets
    {
        float bypass, listen; // 0 or 1
        float outDb;
    };
    BandEdges readBandEdges() const noexcept;
    GainSettings readGainSettings() const noexcept;
    MixTargets readMixTargets() const noexcept;
    const std::atomic<float>& control (Param p) const noexcept { return *controls[indexOf (p)]; }

    // The sample loop is a kernel with a copy built for wide vectors (see
    // WideVectors.h); process picks one. The functions below are inlined into both.
    void processSamples (float* const* main, int numMain, const float* const* sidechain, int numSidechain,
                         int numSamples) noexcept;
    void processWide (float* const* main, int numMain, const float* const* sidechain, int numSidechain,
                      int numSamples) noexcept;
    void runFrame (int numChannels) noexcept;

    void updateDisplaySpectrum (int numChannels) noexcept;
    void publish (const float* reductionDb, int numChannels) noexcept;
    void writeOutput (float* const* main, int numChannels, int start, int length) noexcept;
    void windowInto (float* dest, const float* ring) const noexcept;
    void overlapAdd (float* ring, const float* samples) const noexcept;

    void allocate (double sampleRate);

    std::array<const std::atomic<float>*, kNumParameters> controls {};
    DuckerOutputs outputs;
    TransformMaker makeTransform;
    std::atomic<ReductionObserver*> reductionObserver { nullptr };

    double sampleRateHz = 48000.0;
    int fftSize = 1024, hopSize = 128, numBins = 513;
    int writePos = 0, hopCounter = 0;

    std::unique_ptr<RealFft> fft;
    AlignedFloats window, synthesisWindow;
    float windowNorm = 1.0f;

    std::array<AlignedFloats, 2> inRing, outRing;
    std::array<AlignedFloats, 2> frame, spectrum; // N samples, N/2 + 1 bins as (re, im)
    std::array<AlignedFloats, 2> dryRun, wetRun;  // the current run's delayed input and resynthesis
    AlignedFloats scRing, scFrame, scSpectrum;
    AlignedFloats displayDb, binGain; // displayDb: the published input spectrum, kept here to update it
    bool displayWatched = false;

    BandMask band;
    SidechainAnalyser analyser;
    GainComputer gains;

    float scPower = 0.0f;
    float scAverageCoeff = 0.0f; // per sample, for the sidechain's 100 ms power average
    juce::SmoothedValue<float> bypassMix, listenMix, outGain;
    float outGainDb = 0.0f; // what outGain's target was computed from
};
} // namespace vexil
