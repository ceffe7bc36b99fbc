/*
 * Runs the real program against a JACK server started for each test and checks what a user or
 * another client would observe: its ports and connections, reported latency, sound, handling of
 * input lines, signals and a missing server. The sound tests play known material through the
 * program and demand exactly the samples that an in-process offline render of the same settings
 * gives. Within a test the server is declared first, so the program and the player are destroyed
 * while it still runs.
 */
#include "BufferSource.h"
#include "OfflineRenderer.h"
#include "ParameterArgs.h"
#include "PlayAndRecord.h"
#include "PrivateJackServer.h"
#include "SpawnedProgram.h"
#include "VexilProcessor.h"
#include "VoiceOverNoise.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

#include <unistd.h>

// `vexil live` as a user runs it, each test on its own JACK server.
namespace
{
using namespace std::chrono_literals;

constexpr int latency = 1024; // at 48 kHz

// vexil live on server, with the client name "vexil" unless args name another.
std::unique_ptr<SpawnedProgram> startLive (const PrivateJackServer& server,
                                           std::vector<std::string> args = {})
{
    // The caller's arguments end up behind the program and its subcommand, in their own order.
    args.insert (args.begin(), { VEXIL_PROGRAM, "live" });
    auto live = std::make_unique<SpawnedProgram> (args, server.environment());
    // Returns once the program has printed this text. A test that connects ports right away relies
    // on it.
    if (!live->waitForOutput ("Ctrl-C stops", 10s))
        throw std::runtime_error ("vexil live did not start: " + live->errors());
    return live;
}

// Half a second of noise with a buzzy voice over the middle of it: main left
// and right, then sidechain left and right.
juce::AudioBuffer<float> noiseAndVoice (float voiceLevel = 0.3f)
{
    juce::AudioBuffer<float> material (4, 24000);
    VoiceOverNoise source (48000.0);
    // Four parts of 6000 samples start at 0, 6000, 12000 and 18000. The voice is on in the second
    // and third, so it covers samples 6000 to 17999, while the source object carries on from part
    // to part.
    for (int start = 0; start < material.getNumSamples(); start += 6000)
    {
        // Refers to the memory of material rather than copying it, so fill writes into the result.
        juce::AudioBuffer<float> part (material.getArrayOfWritePointers(), 4, start, 6000);
        source.fill (part, start == 6000 || start == 12000 ? voiceLevel : 0.0f);
    }
    return material;
}

// Appends rendered blocks to a buffer owned by the caller, which must outlive the sink and have
// room for all samples written.
class BufferSink final : public vexil::cli::SampleSink
{
public:
    explicit BufferSink (juce::AudioBuffer<float>& b)
        : buffer (b)
    {
    }

    void write (const juce::AudioBuffer<float>& block, int startSample, int numSamples) override
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, written, block, ch, startSample, numSamples);
        written += numSamples;
    }

private:
    juce::AudioBuffer<float>& buffer;
    int written = 0;
};

// What `vexil render --keep-latency` makes of material with the processor so configured.
juce::AudioBuffer<float> renderedOffline (const juce::AudioBuffer<float>& material,
                                          const std::function<void (VexilProcessor&)>& configure)
{
    VexilProcessor processor;
    configure (processor);
    juce::AudioBuffer<float> main (2, material.getNumSamples()), sidechain (2, material.getNumSamples()),
        out (2, material.getNumSamples());
    // Material channels 0 and 1 become the main pair, and channels 2 and 3 become channels 0 and 1
    // of the sidechain pair.
    for (int ch = 0; ch < 2; ++ch)
    {
        main.copyFrom (ch, 0, material, ch, 0, material.getNumSamples());
        sidechain.copyFrom (ch, 0, material, ch + 2, 0, material.getNumSamples());
    }
    vexil::cli::BufferSource mainSource (main), sidechainSource (sidechain);
    BufferSink sink (out);
    vexil::cli::RenderOptions options;
    // The recording from the server includes the delay, so the render must keep it too or all
    // samples would be compared 1024 apart.
    options.keepLatency = true;
    vexil::cli::renderOffline (processor, mainSource, sidechainSource, material.getNumSamples(), 48000.0,
                               sink, options);
    return out;
}

// The first sample where the two differ, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Walks as many samples as a has, so b must be at least that long. Samples must be exactly
    // equal, and either channel can end the search.
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            if (!juce::exactlyEqual (a.getSample (ch, i), b.getSample (ch, i)))
                return i;
    return -1;
}

std::vector<std::string> connections (jack_client_t* client, const std::string& port)
{
    std::vector<std::string> names;
    // JACK gives null when nothing is connected, and the result is then an empty list, which the
    // unconnected case below expects.
    if (const char** list = jack_port_get_all_connections (client, jack_port_by_name (client, port.c_str())))
    {
        for (auto** p = list; *p != nullptr; ++p)
            names.emplace_back (*p);
        jack_free (list);
    }
    return names;
}

// One way to start the program and the graph that should result from it.
struct PortCase
{
    const char* what;
    std::vector<std::string> args;
    std::vector<std::vector<std::string>> connected; // main_1, main_2, sidechain_1, sidechain_2, out_1, out_2
    // Whether the program's output should contain a jack_connect command, as it should when it was
    // started without connections.
    bool printsExample;
};

class LivePorts : public testing::TestWithParam<PortCase>
{
};

// Looks at the program from a separate client: port names in order, direction, type and the exact
// connections of each port.
TEST_P (LivePorts, AreNamedAndConnectedAsAsked)
{
    const PrivateJackServer server (256);
    auto args = GetParam().args;
    // Appended after the case's own arguments, so that the ports checked here are called duck and
    // not vexil.
    args.insert (args.end(), { "--name", "duck" });
    const auto live = startLive (server, args);
    jack_client_t* probe = server.openClient ("probe");
    ASSERT_NE (probe, nullptr);

    // The order matters twice: the index also picks the entry of connected for the port.
    const std::vector<std::pair<std::string, unsigned long>> expected {
        { "duck:main_1", JackPortIsInput },      { "duck:main_2", JackPortIsInput },
        { "duck:sidechain_1", JackPortIsInput }, { "duck:sidechain_2", JackPortIsInput },
        { "duck:out_1", JackPortIsOutput },      { "duck:out_2", JackPortIsOutput },
    };
    std::vector<std::string> names;
    // The pattern is a regular expression anchored at the start, so ports of the system and of the
    // probe stay out. With no match the list is null, names stays empty and the size check fails.
    if (const char** list = jack_get_ports (probe, "^duck:", nullptr, 0))
    {
        for (auto** p = list; *p != nullptr; ++p)
            names.emplace_back (*p);
        jack_free (list);
    }
    // Stops here on a wrong number of ports, so an extra port fails the test as well as a lacking
    // one.
    ASSERT_EQ (names.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& [name, direction] = expected[i];
        auto* port = jack_port_by_name (probe, name.c_str());
        ASSERT_NE (port, nullptr) << name;
        EXPECT_TRUE ((jack_port_flags (port) & (int) direction) != 0) << name;
        EXPECT_STREQ (jack_port_type (port), JACK_DEFAULT_AUDIO_TYPE) << name;
        // Compares whole lists, so an unwanted extra connection fails as much as an absent one.
        EXPECT_EQ (connections (probe, name), GetParam().connected[i]) << name;
    }
    EXPECT_EQ (live->output().find ("jack_connect") != std::string::npos, GetParam().printsExample)
        << live->output();
    jack_client_close (probe);
}

// In the connected case a single sidechain source has to feed both sidechain inputs, and the space
// after the comma in the --out value must not become part of the port name.
INSTANTIATE_TEST_SUITE_P (Live, LivePorts,
                          testing::Values (PortCase { "unconnected", {}, { {}, {}, {}, {}, {}, {} }, true },
                                           PortCase { "connected",
                                                      { "--main", "system:capture_1,system:capture_2",
                                                        "--sidechain", "system:capture_2", "--out",
                                                        "system:playback_1, system:playback_2" },
                                                      { { "system:capture_1" },
                                                        { "system:capture_2" },
                                                        { "system:capture_2" },
                                                        { "system:capture_2" },
                                                        { "system:playback_1" },
                                                        { "system:playback_2" } },
                                                      false }),
                          [] (const auto& tested) { return std::string (tested.param.what); });

// Compares the latency ranges JACK holds for the program's ports with those of the system ports
// they are connected to, plus the processor's 1024 samples.
TEST (Live, ReportsItsLatencyToJack)
{
    const PrivateJackServer server (256);
    const auto live = startLive (server, { "--main", "system:capture_1,system:capture_2", "--out",
                                           "system:playback_1,system:playback_2" });
    jack_client_t* probe = server.openClient ("probe");
    ASSERT_NE (probe, nullptr);

    const auto range = [probe] (const char* port, jack_latency_callback_mode_t mode)
    {
        // Starts zeroed, and JACK fills in the smallest and largest latency for the mode asked
        // for.
        jack_latency_range_t r {};
        jack_port_get_latency_range (jack_port_by_name (probe, port), mode, &r);
        // JACK declares this struct packed, so its fields cannot bind to the references that the
        // pair's constructor takes. The braces make copies first.
        return std::pair<jack_nframes_t, jack_nframes_t> { jack_nframes_t { r.min },
                                                           jack_nframes_t { r.max } };
    };
    const auto plus = [] (std::pair<jack_nframes_t, jack_nframes_t> r, jack_nframes_t n) {
        return std::pair { r.first + n, r.second + n };
    };

    const auto captured = range ("system:capture_1", JackCaptureLatency);
    const auto played = range ("system:playback_1", JackPlaybackLatency);
    ASSERT_GT (captured.second, 0u); // the dummy driver has latency of its own, so a sum shows
    // JACK recomputes latencies after connections, a moment later.
    for (int i = 0; i < 100 && range ("vexil:out_1", JackCaptureLatency) != plus (captured, latency); ++i)
        std::this_thread::sleep_for (20ms);

    // Capture latency adds up along the signal: what arrives at the main inputs, plus the
    // program's own delay, shows at its outputs.
    EXPECT_EQ (range ("vexil:out_1", JackCaptureLatency), plus (captured, latency));
    EXPECT_EQ (range ("vexil:out_2", JackCaptureLatency),
               plus (range ("system:capture_2", JackCaptureLatency), latency));
    // Playback latency adds up the other way, from the outputs back to the inputs. The sidechain
    // is not connected in this test, yet it must report the same sum, as its sound too would leave
    // through the outputs.
    EXPECT_EQ (range ("vexil:main_1", JackPlaybackLatency), plus (played, latency));
    EXPECT_EQ (range ("vexil:sidechain_2", JackPlaybackLatency), plus (played, latency));
    jack_client_close (probe);
}

// Plays the material through the running program and expects it to match the offline render bit
// for bit, then makes sure that the processing did something.
TEST (Live, OutputEqualsTheOfflineRender)
{
    const PrivateJackServer server (256);
    const auto live = startLive (server, { "--preset", "deep", "--set", "lo=150", "--quiet" });
    const auto material = noiseAndVoice();
    // The player keeps a reference to the material, so the material is declared before it and
    // destroyed after it.
    PlayAndRecord loop (server, material);
    loop.connectTo ("vexil");

    const auto recorded = loop.run();
    const auto expected = renderedOffline (material,
                                           [] (VexilProcessor& p)
                                           {
                                               // The preset goes first and the single setting
                                               // second, so that lo ends up at 150 whatever the
                                               // preset holds for it.
                                               vexil::cli::applyPreset (p.apvts, "deep");
                                               vexil::cli::applySetting (p.apvts, "lo=150");
                                           });
    EXPECT_EQ (firstDifference (recorded, expected), -1);
    // and the voice ducks the noise, so this compares more than two delayed copies of the input
    juce::AudioBuffer<float> removed (1, 12000);
    // Takes the 12000 samples with voice from the first main channel and subtracts the output 1024
    // samples later, that is 7024 to 19023. A mere delayed copy would leave zero, while the check
    // asks for more than a tenth of the input's level.
    removed.copyFrom (0, 0, material, 0, 6000, 12000);
    removed.addFrom (0, 0, expected, 0, 6000 + latency, 12000, -1.0f);
    EXPECT_GT (removed.getRMSLevel (0, 0, 12000), 0.1f * material.getRMSLevel (0, 6000, 12000));
}

// Changes the server's period while the program is running and connected, and expects the same
// sound afterwards.
TEST (Live, PreparesAgainWhenThePeriodChanges)
{
    const PrivateJackServer server (256);
    const auto live = startLive (server, { "--quiet" });
    const auto material = noiseAndVoice();
    // Rendered once for both rounds, since the result must not depend on the period.
    const auto expected = renderedOffline (material, [] (VexilProcessor&) {});
    PlayAndRecord loop (server, material);
    loop.connectTo ("vexil");
    jack_client_t* control = server.openClient ("control");
    ASSERT_NE (control, nullptr);

    // The server starts at 256, so each of the two values is a real change, one down and one up.
    for (const int period : { 128, 1024 })
    {
        ASSERT_EQ (jack_set_buffer_size (control, (jack_nframes_t) period), 0);
        // The program announces the new period in its output, and recording before that could
        // catch it halfway through the change.
        ASSERT_TRUE (live->waitForOutput (std::to_string (period) + "-frame periods", 5s)) << live->output();
        EXPECT_EQ (firstDifference (loop.run(), expected), -1) << period << "-frame periods";
    }
    jack_client_close (control);
}

// Sends a bad value, an empty line and a setting with spaces around it, then ends the input. The
// setting must take effect, the bad value must be reported, and the program must go on.
TEST (Live, TakesParameterLinesOnItsInputAndOutlivesItsEnd)
{
    const PrivateJackServer server (256);
    const auto live = startLive (server, { "--quiet" });
    live->write ("amt=loud\n\n  out=-12  \n");
    // The program now reads the end of its input, which must not make it quit.
    live->closeInput();
    std::this_thread::sleep_for (300ms); // the output gain glides to its new value

    const auto material = noiseAndVoice();
    PlayAndRecord loop (server, material);
    loop.connectTo ("vexil");
    // Applies nothing for amt, so the comparison also proves that the rejected line left the
    // parameter alone.
    const auto expected =
        renderedOffline (material, [] (VexilProcessor& p) { vexil::cli::applySetting (p.apvts, "out=-12"); });
    EXPECT_EQ (firstDifference (loop.run(), expected), -1);
    EXPECT_NE (live->errors().find ("'loud'"), std::string::npos) << live->errors();
    // An empty result after no waiting means that the program is still running.
    EXPECT_FALSE (live->waitForExit (0ms).has_value());
}

class LiveSignals : public testing::TestWithParam<int>
{
};

// The program must end by itself with code 0 within a second, and its ports must be gone from the
// server.
TEST_P (LiveSignals, LeaveTheGraphAndExitCleanly)
{
    const PrivateJackServer server (256);
    const auto live = startLive (server);
    live->signal (GetParam());
    // If the second runs out, the result is empty, which does not equal 0 either, so a hanging
    // program fails here too.
    EXPECT_EQ (live->waitForExit (1s), 0) << live->errors();

    jack_client_t* probe = server.openClient ("probe");
    ASSERT_NE (probe, nullptr);
    EXPECT_EQ (jack_port_by_name (probe, "vexil:out_1"), nullptr);
    jack_client_close (probe);
}

INSTANTIATE_TEST_SUITE_P (Live, LiveSignals, testing::Values (SIGINT, SIGTERM));

// Points the program at a server name made from this process's id, under which no server was
// started, and forbids JACK to start one.
TEST (Live, SaysHowToStartAServerWhenNoneRuns)
{
    SpawnedProgram live (
        { VEXIL_PROGRAM, "live" },
        { "JACK_DEFAULT_SERVER=vexil-test-none-" + std::to_string (getpid()), "JACK_NO_START_SERVER=1" });
    const auto code = live.waitForExit (5s);
    // A program that waits for a server instead of giving up fails here, before its code is read.
    ASSERT_TRUE (code.has_value());
    EXPECT_EQ (*code, 1);
    // The message has to mention both the PipeWire way and the plain jackd way.
    for (const char* word : { "no JACK server", "PipeWire", "pw-jack", "jackd" })
        EXPECT_NE (live.errors().find (word), std::string::npos) << word << " in: " << live.errors();
}
} // namespace
