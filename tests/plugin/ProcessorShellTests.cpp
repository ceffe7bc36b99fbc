/*
 * Checks what a host can learn from VexilProcessor without any audio running: its parameters,
 * channel layouts, fixed answers, published values, gain-reduction readouts and the embedded logo.
 * No test calls processBlock, so where a readout needs a meter value the test stores it by hand.
 * Expectations sit in tables of literals that the tests loop over, and the row at fault is named
 * in the failure message. Nothing passes from one test to the next, but within a test one
 * processor serves all rows.
 */
#include "ParameterTable.h"
#include "VexilProcessor.h"
#include "zk/GainReductionInfo.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
// Numbers are in the parameter's own units, not the host's 0 to 1. defaultText leaves out the
// unit, which label holds: Amount gives "6.0" and "dB".
struct ExpectedParameter
{
    const char* id;
    const char* name;
    // skew is JUCE's exponent on the position in the range: 10 ms on Attack lies at ((10 - 1) /
    // (100 - 1)) ^ 0.5, about 0.30 of the travel, where a skew of 1 would put it at 0.09.
    float start, end, interval, skew, defaultValue;
    const char* label;
    const char* defaultText;
};

// What a host sees; written out by hand rather than taken from the code's table.
const ExpectedParameter expectedParameters[] = {
    { "bypass", "Bypass", 0, 1, 1, 1, 0, "", "Active" },
    { "amt", "Amount", 0, 18, 0.1f, 1, 6, "dB", "6.0" },
    { "thr", "Threshold", -80, -20, 0.1f, 1, -50, "dB", "-50.0" },
    { "att", "Attack", 1, 100, 0.1f, 0.5f, 10, "ms", "10.0" },
    { "rel", "Release", 20, 1000, 1, 0.5f, 150, "ms", "150" },
    { "relauto", "Release Auto", 0, 1, 1, 1, 1, "", "On" },
    { "lo", "From", 30, 10000, 1, 0.3f, 30, "Hz", "30" },
    { "hi", "To", 60, 20000, 1, 0.3f, 20000, "Hz", "20000" },
    { "listen", "Listen", 0, 1, 1, 1, 0, "", "Off" },
    { "out", "Output", -12, 12, 0.1f, 1, 0, "dB", "0.0" },
};

// Row i is compared with parameter i, so the order of the table is itself an expectation: a
// parameter inserted in the middle must get its row at the same place.
TEST (ProcessorShell, ParametersInHostOrderWithRangesDefaultsAndTexts)
{
    VexilProcessor processor;
    const auto& params = processor.getParameters();
    // Stops the test on a mismatch, because i indexes both lists and would otherwise run past the
    // end of the table.
    ASSERT_EQ (params.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = expectedParameters[i];
        SCOPED_TRACE (e.id);
        // The list holds base-class pointers, while the range and its conversions need the ranged
        // type.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_FLOAT_EQ (range.interval, e.interval);
        EXPECT_FLOAT_EQ (range.skew, e.skew);
        EXPECT_FALSE (range.symmetricSkew);

        // getDefaultValue is on the 0 to 1 scale, so it is converted first: Amount's 6 is stored
        // as 6 / 18, about 0.333.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue);
        // The raw value is in real units already and must hold the default from construction on.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (e.id)->load(), e.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);
    }
}

// The position in a list is the parameter's value, so the order of the names counts: bypass at 0
// has to read "Active".
TEST (ProcessorShell, ChoiceParametersNameTheirChoices)
{
    VexilProcessor processor;
    const std::pair<const char*, juce::StringArray> choices[] = {
        { vexil::idOf (vexil::Param::bypass), { "Active", "Bypass" } },
        { vexil::idOf (vexil::Param::relAuto), { "Off", "On" } },
        { vexil::idOf (vexil::Param::listen), { "Off", "On" } },
    };
    for (const auto& [id, names] : choices)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (id));
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->choices, names) << id;
    }
}

struct LayoutCase
{
    const char* what;
    juce::AudioChannelSet in, out, sidechain;
    bool accepted;
};

// The rows fix the rule: main input and output share one set, mono or stereo, and the sidechain is
// mono, stereo or disabled. A refused row breaks it in one place, so its label points to the
// condition.
TEST (ProcessorShell, AcceptsMonoAndStereoMainWithAnySmallSidechain)
{
    using Set = juce::AudioChannelSet;
    const LayoutCase cases[] = {
        { "stereo, stereo sidechain", Set::stereo(), Set::stereo(), Set::stereo(), true },
        { "stereo, mono sidechain", Set::stereo(), Set::stereo(), Set::mono(), true },
        { "mono, stereo sidechain", Set::mono(), Set::mono(), Set::stereo(), true },
        { "mono, sidechain disabled", Set::mono(), Set::mono(), Set::disabled(), true },
        { "stereo, sidechain disabled", Set::stereo(), Set::stereo(), Set::disabled(), true },
        { "stereo in, mono out", Set::stereo(), Set::mono(), Set::stereo(), false },
        { "5.1 main", Set::create5point1(), Set::create5point1(), Set::stereo(), false },
        { "5.1 sidechain", Set::stereo(), Set::stereo(), Set::create5point1(), false },
        { "no main channels", Set::disabled(), Set::disabled(), Set::stereo(), false },
    };

    VexilProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // The order of the adds decides the role: input bus 0 is the main input, input bus 1 the
        // sidechain.
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.sidechain);
        layout.outputBuses.add (c.out);
        // This asks without applying the layout, so the cases cannot influence each other.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST (ProcessorShell, BusesAndFixedAnswers)
{
    VexilProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
    // A host that sets no layout at all therefore starts with four input channels, two main and
    // two sidechain, and two outputs.
    for (auto* bus : { processor.getBus (true, 0), processor.getBus (false, 0), processor.getBus (true, 1) })
    {
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (bus->isEnabled());
    }

    EXPECT_EQ (processor.getName(), "ZK Vexil");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    // The "bypass" parameter is not handed to the host as its bypass control; to the host it is a
    // parameter like the others.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (ProcessorShell, NothingIsPublishedBeforeTheFirstPreparation)
{
    VexilProcessor processor;
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.grDb.load(), 0.0f);
    EXPECT_EQ (processor.scLevelDb.load(), -120.0f);
    EXPECT_FALSE (processor.scConnected.load());
    // Until a preparation sets the analysis size there are no bins, so a reader has to ask
    // exists() before it uses a view.
    EXPECT_FALSE (processor.display.spectrum.view().exists());
}

// The rows expect 1024 points up to 50 kHz and 2048 at 88.2 and 96 kHz, with N / 2 + 1 bins: 1024
// / 2 + 1 = 513. The last row returns to 48 kHz to show that the size also shrinks again.
TEST (ProcessorShell, PreparationSizesTheAnalysisAndReportsItsLatency)
{
    struct Case
    {
        double rate;
        int fftSize, numBins;
    };
    const Case cases[] = { { 44100, 1024, 513 },  { 48000, 1024, 513 },  { 50000, 1024, 513 },
                           { 88200, 2048, 1025 }, { 96000, 2048, 1025 }, { 48000, 1024, 513 } };

    VexilProcessor processor; // one instance, re-prepared, as hosts do
    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.rate, 512);
        // Fetched anew after each preparation, since the number of bins changes with the rate.
        const auto view = processor.display.spectrum.view();
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (processor.getLatencySamples(), c.fftSize);
        ASSERT_TRUE (view.exists());
        EXPECT_EQ (view.fftSize, c.fftSize);
        EXPECT_EQ (view.numBins, c.numBins);
        EXPECT_EQ (view.sampleRateHz, c.rate);
        for (int k = 0; k < view.numBins; ++k)
        {
            EXPECT_EQ (view.grBins[k].load(), 0.0f);
            EXPECT_EQ (view.mainBins[k].load(), -120.0f);
        }
    }
}

// One getter is made and called twice, so it has to read the live state on each call instead of
// keeping what it saw when it was made.
TEST (ProcessorShell, GainReductionGetterReadsZeroWhileBypassed)
{
    VexilProcessor processor;
    const auto getter = processor.makeGainReductionGetter();
    processor.grDb = 7.5f;
    EXPECT_EQ (getter(), 7.5f);
    processor.apvts.getParameter (vexil::idOf (vexil::Param::bypass))->setValueNotifyingHost (1.0f);
    EXPECT_EQ (getter(), 0.0f);
}

// The sign flips on the way out: grDb counts reduction as a positive number, while this interface
// reports it as negative gain, so 6.0 becomes -6.0.
TEST (ProcessorShell, GainReductionInfoReportsZeroWhileBypassed)
{
    VexilProcessor processor;
    auto* info = dynamic_cast<zk::GainReductionInfo*> (processor.getVST3ClientExtensions());
    ASSERT_NE (info, nullptr);
    processor.grDb = 6.0f;
    EXPECT_DOUBLE_EQ (info->getGainReductionValueInDb(), -6.0);
    processor.apvts.getParameter (vexil::idOf (vexil::Param::bypass))->setValueNotifyingHost (1.0f);
    // Negating zero could give -0.0, which this comparison accepts as equal to 0.0.
    EXPECT_DOUBLE_EQ (info->getGainReductionValueInDb(), 0.0);
}

// The lookup goes by the resource name, in which the file name's dot has become an underscore; the
// match is exact, including case.
TEST (Identity, LogoResourceLookups)
{
    ASSERT_EQ (BinaryData::namedResourceListSize, 1);
    EXPECT_STREQ (BinaryData::namedResourceList[0], "logo_png");
    EXPECT_STREQ (BinaryData::originalFilenames[0], "logo.png");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("logo_png"), "logo.png");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("logo"), nullptr);

    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("logo_png", size), BinaryData::logo_png);
    EXPECT_EQ (size, BinaryData::logo_pngSize);
    for (const char* other : { "logo", "logo.png", "LOGO_PNG", "" })
    {
        // Reset before each call, so that the 0 checked below must have been written by the
        // lookup.
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (other, size), nullptr) << other;
        EXPECT_EQ (size, 0) << other;
    }

    const auto logo =
        juce::ImageFileFormat::loadFrom (BinaryData::logo_png, (size_t) BinaryData::logo_pngSize);
    EXPECT_EQ (logo.getWidth(), 360);
    EXPECT_EQ (logo.getHeight(), 360);
    EXPECT_TRUE (logo.hasAlphaChannel());
}
} // namespace
