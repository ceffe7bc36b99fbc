#pragma once

#include "PrivateServer.h"
#include "SpawnedProgram.h"

#include <juce_audio_basics/juce_audio_basics.h>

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

// The first sample where the two differ, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// The first sample where a recording differs from expected, or -1, recording
// up to three times (record starts vexil anew each time): on a busy machine a
// server can lose a period, which breaks one recording up, while a fault of
// vexil's shows every time.
int differenceOfCleanest (const std::function<juce::AudioBuffer<float>()>& record,
                          const juce::AudioBuffer<float>& expected);

// The ports connected to port, as seen by client.
std::vector<std::string> connections (jack_client_t* client, const std::string& port);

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
