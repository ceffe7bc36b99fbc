#pragma once

#include "DefaultOutput.h"
#include "LiveClient.h"
#include "PipeWireSink.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace vexil::cli
{
// Where the ducked music goes when it comes from the device and --out names
// no place: the desktop's default output, followed as the user switches it;
// where nothing names one (a bare server), or it is the device itself, the
// sound hardware's first outputs.
class FollowedOutput final
{
public:
    explicit FollowedOutput (const PipeWireSink& sink);

    // Sends the music elsewhere when the place has changed (or, with scanDue,
    // when it could not be found before), and says where.
    std::optional<juce::String> update (LiveClient& client, bool scanDue);

    // Where the music goes now, for the status line; empty before it goes anywhere.
    const juce::String& where() const { return goesTo; }

private:
    std::pair<std::vector<std::string>, juce::String> choose (const LiveClient& client);

    const PipeWireSink& sink;
    DefaultOutput defaultOutput;
    std::vector<std::string> current;
    juce::String goesTo;
    bool unresolved = true;
};
} // namespace vexil::cli
