/*
 * Starts the vexil program on a private server and works out what its live output should have
 * been. noiseAndVoice makes the material, start launches the program, and
 * firstDifferenceFromRender takes a finished PlayAndRecord take, renders the input recorded in it
 * through a processor of its own and compares the two for exact equality. Probe and the functions
 * around it look at the server's graph by polling, since ports and connections appear some time
 * after they are asked for. Setup that fails throws, while a difference comes back as a sample
 * index.
 */
#include "LiveRig.h"

#include "VexilProcessor.h"
#include "VoiceOverNoise.h"
#include "render/OfflineRenderer.h"
#include "render/audio/BufferSource.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace live
{
namespace
{
// Lays the renderer's blocks end to end in a buffer it only refers to. The buffer must outlive the
// sink and have room for all the samples the render will write.
class BufferSink final : public vexil::cli::SampleSink
{
public:
    explicit BufferSink (juce::AudioBuffer<float>& b)
        : buffer (b)
    {
    }

    void write (const juce::AudioBuffer<float>& block, int startSample, int numSamples) override
    {
        // The buffer's channel count decides what is copied, so a block needs at least as many
        // channels.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, written, block, ch, startSample, numSamples);
        // Moved on only after the loop, as all channels of a block go to the same position.
        written += numSamples;
    }

private:
    juce::AudioBuffer<float>& buffer;
    int written = 0;
};
} // namespace

std::unique_ptr<SpawnedProgram> start (const PrivateServer& server, std::vector<std::string> args,
                                       const std::string& startedWhen)
{
    // The caller's arguments follow the program and its subcommand, so they read as options of
    // live.
    args.insert (args.begin(), { VEXIL_PROGRAM, "live" });
    auto program = std::make_unique<SpawnedProgram> (args, server.environment());
    // The text may also come on the error stream, which is looked at only after the wait on the
    // output has failed, and then with no further waiting.
    if (!program->waitForOutput (startedWhen, std::chrono::seconds (30)) &&
        !program->waitForErrors (startedWhen, std::chrono::milliseconds (0)))
        throw std::runtime_error ("vexil live did not start: " + program->errors());
    return program;
}

juce::AudioBuffer<float> noiseAndVoice (int length, float voiceLevel)
{
    juce::AudioBuffer<float> material (4, length);
    VoiceOverNoise source (48000.0);
    // With the default 24000 samples a quarter is 6000, so the parts are 0 to 6000 without voice,
    // 6000 to 18000 with it and 18000 to 24000 without. Below 4 samples the quarter is 0 and a
    // single silent-voiced part covers everything.
    const int quarter = length / 4;
    for (int start = 0; start < length;)
    {
        const int end = start < quarter ? quarter : start < 3 * quarter ? 3 * quarter : length;
        // The part refers to material's own memory, so filling it writes in place. One source
        // fills all parts, which keeps the noise sequence and the voice's phase running across the
        // joins.
        juce::AudioBuffer<float> part (material.getArrayOfWritePointers(), 4, start, end - start);
        source.fill (part, start >= quarter && start < 3 * quarter ? voiceLevel : 0.0f);
        start = end;
    }
    return material;
}

juce::AudioBuffer<float> renderedOffline (const juce::AudioBuffer<float>& material,
                                          const std::function<void (VexilProcessor&)>& configure, double rate)
{
    VexilProcessor processor;
    configure (processor);
    const int length = material.getNumSamples();
    juce::AudioBuffer<float> main (2, length), sidechain (2, length), out (2, length);
    for (int ch = 0; ch < 2; ++ch)
    {
        // Expects the channel order of noiseAndVoice: 0 and 1 become the main input, 2 and 3 the
        // sidechain.
        main.copyFrom (ch, 0, material, ch, 0, length);
        sidechain.copyFrom (ch, 0, material, ch + 2, 0, length);
    }
    vexil::cli::BufferSource mainSource (main), sidechainSource (sidechain);
    BufferSink sink (out);
    vexil::cli::RenderOptions options;
    // The delay stays in the output, as it does in a live recording, so equal indices can be
    // compared without a shift.
    options.keepLatency = true;
    vexil::cli::renderOffline (processor, mainSource, sidechainSource, length, rate, sink, options);
    return out;
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const int channels = std::min (a.getNumChannels(), b.getNumChannels());
    // Samples form the outer loop, so the result is the earliest difference in any shared channel,
    // not the first one of channel 0.
    for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int ch = 0; ch < channels; ++ch)
            if (!juce::exactlyEqual (a.getSample (ch, i), b.getSample (ch, i)))
                return i;
    return -1;
}

int firstDifferenceFromRender (const PlayAndRecord::Take& take,
                               const std::function<void (VexilProcessor&)>& configure, double rate)
{
    for (const auto& loss : take.losses)
        std::cerr << "note: " << loss << "\n";
    if (take.certainUntil < take.output.getNumSamples())
        std::cerr << "note: judged up to sample " << take.certainUntil << " of "
                  << take.output.getNumSamples() << "\n";
    // All of the given input is rendered, also where the output is unknown, because what the
    // processor heard there can shape its later output.
    const auto expected = renderedOffline (take.given, configure, rate);
    for (int i = 0; i < take.output.getNumSamples(); ++i)
        for (int ch = 0; ch < 2 && take.known[(size_t) i]; ++ch)
            if (!juce::exactlyEqual (take.output.getSample (ch, i), expected.getSample (ch, i)))
            {
                // With certainUntil at 4096, a difference at sample 3000 is returned, while a
                // first one at 5000 is only noted and counts as no difference.
                if (i < take.certainUntil)
                    return i;
                std::cerr << "note: after a test client lost a period the output differs from sample " << i
                          << " on; what met in vexil's periods there cannot be told, so it is not judged\n";
                return -1;
            }
    return -1;
}

bool within (std::chrono::milliseconds timeout, const std::function<bool()>& condition)
{
    // The condition is tried before the clock is read, so it gets one look even with a timeout of
    // 0.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return true;
}

std::vector<std::string> connections (jack_client_t* client, const std::string& port)
{
    std::vector<std::string> names;
    // JACK returns null rather than an empty list when nothing is connected. The names are copied
    // because the list has to be given back with jack_free.
    if (const char** list = jack_port_get_all_connections (client, jack_port_by_name (client, port.c_str())))
    {
        for (auto** p = list; *p != nullptr; ++p)
            names.emplace_back (*p);
        jack_free (list);
    }
    return names;
}

std::unique_ptr<SpawnedProgram> outputDevice (const PrivateServer& server, const std::string& nodeName,
                                              const std::string& description)
{
    auto device =
        std::make_unique<SpawnedProgram> (std::vector<std::string> { "pw-cli" }, server.environment());
    // The newline ends the command for pw-cli. Both names go between quotes as they are, so
    // neither may contain a double quote.
    device->write ("create-node adapter { factory.name = support.null-audio-sink node.name = \"" + nodeName +
                   "\" node.description = \"" + description +
                   "\" media.class = Audio/Sink audio.position = [ FL FR ]"
                   " adapter.auto-port-config = { mode = dsp monitor = false position = preserve } }\n");
    const Probe probe (server);
    // The ports are looked up under the node's description, not its nodeName.
    if (!within (std::chrono::seconds (30), [&] { return probe.hasPort (description + ":playback_FL"); }))
        throw std::runtime_error ("the output device " + description + " did not appear");
    return device;
}

Probe::Probe (const PrivateServer& server)
    : client (server.openClient ("probe"))
{
    if (client == nullptr)
        throw std::runtime_error ("the server refused a client to look at the graph");
}

Probe::~Probe()
{
    jack_client_close (client);
}

bool Probe::hasPort (const std::string& name) const
{
    return jack_port_by_name (client, name.c_str()) != nullptr;
}

bool Probe::connected (const std::string& from, const std::string& to) const
{
    const auto list = connections (client, from);
    return std::find (list.begin(), list.end(), to) != list.end();
}

bool connectedWithin (const PrivateServer& server, const std::string& from, const std::string& to,
                      std::chrono::milliseconds timeout)
{
    const Probe probe (server);
    return within (timeout, [&] { return probe.connected (from, to); });
}

Ports::Ports (const PrivateServer& server, const std::string& clientName,
              const std::vector<std::string>& outputs, const std::vector<std::string>& inputs)
{
    jack_status_t status {};
    client = server.openClient (clientName.c_str(), &status);
    if (client == nullptr)
        throw std::runtime_error ("cannot open the client " + clientName + " (JACK status " +
                                  std::to_string ((int) status) + ")");
    // Each list of names is paired with the direction its ports are registered in.
    for (const auto& [names, flags] :
         { std::pair { outputs, JackPortIsOutput }, std::pair { inputs, JackPortIsInput } })
        for (const auto& name : names)
        {
            auto* port = jack_port_register (client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);
            if (port == nullptr)
                throw std::runtime_error ("cannot register " + clientName + ":" + name);
            // Only outputs are kept for the callback to fill; input buffers belong to whoever
            // feeds them. The list is complete before the client is activated, so it does not
            // change while the callback reads it.
            if (flags == JackPortIsOutput)
                silent.push_back (port);
        }
    // Silence, period by period, as a paused player plays.
    jack_set_process_callback (
        client,
        [] (jack_nframes_t frames, void* self) -> int
        {
            for (auto* port : static_cast<Ports*> (self)->silent)
                std::fill_n (static_cast<float*> (jack_port_get_buffer (port, frames)), frames, 0.0f);
            return 0;
        },
        this);
    if (jack_activate (client) != 0)
        throw std::runtime_error ("cannot activate " + clientName);
}

Ports::~Ports()
{
    // Closing the client ends the callbacks before the list of ports they use is destroyed.
    jack_client_close (client);
}
} // namespace live
