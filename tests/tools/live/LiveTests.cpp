/*
 * Runs the real `vexil live` program and watches it from outside: through a second JACK client,
 * its error and output text, its exit code, and audio played into it and recorded back. The tests
 * that need a server create it first, then start the program on it, and only then open the probe
 * client or the play-and-record loop. The audio tests compare the take with a render by the same
 * processor under the same settings, and demand that no sample differs. Everything asynchronous is
 * polled with a generous deadline rather than slept for.
 */
#include "LiveRig.h"
#include "PlayAndRecord.h"
#include "VexilProcessor.h"
#include "common/ParameterArgs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <unistd.h>

// `vexil live` as a user runs it, each test on its own server: jackd, or
// PipeWire when the binary runs through pw-jack with VEXIL_TEST_SERVER=pipewire.
namespace
{
using namespace std::chrono_literals;
using live::latency;

struct PortCase
{
    const char* what;
    std::vector<std::string> args;
    // Entry i belongs to entry i of the list `expected` in the test, which indexes this one
    // without a check, so each case needs all six. An empty entry means that port must have no
    // connection, not that it goes unchecked.
    std::vector<std::vector<std::string>> connected; // main_1, main_2, sidechain_1, sidechain_2, out_1, out_2
    // Whether the output must contain a `jack_connect` example; true just for the case that asks
    // for no connection.
    bool printsExample;
};

class LivePorts : public testing::TestWithParam<PortCase>
{
};

TEST_P (LivePorts, AreNamedAndConnectedAsAsked)
{
    const PrivateServer server (256);
    const live::Ports card (server, "card", { "capture_1", "capture_2" }, { "playback_1", "playback_2" });
    const live::Ports mic (server, "mic", { "capture_FL", "capture_FR" });
    auto args = GetParam().args;
    // Other tests here find the ports under "vexil:", so a different name shows that the option
    // reaches the client.
    args.insert (args.end(), { "--name", "duck" });
    const auto program = live::start (server, args);
    jack_client_t* probe = server.openClient ("probe");
    ASSERT_NE (probe, nullptr);

    const std::vector<std::pair<std::string, unsigned long>> expected {
        { "duck:main_1", JackPortIsInput },      { "duck:main_2", JackPortIsInput },
        { "duck:sidechain_1", JackPortIsInput }, { "duck:sidechain_2", JackPortIsInput },
        { "duck:out_1", JackPortIsOutput },      { "duck:out_2", JackPortIsOutput },
    };
    // jack_get_ports gives null rather than an empty list when nothing matches, which here becomes
    // an empty vector. The names are copied before the list is freed, since they belong to it.
    const auto ports = [probe]
    {
        std::vector<std::string> names;
        if (const char** list = jack_get_ports (probe, "^duck:", nullptr, 0))
        {
            for (auto** p = list; *p != nullptr; ++p)
                names.emplace_back (*p);
            jack_free (list);
        }
        return names;
    };
    // The ports come once the client runs, and the connections once it has looked at the graph.
    const auto asAsked = [&]
    {
        // Until all six ports exist there is nothing to compare, so the count comes first and the
        // poll simply tries again.
        if (ports().size() != expected.size())
            return false;
        for (size_t i = 0; i < expected.size(); ++i)
            if (live::connections (probe, expected[i].first) != GetParam().connected[i])
                return false;
        return true;
    };
    // Only an EXPECT, so that after a timeout the loop below can still name the port that is
    // wrong.
    EXPECT_TRUE (live::within (20s, asAsked)) << program->errors();
    ASSERT_EQ (ports().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& [name, direction] = expected[i];
        auto* port = jack_port_by_name (probe, name.c_str());
        ASSERT_NE (port, nullptr) << name;
        // A port may carry further flags besides its direction, so the bit is masked out instead
        // of comparing the whole value.
        EXPECT_TRUE ((jack_port_flags (port) & (int) direction) != 0) << name;
        EXPECT_STREQ (jack_port_type (port), JACK_DEFAULT_AUDIO_TYPE) << name;
        EXPECT_EQ (live::connections (probe, name), GetParam().connected[i]) << name;
    }
    EXPECT_EQ (program->output().find ("jack_connect") != std::string::npos, GetParam().printsExample)
        << program->output();
    jack_client_close (probe);
}

// The cases also fix how a list is read. A single name feeds both channels: "card:capture_2"
// reaches sidechain_1 and sidechain_2. The space after the comma in "card:playback_1,
// card:playback_2" is ignored. Direction counts as well as the name: "card:*_2" fits both
// capture_2 and playback_2, yet main_2 may be connected to capture_2 alone.
INSTANTIATE_TEST_SUITE_P (
    Live, LivePorts,
    testing::Values (PortCase { "unconnected", {}, { {}, {}, {}, {}, {}, {} }, true },
                     PortCase { "named",
                                { "--main", "card:capture_1,card:capture_2", "--sidechain", "card:capture_2",
                                  "--out", "card:playback_1, card:playback_2" },
                                { { "card:capture_1" },
                                  { "card:capture_2" },
                                  { "card:capture_2" },
                                  { "card:capture_2" },
                                  { "card:playback_1" },
                                  { "card:playback_2" } },
                                false },
                     // One pattern: each client's first port feeds the first channel, its second the second.
                     PortCase { "patterns",
                                { "--main", "c?rd:capture_*", "--sidechain", "mic:*_FL", "--out",
                                  "card:playback_[12]" },
                                { { "card:capture_1" },
                                  { "card:capture_2" },
                                  { "mic:capture_FL" },
                                  { "mic:capture_FL" },
                                  { "card:playback_1" },
                                  { "card:playback_2" } },
                                false },
                     PortCase { "a pattern for each channel",
                                { "--main", "*:capture_FR,card:*_2" },
                                { { "mic:capture_FR" }, { "card:capture_2" }, {}, {}, {}, {} },
                                false }),
    [] (const auto& tested)
    {
        auto name = std::string (tested.param.what);
        // GoogleTest accepts only letters, digits and underscores in these names, so "a pattern
        // for each channel" becomes "a_pattern_for_each_channel". Two cases must not end up with
        // the same name.
        std::replace (name.begin(), name.end(), ' ', '_');
        return name;
    });

struct RefusedCase
{
    std::vector<std::string> args;
    const char* says;
};

// These are command lines that must fail on their own account, so no server is created for them
// and libjack is told not to launch one.
TEST (Live, RefusesPortsThatCanNeverBeAndOptionsThatClash)
{
    const RefusedCase cases[] = {
        { { "--main", "card:capture_[12" }, "'['" },
        { { "--sidechain", "capture_1" }, "client:port" },
        { { "--out", "a:b,c:d,e:f" }, "one or two" },
        { { "--sink", "--main", "a:b" }, "no --main" },
        { { "--config", "no-such-file.conf" }, "no config file" },
    };
    for (const auto& c : cases)
    {
        auto args = c.args;
        args.insert (args.begin(), { VEXIL_PROGRAM, "live" });
        SpawnedProgram program (args, { "JACK_NO_START_SERVER=1" });
        EXPECT_EQ (program.waitForExit (20s), 1) << c.says;
        // Exit code 1 is also what a missing server gives, so the wording is what proves that the
        // option itself was refused.
        EXPECT_NE (program.errors().find (c.says), std::string::npos) << program.errors();
    }
}

TEST (Live, ReportsItsLatencyToTheServer)
{
    if (PrivateServer::isPipeWire())
        GTEST_SKIP() << "a port's own latency is set by its client under PipeWire; the dummy driver has none";
    const PrivateServer server (256);
    const auto program = live::start (server, { "--main", "system:capture_1,system:capture_2", "--out",
                                                "system:playback_1,system:playback_2" });
    jack_client_t* probe = server.openClient ("probe");
    ASSERT_NE (probe, nullptr);

    // Reads a port's latency as a (min, max) pair, which unlike JACK's own struct can be compared
    // and printed by the test macros.
    const auto range = [probe] (const char* port, jack_latency_callback_mode_t mode)
    {
        jack_latency_range_t r {};
        jack_port_get_latency_range (jack_port_by_name (probe, port), mode, &r);
        // JACK declares this struct packed, and the pair's forwarding constructor cannot bind
        // references to packed members; the braces hand it copies.
        return std::pair<jack_nframes_t, jack_nframes_t> { jack_nframes_t { r.min },
                                                           jack_nframes_t { r.max } };
    };
    // Both ends move by the same amount: (256, 512) plus 100 gives (356, 612).
    const auto plus = [] (std::pair<jack_nframes_t, jack_nframes_t> r, jack_nframes_t n) {
        return std::pair { r.first + n, r.second + n };
    };

    const auto captured = range ("system:capture_1", JackCaptureLatency);
    const auto played = range ("system:playback_1", JackPlaybackLatency);
    ASSERT_GT (captured.second, 0u); // the dummy driver has latency of its own, so a sum shows
    const auto reported = [&]
    {
        return std::array { range ("vexil:out_1", JackCaptureLatency),
                            range ("vexil:out_2", JackCaptureLatency),
                            range ("vexil:main_1", JackPlaybackLatency),
                            range ("vexil:sidechain_2", JackPlaybackLatency) };
    };
    // Capture latency adds up downstream, so each output reports that of its source plus the
    // program's own. Playback latency adds up upstream, so the inputs report that of the outputs'
    // destination plus the same amount. That holds for sidechain_2 too, though nothing is
    // connected to it.
    const std::array expected { plus (captured, latency),
                                plus (range ("system:capture_2", JackCaptureLatency), latency),
                                plus (played, latency), plus (played, latency) };
    // JACK recomputes latencies after the connections, port by port.
    live::within (20s, [&] { return reported() == expected; });
    // The wait's result is dropped on purpose: this comparison decides, and on a timeout it prints
    // both sets of figures.
    EXPECT_EQ (reported(), expected);
    jack_client_close (probe);
}

TEST (Live, OutputEqualsTheOfflineRender)
{
    const PrivateServer server (256);
    const auto material = live::noiseAndVoice();
    const auto configure = [] (VexilProcessor& p)
    {
        // The preset goes first so that lo=150 stands whatever the preset puts there. The command
        // line below must ask for the same two things, or the comparison fails.
        vexil::cli::applyPreset (p.apvts, "deep");
        vexil::cli::applySetting (p.apvts, "lo=150");
    };
    const auto expected = live::renderedOffline (material, configure);
    const auto program = live::start (server, { "--preset", "deep", "--set", "lo=150", "--quiet" });
    PlayAndRecord loop (server, material);
    loop.connectTo ("vexil");
    const auto take = loop.run();
    // -1 stands for no difference; anything else is the position of the first one.
    EXPECT_EQ (live::firstDifferenceFromRender (take, configure), -1);
    // and the voice ducks the noise, so this compares more than two delayed copies of the input
    juce::AudioBuffer<float> removed (1, 12000);
    // The input from frame 6000 minus the output from 6000 + latency leaves what the processor
    // took away. A mere delay would leave zero; the limit asks for more than a tenth of the
    // input's level.
    removed.copyFrom (0, 0, material, 0, 6000, 12000);
    removed.addFrom (0, 0, expected, 0, 6000 + latency, 12000, -1.0f);
    EXPECT_GT (removed.getRMSLevel (0, 0, 12000), 0.1f * material.getRMSLevel (0, 6000, 12000));
}

TEST (Live, CarriesOnUnchangedWhileThePeriodChanges)
{
    // As on a desktop where another program asks for another latency while
    // music plays: in real time, where a busy machine can make a test client
    // lose a period (the take says so, and compares what vexil was given).
    PrivateServer server (256);
    const auto material = live::noiseAndVoice (96000);
    const auto program = live::start (server, { "--quiet" });
    PlayAndRecord loop (server, material);
    loop.connectTo ("vexil");
    loop.start();
    // The period goes from 256 up to 1024 a quarter of the way through the 96000 frames, then down
    // to 128 at frame 60000, so both directions are met with audio still to come.
    for (const auto& [at, period] : { std::pair { 24000, 1024 }, std::pair { 60000, 128 } })
    {
        const int from = at; // Clang 14's lambdas cannot capture a structured binding
        ASSERT_TRUE (live::within (30s, [&] { return loop.playedSoFar() >= from; }));
        server.setPeriod (period);
        // Waiting for the announcement keeps the second change from overtaking the first. It has
        // to appear in spite of --quiet.
        EXPECT_TRUE (program->waitForErrors ("now " + std::to_string (period) + "-frame periods", 20s))
            << program->errors();
    }
    const auto take = loop.finish();
    EXPECT_EQ (program->errors().find ("prepared again"), std::string::npos) << program->errors();
    // The comparison covers only frames marked as known. Without this floor of 48000 of the 96000,
    // a take with nearly everything lost could pass having compared almost nothing.
    EXPECT_GE (std::count (take.known.begin(), take.known.end(), true), material.getNumSamples() / 2);
    EXPECT_EQ (live::firstDifferenceFromRender (take, [] (VexilProcessor&) {}), -1);
}

TEST (Live, TakesParameterLinesOnItsInputSaysWhatTheyDidAndOutlivesItsEnd)
{
    const PrivateServer server (256);
    const auto program = live::start (server, { "--quiet" });
    // One bad value, one blank line, one value with spaces around it and off the parameter's step,
    // then a good one. Neither of the first two may stop the reading of the rest.
    program->write ("amt=loud\n\n  out=-11.96  \namt=9\n");
    program->closeInput();
    // The lines are answered in order, so once the last one's reply is there the earlier ones have
    // been dealt with and the recording can begin.
    ASSERT_TRUE (program->waitForErrors ("amt = 9.0 dB", 20s)) << program->errors();

    const auto material = live::noiseAndVoice();
    PlayAndRecord loop (server, material);
    loop.connectTo ("vexil");
    loop.letRun (24000); // the output gain glides to its new value
    const auto take = loop.run();
    EXPECT_EQ (live::firstDifferenceFromRender (take,
                                                [] (VexilProcessor& p)
                                                {
                                                    // The render is given -12, not the -11.96 that was
                                                    // typed, because the snapped value is what must be
                                                    // heard.
                                                    vexil::cli::applySetting (p.apvts, "out=-12");
                                                    vexil::cli::applySetting (p.apvts, "amt=9");
                                                }),
               -1);
    for (const char* said : { "'loud'", "out = -12.0 dB" }) // the value snapped to the parameter's steps
        EXPECT_NE (program->errors().find (said), std::string::npos) << program->errors();
    // A wait of zero only asks whether the program has ended. No value means it still runs, long
    // after its input was closed.
    EXPECT_FALSE (program->waitForExit (0ms).has_value());
}

class LiveSignals : public testing::TestWithParam<int>
{
};

TEST_P (LiveSignals, LeaveTheGraphAndExitCleanly)
{
    const PrivateServer server (256);
    const auto program = live::start (server);
    program->signal (GetParam());
    // A process killed by the signal's default action would not exit with 0, so this shows that
    // the signal was handled, and within a second.
    EXPECT_EQ (program->waitForExit (1s), 0) << program->errors();

    // The probe is opened after the exit, so it also shows that the server outlived its client.
    jack_client_t* probe = server.openClient ("probe");
    ASSERT_NE (probe, nullptr);
    EXPECT_EQ (jack_port_by_name (probe, "vexil:out_1"), nullptr);
    jack_client_close (probe);
}

INSTANTIATE_TEST_SUITE_P (Live, LiveSignals, testing::Values (SIGINT, SIGTERM));

TEST (Live, SaysHowToStartAServerWhenNoneRuns)
{
    // The process id makes it unlikely that a server of this name exists. Both variables are set
    // because the program's JACK library may be jackd's or PipeWire's, and each looks for its
    // server in its own way.
    const auto none = "vexil-test-none-" + std::to_string (getpid());
    SpawnedProgram program (
        { VEXIL_PROGRAM, "live" },
        { "JACK_DEFAULT_SERVER=" + none, "PIPEWIRE_REMOTE=" + none, "JACK_NO_START_SERVER=1" });
    const auto code = program.waitForExit (20s);
    // Stops here on a timeout, since the next line dereferences the result.
    ASSERT_TRUE (code.has_value());
    EXPECT_EQ (*code, 1);
    for (const char* word : { "no JACK server", "PipeWire", "pw-jack", "jackd" })
        EXPECT_NE (program.errors().find (word), std::string::npos) << word << " in: " << program.errors();
}
} // namespace
