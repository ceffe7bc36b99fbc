#pragma once

#include <fftw3.h>

namespace vexil
{
// Real transforms on FFTW with the buffer layout of juce::dsp::FFT's real-only
// functions: a buffer of 2N floats, N samples in, bins 0 .. N/2 out as (re, im)
// pairs. Only the non-negative bins are produced and read; the inverse
// assumes the conjugate-symmetric rest, so no mirrored bins need touching.
// Buffers passed in must be 64-byte aligned (AlignedFloats).
class RealFft final
{
public:
    explicit RealFft (int order);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int getSize() const noexcept { return size; }

    // In place: samples 0 .. N-1 in, bins 0 .. N/2 out in elements 0 .. N+1.
    void forward (float* data) const noexcept;

    // In place: bins 0 .. N/2 in, N samples out, NOT scaled by 1/N (callers fold
    // that power of two into their synthesis window, which rounds identically).
    void inverseUnscaled (float* data) const noexcept;

private:
    int size;
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
};
} // namespace vexil
