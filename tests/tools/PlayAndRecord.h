#pragma once

#include "PrivateServer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>

// Plays four channels (main left and right, sidechain left and right) into a
// client's inputs and records its two outputs, from the same period on. Player
// and recorder are two clients, so JACK runs the client under test between
// them within each period: recorded sample i is its output for played sample i.
class PlayAndRecord final
{
public:
    PlayAndRecord (const PrivateServer& server, const juce::AudioBuffer<float>& material);
    ~PlayAndRecord();

    PlayAndRecord (const PlayAndRecord&) = delete;
    PlayAndRecord& operator= (const PlayAndRecord&) = delete;

    // Wires the player to client's main_1 .. sidechain_2 and its out_1, out_2 to the recorder.
    void connectTo (const std::string& client);
    // Wires the player's four channels to inputs and outputs to the recorder.
    void connect (const std::array<std::string, 4>& inputs, const std::array<std::string, 2>& outputs);

    // Plays the material once from the next period on and returns as many samples of the outputs.
    juce::AudioBuffer<float> run (std::chrono::milliseconds timeout = std::chrono::seconds (10));

    // run() in two halves, so that the server can be changed while it plays.
    void start();
    juce::AudioBuffer<float> finish (std::chrono::milliseconds timeout = std::chrono::seconds (10));
    // Samples played so far by the running start().
    int playedSoFar() const { return playedCount.load(); }

private:
    void play (int frames);
    void record (int frames);

    const juce::AudioBuffer<float>& material;
    juce::AudioBuffer<float> recording;
    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* playPorts[4] {};
    jack_port_t* recordPorts[2] {};

    std::atomic<bool> armed { false }, started { false }, done { false };
    std::atomic<jack_nframes_t> startFrame { 0 };
    int played = 0; // the player's thread only
    std::atomic<int> playedCount { 0 };
    int recorded = 0; // the recorder's thread only, once started
};
