/*
 * Times prepareToPlay on a fresh processor for each sample rate, in blocks of 512 samples.
 */
#include "FirstPreparation.h"

#include "VexilProcessor.h"

#include <chrono>

std::vector<FirstPreparation> measureFirstPreparations()
{
    std::vector<FirstPreparation> times;
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        VexilProcessor processor;
        // The clock starts after construction, so the constructor's cost stays out.
        const auto start = std::chrono::steady_clock::now();
        processor.prepareToPlay (rate, 512);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        times.push_back ({ rate, took.count() });
    }
    return times;
}
