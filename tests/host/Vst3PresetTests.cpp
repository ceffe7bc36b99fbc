// The VST3 preset files that the preset writer installs, loaded as a host loads them.
#include "FactoryPresets.h"
#include "HostedPlugin.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

namespace
{
// A string_view need not end in a null character, so the length is passed along.
juce::String text (std::string_view s)
{
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

// Loads a .vstpreset file's contents the way JUCE-based hosts do.
bool loadPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& data)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        explicit Visitor (const juce::MemoryBlock& d)
            : data (d)
        {
        }
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }
        const juce::MemoryBlock& data;
        // Stays false if the instance never presents a VST3 client, so that counts as a failed
        // load.
        bool loaded = false;
    } visitor { data };
    plugin.getExtensions (visitor);
    return visitor.loaded;
}

class Vst3Presets : public testing::Test
{
protected:
    // Runs the preset writer anew for each test. Reading its output to the end waits for it to
    // finish, so the exit code is final, and the output explains a failure.
    void SetUp() override
    {
        juce::ChildProcess writer;
        ASSERT_TRUE (
            writer.start (juce::StringArray { VEXIL_PRESET_WRITER, "--vst3", folder.getFullPathName() }));
        const auto output = writer.readAllProcessOutput();
        ASSERT_EQ (writer.getExitCode(), 0u) << output;
    }

    // GoogleTest calls this even when SetUp failed, so a half-written folder is removed too.
    void TearDown() override { folder.deleteRecursively(); }

    // Picks an unused name without creating the folder; that is left to the writer.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("vexil-presets", "");
};
} // namespace

TEST_F (Vst3Presets, OneFilePerFactoryPreset)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        names.add (file.getFileName());
    // A directory listing comes in no particular order, so both lists are sorted the same way.
    // Comparing them whole catches missing files as well as extra ones.
    names.sort (false);

    juce::StringArray expected;
    for (const auto& preset : vexil::kFactoryPresets)
        expected.add (text (preset.name) + ".vstpreset");
    expected.sort (false);
    EXPECT_EQ (names, expected);
}

TEST_F (Vst3Presets, EachFileSetsItsValuesWhateverCameBefore)
{
    for (const auto& preset : vexil::kFactoryPresets)
    {
        SCOPED_TRACE (text (preset.name));
        auto plugin = loadBuiltPlugin (PluginFormat::vst3);
        ASSERT_NE (plugin, nullptr);
        // Moves two parameters away from their defaults first, so that a preset file which leaves
        // them out would be noticed.
        setFromText (*parameterNamed (*plugin, "Amount"), "17");
        setFromText (*parameterNamed (*plugin, "Listen"), "On");

        juce::MemoryBlock data;
        ASSERT_TRUE (folder.getChildFile (text (preset.name) + ".vstpreset").loadFileAsData (data));
        ASSERT_TRUE (loadPreset (*plugin, data));

        // Copied into a vector because the preset's own list has no entry for Listen, which is
        // appended and checked like the others.
        std::vector<vexil::PresetValue> expected (preset.values.begin(), preset.values.end());
        expected.push_back ({ vexil::Param::listen, 0.0f }); // presets leave Listen off
        for (const auto& [param, value] : expected)
        {
            // The table row links the preset's parameter to the name a host sees, and tells how to
            // compare its value.
            const auto& row = vexil::kParameters[vexil::indexOf (param)];
            auto* parameter = parameterNamed (*plugin, row.name);
            ASSERT_NE (parameter, nullptr);
            const auto shown = parameter->getCurrentValueAsText();
            // For a choice, the preset value is an index into the texts. Otherwise the shown
            // number may be off by half a step through rounding: with a step of 0.1, by 0.05.
            if (row.isChoice())
                EXPECT_EQ (shown, row.choices[(size_t) value]) << row.name;
            else
                EXPECT_NEAR (shown.getFloatValue(), value, row.step / 2) << row.name << ": " << shown;
        }
    }
}
