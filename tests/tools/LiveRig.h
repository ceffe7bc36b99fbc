#pragma once

#include "PlayAndRecord.h"
#include "PrivateServer.h"
#include "SpawnedProgram.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VexilProcessor;

// What the tests of `vexil live` share: the program on a private server, the
// material they play and what the offline render makes of it.
namespace live
{
constexpr int latency = 1024; // at 44.1 and 48 kHz

// vexil live on server, with the client name "vexil" unless args name another;
// waits for it to say it runs unless told what else to wait for on its output.
std::unique_ptr<SpawnedProgram> start (const PrivateServer& server, std::vector<std::string> args = {},
                                       const std::string& startedWhen = "Ctrl-C stops");

// Noise with a buzzy voice over the middle half: main left and right, then
// sidechain left and right, at 48 kHz.
juce::AudioBuffer<float> noiseAndVoice (int length = 24000, float voiceLevel = 0.3f);

// What `vexil render --keep-latency` makes of material with the processor so configured.
juce::AudioBuffer<float> renderedOffline (const juce::AudioBuffer<float>& material,
                                          const std::function<void (VexilProcessor&)>& configure,
                                          double rate = 48000.0);

// The first sample where the channels the two share differ, over the shorter length, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// The first output sample of take, of those recorded before a test client
// lost a period on its own, that differs from what the offline render makes of
// what the client was given, or -1; says what the test clients lost on the
// way, and where the output differs after such a loss.
int firstDifferenceFromRender (const PlayAndRecord::Take& take,
                               const std::function<void (VexilProcessor&)>& configure, double rate = 48000.0);

// Polls condition until it holds (true) or timeout has passed (false).
bool within (std::chrono::milliseconds timeout, const std::function<bool()>& condition);

// The ports connected to port, as seen by client.
std::vector<std::string> connections (jack_client_t* client, const std::string& port);

// An output device on a PipeWire server as a sound card's is (its playback
// ports count as the hardware's), for as long as the program lives.
std::unique_ptr<SpawnedProgram> outputDevice (const PrivateServer& server, const std::string& nodeName,
                                              const std::string& description);

// A client that looks at the graph, kept while the looking goes on: a client
// opened and closed at every look, beside the test's players in one process,
// once deadlocked jackd 1.9.21's client library.
class Probe final
{
public:
    explicit Probe (const PrivateServer& server); // throws if the server refuses it
    ~Probe();

    Probe (const Probe&) = delete;
    Probe& operator= (const Probe&) = delete;

    bool hasPort (const std::string& name) const;
    bool connected (const std::string& from, const std::string& to) const;

private:
    jack_client_t* client = nullptr;
};

// Whether from is connected to to within timeout (at once with 0).
bool connectedWithin (const PrivateServer& server, const std::string& from, const std::string& to,
                      std::chrono::milliseconds timeout);

// A client with ports of its own, as a player or a sound card offers them.
class Ports final
{
public:
    Ports (const PrivateServer& server, const std::string& clientName,
           const std::vector<std::string>& outputs, const std::vector<std::string>& inputs = {});
    ~Ports();

    Ports (const Ports&) = delete;
    Ports& operator= (const Ports&) = delete;

    jack_client_t* get() const { return client; }

private:
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> silent;
};
} // namespace live
