#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>

class VexilProcessor;

namespace vexil::cli
{
// The processor as a JACK client: ports main_1, main_2, sidechain_1,
// sidechain_2 in and out_1, out_2 out. The process callback runs the processor
// on the server's periods and never allocates, locks or waits; a change of
// sample rate or period size only marks the preparation stale, and the outputs
// carry silence until prepareIfStale() has prepared again on another thread.
class LiveClient final
{
public:
    // Opens the client without ever starting a server and prepares processor
    // (parameters already set) for the server's rate and period. Throws
    // CliError when no server is running or the client cannot be opened.
    LiveClient (VexilProcessor& processor, const juce::String& name);
    // Deactivates and closes the client.
    ~LiveClient();

    LiveClient (const LiveClient&) = delete;
    LiveClient& operator= (const LiveClient&) = delete;

    void activate();

    // Connects the inputs from, or the outputs to, one or two other ports: one
    // port serves both channels. Throws CliError naming a port that fails.
    void connectMain (const juce::StringArray& sources);
    void connectSidechain (const juce::StringArray& sources);
    void connectOut (const juce::StringArray& destinations);

    // Not the process thread: prepares again after a rate or period change,
    // waiting for a running period to finish. True when it did.
    bool prepareIfStale();

    juce::String getClientName() const;
    juce::StringArray getInputNames() const;  // full names, main then sidechain
    juce::StringArray getOutputNames() const; // full names
    double getSampleRate() const { return preparedRate.load(); }
    int getPeriod() const { return preparedPeriod.load(); }
    int getLatency() const { return latency.load(); }
    bool serverHasGone() const { return serverGone.load(); }

    struct Status
    {
        float sidechainDb = -120.0f, reductionDb = 0.0f;
        int xruns = 0;
        double periodShare = 0.0,
               peakPeriodShare = 0.0; // of each period spent processing, since the last call
    };
    Status takeStatus();

private:
    enum State : int
    {
        idle,      // prepared, between periods
        running,   // a period is being processed
        preparing, // another thread is preparing
    };

    static int process (jack_nframes_t frames, void* self);
    void processPeriod (int frames);
    void writeSilence (int frames);
    void prepare (double rate, int period);
    void reportLatency (jack_latency_callback_mode_t mode);
    void connect (jack_port_t* port, const juce::String& other, bool into);

    VexilProcessor& processor;
    jack_client_t* client = nullptr;
    std::array<jack_port_t*, 4> inputs {}; // main_1, main_2, sidechain_1, sidechain_2
    std::array<jack_port_t*, 2> outputs {};
    bool active = false;

    juce::AudioBuffer<float> block; // the four inputs; the processor writes the outputs into the first two
    juce::MidiBuffer midi;

    std::atomic<int> state { preparing };
    std::atomic<bool> stale { false };
    std::atomic<double> preparedRate { 0.0 }, wantedRate { 0.0 };
    std::atomic<int> preparedPeriod { 0 }, wantedPeriod { 0 };
    std::atomic<int> latency { 0 };

    std::atomic<int> xruns { 0 };
    std::atomic<bool> serverGone { false };
    std::atomic<std::uint64_t> busyNanos { 0 }, periodNanos { 0 };
    std::atomic<double> peakShare { 0.0 };
};
} // namespace vexil::cli
