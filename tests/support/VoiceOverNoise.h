#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The material the window is shown and measured with: noise on the main input
// and a buzzy voice with a 200 Hz fundamental on the sidechain, the same every
// run. Blocks have four channels: main left and right, then sidechain left and right.
class VoiceOverNoise final
{
public:
    explicit VoiceOverNoise (double sampleRate)
        : rate (sampleRate)
    {
    }

    // The next block; at voiceLevel 0 the voice pauses while its phase runs on.
    void fill (juce::AudioBuffer<float>& block, float voiceLevel = 0.3f)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const float noise = 0.25f * (random.nextFloat() - 0.5f);
            float voice = 0.0f;
            for (int h = 1; h <= 20; ++h)
                voice += voiceLevel / (float) h * (float) std::sin (phase * h);
            phase += juce::MathConstants<double>::twoPi * 200.0 / rate;
            block.setSample (0, i, noise);
            block.setSample (1, i, noise);
            block.setSample (2, i, voice);
            block.setSample (3, i, voice);
        }
    }

private:
    double rate;
    juce::Random random { 7 };
    double phase = 0.0;
};
