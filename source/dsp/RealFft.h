#pragma once

#include <fftw3.h>

#include <memory>

namespace vexil
{
// Real transforms on FFTW, out of place: N samples on one side, bins 0 .. N/2 as
// (re, im) pairs in N + 2 floats on the other. Only the non-negative bins exist;
// the inverse assumes the conjugate-symmetric rest. Out of place because FFTW's
// in-place real transforms copy the data internally, which costs about a third
// more. Buffers passed in must be 64-byte aligned (AlignedFloats).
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

    // N samples in, left as they are; N + 2 floats of bins out.
    void forward (const float* samples, float* bins) const noexcept;

    // N + 2 floats of bins in, used as scratch (they do not survive); N samples
    // out, NOT scaled by 1/N (callers fold that power of two into their
    // synthesis window, which rounds identically).
    void inverseUnscaled (float* bins, float* samples) const noexcept;

private:
    explicit RealFft (int size) noexcept;

    int size;
    fftwf_plan forwardPlan = nullptr; // both or neither
    fftwf_plan inversePlan = nullptr;
    bool storedPlans = false;
};
} // namespace vexil
