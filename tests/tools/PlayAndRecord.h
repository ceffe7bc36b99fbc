#pragma once

#include "PrivateServer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Plays four channels (main left and right, sidechain left and right) into a
// client's inputs and records, period by period, the client's two outputs
// beside what reached its inputs in the same period: player and recorder are
// two clients with the client under test between them, so JACK runs it after
// the one and before the other in every period.
class PlayAndRecord final
{
public:
    PlayAndRecord (const PrivateServer& server, const juce::AudioBuffer<float>& material);
    ~PlayAndRecord();

    PlayAndRecord (const PlayAndRecord&) = delete;
    PlayAndRecord& operator= (const PlayAndRecord&) = delete;

    // Wires the player to client's main_1 .. sidechain_2 and its out_1, out_2 to the recorder.
    void connectTo (const std::string& client);
    // Wires the player's four channels to inputs and outputs to the recorder,
    // which also records the four ports the client's inputs are fed from
    // (the player's own unless a device sits between), and waits until the
    // server has made every connection and run the graph with them.
    void connect (const std::array<std::string, 4>& inputs, const std::array<std::string, 2>& outputs,
                  const std::optional<std::array<std::string, 4>>& feeds = std::nullopt);

    struct Take
    {
        juce::AudioBuffer<float> given;  // what reached the client's four inputs, sample by sample
        juce::AudioBuffer<float> output; // what it gave back for it
        std::vector<bool> known;         // output samples that were recorded
        std::vector<std::string> losses; // periods a test client lost, and what was done about them
        // Up to here the test clients' frame clocks ran on without a gap (but
        // for changes of period), so the output is what the client made of
        // given. After a gap it is compared again, but a client of the graph
        // may have run a period that another missed, so what met in the client's
        // periods can no longer be told for sure.
        int certainUntil = 0;
    };

    // Lets the graph run at least this many frames, playing silence.
    void letRun (int frames);

    // Plays the material once. On jackd in freewheel mode, where the server
    // waits for every client in every period, so none can lose one. Under
    // PipeWire's JACK layer (0.3.65) the test clients' frame clocks ran apart in
    // freewheel mode, as if the graph ran on two drivers, so the take there is
    // a real-time one, which compares what the client was given.
    Take run (std::chrono::milliseconds timeout = std::chrono::seconds (30));

    // A real-time take in two halves, so that the server can be changed while
    // it plays. A period a test client loses shows as a jump of its frame
    // clock: what the client under test was given then is taken from the
    // other test client where that one ran, and outputs not recorded are not known.
    void start();
    Take finish (std::chrono::milliseconds timeout = std::chrono::seconds (30));
    // Samples played so far by the running start().
    int playedSoFar() const { return playedCount.load(); }

private:
    struct Period
    {
        jack_nframes_t frame = 0, frames = 0;
        int at = 0; // the player: the material it played from; the recorder: where it recorded
    };

    void play (jack_nframes_t frames);
    void record (jack_nframes_t frames);
    void waitForLinks (int playerLinks, int recorderLinks);
    void setFreewheel (bool on);
    Take assemble() const;

    const juce::AudioBuffer<float> material;
    const bool freewheelHolds;
    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* playPorts[4] {};
    jack_port_t* tapPorts[4] {};
    jack_port_t* recordPorts[2] {};

    std::atomic<bool> armed { false }, started { false }, done { false }, freewheeling { false };
    std::atomic<jack_nframes_t> startFrame { 0 };
    std::atomic<int> playerLinksMade { 0 }, recorderLinksMade { 0 };
    std::atomic<int> playerPeriods { 0 }, recorderPeriods { 0 };
    std::atomic<std::int64_t> playerFrames { 0 };

    // The player's thread only, once started; read once done.
    int played = 0;
    std::vector<Period> playerLog;
    std::atomic<int> playerLogged { 0 };
    std::atomic<int> playedCount { 0 };

    // The recorder's thread only, once started; read once done.
    juce::AudioBuffer<float> taps, outputs; // preallocated with a period's room to spare
    int recorded = 0;
    std::vector<Period> recorderLog;
    std::atomic<int> recorderLogged { 0 };
};
