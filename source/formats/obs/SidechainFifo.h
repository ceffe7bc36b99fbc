#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vexil::obs
{
// Hands the sidechain's audio from the thread that delivers it (the sidechain
// source's) to the one that filters the music. One writer, one reader, no lock:
// neither ever waits for the other.
//
// The two sources run on their own clocks, so the reader keeps the sidechain
// from falling behind: whatever piled up beyond the largest lag is skipped.
// What has not arrived yet reads as silence.
class SidechainFifo final
{
public:
    static constexpr int kMaxChannels = 2;

    // Not while either side runs: sizes for capacity frames, of which up to
    // maxLag may be left waiting after a read. Empties the queue.
    void prepare (int capacity, int maxLag)
    {
        size = 0; // should an allocation fail, the queue stays empty
        for (auto& channel : channels)
            channel.assign ((size_t) capacity, 0.0f);
        size = (uint64_t) capacity;
        lag = (uint64_t) maxLag;
        writeIndex.store (0);
        readIndex.store (0);
    }

    // Writer: appends frames of numChannels (at most 2 are kept; a mono
    // sidechain feeds both), or silence for a null data. A chunk that does not
    // fit is dropped: the reader is not reading, so nobody is waiting for it.
    void write (const float* const* data, int numChannels, int frames) noexcept
    {
        const auto w = writeIndex.load (std::memory_order_relaxed);
        const auto r = readIndex.load (std::memory_order_acquire);
        if (numChannels <= 0 || size == 0 || w - r + (uint64_t) frames > size)
            return;

        for (int ch = 0; ch < kMaxChannels; ++ch)
        {
            const float* from = data != nullptr ? data[std::min (ch, numChannels - 1)] : nullptr;
            auto& ring = channels[(size_t) ch];
            for (int i = 0; i < frames; ++i)
                ring[(size_t) ((w + (uint64_t) i) % size)] = from != nullptr ? from[i] : 0.0f;
        }
        writeIndex.store (w + (uint64_t) frames, std::memory_order_release);
    }

    // Reader: fills frames of both channels of out, the oldest first, silence
    // past what has arrived.
    void read (const std::array<float*, kMaxChannels>& out, int frames) noexcept
    {
        const auto w = writeIndex.load (std::memory_order_acquire);
        auto r = readIndex.load (std::memory_order_relaxed);
        if (w - r > (uint64_t) frames + lag)
            r = w - (uint64_t) frames - lag;

        const int available = (int) std::min<uint64_t> (w - r, (uint64_t) frames);
        for (int ch = 0; ch < kMaxChannels; ++ch)
        {
            const auto& ring = channels[(size_t) ch];
            for (int i = 0; i < available; ++i)
                out[(size_t) ch][i] = ring[(size_t) ((r + (uint64_t) i) % size)];
            std::fill (out[(size_t) ch] + available, out[(size_t) ch] + frames, 0.0f);
        }
        readIndex.store (r + (uint64_t) available, std::memory_order_release);
    }

private:
    std::array<std::vector<float>, kMaxChannels> channels;
    uint64_t size = 0, lag = 0;
    std::atomic<uint64_t> writeIndex { 0 }, readIndex { 0 };
};
} // namespace vexil::obs
