#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/RealFft.h"

#include <array>
#include <memory>
#include <vector>

namespace vexil::cli
{
// ESTOI, the extended short-time objective intelligibility of Jensen and Taal
// (IEEE/ACM TASLP 24 (11), 2016): how well the short-time spectral envelopes
// of a processed signal (a voice over music) follow those of the clean voice,
// about 0 (none of it understood) to 1 (all of it). Both signals arrive in
// order, in lockstep, mono at 10 kHz; memory is a few frames and one segment,
// whatever the length.
//
// Silent frames are those more than 40 dB below the clean signal's loudest
// one, which must be known from the start: a first pass over the clean signal
// finds it (LoudestFrame), so the measure needs neither the whole signal in
// memory nor a guess.
class Estoi
{
public:
    static constexpr double sampleRate = 10000.0;
    static constexpr int frameLength = 256, hop = frameLength / 2;
    static constexpr int bands = 15, segmentFrames = 30;

    // loudestCleanFrame: LoudestFrame::energy() of the whole clean signal.
    explicit Estoi (double loudestCleanFrame);

    void add (const float* clean, const float* processed, int numSamples);

    // The mean score of the segments; NaN when there is no segment (a silent
    // voice, or less than 30 frames of it). Call once, after the last add.
    double finish();

private:
    using Envelope = std::array<double, bands>;

    void frameDue(); // the frame at the front of pending
    void keep (const float* windowedClean, const float* windowedProcessed);
    void analyseKeptFront(); // the front of the kept signals, then on by a hop
    void analyse (const float* samples, Envelope& envelope);
    void scoreSegment();

    double threshold;
    std::unique_ptr<RealFft> fft;
    AlignedFloats frame, spectrum;
    std::vector<float> pendingClean, pendingProcessed; // from the next frame's start
    // The kept frames overlapped and added back into signals, from the start of
    // the next frame to analyse; a frame is complete once its successor is in.
    std::array<float, frameLength + hop> keptClean {}, keptProcessed {};
    bool anyKept = false;
    std::array<Envelope, segmentFrames> clean {}, processed {}; // the last frames' envelopes, a ring
    long long frames = 0;                                       // analysed so far
    double scoreSum = 0.0;
    long long segments = 0;
};

// The energy of a signal's loudest frame, framed and windowed as Estoi frames
// it: the first pass over the clean signal. Fed in order, mono at 10 kHz.
class LoudestFrame
{
public:
    void add (const float* samples, int numSamples);
    double energy() const { return loudest; }

private:
    std::vector<float> pending; // from the next frame's start
    double loudest = 0.0;
};
} // namespace vexil::cli
