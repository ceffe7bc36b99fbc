// The ESTOI measure of `vexil render` (IntelligibilityMeter): ten seconds of
// stereo 48 kHz voice, music and ducked music in 512-sample blocks as the
// render feeds them, after the first pass over the voice, beside its floor.
// Items are seconds of audio, so items per second is how many times faster than
// real time it runs.
#include "render/audio/BufferSource.h"
#include "render/audio/IntelligibilityMeter.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kSeconds = 10, kBlock = 512;

juce::AudioBuffer<float> noise (float gain, unsigned seed, bool syllables)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> uniform (-gain, gain);
    juce::AudioBuffer<float> b (2, (int) kRate * kSeconds);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        // a voice's syllables and pauses, four a second
        const float shape =
            syllables ? std::max (0.0f, std::sin (8.0f * 3.14159f * (float) i / (float) kRate)) : 1.0f;
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, shape * uniform (rng));
    }
    return b;
}

void intelligibility (benchmark::State& state)
{
    const auto voice = noise (0.3f, 1, true), music = noise (0.3f, 2, false);
    auto ducked = music;
    ducked.applyGain (0.5f);
    const auto length = (juce::int64) voice.getNumSamples();
    for (auto _ : state)
    {
        vexil::cli::BufferSource voiceAlone (voice), voiceSource (voice), musicSource (music);
        vexil::cli::IntelligibilityMeter meter (
            kRate, length, 2, vexil::cli::loudestVoiceFrame (voiceAlone, length, kRate, [] (double) {}));
        auto voiceTap = meter.voiceFrom (voiceSource);
        auto musicTap = meter.musicFrom (musicSource);
        juce::AudioBuffer<float> block (2, kBlock);
        for (int start = 0; start < voice.getNumSamples(); start += kBlock)
        {
            voiceTap.read (block, 0, kBlock);
            musicTap.read (block, 0, kBlock);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, ducked, ch, start, kBlock);
            meter.ducked().write (block, 0, kBlock);
        }
        benchmark::DoNotOptimize (meter.finish());
    }
    state.SetItemsProcessed (state.iterations() * kSeconds);
}

// The floor: what the measure cannot do without, each of its four passes over
// a stream (the voice twice, the music, the ducked music) mixed to mono and
// converted to 10 kHz, and nothing measured.
void intelligibilityFloor (benchmark::State& state)
{
    const auto voice = noise (0.3f, 1, true);
    for (auto _ : state)
    {
        std::vector<float> mono ((size_t) kBlock), converted;
        for (int pass = 0; pass < 4; ++pass)
        {
            vexil::cli::PushResampler resampler (kRate, vexil::cli::Estoi::sampleRate);
            for (int start = 0; start < voice.getNumSamples(); start += kBlock)
            {
                for (int i = 0; i < kBlock; ++i)
                    mono[(size_t) i] =
                        0.5f * (voice.getSample (0, start + i) + voice.getSample (1, start + i));
                resampler.add (mono.data(), kBlock, converted);
                converted.clear();
            }
            resampler.finish (converted);
            benchmark::DoNotOptimize (converted.data());
        }
    }
    state.SetItemsProcessed (state.iterations() * kSeconds);
}
} // namespace

BENCHMARK (intelligibility)->Unit (benchmark::kMillisecond);
BENCHMARK (intelligibilityFloor)->Name ("intelligibility_floor")->Unit (benchmark::kMillisecond);
