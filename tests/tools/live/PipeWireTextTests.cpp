/*
 * Checks, with fixed text and no server, how descriptions become node names, how a line from
 * pw-metadata is understood and how a pw-dump listing is searched. The functions under test are
 * called directly, so a failure points at the parsing and not at the audio system.
 */
#include "live/DefaultOutput.h"
#include "live/PipeWireGraph.h"
#include "live/PipeWireSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// What vexil live reads from PipeWire's own tools, and the names it gives.
namespace
{
using vexil::cli::DefaultOutput;
using vexil::cli::PipeWireGraph;
using vexil::cli::PipeWireSink;

// ASCII letters are lowered and each run of anything else becomes one hyphen, with none left at
// the ends. In "Musique élevée" the space and the first é together give one hyphen and the inner é
// another: "musique-lev-e".
TEST (PipeWireText, NamesADeviceTheSameForTheSameDescription)
{
    const std::pair<const char*, const char*> cases[] = {
        { "ZK Vexil (music)", "vexil.zk-vexil-music" },
        { "  Music -- for OBS!  ", "vexil.music-for-obs" },
        { "Musique élevée", "vexil.musique-lev-e" },
    };
    for (const auto& [description, name] : cases)
        EXPECT_EQ (PipeWireSink::nodeNameFor (description), name) << description;
    // Nothing of it ASCII: a hash of its bytes, the same each time.
    const auto cyrillic = PipeWireSink::nodeNameFor ("Музыка");
    EXPECT_TRUE (testing::Matches (testing::MatchesRegex ("vexil\\.[0-9a-f]{8}")) (cyrillic)) << cyrillic;
    EXPECT_EQ (PipeWireSink::nodeNameFor ("Музыка"), cyrillic);
    // Another description must give another hash, or two devices would share a name.
    EXPECT_NE (PipeWireSink::nodeNameFor ("Мюзик"), cyrillic);
}

TEST (PipeWireText, ReadsTheDefaultOutputFromPwMetadata)
{
    using Said = std::optional<std::optional<std::string>>;
    // The result has three states. An empty outer optional means the line does not concern the
    // default output; an empty inner one means there is no default now, as after a removal or an
    // unreadable value; otherwise it holds the name. The second case has a quote and " type:"
    // inside the name, so the value cannot be cut at the first quote. Only id 0 and the sink key
    // count.
    const std::pair<const char*, Said> cases[] = {
        { "update: id:0 key:'default.audio.sink' value:'{ \"name\": "
          "\"alsa_output.pci-0000_00_1f.3.analog-stereo\" }' "
          "type:'Spa:String:JSON'",
          std::optional<std::string> { "alsa_output.pci-0000_00_1f.3.analog-stereo" } },
        { "update: id:0 key:'default.audio.sink' value:'{\"name\":\"it's ' type: odd\"}' "
          "type:'Spa:String:JSON'",
          std::optional<std::string> { "it's ' type: odd" } },
        { "remove: id:0 key:'default.audio.sink'", std::optional<std::string> {} },
        { "remove: id:0 all keys", std::optional<std::string> {} },
        { "update: id:0 key:'default.audio.sink' value:'not json' type:'Spa:String:JSON'",
          std::optional<std::string> {} },
        { "update: id:0 key:'default.audio.source' value:'{ \"name\": \"mic\" }' type:'Spa:String:JSON'",
          std::nullopt },
        { "update: id:42 key:'default.audio.sink' value:'{ \"name\": \"x\" }' type:'Spa:String:JSON'",
          std::nullopt },
        { "Found \"default\" metadata 31", std::nullopt },
    };
    for (const auto& [line, said] : cases)
        EXPECT_EQ (DefaultOutput::readLine (line), said) << line;
}

TEST (PipeWireText, FindsADevicesPlaybackPortsInPwDump)
{
    // Trimmed from pw-dump on a desktop: a sound card's sink and its ports, out of order.
    const char* dump = R"([
      { "id": 0, "type": "PipeWire:Interface:Core", "info": { "props": { "core.name": "pipewire-0" } } },
      { "id": 52, "type": "PipeWire:Interface:Node",
        "info": { "props": { "node.name": "alsa_output.usb-headset", "node.description": "USB Headset",
                             "media.class": "Audio/Sink" } } },
      { "id": 60, "type": "PipeWire:Interface:Port",
        "info": { "props": { "node.id": 52, "port.id": 1, "object.serial": 611, "port.direction": "in" } } },
      { "id": 61, "type": "PipeWire:Interface:Port",
        "info": { "props": { "node.id": 52, "port.id": 0, "object.serial": 610, "port.direction": "in" } } },
      { "id": 62, "type": "PipeWire:Interface:Port",
        "info": { "props": { "node.id": 52, "port.id": 0, "object.serial": 612, "port.direction": "out",
                             "port.monitor": true } } },
      { "id": 70, "type": "PipeWire:Interface:Node", "info": { "props": { "node.name": "other" } } },
      { "id": 71, "type": "PipeWire:Interface:Port",
        "info": { "props": { "node.id": 70, "port.id": 0, "object.serial": 700, "port.direction": "in" } } }
    ])";
    const auto graph = PipeWireGraph::parse (dump);
    const auto headset = graph.nodeNamed ("alsa_output.usb-headset");
    ASSERT_TRUE (headset.has_value());
    EXPECT_EQ (headset->description, "USB Headset");
    // The order is that of port.id, not of the dump: port 1 (serial 611) is listed before port 0
    // (serial 610). Serial 612 is left out as an output, and 700 because it belongs to another
    // node.
    EXPECT_EQ (graph.inputPortSerials (*headset), (std::vector<std::uint32_t> { 610, 611 }));
    EXPECT_EQ (graph.nodeDescribed ("USB Headset")->id, 52u);
    // Names and descriptions are looked up separately; one must not be found as the other.
    EXPECT_FALSE (graph.nodeNamed ("USB Headset").has_value());

    // Empty, cut-off or non-JSON text, and JSON that is not an array, must give a graph in which
    // nothing is found, without throwing.
    for (const char* unreadable : { "", "{}", "[ { \"type\": ", "pw-dump: cannot connect" })
        EXPECT_FALSE (PipeWireGraph::parse (unreadable).nodeNamed ("other").has_value()) << unreadable;
}
} // namespace
