#pragma once

#include "dsp/FftwWisdom.h"

#include <fftw3.h>

// Runs plan() with FFTW's planner on its own, as if the plug-in shipped no
// wisdom (FFTW would otherwise reuse that wisdom for every sub-problem the two
// share), then leaves the shipped wisdom, and only that, as the plug-in had it.
template <typename Plan>
auto withoutShippedWisdom (Plan&& plan)
{
    fftwf_forget_wisdom();
    auto plans = plan();
    fftwf_forget_wisdom();
    vexil::importFftwWisdom();
    return plans;
}
