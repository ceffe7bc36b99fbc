#pragma once

#include "DisplayFeed.h"
#include "dsp/SpectralDucker.h"
#include "formats/lv2/ParameterAnnouncer.h"
#include "zk/GainReductionInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

// Lowers the main signal at the frequencies where the sidechain is loud, inside
// a chosen band. The signal path lives in vexil::SpectralDucker; this class
// wires it to the host's buses, the parameters and the published values.
class VexilProcessor final : public juce::AudioProcessor
{
public:
    VexilProcessor();
    // Makes its transforms with makeTransform (tests inject planning failures).
    explicit VexilProcessor (vexil::SpectralDucker::TransformMaker makeTransform);
    ~VexilProcessor() override;

    const juce::String getName() const override { return "ZK Vexil"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::VST3ClientExtensions* getVST3ClientExtensions() override { return &grInfo; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // 0 while bypassed, else the largest reduction of the last frame (dB).
    std::function<float()> makeGainReductionGetter() const;

    // Any thread: shows every analysis frame's reduction to observer, on the audio
    // thread (null: to none); see SpectralDucker::setReductionObserver.
    void setReductionObserver (vexil::ReductionObserver* observer) noexcept
    {
        ducker.setReductionObserver (observer);
    }

    // Members are built in the order they are declared, and several are built from
    // earlier ones (display from spectrum, the pointers from apvts, the ducker from
    // both); that order wins over grouping, hence the switches between public and private.
    juce::AudioProcessorValueTreeState apvts;

    // Published by the audio thread, read by the editor and hosts.
    std::atomic<float> grDb { 0.0f };
    std::atomic<float> scLevelDb { -120.0f };
    std::atomic<bool> scConnected { false };

private:
    vexil::PublishedSpectrum spectrum; // per-bin values, see PublishedSpectrum

public:
    // All the window reads of the processor besides the parameters.
    const vexil::DisplayFeed display { spectrum, grDb, scLevelDb, scConnected };

private:
    // Every parameter's raw value by vexil::Param, from one pass over the parameter
    // table; the pointers below and the ducker's controls are taken from it.
    const vexil::RawParameterValues rawValues;
    std::atomic<float>* pBypass = nullptr;
    std::atomic<float>* pAmt = nullptr;
    std::atomic<float>* pThr = nullptr;
    std::atomic<float>* pAtt = nullptr;
    std::atomic<float>* pRel = nullptr;
    std::atomic<float>* pRelAuto = nullptr;
    std::atomic<float>* pLo = nullptr;
    std::atomic<float>* pHi = nullptr;
    std::atomic<float>* pListen = nullptr;
    std::atomic<float>* pOut = nullptr;

    vexil::SpectralDucker ducker;
    vexil::ParameterAnnouncer announcer { *this };

    // Declared last: destroyed first, stopping its timer and releasing the host's provider.
    zk::GainReductionInfo grInfo { makeGainReductionGetter() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexilProcessor)
};
