#include "PipeWireSink.h"

#include "common/CliError.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace vexil::cli
{
namespace
{
// A string in the quotes of PipeWire's object notation.
std::string quoted (const std::string& text)
{
    std::string q = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}
} // namespace

std::string PipeWireSink::nodeNameFor (const std::string& description)
{
    // Lower-case letters and digits, the rest as single dashes, as device names go.
    std::string slug;
    for (const char ch : description)
    {
        const auto c = static_cast<unsigned char> (ch);
        if (std::isalnum (c) != 0 && c < 0x80)
            slug += (char) std::tolower (c);
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    if (slug.empty())
    {
        // Nothing of it is plain ASCII: a hash of its bytes still names it the same each time.
        std::uint32_t hash = 2166136261u;
        for (const char c : description)
            hash = (hash ^ static_cast<unsigned char> (c)) * 16777619u;
        char hex[9];
        std::snprintf (hex, sizeof (hex), "%08x", hash);
        slug = hex;
    }
    return "vexil." + slug;
}

PipeWireSink::PipeWireSink (const std::string& name)
    : description (name)
    , nodeName (nodeNameFor (name))
    , pwCli ({ "pw-cli" }, { .input = true }, "--sink needs it; Debian: pipewire-bin")
{
    // The device lives as long as pw-cli's connection.
    const auto command =
        "create-node adapter { factory.name = support.null-audio-sink node.name = " + quoted (nodeName) +
        " node.description = " + quoted (description) +
        " media.class = Audio/Sink audio.position = [ FL FR ] "
        "adapter.auto-port-config = { mode = dsp monitor = true position = preserve } }\n";
    if (!pwCli.write (command))
        throw CliError ("pw-cli did not take the command for the device");
}
} // namespace vexil::cli
