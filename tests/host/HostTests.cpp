// The built bundles, seen from outside through JUCE's plug-in hosting.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
// Each TEST_P on this fixture runs once per format, which it reads with GetParam().
class BuiltPlugin : public testing::TestWithParam<PluginFormat>
{
};

// GoogleTest accepts only letters, digits and underscores in such a suffix, which "VST3" and "LV2"
// satisfy.
std::string formatOf (const testing::TestParamInfo<PluginFormat>& info)
{
    return formatName (info.param);
}

TEST_P (BuiltPlugin, PresentsItsNameBusesAndParameters)
{
    auto plugin = loadBuiltPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "ZK Vexil");
    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getNumberOfChannels(), 2);
    EXPECT_EQ (plugin->getBus (false, 0)->getNumberOfChannels(), 2);
    // The default layout is asked for here because a bus that is switched off has no channels at
    // the moment, yet still knows its default.
    EXPECT_EQ (plugin->getBus (true, 1)->getDefaultLayout().size(), 2);
    EXPECT_FALSE (plugin->acceptsMidi());

    struct Expected
    {
        const char* name;
        const char* text; // value text and label, as a VST3 host shows them
        float value;      // in its own units
    };
    // The order matters: for VST3, entry i is compared with the hosted parameter at index i.
    const Expected expected[] = {
        { "Bypass", "Active", 0 },   { "Amount", "6.0 dB", 6 },    { "Threshold", "-50.0 dB", -50 },
        { "Attack", "10.0 ms", 10 }, { "Release", "150 ms", 150 }, { "Release Auto", "On", 1 },
        { "From", "30 Hz", 30 },     { "To", "20000 Hz", 20000 },  { "Listen", "Off", 0 },
        { "Output", "0.0 dB", 0 },
    };

    // VST3 keeps the plug-in's order and texts (a host may add its own bypass
    // and program parameters after them). LV2 leaves order and formatting to
    // the host, so there the parameters are found by name and their values read.
    const auto& params = plugin->getParameters();
    // Guards the indexing below, and allows for extra parameters that come after the expected
    // ones.
    ASSERT_GE (params.size(), (int) std::size (expected));
    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        const auto& e = expected[i];
        if (GetParam() == PluginFormat::vst3)
        {
            auto* p = params[i];
            EXPECT_EQ (p->getName (100), e.name);
            // Joins value and unit, as in "6.0" and "dB". The trim removes the trailing space left
            // where the label is empty, as with "Active".
            EXPECT_EQ ((p->getCurrentValueAsText() + " " + p->getLabel()).trim(), e.text) << e.name;
        }
        else if (auto* p = parameterNamed (*plugin, e.name))
        {
            const auto text = p->getCurrentValueAsText();
            // An expected text without digits marks a choice, such as "On". An LV2 host may show
            // either that text or the bare number, so a matching text is accepted and everything
            // else is compared as a number: "1" would do for "On".
            const bool isChoice = !juce::String (e.text).containsAnyOf ("0123456789");
            if (!(isChoice && text == e.text))
            {
                EXPECT_FLOAT_EQ (text.getFloatValue(), e.value) << e.name << ": " << text;
            }
        }
    }
}

TEST_P (BuiltPlugin, ReportsALatencyOfOneAnalysisFrame)
{
    // The frame doubles with the sample rate, so its duration stays the same: 1024 / 48000 and
    // 2048 / 96000 are both 21.3 ms. Each rate gets a new instance, so nothing carries over from
    // the previous one.
    for (auto [rate, latency] : { std::pair { 48000.0, 1024 }, std::pair { 96000.0, 2048 } })
    {
        auto plugin = loadBuiltPlugin (GetParam(), rate);
        ASSERT_NE (plugin, nullptr);
        runOneBlock (*plugin, rate);
        EXPECT_EQ (plugin->getLatencySamples(), latency) << rate;
        plugin->releaseResources();
    }
}

TEST_P (BuiltPlugin, StateSavedByOneInstanceRestoresIntoAnother)
{
    auto source = loadBuiltPlugin (GetParam());
    auto target = loadBuiltPlugin (GetParam());
    ASSERT_TRUE (source != nullptr && target != nullptr);

    // Each value differs from the default listed in the test above, for instance 12.5 against 6 dB
    // for Amount, so a target that ignored the state would fail.
    const std::pair<const char*, const char*> changes[] = {
        { "Amount", "12.5" }, { "Threshold", "-33" },    { "From", "250" },
        { "Listen", "On" },   { "Release Auto", "Off" },
    };
    for (auto [name, text] : changes)
        setFromText (*parameterNamed (*source, name), text);

    runOneBlock (*source); // LV2 hands parameter changes to the plug-in while it runs

    juce::MemoryBlock state;
    source->getStateInformation (state);
    target->setStateInformation (state.getData(), (int) state.getSize());
    runOneBlock (*target);

    for (auto [name, text] : changes)
    {
        auto* from = parameterNamed (*source, name);
        auto* to = parameterNamed (*target, name);
        // Normalised values may differ by rounding on their way through the state, but the texts
        // shown to the user must be identical.
        EXPECT_NEAR (to->getValue(), from->getValue(), 1e-5f) << name;
        EXPECT_EQ (to->getCurrentValueAsText(), from->getCurrentValueAsText()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, BuiltPlugin, testing::Values (PluginFormat::vst3, PluginFormat::lv2),
                          formatOf);
} // namespace

namespace
{
// Level of one frequency in x, found by correlating with a cosine and a sine so that the phase
// does not matter. A sine of amplitude A sums to about A * length / 2, which the factor 2 / length
// turns back into A: 0.1 gives -20 dB. The tiny constant keeps the logarithm finite for silence.
double toneDb (const float* x, int from, int length, double freq, double rate)
{
    double re = 0, im = 0;
    for (int i = from; i < from + length; ++i)
    {
        const double w = juce::MathConstants<double>::twoPi * freq * i / rate;
        re += x[i] * std::cos (w);
        im += x[i] * std::sin (w);
    }
    return 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / length + 1e-30);
}

// A 1 kHz sidechain more than 12 dB over the threshold ducks 1 kHz in the main
// signal by the full amount, and leaves 8 kHz, outside the 500 .. 2000 Hz
// band, alone.
TEST (BuiltVst3, DucksInsideTheBandOnly)
{
    constexpr double rate = 48000;
    // 100 blocks of 480 samples make exactly one second.
    constexpr int block = 480, blocks = 100, length = block * blocks;
    auto plugin = loadBuiltPlugin (PluginFormat::vst3, rate, block);
    ASSERT_NE (plugin, nullptr);

    auto layout = plugin->getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (plugin->setBusesLayout (layout));
    for (auto [name, text] :
         { std::pair { "From", "500" }, { "To", "2000" }, { "Threshold", "-40" }, { "Amount", "9" } })
        setFromText (*parameterNamed (*plugin, name), text);
    plugin->prepareToPlay (rate, block);
    // The comparison below shifts the input by this same number, so a different latency must stop
    // the test here.
    ASSERT_EQ (plugin->getLatencySamples(), 1024);

    std::vector<float> in ((size_t) length), out ((size_t) length);
    juce::AudioBuffer<float> buffer (4, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const int n = b * block + i;
            const double t = n / rate;
            const auto main =
                (float) (0.1 * std::sin (2 * M_PI * 1000 * t) + 0.1 * std::sin (2 * M_PI * 8000 * t));
            const auto side = (float) (0.5 * std::sin (2 * M_PI * 1000 * t));
            // Kept before processBlock, which overwrites the buffer with the output.
            in[(size_t) n] = main;
            for (int ch = 0; ch < 2; ++ch)
            {
                buffer.setSample (ch, i, main);
                buffer.setSample (2 + ch, i, side);
            }
        }
        plugin->processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), block, out.data() + b * block);
    }

    // Measuring starts at sample 24000, half a second in, when the ducking has settled. The 9600
    // samples hold 200 whole periods of 1 kHz and 1600 of 8 kHz, so neither tone leaks into the
    // other's reading. Output sample n corresponds to input sample n - 1024, hence the earlier
    // start in the input.
    const int from = length / 2, span = 9600;
    EXPECT_NEAR (toneDb (out.data(), from, span, 1000, rate) -
                     toneDb (in.data(), from - 1024, span, 1000, rate),
                 -9.0, 0.3);
    // The tolerance is tighter here, since a tone outside the band should pass unchanged.
    EXPECT_NEAR (toneDb (out.data(), from, span, 8000, rate) -
                     toneDb (in.data(), from - 1024, span, 8000, rate),
                 0.0, 0.05);
}
} // namespace

namespace
{
TEST (BuiltVst3, OpensItsWindow)
{
    auto plugin = loadBuiltPlugin (PluginFormat::vst3);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000, 512);
    // The caller owns the editor. It is declared after the plug-in, so even an early return
    // destroys it first, while the processor it refers to still exists.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // the window at one of its three scales, below the 26-pixel strip
    const std::pair<int, int> sizes[] = { { 884, 476 }, { 751, 408 }, { 663, 364 } };
    // The test does not choose a scale, so each of the three sizes is accepted, but width and
    // height must belong to the same one.
    EXPECT_TRUE (std::find (std::begin (sizes), std::end (sizes),
                            std::pair { editor->getWidth(), editor->getHeight() }) != std::end (sizes))
        << editor->getWidth() << " x " << editor->getHeight();
    editor.reset();
    plugin->releaseResources();
}
} // namespace
