/*
 * Runs the vexil program on a private server, changes the graph or the server under it, and checks
 * that it reconnects, carries on or ends as its options say. Connections are polled for, as they
 * are made in the program's own time. Where sound matters, PlayAndRecord sends material through
 * the running program and the take is compared with a VexilProcessor render, -1 meaning no
 * difference; the empty lambda leaves that processor as it is.
 */
#include "LiveRig.h"
#include "PlayAndRecord.h"
#include "VexilProcessor.h"

#include <gtest/gtest.h>

#include <thread>

// `vexil live` following a graph that changes under it: players that come
// later, a server that starts later, stops and comes back, a new sample rate,
// and on PipeWire the output device it makes for players.
namespace
{
using namespace std::chrono_literals;

using live::connectedWithin;

TEST (LiveGraph, ConnectsAPlayerThatStartsLaterAndAgainWhenItRestarts)
{
    const PrivateServer server (256);
    const auto program = live::start (server, { "--main", "Player*:output_*", "--quiet" });
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "started later" : "restarted");
        // Lives for one round only, so its ports vanish before the second round registers them
        // under the same names.
        const live::Ports player (server, "Player", { "output_FL", "output_FR" });
        EXPECT_TRUE (connectedWithin (server, "Player:output_FL", "vexil:main_1", 20s)) << program->errors();
        EXPECT_TRUE (connectedWithin (server, "Player:output_FR", "vexil:main_2", 20s)) << program->errors();
    }
    EXPECT_NE (program->errors().find ("connected Player:output_FR to vexil:main_2"), std::string::npos)
        << program->errors();
}

TEST (LiveGraph, LeavesAConnectionTakenAwayByHand)
{
    const PrivateServer server (256);
    const live::Ports player (server, "Player", { "output_FL", "output_FR" });
    const auto program = live::start (server, { "--main", "Player*:*", "--quiet" });
    ASSERT_TRUE (connectedWithin (server, "Player:output_FL", "vexil:main_1", 20s));
    // The player's client takes the link away, so to the program it is a change from outside.
    ASSERT_EQ (jack_disconnect (player.get(), "Player:output_FL", "vexil:main_1"), 0);
    // A player that comes next makes it look at the graph again.
    const live::Ports next (server, "Player2", { "output_FL", "output_FR" });
    // This link proves that the program has looked at the graph since the disconnect; without it
    // the check below could pass too early.
    ASSERT_TRUE (connectedWithin (server, "Player2:output_FL", "vexil:main_1", 20s)) << program->errors();
    EXPECT_FALSE (connectedWithin (server, "Player:output_FL", "vexil:main_1", 0ms));
}

TEST (LiveGraph, WaitsForAServerAndComesBackWhenItReturns)
{
    // Made and stopped at once to settle the server's name, so that the program can be given its
    // environment while no server runs.
    auto server = std::make_unique<PrivateServer> (256);
    const auto environment = server->environment();
    server->stop();

    auto args = std::vector<std::string> { VEXIL_PROGRAM, "live", "--wait", "--quiet", "--main", "Player:*" };
    SpawnedProgram program (args, environment);
    ASSERT_TRUE (program.waitForErrors ("waiting for a JACK or PipeWire server", 20s)) << program.errors();

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "started later" : "started again");
        server->start();
        // vexil's client first: jackd 1.9.21 can miss one client's arrival in another
        // that registers at the same moment, and then neither runs nor closes.
        const auto introductions = [&program]
        {
            // The output file keeps the text of earlier rounds, so finding the phrase is not
            // enough. Its occurrences are counted: one after the first start, two after the
            // second.
            const auto text = program.output();
            int count = 0;
            for (auto at = text.find ("Ctrl-C stops"); at != std::string::npos;
                 at = text.find ("Ctrl-C stops", at + 1))
                ++count;
            return count;
        };
        ASSERT_TRUE (live::within (20s, [&] { return introductions() == round + 1; })) << program.errors();
        {
            // This scope closes the player and the loop before the server is stopped below.
            const live::Ports player (*server, "Player", { "output_FL", "output_FR" });
            EXPECT_TRUE (connectedWithin (*server, "Player:output_FR", "vexil:main_2", 20s))
                << program.errors();
            PlayAndRecord loop (*server, live::noiseAndVoice());
            loop.connectTo ("vexil");
            EXPECT_EQ (live::firstDifferenceFromRender (loop.run(), [] (VexilProcessor&) {}), -1);
        }
        if (round == 0)
        {
            server->stop();
            EXPECT_TRUE (program.waitForErrors ("waiting for it to come back", 20s)) << program.errors();
        }
    }
    // The server is still up after the second round, and an empty result means the program is
    // still running.
    EXPECT_FALSE (program.waitForExit (0ms).has_value());
}

TEST (LiveGraph, EndsWithAClearMessageWhenTheServerStopsAndItWasNotToWait)
{
    PrivateServer server (256);
    const auto program = live::start (server, { "--quiet" });
    server.stop();
    // Without --wait the loss of the server ends the program by itself, with no signal sent.
    EXPECT_EQ (program->waitForExit (20s), 1);
    EXPECT_NE (program->errors().find ("server has stopped"), std::string::npos) << program->errors();
}

TEST (LiveGraph, PreparesAgainForANewSampleRateAndCarriesOn)
{
    PrivateServer server (256);
    // With jackd, setRate() restarts the server, and without --wait the program would end there.
    const auto program = live::start (server, { "--wait", "--quiet" });
    server.setRate (44100);
    // PipeWire changes the rate under its clients; jackd comes back at the new one.
    ASSERT_TRUE (live::within (
        20s,
        [&] { return program->waitForErrors ("44100 Hz", 0ms) || program->waitForOutput ("44100 Hz", 0ms); }))
        << program->errors();

    // Made only after the program has reported the new rate, so these clients join the server at
    // 44.1 kHz; the render is given the same rate.
    PlayAndRecord loop (server, live::noiseAndVoice());
    loop.connectTo ("vexil");
    EXPECT_EQ (live::firstDifferenceFromRender (
                   loop.run(), [] (VexilProcessor&) {}, 44100.0),
               -1);
}

TEST (LiveGraph, MakesAnOutputDeviceForPlayersOnPipeWire)
{
    if (!PrivateServer::isPipeWire())
    {
        // Without PipeWire it says so, and runs nothing.
        const PrivateServer server (256);
        // Spawned directly, as this program is expected to end by itself.
        SpawnedProgram program ({ VEXIL_PROGRAM, "live", "--sink" }, server.environment());
        EXPECT_EQ (program.waitForExit (20s), 1);
        EXPECT_NE (program.errors().find ("--sink needs PipeWire"), std::string::npos) << program.errors();
        return;
    }

    const PrivateServer server (256);
    const live::Ports speakers (server, "speakers", {}, { "playback_FL", "playback_FR" });
    auto program = live::start (
        server, { "--sink", "Test Music", "--sidechain", "mic:*", "--out", "speakers:*", "--quiet" });
    // A player picks the device; the voice comes from elsewhere.
    PlayAndRecord loop (server, live::noiseAndVoice());
    // loop.connect() waits only for the links it makes itself, so the program's own link from the
    // device has to be there first.
    ASSERT_TRUE (connectedWithin (server, "Test Music:monitor_FR", "vexil:main_2", 20s)) << program->errors();
    // The music passes through the device, so the recorder taps its monitor ports to get what the
    // program really received. The voice goes straight to the sidechain, so there it taps the
    // player's own ports 3 and 4.
    loop.connect (
        { "Test Music:playback_FL", "Test Music:playback_FR", "vexil:sidechain_1", "vexil:sidechain_2" },
        { "vexil:out_1", "vexil:out_2" },
        std::array<std::string, 4> { "Test Music:monitor_FL", "Test Music:monitor_FR", "player:play_3",
                                     "player:play_4" });
    EXPECT_EQ (live::firstDifferenceFromRender (loop.run(), [] (VexilProcessor&) {}), -1)
        << "the music did not arrive ducked at --out";

    program->signal (SIGTERM);
    EXPECT_EQ (program->waitForExit (1s), 0) << program->errors();
    // A separate client is needed to look, as the program has already ended; the port's lookup
    // gives null once the device is gone.
    jack_client_t* probe = server.openClient ("probe");
    ASSERT_NE (probe, nullptr);
    EXPECT_TRUE (
        live::within (20s, [probe] { return jack_port_by_name (probe, "Test Music:monitor_FL") == nullptr; }))
        << "the device outlived vexil";
    jack_client_close (probe);
}
} // namespace
