/*
 * Connects the ducker to the host: it builds the parameters, splits each block's buffer into main
 * and sidechain channels, and saves and restores the state. The parameters' raw atomics are looked
 * up once at construction and handed to the ducker, which gets the addresses of the published
 * values as well. prepareToPlay() has to succeed in preparing the ducker before processBlock()
 * changes the main signal; until then it passes through.
 */
#include "VexilProcessor.h"

#include "Parameters.h"
#include "SavedState.h"
#include "dsp/RawValue.h"
#include "window/VexilWindow.h"
#include "zk/ScaledEditor.h"

using vexil::Param;

namespace
{
vexil::RawParameterValues lookUpRawValues (juce::AudioProcessorValueTreeState& state)
{
    vexil::RawParameterValues values {};
    // Slot i belongs to table row i, so indexOf() picks the right pointer only while Param and
    // kParameters keep the same order.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = state.getRawParameterValue (vexil::kParameters[i].id);
    return values;
}

bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

VexilProcessor::VexilProcessor()
    : VexilProcessor (&vexil::RealFft::create)
{
}

VexilProcessor::VexilProcessor (vexil::SpectralDucker::TransformMaker makeTransform)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, vexil::kStateTag, vexil::createParameterLayout())
    , rawValues (lookUpRawValues (apvts))
    , pBypass (rawValues[indexOf (Param::bypass)])
    , pAmt (rawValues[indexOf (Param::amt)])
    , pThr (rawValues[indexOf (Param::thr)])
    , pAtt (rawValues[indexOf (Param::att)])
    , pRel (rawValues[indexOf (Param::rel)])
    , pRelAuto (rawValues[indexOf (Param::relAuto)])
    , pLo (rawValues[indexOf (Param::lo)])
    , pHi (rawValues[indexOf (Param::hi)])
    , pListen (rawValues[indexOf (Param::listen)])
    , pOut (rawValues[indexOf (Param::out)])
    , ducker (rawValues, { .grDb = &grDb, .scLevelDb = &scLevelDb, .spectrum = &spectrum },
              std::move (makeTransform))
{
}

VexilProcessor::~VexilProcessor() = default;

std::function<float()> VexilProcessor::makeGainReductionGetter() const
{
    // The getter holds a bare pointer to this processor and must not be called after it is gone.
    return [this] { return vexil::isOn (*pBypass) ? 0.0f : grDb.load(); };
}

void VexilProcessor::prepareToPlay (double sampleRate, int)
{
    // Comes first, because the latency below depends on whether this succeeded and on the FFT size
    // it set.
    ducker.prepare (sampleRate);
    // Unprepared (no memory for the transforms), the main signal passes through
    // undelayed, and the reported latency says so.
    setLatencySamples (ducker.isPrepared() ? ducker.getFftSize() : 0);
    announcer.start (sampleRate);
}

void VexilProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    // A host may hand over fewer channels than the layout promises; never read past them.
    const int mainCh = std::min (getMainBusNumInputChannels(), bufferChannels);
    const int numCh = std::min (mainCh, 2);

    int scCh = 0;
    const float* const* sidechain = nullptr;
    if (auto* bus = getBus (true, 1); bus != nullptr && bus->isEnabled() && bus->getNumberOfChannels() > 0)
    {
        // The sidechain's channels follow the main ones in the same buffer. With stereo main,
        // first is 2; if the buffer has only 3 channels, scCh becomes 1, and with 2 it becomes 0.
        const int first = getChannelIndexInProcessBlockBuffer (true, 1, 0);
        scCh = std::min ({ bus->getNumberOfChannels(), 2, std::max (0, bufferChannels - first) });
        sidechain = channels + first;
        scConnected.store (true);
    }
    else
    {
        scConnected.store (false);
    }

    if (ducker.isPrepared())
        ducker.process (channels, numCh, sidechain, scCh, numSamples);
    announcer.processed (numSamples);

    // Has to follow process(), which reads the sidechain from these channels. In a buffer of four
    // with stereo main, channels 2 and 3 are silenced here, so the sidechain does not reach the
    // output.
    for (int ch = numCh; ch < bufferChannels; ++ch)
        buffer.clear (ch, 0, numSamples);
}

juce::AudioProcessorEditor* VexilProcessor::createEditor()
{
    // Should the wrapper's allocation throw, the window is still owned here and released.
    auto window = vexil::detail::makeVexilWindow (*this);
    return new zk::ScaledEditor (*this, window.release());
}

void VexilProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    // An invalid tree gives no XML, and destData then stays as it was.
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VexilProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A rejected block gives null, and the current parameters stay in force.
    if (const auto xml = vexil::readSavedState (data, sizeInBytes, vexil::kStateTag))
    {
        apvts.replaceState (juce::ValueTree::fromXml (*xml));
        // A host may restore state before prepareToPlay(), when the sample rate is still 0; 48 kHz
        // stands in.
        announcer.start (getSampleRate() > 0.0 ? getSampleRate() : 48000.0);
    }
}

bool VexilProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainIn = layouts.getMainInputChannelSet();
    const auto mainOut = layouts.getMainOutputChannelSet();

    // Mono to mono and stereo to stereo pass; mono to stereo does not.
    if (mainIn != mainOut || !isMonoOrStereo (mainIn))
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);
        // The sidechain need not match the main width: a mono one beside stereo main is accepted,
        // and so is a disabled one.
        if (!sidechain.isDisabled() && !isMonoOrStereo (sidechain))
            return false;
    }

    return true;
}
