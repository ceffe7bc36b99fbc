/*
 * Learns the default sink from two runs of pw-metadata: one that lists and exits, and one that
 * stays and reports changes. Both feed their lines through readLine into take, which updates
 * current and sets changed only when the name differs. hasChanged must be called for the watch's
 * lines to be read; nodeName alone returns what was last taken.
 */
#include "DefaultOutput.h"

#include <juce_core/juce_core.h>

namespace vexil::cli
{
namespace
{
constexpr const char* key = "default.audio.sink";
constexpr const char* providedBy = "--sink needs it to follow the default output; Debian: pipewire-bin";

std::vector<std::string> metadataCommand (bool follow)
{
    std::vector<std::string> command { "pw-metadata", "-n", "default" };
    if (follow)
        command.push_back ("-m");
    command.insert (command.end(), { "0", key });
    return command;
}
} // namespace

DefaultOutput::DefaultOutput()
    : watch (metadataCommand (true), { .output = true }, providedBy)
{
    // Listed once and then followed: a change between the two shows in what the watch lists first.
    CompanionProgram once (metadataCommand (false), { .output = true }, providedBy);
    const auto listed = juce::StringArray::fromLines (juce::String::fromUTF8 (once.readAll (3000).c_str()));
    for (const auto& line : listed)
        take (line.toStdString());
    // The first hasChanged reports true even when no default was listed, so the caller settles on
    // a place once.
    changed = true;
}

bool DefaultOutput::hasChanged()
{
    for (const auto& line : watch.takeLines())
        take (line);
    return std::exchange (changed, false);
}

void DefaultOutput::take (const std::string& line)
{
    if (const auto said = readLine (line); said && *said != current)
    {
        current = *said;
        changed = true;
    }
}

std::optional<std::optional<std::string>> DefaultOutput::readLine (const std::string& line)
{
    // update: id:0 key:'default.audio.sink' value:'{ "name": "..." }' type:'Spa:String:JSON'
    // remove: id:0 key:'default.audio.sink'
    const auto text = juce::String::fromUTF8 (line.c_str());
    const auto keyed = "id:0 key:'" + juce::String (key) + "'";
    if (text.startsWith ("remove: id:0 all keys") || text == "remove: " + keyed)
        return std::optional<std::string> {};
    if (!text.startsWith ("update: " + keyed + " value:'"))
        return std::nullopt;
    // Cut at the last "' type:", so a quote inside the JSON does not end the value early.
    const auto value =
        text.fromFirstOccurrenceOf (" value:'", false, false).upToLastOccurrenceOf ("' type:", false, false);
    // Text that is not JSON, or has no name, ends up as an empty string here and counts as no
    // default.
    const auto name = juce::JSON::parse (value).getProperty ("name", {}).toString();
    if (name.isEmpty())
        return std::optional<std::string> {};
    return std::optional<std::string> { name.toStdString() };
}
} // namespace vexil::cli
