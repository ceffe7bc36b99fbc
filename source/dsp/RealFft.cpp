#include "RealFft.h"

#include "AlignedBuffer.h"
#include "FftwWisdom.h"

#include <mutex>
#include <new>

namespace vexil
{
namespace
{
// FFTW's planner is not thread-safe, and hosts may prepare several instances at
// once. FFTW is linked into each of our binaries privately, so this lock sees
// every planner call that reaches our copy.
std::mutex& plannerMutex()
{
    static std::mutex m;
    return m;
}

// FFTW holds its planner's memory and wisdom until told otherwise. Give it back
// when the module unloads, or every load and unload of the plug-in by a host
// leaks it. Hosts destroy every instance first, so no plan is left and no lock
// is needed.
struct ReleaseFftwAtUnload
{
    ~ReleaseFftwAtUnload() { fftwf_cleanup(); }
} releaseFftwAtUnload;

struct Plans
{
    fftwf_plan forward = nullptr, inverse = nullptr;

    explicit operator bool() const noexcept { return forward != nullptr && inverse != nullptr; }

    void destroy() noexcept
    {
        if (forward != nullptr)
            fftwf_destroy_plan (forward);
        if (inverse != nullptr)
            fftwf_destroy_plan (inverse);
        forward = inverse = nullptr;
    }
};

Plans plan (int size, float* samples, float* binData, unsigned flags)
{
    auto* bins = reinterpret_cast<fftwf_complex*> (binData);
    Plans plans;
    plans.forward = fftwf_plan_dft_r2c_1d (size, samples, bins, flags);
    plans.inverse = fftwf_plan_dft_c2r_1d (size, bins, samples, flags);
    if (!plans)
        plans.destroy();
    return plans;
}
} // namespace

std::unique_ptr<RealFft> RealFft::create (int order)
{
    try
    {
        std::unique_ptr<RealFft> fft (new RealFft (1 << order));
        // Plans are made for out-of-place transforms on 64-byte aligned buffers,
        // which is what every caller passes and what the wisdom was made for.
        AlignedFloats samples ((size_t) fft->size, 0.0f), bins ((size_t) (fft->size + 2), 0.0f);

        {
            const std::scoped_lock lock (plannerMutex());
            static const bool wisdomLoaded = importFftwWisdom();

            // The wisdom holds measured or patient plans, which FFTW hands out for
            // requests of measured patience. WISDOM_ONLY gives null where it does
            // not apply (another size, or a processor without the instructions it names).
            auto plans = wisdomLoaded
                             ? plan (fft->size, samples.data(), bins.data(), FFTW_WISDOM_ONLY | FFTW_MEASURE)
                             : Plans {};
            fft->storedPlans = (bool) plans;
            if (!plans)
                plans = plan (fft->size, samples.data(), bins.data(), FFTW_ESTIMATE);
            fft->forwardPlan = plans.forward;
            fft->inversePlan = plans.inverse;
        }

        if (fft->forwardPlan == nullptr)
            return nullptr;
        return fft;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

RealFft::RealFft (int n) noexcept
    : size (n)
{
}

RealFft::~RealFft()
{
    if (forwardPlan == nullptr)
        return;
    const std::scoped_lock lock (plannerMutex());
    fftwf_destroy_plan (forwardPlan);
    fftwf_destroy_plan (inversePlan);
}

void RealFft::forward (const float* samples, float* bins) const noexcept
{
    // An out-of-place real forward transform leaves its input alone (FFTW's default).
    fftwf_execute_dft_r2c (forwardPlan, const_cast<float*> (samples),
                           reinterpret_cast<fftwf_complex*> (bins));
}

void RealFft::inverseUnscaled (float* bins, float* samples) const noexcept
{
    fftwf_execute_dft_c2r (inversePlan, reinterpret_cast<fftwf_complex*> (bins), samples);
}
} // namespace vexil
