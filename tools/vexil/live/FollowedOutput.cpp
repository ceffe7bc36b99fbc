/*
 * Picks up to two ports for the music and points the client's outputs at them when the pick
 * changes. update asks DefaultOutput for news, choose turns the node name into JACK ports through
 * PipeWireGraph, and redirectOutputs hands them on. unresolved remembers a default that had no
 * ports yet, so a later update with scanDue looks again.
 */
#include "FollowedOutput.h"

#include "PipeWireGraph.h"

#include <algorithm>

namespace vexil::cli
{
namespace
{
// The sound hardware's first two playback ports, but the device's own.
std::vector<std::string> hardwareOutputs (const LiveClient& client, const PipeWireSink& sink)
{
    auto ports = client.physicalOutputs (sink.getDescription());
    ports.resize (std::min<size_t> (2, ports.size()));
    return ports;
}
} // namespace

FollowedOutput::FollowedOutput (const PipeWireSink& s)
    : sink (s)
{
}

std::optional<juce::String> FollowedOutput::update (LiveClient& client, bool scanDue)
{
    // hasChanged is asked first on each call, so the watch's lines are read even when no scan is
    // due.
    if (!defaultOutput.hasChanged() && !(unresolved && scanDue))
        return std::nullopt;

    auto [ports, place] = choose (client);
    if (ports.empty() || ports == current)
        return std::nullopt;
    current = ports;
    goesTo = place;
    // A lone port takes both channels: with one port the index is min (1, 0) = 0, with two it is
    // 1.
    const auto second = ports[std::min<size_t> (1, ports.size() - 1)];
    client.redirectOutputs (PortChoice::parse ("--out", juce::String (PortChoice::literal (ports.front())) +
                                                            "," + PortChoice::literal (second)));
    return "the music goes on to " + place + " (" + juce::String (ports.front()) + ", " +
           juce::String (second) + ")";
}

std::pair<std::vector<std::string>, juce::String> FollowedOutput::choose (const LiveClient& client)
{
    unresolved = false;
    const auto& name = defaultOutput.nodeName();
    if (!name)
        return { hardwareOutputs (client, sink), "the sound hardware (no default output is set)" };
    if (*name == sink.getNodeName())
        return { hardwareOutputs (client, sink), "the sound hardware (the default output is this device)" };

    const auto graph = PipeWireGraph::read();
    std::vector<std::string> ports;
    const auto node = graph.nodeNamed (*name);
    if (node)
        for (const auto serial : graph.inputPortSerials (*node))
            if (auto port = client.portNamed (serial); !port.empty() && ports.size() < 2)
                ports.push_back (port);
    if (!ports.empty())
        return { ports, "the default output '" + juce::String (node->description) + "'" };

    // Its ports are not there yet, as when a device is just plugged in: look again at the next scan.
    unresolved = true;
    // Music already sent somewhere stays there; only a first choice falls back to the hardware.
    if (!current.empty())
        return {};
    return { hardwareOutputs (client, sink), "the sound hardware (the default output has no ports yet)" };
}
} // namespace vexil::cli
