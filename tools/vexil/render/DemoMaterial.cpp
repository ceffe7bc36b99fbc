/*
 * Synthesises 12 seconds of stereo music and a mono voice-like signal, sample by sample, from
 * sines, resonators and noise. makeDemoMaterial sizes both buffers and sets the phrase times
 * first, since addMusic and addVoice fill whatever length they are given and addVoice shapes its
 * envelope from those times. Both noise generators have fixed seeds and draw one number per
 * sample, so an added or removed draw changes the noise after it.
 */
#include "DemoMaterial.h"

namespace vexil::cli
{
namespace
{
constexpr double kSeconds = 12.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

double midiToHz (int note)
{
    // Note 69 is 440 Hz and every 12 notes double it, so 57 gives 220 Hz.
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// A band-pass resonator; the voice's formants are three of them in parallel.
struct Resonator
{
    void set (double hz, double bandwidth, double rate)
    {
        // The pole radius follows from the bandwidth: 80 Hz at a rate of 48000 gives exp
        // (-0.00524) = 0.9948. It stays below 1 for a positive bandwidth, which keeps the filter
        // stable. y1 and y2 are not touched, so set can retune a filter while it sounds.
        const double r = std::exp (-juce::MathConstants<double>::pi * bandwidth / rate);
        a1 = 2.0 * r * std::cos (twoPi * hz / rate);
        a2 = -r * r;
        gain = 1.0 - r;
    }
    double process (double x)
    {
        const double y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
    double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
};

void addMusic (juce::AudioBuffer<float>& music, double rate)
{
    const int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 48, 52, 55 }, { 55, 59, 62 } };
    const int length = music.getNumSamples();
    const double chordSeconds = 1.5, beat = 0.25;
    juce::Random random (20261216);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        // Four chords of 1.5 s repeat every 6 s: at t = 7 s the index is 4 % 4, the first chord
        // again.
        const auto& chord = chords[(int) (t / chordSeconds) % 4];
        const double inChord = std::fmod (t, chordSeconds);
        const double pad = 0.6 + 0.4 * std::exp (-inChord * 2.0);

        double left = 0, right = 0;
        for (int n = 0; n < 3; ++n)
        {
            const double f = midiToHz (chord[n]);
            for (int h = 1; h <= 8; ++h)
            {
                const double a = 0.045 * pad / h;
                left += a * std::sin (twoPi * f * h * t);
                right += a * std::sin (twoPi * f * 1.002 * h * t + n);
            }
        }

        const double bassHz = midiToHz (chord[0] - 24);
        const double bass = 0.22 * std::exp (-std::fmod (t, 2 * beat) * 3.0) *
                            (std::sin (twoPi * bassHz * t) + 0.3 * std::sin (twoPi * 2 * bassHz * t));

        const double hatPhase = std::fmod (t, beat / 2);
        const double hat = 0.05 * std::exp (-hatPhase * 60.0) * (2.0 * random.nextDouble() - 1.0);

        music.setSample (0, i, (float) (left + bass + hat));
        music.setSample (1, i, (float) (right + bass + hat));
    }

    // soften the hats' noise towards the top
    for (int ch = 0; ch < 2; ++ch)
    {
        // Holds the unfiltered sample, which makes this a two-tap average with gain 1 at 0 Hz and
        // 0.4 at half the sample rate. It acts on the whole mix.
        float previous = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            const float x = music.getSample (ch, i);
            music.setSample (ch, i, 0.7f * x + 0.3f * previous);
            previous = x;
        }
    }
}

void addVoice (juce::AudioBuffer<float>& voice, double rate,
               const std::vector<std::pair<double, double>>& phrases)
{
    // formant frequencies of a few vowels
    const double vowels[4][3] = {
        { 800, 1150, 2900 }, { 400, 1700, 2600 }, { 450, 800, 2830 }, { 300, 2300, 3000 }
    };
    const double syllable = 0.22;
    Resonator formants[3];
    double phase = 0;
    juce::Random random (7);

    for (int i = 0; i < voice.getNumSamples(); ++i)
    {
        const double t = i / rate;
        double envelope = 0;
        for (auto [from, to] : phrases)
            if (t >= from && t < to)
            {
                const double inSyllable = std::fmod (t - from, syllable) / syllable;
                // Fades each phrase in over 30 ms and out over 50 ms. The fade-out matters because
                // a phrase can end inside a syllable: 2.6 s is 11.8 syllables of 0.22 s.
                const double edges = std::min ({ 1.0, (t - from) / 0.03, (to - t) / 0.05 });
                envelope = edges * std::pow (std::sin (juce::MathConstants<double>::pi * inSyllable), 0.6);
            }

        const int s = (int) (t / syllable);
        const auto& vowel = vowels[s % 4];
        for (int f = 0; f < 3; ++f)
            formants[f].set (vowel[f], 80.0 + 40.0 * f, rate);

        const double f0 =
            140.0 * (1.0 + 0.12 * std::sin (twoPi * 0.7 * t) + 0.015 * std::sin (twoPi * 5.5 * t));
        // Keeping the fraction after a pulse (1.002 becomes 0.002) stops the pitch from drifting.
        // f0 peaks at about 159 Hz, far below the sample rate, so one pulse per sample is enough.
        phase += f0 / rate;
        double excitation = 0;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            excitation = 1.0;
        }
        excitation += 0.02 * (2.0 * random.nextDouble() - 1.0); // breath

        const double y = formants[0].process (excitation) + 0.6 * formants[1].process (excitation) +
                         0.3 * formants[2].process (excitation);
        // Resonators and noise keep running through the pauses; the envelope of 0 is what silences
        // them.
        voice.setSample (0, i, (float) (4.0 * envelope * y));
    }
}
} // namespace

DemoMaterial makeDemoMaterial()
{
    DemoMaterial demo;
    const int length = (int) (kSeconds * DemoMaterial::sampleRate);
    demo.music.setSize (2, length);
    demo.voice.setSize (1, length);
    demo.music.clear();
    demo.voice.clear();
    demo.phrases = { { 1.0, 3.6 }, { 5.0, 7.4 }, { 8.6, 10.8 } };
    addMusic (demo.music, DemoMaterial::sampleRate);
    addVoice (demo.voice, DemoMaterial::sampleRate, demo.phrases);
    return demo;
}
} // namespace vexil::cli
