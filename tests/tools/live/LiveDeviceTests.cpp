/*
 * Starts the vexil program against a private PipeWire server and watches it from outside: through
 * JACK ports, a dump of the graph, its exit code and its standard error. The graph changes in its
 * own time, so most checks poll for up to 20 seconds, and those that look just once come after a
 * wait that has already shown the state they depend on.
 */
#include "LiveRig.h"
#include "live/PipeWireGraph.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

// The output device `vexil live --sink` makes on PipeWire: a name the desktop
// can remember, and the music sent on to the default output as it changes.
namespace
{
using namespace std::chrono_literals;
using vexil::cli::PipeWireGraph;

class LiveDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running, so the tests below can count on
        // PipeWire.
        if (!PrivateServer::isPipeWire())
            GTEST_SKIP() << "the device takes PipeWire";
    }
};

// Looks the node up by its description in a dump of the whole graph. The result is empty if
// pw-dump fails or takes over 20 seconds, or if no node matches.
std::string nodeNameOf (const PrivateServer& server, const std::string& description)
{
    SpawnedProgram dump ({ "pw-dump" }, server.environment());
    if (dump.waitForExit (20s) != 0)
        return {};
    const auto node = PipeWireGraph::parse (dump.output()).nodeDescribed (description);
    return node ? node->name : std::string {};
}

TEST_F (LiveDevice, KeepsItsNameFromRunToRunAndIsNotMadeTwice)
{
    const PrivateServer server (256);
    const live::Ports speakers (server, "speakers", {}, { "playback_FL", "playback_FR" });
    const live::Probe probe (server);
    std::string firstName;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run + 1));
        const auto program =
            live::start (server, { "--sink", "Test Music", "--out", "speakers:*", "--quiet" });
        // The node can be looked up only once the device exists, and its monitor port shows that.
        ASSERT_TRUE (live::within (20s, [&] { return probe.hasPort ("Test Music:monitor_FL"); }));
        const auto name = nodeNameOf (server, "Test Music");
        EXPECT_EQ (name, "vexil.test-music");
        if (run == 0)
        {
            firstName = name;
            // A client name of its own leaves the device's name as the only clash.
            SpawnedProgram twin ({ VEXIL_PROGRAM, "live", "--name", "twin", "--sink", "Test Music" },
                                 server.environment());
            EXPECT_EQ (twin.waitForExit (20s), 1);
            EXPECT_NE (twin.errors().find ("there is an output device named 'Test Music' already"),
                       std::string::npos)
                << twin.errors();
            EXPECT_FALSE (program->waitForExit (0ms).has_value()) << "the first one ended too";
        }
        // In the first run this compares the name with itself; the second run is the real check.
        EXPECT_EQ (name, firstName);
        program->signal (SIGTERM);
        EXPECT_EQ (program->waitForExit (1s), 0) << program->errors();
        // The server outlives the loop, so a device left over here would make the next run be
        // refused like the twin.
        EXPECT_TRUE (live::within (20s, [&] { return !probe.hasPort ("Test Music:monitor_FL"); }));
    }
}

TEST_F (LiveDevice, SendsTheMusicToTheDefaultOutputAndFollowsIt)
{
    PrivateServer server (256);
    // A sound card, and headphones that a desktop would offer beside it.
    const auto card = live::outputDevice (server, "alsa_output.card", "Card");
    const live::Ports headphones (server, "headphones", {}, { "playback_FL", "playback_FR" });

    // Where no default is named, the music goes to the sound hardware.
    const auto program = live::start (server, { "--sink", "Test Music", "--quiet" });
    const live::Probe probe (server);
    const auto connected = [&probe] (const char* from, const char* to) { return probe.connected (from, to); };
    EXPECT_TRUE (live::within (20s, [&] { return connected ("vexil:out_2", "Card:playback_FR"); }))
        << program->errors();
    // No time is allowed here: the message must be there by the time the connection is seen.
    EXPECT_TRUE (program->waitForErrors ("the music goes on to the sound hardware", 0ms))
        << program->errors();

    server.setDefaultOutput ("headphones");
    // Taken after pw-metadata has ended, so the tool's own running time is not counted.
    const auto switched = std::chrono::steady_clock::now();
    // True only when both channels have arrived and the left one has let go of the card, so music
    // going to both places does not count as moved.
    const auto moved = [&]
    {
        return connected ("vexil:out_1", "headphones:playback_FL") &&
               connected ("vexil:out_2", "headphones:playback_FR") &&
               !connected ("vexil:out_1", "Card:playback_FL");
    };
    EXPECT_TRUE (live::within (20s, moved)) << program->errors();
    std::cerr << "note: the music followed the default output in "
              << std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() -
                                                                        switched)
                     .count()
              << " ms\n";
    EXPECT_TRUE (program->waitForErrors ("the music goes on to the default output 'headphones'", 20s))
        << program->errors();

    // Made the default itself, the device sends the music to the hardware rather than to itself.
    server.setDefaultOutput ("vexil.test-music");
    EXPECT_TRUE (live::within (20s, [&] { return connected ("vexil:out_1", "Card:playback_FL"); }))
        << program->errors();
    // One look is enough, since the link to the card shows that the new default has been acted on.
    EXPECT_FALSE (connected ("vexil:out_1", "Test Music:playback_FL"));
}
} // namespace
