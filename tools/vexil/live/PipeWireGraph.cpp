/*
 * Takes a snapshot of PipeWire's nodes and ports from the JSON that pw-dump prints, and answers
 * look-ups in it. read() runs the program and parse() sorts the objects into two lists, which the
 * queries search from the front, returning copies. A snapshot does not follow later changes, so
 * the present state takes another read().
 */
#include "PipeWireGraph.h"

#include "CompanionProgram.h"
#include "common/CliError.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace vexil::cli
{
PipeWireGraph PipeWireGraph::parse (const std::string& json)
{
    PipeWireGraph graph;
    // Text that is not valid JSON parses to a void value, which is no array either, so it too ends
    // in an empty graph.
    const auto objects = juce::JSON::parse (juce::String::fromUTF8 (json.data(), (int) json.size()));
    if (!objects.isArray())
        return graph;
    for (const auto& object : *objects.getArray())
    {
        const auto type = object.getProperty ("type", {}).toString();
        const auto props = object.getProperty ("info", {}).getProperty ("props", {});
        // Goes through 64 bits so that a value above 2147483647, such as 3000000000, survives. A
        // missing key gives 0.
        const auto number = [&props] (const char* key)
        { return (std::uint32_t) (juce::int64) props.getProperty (key, 0); };
        const auto text = [&props] (const char* key)
        { return props.getProperty (key, {}).toString().toStdString(); };
        // A node's id stands on the object itself, while a port names its node in its properties;
        // inputPortSerials() matches the two.
        if (type == "PipeWire:Interface:Node")
            graph.nodes.push_back ({ (std::uint32_t) (juce::int64) object.getProperty ("id", 0),
                                     text ("node.name"), text ("node.description") });
        else if (type == "PipeWire:Interface:Port")
            graph.ports.push_back ({ number ("node.id"), number ("port.id"), number ("object.serial"),
                                     text ("port.direction") == "in" });
    }
    return graph;
}

PipeWireGraph PipeWireGraph::read()
{
    // A CliError from running pw-dump gives an empty graph, which callers cannot tell from a
    // server without nodes.
    try
    {
        CompanionProgram dump ({ "pw-dump" }, { .output = true }, "Debian: pipewire-bin");
        return parse (dump.readAll (5000));
    }
    catch (const CliError&)
    {
        return {};
    }
}

std::optional<PipeWireGraph::Node> PipeWireGraph::nodeNamed (const std::string& name) const
{
    const auto found =
        std::find_if (nodes.begin(), nodes.end(), [&] (const Node& n) { return n.name == name; });
    return found != nodes.end() ? std::optional (*found) : std::nullopt;
}

// The first exact match wins. Nodes without a description hold an empty one, so an empty search
// finds the first of those.
std::optional<PipeWireGraph::Node> PipeWireGraph::nodeDescribed (const std::string& description) const
{
    const auto found = std::find_if (nodes.begin(), nodes.end(),
                                     [&] (const Node& n) { return n.description == description; });
    return found != nodes.end() ? std::optional (*found) : std::nullopt;
}

std::vector<std::uint32_t> PipeWireGraph::inputPortSerials (const Node& node) const
{
    std::vector<Port> inputs;
    std::copy_if (ports.begin(), ports.end(), std::back_inserter (inputs),
                  [&] (const Port& p) { return p.node == node.id && p.input; });
    // The dump's order is not relied on: index 1 with serial 90 listed before index 0 with serial
    // 95 gives 95, 90.
    std::sort (inputs.begin(), inputs.end(), [] (const Port& a, const Port& b) { return a.index < b.index; });
    std::vector<std::uint32_t> serials;
    for (const auto& p : inputs)
        serials.push_back (p.serial);
    return serials;
}
} // namespace vexil::cli
