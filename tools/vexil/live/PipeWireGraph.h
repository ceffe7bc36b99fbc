#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexil::cli
{
// The nodes and ports of a PipeWire graph as PipeWire's pw-dump lists them,
// enough to find a device by its node name and to tell what JACK calls its ports.
class PipeWireGraph final
{
public:
    struct Node
    {
        std::uint32_t id = 0;
        std::string name, description;
    };

    // Reads pw-dump's JSON; what it cannot read counts as an empty graph.
    static PipeWireGraph parse (const std::string& json);
    // Asks the server this process reaches, through pw-dump; empty if that fails.
    static PipeWireGraph read();

    std::optional<Node> nodeNamed (const std::string& name) const;
    std::optional<Node> nodeDescribed (const std::string& description) const;
    // The serials (JACK's port ids) of node's inputs, its playback channels, in port order.
    std::vector<std::uint32_t> inputPortSerials (const Node& node) const;

private:
    struct Port
    {
        std::uint32_t node = 0, index = 0, serial = 0;
        bool input = false;
    };
    std::vector<Node> nodes;
    std::vector<Port> ports;
};
} // namespace vexil::cli
