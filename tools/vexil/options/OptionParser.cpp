/*
 * Turns command-line words and config file lines into option ids with values, added to
 * ParsedOptions in the order they are read. parseOptions and readConfig each find the option's row
 * with optionFor and settle its value, then hand both to take, which checks the value, resolves a
 * file name and stores it. take calls readConfig for a config option, and readConfig refuses that
 * option in a file, so the two nest one level deep at most.
 */
#include "OptionParser.h"

#include "common/CliError.h"

namespace vexil::cli
{
namespace
{
void readConfig (Command command, const juce::File& file, ParsedOptions& parsed);

// The option as spelled, with its value, into parsed: a file's name relative
// to folder, a config file's options where it stands.
void take (Command command, const OptionRow& row, const juce::String& spelling, juce::String value,
           const juce::File& folder, ParsedOptions& parsed)
{
    if (row.check != nullptr)
        row.check (spelling, value);
    // An empty name stays empty, since getChildFile would make it the folder itself; an absolute
    // path comes through as it is.
    if (row.isFile && value.isNotEmpty())
        value = folder.getChildFile (value).getFullPathName();
    if (row.id == OptionId::config)
        readConfig (command, juce::File (value), parsed);
    else
        parsed.add (row.id, value);
}

// "option = value" lines, the long options' names without their dashes; #
// starts a comment. Errors say the file and line.
void readConfig (Command command, const juce::File& file, ParsedOptions& parsed)
{
    if (!file.existsAsFile())
        throw CliError (("no config file " + file.getFullPathName()).toStdString());
    juce::StringArray lines;
    file.readLines (lines);
    for (int i = 0; i < lines.size(); ++i)
    {
        // The cut at # comes first, so a value cannot contain one.
        const auto line = lines[i].upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;
        try
        {
            if (!line.contains ("="))
                throw CliError (("expected key = value, not '" + line + "'").toStdString());
            // Only the first = splits the line: "set = amt=9" gives --set with the value "amt=9".
            const auto option = "--" + line.upToFirstOccurrenceOf ("=", false, false).trim();
            auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();
            const auto& row = optionFor (command, option);
            if (row.id == OptionId::config)
                throw CliError ("a config file names no other");
            if (row.takes == Takes::nothing)
                throw CliError ((option + " is a switch: give it on the command line").toStdString());
            if (value.isEmpty() && row.takes == Takes::optionalValue)
                value = juce::String::fromUTF8 (row.whenOmitted.data(), (int) row.whenOmitted.size());
            take (command, row, option, value, file.getParentDirectory(), parsed);
        }
        catch (const CliError& e)
        {
            // This also wraps what optionFor and the row's check throw. Blank and comment lines
            // count towards the number, which starts at 1.
            throw CliError (
                (file.getFileName() + " line " + juce::String (i + 1) + ": " + e.what()).toStdString());
        }
    }
}
} // namespace

ParsedOptions parseOptions (Command command, const juce::StringArray& words)
{
    ParsedOptions parsed;
    const auto here = juce::File::getCurrentWorkingDirectory();
    for (int i = 0; i < words.size(); ++i)
    {
        const auto& word = words[i];
        // A lone "-" is an operand.
        if (!word.startsWith ("-") || word.length() == 1)
        {
            parsed.operands.add (word);
            continue;
        }

        const auto& row = optionFor (command, word);
        juce::String value;
        if (row.takes == Takes::value)
        {
            if (i + 1 >= words.size())
                throw CliError ((word + " needs a value").toStdString());
            // The next word is taken even if it starts with a dash, so that "--loudness -16"
            // works.
            value = words[++i];
        }
        else if (row.takes == Takes::optionalValue)
        {
            // a next word that is no option is the value
            value = i + 1 < words.size() && !words[i + 1].startsWith ("-")
                        ? words[++i]
                        : juce::String::fromUTF8 (row.whenOmitted.data(), (int) row.whenOmitted.size());
        }
        take (command, row, word, value, here, parsed);
    }
    return parsed;
}
} // namespace vexil::cli
