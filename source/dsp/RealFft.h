#pragma once

#include <fftw3.h>

#include <memory>

namespace vexil
{
// Real transforms on FFTW with the buffer layout of juce::dsp::FFT's real-only
// functions: a buffer of 2N floats, N samples in, bins 0 .. N/2 out as (re, im)
// pairs. Only the non-negative bins are produced and read; the inverse
// assumes the conjugate-symmetric rest, so no mirrored bins need touching.
// Buffers passed in must be 64-byte aligned (AlignedFloats).
//
// Plans come from the wisdom shipped with the plug-in (planned once, patiently,
// for the analysis sizes), else from FFTW's estimate. Neither measures at run
// time, so planning is quick and every process picks the same plans: the same
// input renders to the same bits.
class RealFft final
{
public:
    // Null when FFTW cannot plan this size (it has run out of memory).
    static std::unique_ptr<RealFft> create (int order);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int getSize() const noexcept { return size; }

    // Whether both plans came from the shipped wisdom rather than an estimate.
    bool usesStoredPlans() const noexcept { return storedPlans; }

    // In place: samples 0 .. N-1 in, bins 0 .. N/2 out in elements 0 .. N+1.
    void forward (float* data) const noexcept;

    // In place: bins 0 .. N/2 in, N samples out, NOT scaled by 1/N (callers fold
    // that power of two into their synthesis window, which rounds identically).
    void inverseUnscaled (float* data) const noexcept;

private:
    explicit RealFft (int size) noexcept;

    int size;
    fftwf_plan forwardPlan = nullptr; // both or neither
    fftwf_plan inversePlan = nullptr;
    bool storedPlans = false;
};
} // namespace vexil
