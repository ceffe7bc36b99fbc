/*
 * Checks the streamed Estoi measure against estoiAtOnce, a slow reference that holds whole signals
 * in memory, and against scores that follow from the definition. voice() makes a seeded clean
 * signal, noise or a gain turns it into a processed one, and estoi() scores the pair in two
 * passes. LoudestFrame first finds the energy of the clean signal's loudest frame; Estoi takes
 * that energy at construction and is then fed both signals side by side. The order matters because
 * the 40 dB gate that drops quiet frames is set from that energy. The two signals of a pair have
 * the same length.
 */
#include "ProcessorRig.h"
#include "render/audio/Estoi.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
using vexil::cli::Estoi;
using Samples = std::vector<float>;

// In Hz. estoiAtOnce works out its bin width for 10000 as well, so the two have to change
// together.
constexpr int rate = 10000;

// A voice-like signal at 10 kHz: a 150 Hz buzz with falling harmonics, in
// syllables of changing length and pitch with pauses of digital silence between them.
Samples voice (double seconds, unsigned seed = 1)
{
    // The draws come in a fixed order (length, pitch, pause), so a seed gives the same signal each
    // time; one more draw in between would change what the tests measure.
    juce::Random random ((juce::int64) seed);
    Samples s ((size_t) (seconds * rate), 0.0f);
    size_t at = 0;
    while (at < s.size())
    {
        const auto syllable = (size_t) (rate * (0.12 + 0.2 * random.nextDouble()));
        // Pitch stays below 200 Hz, so the 25th harmonic stays below 25 * 200 = 5000 Hz, half the
        // sample rate, and nothing folds back.
        const double pitch = 120.0 + 80.0 * random.nextDouble();
        for (size_t i = 0; i < syllable && at + i < s.size(); ++i)
        {
            const double t = (double) i / rate, shape = std::sin (std::numbers::pi * (double) i / syllable);
            double x = 0.0;
            for (int h = 1; h <= 25; ++h)
                x += std::sin (2.0 * std::numbers::pi * pitch * h * t) / h;
            s[at + i] = (float) (0.2 * shape * x);
        }
        at += syllable + (size_t) (rate * 0.15 * random.nextDouble());
    }
    return s;
}

double power (const Samples& s)
{
    double sum = 0.0;
    for (auto x : s)
        sum += (double) x * x;
    return sum / (double) s.size();
}

// clean plus noise at an SNR in dB.
Samples withNoise (const Samples& clean, double snrDb, unsigned seed = 9)
{
    auto n = noise ((int) clean.size(), 1.0f, seed);
    // The noise is scaled by its measured power, so its own level drops out: at 10 dB its power
    // ends up a tenth of the clean signal's, at -10 dB ten times it. The clean power is a mean
    // over the pauses too.
    const auto gain = (float) std::sqrt (power (clean) / power (n) * std::pow (10.0, -snrDb / 10.0));
    Samples y = clean;
    for (size_t i = 0; i < y.size(); ++i)
        y[i] += gain * n[i];
    return y;
}

// Both passes as the render runs them, the signals fed in uneven chunks.
double estoi (const Samples& clean, const Samples& processed)
{
    vexil::cli::LoudestFrame loudest;
    loudest.add (clean.data(), (int) clean.size());
    Estoi measure (loudest.energy());
    // 1 + 127 is exactly one hop of 128, 300 and 1000 span several hops, and 7 shifts the pattern
    // on the next round, so frame boundaries fall at changing places within the chunks.
    const int chunks[] = { 1, 127, 300, 1000, 7 };
    for (size_t at = 0, c = 0; at < clean.size(); ++c)
    {
        const auto n = std::min ((size_t) chunks[c % std::size (chunks)], clean.size() - at);
        measure.add (clean.data() + at, processed.data() + at, (int) n);
        at += n;
    }
    return measure.finish();
}

// The measure over whole signals, the plain way: every frame in memory, a
// direct DFT, each segment's matrices normalised as written.
double estoiAtOnce (const Samples& x, const Samples& y)
{
    constexpr int frame = 256, hop = 128, dft = 512, bands = 15, segment = 30;
    std::vector<double> w (frame);
    // A Hann window without its zero end points: the phase runs from 1/257 to 256/257 of a turn,
    // symmetric about the middle of the frame.
    for (int n = 0; n < frame; ++n)
        w[(size_t) n] = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * (n + 1) / (frame + 1));

    // Energies come from the clean signal x alone; the same frames are then taken from y. x must
    // hold at least one full frame of 256 samples, or there is no loudest one.
    std::vector<double> energies;
    for (size_t s = 0; s + frame <= x.size(); s += hop)
    {
        double e = 0.0;
        for (int n = 0; n < frame; ++n)
            e += std::pow (x[s + (size_t) n] * w[(size_t) n], 2.0);
        energies.push_back (e);
    }
    const double loudestDb = 10.0 * std::log10 (*std::max_element (energies.begin(), energies.end()));
    std::vector<double> xs, ys;
    size_t kept = 0;
    // A frame of digital silence has a level of minus infinity and fails the comparison, even when
    // the loudest frame is silent too; then nothing is kept and the result is NaN.
    for (size_t j = 0; j < energies.size(); ++j)
        if (10.0 * std::log10 (energies[j]) > loudestDb - 40.0)
        {
            // Kept frames are overlap-added one hop apart, which closes the gaps the dropped ones
            // leave: one frame gives 256 samples, two give 384. They are windowed here and once
            // more in envelopes.
            xs.resize (kept * hop + frame, 0.0);
            ys.resize (kept * hop + frame, 0.0);
            for (int n = 0; n < frame; ++n)
            {
                xs[kept * hop + (size_t) n] += x[j * hop + (size_t) n] * w[(size_t) n];
                ys[kept * hop + (size_t) n] += y[j * hop + (size_t) n] * w[(size_t) n];
            }
            ++kept;
        }

    int first[bands], end[bands];
    for (int b = 0; b < bands; ++b)
    {
        const double centre = 150.0 * std::pow (2.0, b / 3.0), binHz = 10000.0 / dft;
        // Band 0 runs from 133.6 to 168.4 Hz, which is 6.84 to 8.62 bins of 19.53 Hz, so first is
        // 7 and end is 9, exclusive. A band's upper edge is the next one's lower edge, so
        // neighbours share no bin.
        first[b] = (int) std::lround (centre / std::pow (2.0, 1.0 / 6.0) / binHz);
        end[b] = (int) std::lround (centre * std::pow (2.0, 1.0 / 6.0) / binHz);
    }
    const auto envelopes = [&] (const std::vector<double>& signal)
    {
        std::vector<std::vector<double>> columns;
        for (size_t s = 0; s + frame <= signal.size(); s += hop)
        {
            std::vector<double> column (bands, 0.0);
            for (int b = 0; b < bands; ++b)
            {
                for (int k = first[b]; k < end[b]; ++k)
                {
                    std::complex<double> bin = 0.0;
                    // The frame has 256 samples but the angle divides by 512, which equals a
                    // transform of the frame padded with zeros to 512.
                    for (int n = 0; n < frame; ++n)
                        bin += signal[s + (size_t) n] * w[(size_t) n] *
                               std::polar (1.0, -2.0 * std::numbers::pi * k * n / dft);
                    column[(size_t) b] += std::norm (bin);
                }
                column[(size_t) b] = std::sqrt (column[(size_t) b]);
            }
            columns.push_back (column);
        }
        return columns;
    };
    const auto cx = envelopes (xs), cy = envelopes (ys);

    using Matrix = std::vector<std::vector<double>>; // [band][frame]
    const auto normalised = [] (Matrix m)
    {
        // Shifts a row or column to zero mean and scales it to unit norm, in place through the
        // reference get returns. Mean and norm are finished before the first write. A constant row
        // has norm 0 and becomes zeros instead of NaN, which is how a silent signal comes to score
        // 0.
        const auto unit = [] (auto get, size_t count)
        {
            double mean = 0.0, norm = 0.0;
            for (size_t i = 0; i < count; ++i)
                mean += get (i) / (double) count;
            for (size_t i = 0; i < count; ++i)
                norm += std::pow (get (i) - mean, 2.0);
            for (size_t i = 0; i < count; ++i)
                get (i) = norm > 0.0 ? (get (i) - mean) / std::sqrt (norm) : 0.0;
        };
        for (auto& row : m)
            unit ([&] (size_t n) -> double& { return row[n]; }, row.size());
        // Columns come after rows, on the rows' results; the other order gives different matrices.
        for (size_t n = 0; n < m[0].size(); ++n)
            unit ([&] (size_t b) -> double& { return m[b][n]; }, m.size());
        return m;
    };
    double total = 0.0;
    int segments = 0;
    // A segment ends at each frame from the 30th on, so they overlap by 29 frames: 45 kept frames
    // give 16 segments.
    for (size_t last = segment - 1; last < cx.size(); ++last, ++segments)
    {
        Matrix mx (bands, std::vector<double> (segment)), my = mx;
        for (int b = 0; b < bands; ++b)
            for (int n = 0; n < segment; ++n)
            {
                mx[(size_t) b][(size_t) n] = cx[last + 1 - segment + (size_t) n][(size_t) b];
                my[(size_t) b][(size_t) n] = cy[last + 1 - segment + (size_t) n][(size_t) b];
            }
        mx = normalised (mx);
        my = normalised (my);
        double d = 0.0;
        for (int b = 0; b < bands; ++b)
            for (int n = 0; n < segment; ++n)
                d += mx[(size_t) b][(size_t) n] * my[(size_t) b][(size_t) n];
        // Each of the 30 columns has unit norm, so equal matrices sum to 30 and the division makes
        // that 1.
        total += d / segment;
    }
    // With fewer than 30 kept frames this is 0.0 / 0, NaN.
    return total / segments;
}

TEST (Estoi, StreamedMeasureIsTheWholeSignalComputedThePlainWay)
{
    // short enough for a direct DFT; pauses of digital silence drop frames along the way
    const auto clean = voice (1.5);
    for (const double snr : { 10.0, 0.0, -10.0 })
    {
        const auto processed = withNoise (clean, snr);
        EXPECT_NEAR (estoi (clean, processed), estoiAtOnce (clean, processed), 1.0e-6) << snr << " dB";
    }
}

TEST (Estoi, ScoresOneForTheVoiceItselfAndForWhatKeepsItsEnvelopes)
{
    // Rows are normalised to zero mean and unit norm, so a gain or a flipped
    // polarity, which leave the envelopes' shapes, score 1; nothing scores 0.
    const auto clean = voice (4.0);
    struct Case
    {
        const char* what;
        float gain;
        double score;
    };
    const Case cases[] = {
        { "the voice itself", 1.0f, 1.0 },
        { "20 dB down", 0.1f, 1.0 },
        { "upside down", -1.0f, 1.0 },
        { "digital silence", 0.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        auto processed = clean;
        for (auto& x : processed)
            x *= c.gain;
        EXPECT_NEAR (estoi (clean, processed), c.score, 1.0e-6) << c.what;
    }
}

TEST (Estoi, FallsAsTheNoiseRises)
{
    // white noise at falling SNRs: from nearly all understood to nearly nothing
    const auto clean = voice (6.0);
    std::vector<double> scores;
    for (const double snrDb : { 30.0, 15.0, 5.0, 0.0, -5.0, -10.0, -20.0 })
    {
        // withNoise keeps its default seed, so the same noise is added each time and its level
        // alone changes the score.
        const auto score = estoi (clean, withNoise (clean, snrDb));
        EXPECT_LT (score, scores.empty() ? 1.0 : scores.back()) << snrDb << " dB";
        scores.push_back (score);
    }
    EXPECT_GT (scores.front(), 0.9);
    EXPECT_LT (scores.back(), 0.1);
}

TEST (Estoi, SilentFramesOfTheVoiceAreDroppedFromBoth)
{
    // A long stretch inserted where the voice pauses: its frames count only
    // when they are within 40 dB of the voice's loudest frame. What the
    // processed signal has there does not matter once they are dropped.
    auto clean = voice (3.0);
    const auto processed = withNoise (clean, 0.0);
    const auto plain = estoi (clean, processed);

    // a pause, clear of the syllables on both sides, starting on a frame boundary
    size_t pause = 0;
    // Here 0 stands for not found, and a hit ends the loop.
    for (size_t run = 0, i = 0; i < clean.size() && pause == 0; ++i)
    {
        run = juce::exactlyEqual (clean[i], 0.0f) ? run + 1 : 0;
        // At least 1024 zeros end at i, so i - 511 has 512 or more of them before it and 512 from
        // it on. A frame of 256 across the insertion point therefore touches no syllable.
        if (run >= 1024 && (i - 511) % Estoi::hop == 0)
            pause = i - 511;
    }
    ASSERT_GT (pause, 0u);

    // as long as 20 s, and a whole number of hops, so the frames after it fall as before
    constexpr int inserted = 1563 * Estoi::hop;
    vexil::cli::LoudestFrame loudest;
    loudest.add (clean.data(), (int) clean.size());
    // the level of a noise whose frames have the given energy under the loudest frame
    const auto noiseAt = [&] (double belowDb, unsigned seed)
    {
        // The probe's loudest frame is measured and its energy moved to belowDb under the voice's:
        // 30 dB is a factor of 0.001 in energy, and the square root makes that a gain in
        // amplitude.
        const auto probe = noise (inserted, 1.0f, seed);
        vexil::cli::LoudestFrame frames;
        frames.add (probe.data(), (int) probe.size());
        auto scaled = probe;
        const auto gain =
            (float) std::sqrt (loudest.energy() / frames.energy() * std::pow (10.0, -belowDb / 10.0));
        for (auto& x : scaled)
            x *= gain;
        return scaled;
    };

    // voiced goes into the clean signal; the processed one gets voiced plus alongside. Both noise
    // cases share their seeds, so the level alone decides which side of the gate they fall on.
    struct Case
    {
        const char* what;
        Samples voiced, alongside;
        bool same;
    };
    const Case cases[] = {
        { "digital silence", Samples (inserted, 0.0f), Samples (inserted, 0.0f), true },
        { "digital silence under loud noise", Samples (inserted, 0.0f), noise (inserted, 0.5f, 3), true },
        { "noise whose loudest frame is 41 dB down", noiseAt (41.0, 4), noise (inserted, 0.5f, 5), true },
        { "noise whose loudest frame is 30 dB down", noiseAt (30.0, 4), noise (inserted, 0.5f, 5), false },
    };
    for (const auto& c : cases)
    {
        auto longClean = clean, longProcessed = processed;
        const auto at = (std::ptrdiff_t) pause;
        longClean.insert (longClean.begin() + at, c.voiced.begin(), c.voiced.end());
        auto addedToProcessed = c.voiced + c.alongside;
        longProcessed.insert (longProcessed.begin() + at, addedToProcessed.begin(), addedToProcessed.end());
        const auto score = estoi (longClean, longProcessed);
        if (c.same)
            EXPECT_NEAR (score, plain, 1.0e-9) << c.what;
        else
            EXPECT_GT (std::abs (score - plain), 0.01) << c.what;
    }
}

TEST (Estoi, NothingToMeasureWithoutThirtyFramesOfVoice)
{
    struct Case
    {
        const char* what;
        Samples clean;
    };
    // The syllable covers samples 10000 to 12999, which frames 77 to 101 touch: 25 at most, short
    // of the 30 a segment needs.
    auto burst = Samples (2 * rate, 0.0f);
    const auto syllable = voice (0.3);
    std::copy (syllable.begin(), syllable.end(), burst.begin() + rate);
    const Case cases[] = {
        { "a silent voice", Samples (2 * rate, 0.0f) },
        { "a voice of 0.3 s in silence (29 frames or fewer)", burst },
        { "shorter than a frame", Samples (200, 0.5f) },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (std::isnan (estoi (c.clean, noise ((int) c.clean.size(), 0.1f, 2)))) << c.what;
}
} // namespace
