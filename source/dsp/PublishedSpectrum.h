#pragma once

#include "AnalysisSize.h"

#include <atomic>
#include <memory>

namespace vexil
{
// The per-bin values the audio thread publishes for the band graph: reduction
// (grBins, dB taken out) and input spectrum (mainBins, dB).
//
// Readers on other threads stay safe across re-preparation because the arrays
// are allocated once, at the first preparation, with room for the largest
// analysis there is, and are never freed or moved until destruction. A
// preparation only rewrites their values and the geometry; a reader that
// catches the geometry mid-change may draw one odd frame but can never index
// past the arrays or touch freed memory. Before the first preparation the view
// has no arrays.
//
// The values cost about a sixth of the signal path's time, so they are only
// worked out and published while someone watches (a window, a picture being
// rendered); otherwise the arrays keep what they last held.
class PublishedSpectrum final
{
public:
    // Any thread: the audio thread publishes for as long as one of these lives.
    class Watch final
    {
    public:
        explicit Watch (const PublishedSpectrum& s) noexcept
            : spectrum (s)
        {
            spectrum.watchers.fetch_add (1, std::memory_order_relaxed);
        }
        ~Watch() { spectrum.watchers.fetch_sub (1, std::memory_order_relaxed); }

        Watch (const Watch&) = delete;
        Watch& operator= (const Watch&) = delete;

    private:
        const PublishedSpectrum& spectrum;
    };

    static constexpr int kMaxBins = analysis::kLargestBins;

    struct View
    {
        const std::atomic<float>* grBins = nullptr;
        const std::atomic<float>* mainBins = nullptr;
        int numBins = 0;
        int fftSize = 0;
        double sampleRateHz = 0.0;

        bool exists() const noexcept { return grBins != nullptr; }
    };

    // Host thread, audio stopped.
    void prepare (int numBins, int fftSize, double sampleRate);

    // Any thread.
    View view() const noexcept;

    // Audio thread.
    bool isWatched() const noexcept { return watchers.load (std::memory_order_relaxed) > 0; }

    // Audio thread.
    void setBin (int k, float reductionDb, float spectrumDb) noexcept
    {
        grBins[(size_t) k].store (reductionDb, std::memory_order_relaxed);
        mainBins[(size_t) k].store (spectrumDb, std::memory_order_relaxed);
    }

private:
    std::unique_ptr<std::atomic<float>[]> grBins, mainBins;
    std::atomic<bool> allocated { false };
    std::atomic<int> bins { 0 }, size { 0 };
    std::atomic<double> rate { 0.0 };
    mutable std::atomic<int> watchers { 0 };
};
} // namespace vexil
