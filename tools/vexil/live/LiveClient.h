#pragma once

#include "PortChoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class VexilProcessor;

namespace vexil::cli
{
// The processor as a JACK client: ports main_1, main_2, sidechain_1,
// sidechain_2 in and out_1, out_2 out. The process callback runs the processor
// on the server's periods, whatever their size, and never allocates, locks or
// waits; only a change of sample rate marks the preparation stale, and the
// outputs carry silence until prepareIfStale() has prepared again on another thread.
class LiveClient final
{
public:
    // The largest period prepared for; a server's larger one is processed in pieces.
    static constexpr int largestPeriod = 8192;

    // No server to open a client on.
    struct NoServer : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    // Opens the client without ever starting a server and prepares processor
    // (parameters already set) for the server's rate. Throws NoServer when no
    // server is running, CliError when the client cannot be opened.
    LiveClient (VexilProcessor& processor, const juce::String& name);
    // Deactivates and closes the client. Its callbacks stop calling into
    // libjack first: PipeWire's can deadlock otherwise.
    ~LiveClient();

    LiveClient (const LiveClient&) = delete;
    LiveClient& operator= (const LiveClient&) = delete;

    void activate();

    // What to connect the inputs from and the outputs to; connectNewPorts()
    // makes the connections.
    struct Connection
    {
        std::string from, to;
        bool made; // or JACK refused it
    };
    struct Routing
    {
        std::optional<PortChoice> main, sidechain, out;
    };
    void follow (const Routing& routing);
    // Sends the outputs elsewhere: the connections made to the old choice go
    // (those made by hand stay) and the new ones are made by connectNewPorts().
    void redirectOutputs (const std::optional<PortChoice>& out);

    // Not the process thread: connects every port the routing names that has
    // not been connected since it appeared, and returns what it tried. A connection taken away by hand stays
    // away until one of its ports comes again.
    std::vector<Connection> connectNewPorts();
    // Ports have come or gone since the last connectNewPorts().
    bool graphHasChanged() const { return graphChanged.load(); }
    int getConnectionCount() const { return connectionCount; }
    bool hasPort (const std::string& name) const;
    // The full name of the port with JACK's id, or empty.
    std::string portNamed (jack_port_id_t id) const;
    // The sound hardware's playback ports, but those of the client named except.
    std::vector<std::string> physicalOutputs (const std::string& except) const;

    // Not the process thread: prepares again after a rate change, waiting for
    // a running period to finish. True when it did.
    bool prepareIfStale();
    // Not JACK's threads: reports the latency the server asked for since the
    // last call, where the server's own thread cannot (PipeWire).
    void reportAskedLatency();

    juce::String getClientName() const;
    juce::StringArray getInputNames() const;  // full names, main then sidechain
    juce::StringArray getOutputNames() const; // full names
    double getSampleRate() const { return preparedRate.load(); }
    int getPeriod() const { return period.load(); }
    int getLatency() const { return latency.load(); }
    bool serverHasGone() const { return serverGone.load(); }
    // The shared library that plays the part of libjack is PipeWire's.
    static bool isPipeWire();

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
    void processPiece (int offset, int frames, int periodFrames);
    void writeSilence (int frames);
    void prepare (double rate);
    void latencyAsked (jack_latency_callback_mode_t mode);
    void reportLatency (jack_latency_callback_mode_t mode);
    std::vector<std::string> portsThere (unsigned long flags) const; // but this client's
    bool isOwn (std::string_view port) const;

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
    std::atomic<int> period { 0 };
    std::atomic<int> latency { 0 };

    Routing routing;
    std::map<std::pair<std::string, std::string>, bool> attempted; // from, to: whether it connected
    std::mutex registeredLock; // JACK's notification thread adds, connectNewPorts() takes
    std::vector<jack_port_id_t> registered;
    int connectionCount = 0;
    std::atomic<bool> graphChanged { true };

    std::atomic<int> xruns { 0 };
    std::atomic<bool> serverGone { false };
    std::atomic<bool> closing { false }; // no more calls into libjack from its callbacks
    // PipeWire's JACK layer asks for latencies on its own thread while it holds a
    // lock that setting one takes again: there the asking is answered from another thread.
    const bool latencyFromOwnThread;
    std::atomic<unsigned> latencyModesAsked { 0 };
    std::atomic<std::uint64_t> busyNanos { 0 }, periodNanos { 0 };
    std::atomic<double> peakShare { 0.0 };
};
} // namespace vexil::cli
