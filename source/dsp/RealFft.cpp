#include "RealFft.h"

#include "AlignedBuffer.h"

#include <mutex>
#include <stdexcept>

namespace vexil
{
namespace
{
// FFTW's planner is not thread-safe, and hosts may prepare several instances at once.
std::mutex& plannerMutex()
{
    static std::mutex m;
    return m;
}

// FFTW holds its planner's memory (and the wisdom that keeps every plan of one
// size identical) until told otherwise. Give it back when the module unloads, or
// every load and unload of the plug-in by a host leaks it. Hosts destroy every
// instance first, so no plan is left and no lock is needed.
struct ReleaseFftwAtUnload
{
    ~ReleaseFftwAtUnload() { fftwf_cleanup(); }
} releaseFftwAtUnload;
} // namespace

RealFft::RealFft (int order)
    : size (1 << order)
{
    AlignedFloats scratch ((size_t) (2 * size), 0.0f);
    auto* data = scratch.data();
    auto* bins = reinterpret_cast<fftwf_complex*> (data);

    const std::scoped_lock lock (plannerMutex());
    // Measured plans are three times faster than estimated ones here; FFTW keeps
    // the measurement as wisdom, so every later plan of the same size in this
    // process is the same plan and rounds the same way.
    forwardPlan = fftwf_plan_dft_r2c_1d (size, data, bins, FFTW_MEASURE);
    inversePlan = fftwf_plan_dft_c2r_1d (size, bins, data, FFTW_MEASURE);

    if (forwardPlan == nullptr || inversePlan == nullptr)
        throw std::runtime_error ("FFTW could not plan a real transform");
}

RealFft::~RealFft()
{
    const std::scoped_lock lock (plannerMutex());
    fftwf_destroy_plan (forwardPlan);
    fftwf_destroy_plan (inversePlan);
}

void RealFft::forward (float* data) const noexcept
{
    fftwf_execute_dft_r2c (forwardPlan, data, reinterpret_cast<fftwf_complex*> (data));
}

void RealFft::inverseUnscaled (float* data) const noexcept
{
    fftwf_execute_dft_c2r (inversePlan, reinterpret_cast<fftwf_complex*> (data), data);
}
} // namespace vexil
