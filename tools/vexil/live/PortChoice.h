#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <string>
#include <vector>

namespace vexil::cli
{
// What --main, --sidechain or --out names for a pair of channels: "A,B" (A for
// the first channel, B for the second) or "P" for both. Each is a port name or
// a shell-style pattern (*, ?, [...]) over JACK's "client:port" names, so it
// also matches ports that appear later, as players come and go.
class PortChoice final
{
public:
    // Throws CliError for text that can never name a port.
    static PortChoice parse (const juce::String& option, const juce::String& text);

    // The ports, of those there are (in the server's order), that go to each
    // channel. With one pattern, each client's first matching port goes to the
    // first channel and its second to the second; a client with a single one
    // serves both.
    std::array<std::vector<std::string>, 2> choose (const std::vector<std::string>& ports) const;

    const std::vector<std::string>& getPatterns() const { return patterns; }

    // name with the characters patterns treat specially escaped.
    static std::string literal (const std::string& name);

private:
    std::vector<std::string> patterns; // one or two
};
} // namespace vexil::cli
