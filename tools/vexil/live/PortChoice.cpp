/*
 * Turns the text of a port option into one or two checked patterns, and later sorts a list of port
 * names into two channels by them. parse refuses text that cannot work before any port is looked
 * at; choose keeps no state between calls, so it can be run again whenever the ports change.
 * Matching is left to fnmatch, and the bracket and escape checks follow its syntax.
 */
#include "PortChoice.h"

#include "common/CliError.h"

#include <fnmatch.h>

#include <map>

namespace vexil::cli
{
namespace
{
// Where a pattern's bracket expression starting at open ends, or npos.
size_t closingBracket (const std::string& pattern, size_t open)
{
    size_t i = open + 1;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^'))
        ++i;
    // "[]a]" is thus one whole expression for ']' or 'a', not an empty one.
    if (i < pattern.size() && pattern[i] == ']') // a leading ] is one of the characters
        ++i;
    return pattern.find (']', i);
}

// Why pattern can never match a JACK port name, or nothing.
juce::String fault (const std::string& pattern)
{
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (pattern[i] == '\\')
            ++i;
        else if (pattern[i] == '[')
        {
            i = closingBracket (pattern, i);
            // This must return before the loop's ++i, which would wrap npos to 0 and start the
            // scan over.
            if (i == std::string::npos)
                return "a '[' without its ']'";
        }
    }
    if (pattern.empty() || pattern.back() == '\\')
        return "it ends in the middle of an escape";
    if (pattern.find (':') == std::string::npos)
        return "JACK names ports client:port";
    return {};
}

bool matches (const std::string& pattern, const std::string& name)
{
    // Without flags, * also matches '/', and a backslash takes the next character literally.
    return fnmatch (pattern.c_str(), name.c_str(), 0) == 0;
}

std::string clientOf (const std::string& port)
{
    return port.substr (0, port.find (':'));
}
} // namespace

PortChoice PortChoice::parse (const juce::String& option, const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ",", "");
    parts.trim();
    if (parts.isEmpty() || parts.size() > 2 || parts.contains (""))
        throw CliError (
            (option + " takes one or two ports or patterns, as A,B: not '" + text + "'").toStdString());

    PortChoice choice;
    for (const auto& part : parts)
    {
        const auto pattern = part.toStdString();
        if (const auto why = fault (pattern); why.isNotEmpty())
            throw CliError ((option + " '" + part + "' can never name a port: " + why).toStdString());
        choice.patterns.push_back (pattern);
    }
    return choice;
}

std::array<std::vector<std::string>, 2> PortChoice::choose (const std::vector<std::string>& ports) const
{
    std::array<std::vector<std::string>, 2> chosen;
    if (patterns.size() == 2)
    {
        // A port that matches both patterns goes to both channels.
        for (size_t ch = 0; ch < 2; ++ch)
            for (const auto& port : ports)
                if (matches (patterns[ch], port))
                    chosen[ch].push_back (port);
        return chosen;
    }

    struct Seen
    {
        int count = 0;
        size_t second = 0; // where the client's port for the second channel stands
    };
    // For the ports A:1, A:2, A:3, B:1 and the pattern *, A:1 first enters both lists, A:2
    // replaces it in the second, A:3 is passed over, and B:1 enters both. The result is {A:1, B:1}
    // and {A:2, B:1}.
    std::map<std::string, Seen> seen;
    for (const auto& port : ports)
    {
        if (!matches (patterns[0], port))
            continue;
        auto& client = seen[clientOf (port)];
        if (client.count == 0)
        {
            chosen[0].push_back (port);
            client.second = chosen[1].size();
            chosen[1].push_back (port);
        }
        else if (client.count == 1)
            chosen[1][client.second] = port; // the client's second port takes the second channel over
        ++client.count;
    }
    return chosen;
}

std::string PortChoice::literal (const std::string& name)
{
    std::string escaped;
    for (const char c : name)
    {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}
} // namespace vexil::cli
