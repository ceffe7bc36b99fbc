/*
 * Converts between channels of samples in memory and interleaved samples on disk. Writing puts out
 * a fixed 44-byte header followed by the frames; reading loads the whole file, walks its chunks
 * and returns at the first data chunk, which must come after the format chunk. Numbers are copied
 * byte for byte both ways, so the code counts on a little-endian machine.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// 32-bit float WAV files, for handing material to `vexil render` and reading
// back what it wrote, without linking the plug-in's code.
namespace vexil::test
{
using Signal = std::vector<std::vector<float>>; // channels of samples

// Needs at least one channel, and the others at least as long as the first, which sets the frame
// count.
inline void writeWav (const std::filesystem::path& path, const Signal& s, double rate)
{
    const auto channels = (uint16_t) s.size();
    const auto frames = (uint32_t) s[0].size();
    const uint32_t dataBytes = frames * channels * 4u;
    std::ofstream out (path, std::ios::binary);
    // Writes as many bytes as the argument's type has, so the casts below fix the width of each
    // header field.
    const auto put = [&out] (auto v) { out.write (reinterpret_cast<const char*> (&v), sizeof v); };
    out.write ("RIFF", 4);
    // Everything after this field: 1000 stereo frames take 8000 bytes, which gives 8036.
    put ((uint32_t) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    put ((uint32_t) 16);
    put ((uint16_t) 3); // IEEE float
    put (channels);
    put ((uint32_t) rate);
    put ((uint32_t) rate * channels * 4u);
    put ((uint16_t) (channels * 4));
    put ((uint16_t) 32);
    out.write ("data", 4);
    put (dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : s)
            put (channel[i]);
}

inline Signal readWav (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const auto word = [&bytes] (size_t at, size_t size)
    {
        // Starting from zero leaves the upper bytes clear when only two are read.
        uint32_t v = 0;
        std::memcpy (&v, bytes.data() + at, size);
        return v;
    };
    uint32_t channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id (bytes.data() + at, 4);
        const uint32_t size = word (at + 4, 4);
        if (id == "fmt ")
        {
            // The chunk's body starts at at + 8, so these are its offsets 2 and 14.
            channels = word (at + 10, 2);
            bits = word (at + 22, 2);
        }
        else if (id == "data")
        {
            if (bits != 32 || channels == 0)
                throw std::runtime_error ("not a 32-bit float WAV: " + path.string());
            const size_t frames = size / (4 * channels);
            Signal s (channels, std::vector<float> (frames));
            for (size_t i = 0; i < frames; ++i)
                for (size_t ch = 0; ch < channels; ++ch)
                    std::memcpy (&s[ch][i], bytes.data() + at + 8 + (i * channels + ch) * 4, 4);
            return s;
        }
        // Chunks of odd size are followed by a padding byte.
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error ("no audio in " + path.string());
}
} // namespace vexil::test
