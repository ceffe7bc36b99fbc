// compare-renders A.wav B.wav: compares two 32-bit float WAV renders sample by
// sample and prints how many samples differ and the largest difference
// (absolute, and in dB below the first file's peak). Exit status 0 whatever the
// difference; 2 if the files cannot be compared (not float WAV, other lengths or
// channel counts).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
struct Wav
{
    int channels = 0, format = 0, bits = 0;
    std::vector<float> samples;
};

uint32_t le32 (const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t) p[3] << 24);
}

bool read (const char* path, Wav& wav)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (in)), {});
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto size = le32 (&bytes[at + 4]);
        const auto* body = &bytes[at + 8];
        if (at + 8 + size > bytes.size())
            return false;
        if (std::memcmp (&bytes[at], "fmt ", 4) == 0)
        {
            wav.format = body[0] | (body[1] << 8);
            wav.channels = body[2] | (body[3] << 8);
            wav.bits = body[14] | (body[15] << 8);
        }
        else if (std::memcmp (&bytes[at], "data", 4) == 0)
        {
            wav.samples.resize (size / 4);
            std::memcpy (wav.samples.data(), body, wav.samples.size() * 4);
        }
        at += 8 + size + (size & 1);
    }
    return wav.format == 3 && wav.bits == 32 && wav.channels > 0;
}
} // namespace

int main (int argc, char** argv)
{
    Wav a, b;
    if (argc != 3 || !read (argv[1], a) || !read (argv[2], b))
    {
        std::fprintf (stderr, "usage: compare-renders A.wav B.wav (32-bit float WAV)\n");
        return 2;
    }
    if (a.channels != b.channels || a.samples.size() != b.samples.size())
    {
        std::fprintf (stderr, "compare-renders: %s and %s differ in length or channels\n", argv[1], argv[2]);
        return 2;
    }
    size_t differing = 0;
    double largest = 0, peak = 0;
    for (size_t i = 0; i < a.samples.size(); ++i)
    {
        peak = std::fmax (peak, std::fabs (a.samples[i]));
        if (std::memcmp (&a.samples[i], &b.samples[i], 4) == 0)
            continue;
        ++differing;
        largest = std::fmax (largest, std::fabs ((double) a.samples[i] - b.samples[i]));
    }
    std::printf ("%zu of %zu samples differ; largest difference %.3g (%.1f dB below the peak)\n", differing,
                 a.samples.size(), largest, largest > 0 ? 20 * std::log10 (peak / largest) : INFINITY);
    return 0;
}
