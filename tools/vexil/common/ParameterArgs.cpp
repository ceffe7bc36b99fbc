/*
 * Turns text into parameter values, and parameters and presets into text. applySetting finds the
 * parameter, has valueFor check the text and sets the result; applyPreset sends each of its values
 * the same way, so both meet the same checks. applyStateFile instead hands the processor a whole
 * block, once that block has proved readable. Bad input ends in a CliError with a message for the
 * user.
 */
#include "ParameterArgs.h"

#include "CliError.h"
#include "FactoryPresets.h"
#include "ParameterAccess.h"
#include "Parameters.h"
#include "SavedState.h"

#include <algorithm>
#include <string_view>

namespace vexil::cli
{
namespace
{
// A string_view need not end in a zero, so the length is passed along.
juce::String text (std::string_view s)
{
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

// Looks at the characters only. It is needed because JUCE reads text without a number as 0: "abc"
// fails here, while "-6" and "1e3" pass.
bool isNumber (const juce::String& text)
{
    const auto t = text.trim();
    return t.isNotEmpty() && t.containsOnly ("0123456789+-.eE") && t.containsAnyOf ("0123456789");
}

// Returns the value in plain units, not normalised to 0 .. 1; for a choice that is its index.
float valueFor (juce::RangedAudioParameter& param, const juce::String& id, const juce::String& text)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param))
    {
        // Names are tried before numbers, so a choice whose name is itself a number is found by
        // name.
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].equalsIgnoreCase (text.trim()))
                return (float) i;
        // The last test refuses fractions: "1" and "1.0" both select index 1, but "1.5" reads as 1
        // and 1.5, which differ.
        if (!isNumber (text) || text.getIntValue() < 0 || text.getIntValue() >= choice->choices.size() ||
            !juce::exactlyEqual (text.getFloatValue(), (float) text.getIntValue()))
            throw CliError (("invalid value '" + text + "' for " + id + ": use " +
                             choice->choices.joinIntoString (" or ") + " (or 0 .. " +
                             juce::String (choice->choices.size() - 1) + ")")
                                .toStdString());
        return (float) text.getIntValue();
    }

    const auto& range = param.getNormalisableRange();
    if (!isNumber (text))
        throw CliError (("invalid value '" + text + "' for " + id + ": not a number").toStdString());
    const float value = text.getFloatValue();
    // Both ends of the range are allowed. The negated form also refuses NaN, for which every
    // comparison is false.
    if (!(value >= range.start && value <= range.end))
        throw CliError (("value " + text.trim() + " for " + id + " is out of range " +
                         juce::String (range.start) + " .. " + juce::String (range.end))
                            .toStdString());
    return value;
}
} // namespace

juce::String applySetting (juce::AudioProcessorValueTreeState& state, const juce::String& assignment)
{
    // Without "=" this returns the whole text, hence the separate test for it below. Spaces around
    // the id are dropped, so "amt = 9" finds amt.
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    if (!assignment.contains ("=") || id.isEmpty())
        throw CliError (("--set needs id=value, not '" + assignment + "'").toStdString());

    // The id must match exactly, case included, and be listed in kParameters before the state is
    // asked for it.
    const auto row = std::find_if (kParameters.begin(), kParameters.end(),
                                   [&id] (const ParameterRow& r) { return id == r.id; });
    auto* param = row != kParameters.end() ? state.getParameter (row->id) : nullptr;
    if (param == nullptr)
        throw CliError (("unknown parameter '" + id + "' (see 'vexil info')").toStdString());

    // valueFor throws before anything is set, so a refused value leaves the parameter as it was.
    setPlainValue (*param, valueFor (*param, id, assignment.fromFirstOccurrenceOf ("=", false, false)));
    return (id + " = " + param->getCurrentValueAsText() + " " + param->getLabel()).trimEnd();
}

void applyPreset (juce::AudioProcessorValueTreeState& state, const juce::String& name)
{
    // The first preset whose name or slug matches is used, and the search ends there.
    for (const auto& preset : kFactoryPresets)
    {
        if (!name.trim().equalsIgnoreCase (text (preset.name)) &&
            !name.trim().equalsIgnoreCase (text (preset.slug)))
            continue;
        // Parameters that the preset does not list keep their present values.
        for (const auto& [param, value] : preset.values)
            applySetting (state, juce::String (idOf (param)) + "=" + juce::String (value));
        return;
    }

    juce::StringArray names;
    for (const auto& preset : kFactoryPresets)
        names.add (text (preset.slug));
    throw CliError (("no preset '" + name + "'; there are " + names.joinIntoString (", ")).toStdString());
}

// Each preset takes two lines: slug, name and purpose, then its values, indented by 22 to stand
// under the name.
juce::String describePresets()
{
    juce::String list;
    for (const auto& preset : kFactoryPresets)
    {
        list << text (preset.slug).paddedRight (' ', 22) << text (preset.name) << ": for "
             << text (preset.job) << juce::newLine << juce::String().paddedRight (' ', 22);
        for (const auto& [param, value] : preset.values)
            list << idOf (param) << "=" << juce::String (value) << " ";
        // Drops the space after the last value; line ends further up are inside the text and stay.
        list = list.trimEnd() + juce::newLine;
    }
    return list;
}

void applyStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData (data))
        throw CliError (("cannot read state file " + file.getFullPathName()).toStdString());

    // A host's binary block as it stands; plain XML framed the way a host passes it.
    // Either is read as the plug-in reads it, so what it would refuse is an error here.
    auto block = data;
    if (vexil::readSavedState (block.getData(), (int) block.getSize(), kStateTag) == nullptr)
    {
        // Some editors start a UTF-8 file with a byte-order mark, which the parser does not expect.
        auto text = std::string_view (static_cast<const char*> (data.getData()), data.getSize());
        if (text.substr (0, 3) == "\xef\xbb\xbf")
            text.remove_prefix (3);

        // The text is a view into data, not into block, so block can be emptied and filled again.
        block.reset();
        juce::MemoryOutputStream framed (block, false);
        framed.writeInt (0x21324356);
        // The count includes the closing zero: a text of 100 bytes gives 101, and a block of 4 + 4
        // + 101 = 109 bytes.
        framed.writeInt ((int) text.size() + 1);
        framed.write (text.data(), text.size());
        framed.writeByte (0);
    }
    // Covers both ways of reading the file. setStateInformation returns nothing, so a refusal has
    // to be noticed before the call.
    if (vexil::readSavedState (block.getData(), (int) block.getSize(), kStateTag) == nullptr)
        throw CliError (("state file " + file.getFullPathName() + " holds no ZK Vexil state").toStdString());

    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::String describeParameters (juce::AudioProcessor& processor)
{
    juce::String text;
    for (auto* p : processor.getParameters())
    {
        // Parameters without a range or an id of this kind are left out of the list.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (param == nullptr)
            continue;

        // getDefaultValue is normalised and getText expects just that, so no conversion is needed;
        // 64 is the longest text asked for.
        const auto defaultText = param->getText (param->getDefaultValue(), 64);
        juce::String values;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
            values = choice->choices.joinIntoString (" | ");
        else
            values = juce::String (param->getNormalisableRange().start) + " .. " +
                     juce::String (param->getNormalisableRange().end) + " " + param->getLabel();

        // Padding never cuts: a longer text pushes the columns after it to the right.
        text << param->getParameterID().paddedRight (' ', 9) << param->getName (32).paddedRight (' ', 14)
             << values.trim().paddedRight (' ', 22) << "default " << defaultText << " " << param->getLabel()
             << juce::newLine;
    }
    return text;
}
} // namespace vexil::cli
