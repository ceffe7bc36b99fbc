#include "LiveRig.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

// `vexil live` ends within a second of SIGTERM, with its ports and its device
// gone, whatever the graph is doing at that moment. A server that holds on to
// the client longer is left to remove it, and vexil says so and exits with 1.
namespace
{
using namespace std::chrono_literals;
using clock = std::chrono::steady_clock;

constexpr auto serverHeldOn = "has not let the client go in time";

// Checks that program, signalled then, ended in time and as it should. With
// the server stopped at the same moment, either end may show first.
void expectEndWithinASecond (SpawnedProgram& program, clock::time_point signalled, const std::string& what,
                             bool serverStoppedToo = false)
{
    const auto code = program.waitForExit (
        std::chrono::duration_cast<std::chrono::milliseconds> (signalled + 1s - clock::now()));
    ASSERT_TRUE (code.has_value()) << what << " did not end within a second: " << program.errors();
    const auto said = [&program] (const char* text)
    { return program.errors().find (text) != std::string::npos; };
    if (*code == 1 && said (serverHeldOn))
        std::cerr << "note: " << what << ": the server held on to the client; vexil left it behind\n";
    else if (*code == 1 && serverStoppedToo && said ("the JACK server has stopped"))
        std::cerr << "note: " << what << ": the server's end showed before the signal\n";
    else
        EXPECT_EQ (*code, 0) << what << ": " << program.errors();
}

void stopWithinASecond (SpawnedProgram& program, const std::string& what)
{
    const auto signalled = clock::now();
    program.signal (SIGTERM);
    expectEndWithinASecond (program, signalled, what);
}

bool gone (const PrivateServer& server, const std::string& port)
{
    const live::Probe probe (server);
    return live::within (20s, [&] { return !probe.hasPort (port); });
}

// The sequence that once hung it under PipeWire, on a fresh server each round:
// a player changes the period and leaves, a second instance connects a client
// that comes and goes, a third makes a device and is stopped at once, then the
// other two are stopped together with the server.
TEST (LiveExit, WithinASecondThroughAGraphThatKeepsChanging)
{
    if (!PrivateServer::isPipeWire())
        GTEST_SKIP() << "the device takes PipeWire";
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round + 1));
        PrivateServer server (256);
        const auto first = live::start (server, { "--quiet" });
        {
            const live::Ports player (server, "player", { "out_1", "out_2" });
            ASSERT_EQ (jack_connect (player.get(), "player:out_1", "vexil:main_1"), 0);
            ASSERT_EQ (jack_connect (player.get(), "player:out_2", "vexil:main_2"), 0);
            for (const int period : { 1024, 512 })
            {
                ASSERT_EQ (jack_set_buffer_size (player.get(), (jack_nframes_t) period), 0);
                EXPECT_TRUE (first->waitForErrors ("now " + std::to_string (period) + "-frame periods", 20s))
                    << first->errors();
            }
        }
        const auto second =
            live::start (server, { "--name", "vx2", "--sidechain", "latecomer:*", "--quiet" });
        {
            const live::Ports latecomer (server, "latecomer", { "out_1", "out_2" });
            EXPECT_TRUE (second->waitForErrors ("connected latecomer:out_2 to vx2:sidechain_2", 20s))
                << second->errors();
        }
        const auto fourth = live::start (server, { "--name", "vx4", "--sink", "Round Music", "--quiet" });
        {
            const live::Probe probe (server);
            ASSERT_TRUE (live::within (20s, [&] { return probe.hasPort ("Round Music:monitor_FL"); }));
        }
        stopWithinASecond (*fourth, "the instance with a device");
        EXPECT_TRUE (gone (server, "Round Music:monitor_FL")) << "the device outlived vexil";

        const auto signalled = clock::now();
        first->signal (SIGTERM);
        second->signal (SIGTERM);
        server.stop();
        expectEndWithinASecond (*first, signalled, "the first instance", true);
        expectEndWithinASecond (*second, signalled, "the second instance", true);
    }
}

TEST (LiveExit, WithinASecondWhileThePeriodChanges)
{
    PrivateServer server (256);
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round + 1));
        const auto program = live::start (server, { "--quiet" });
        const live::Ports player (server, "player", { "out_1", "out_2" });
        ASSERT_EQ (jack_connect (player.get(), "player:out_1", "vexil:main_1"), 0);
        server.setPeriod (round % 2 == 0 ? 1024 : 256);
        stopWithinASecond (*program, "vexil live");
        EXPECT_TRUE (gone (server, "vexil:out_1"));
    }
}

TEST (LiveExit, WithinASecondWhilePlayersConnect)
{
    const PrivateServer server (256);
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round + 1));
        const auto program =
            live::start (server, { "--main", "Player*:*", "--sidechain", "Player*:*", "--quiet" });
        const live::Ports player (server, "Player", { "output_FL", "output_FR" });
        stopWithinASecond (*program, "vexil live");
        EXPECT_TRUE (gone (server, "vexil:out_1"));
    }
}
} // namespace
