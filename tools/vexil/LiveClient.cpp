/*
 * Runs an audio processor on a JACK server's periods and keeps it prepared as the server's rate or
 * period changes. The constructor opens the client, registers ports, prepares and installs
 * callbacks; activate() starts the periods, and connections come after that. The atomic state is
 * the handover between threads: whoever moves it from idle may run or prepare the processor and
 * touch block, and puts it back to idle afterwards. JACK's callbacks record a wanted rate or
 * period and raise stale; processPeriod() then gives silence until prepareIfStale(), polled from
 * another thread, has caught up.
 */
#include "LiveClient.h"

#include "CliError.h"
#include "VexilProcessor.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace vexil::cli
{
namespace
{
// These types are shared with the process thread, where an atomic built on a hidden lock could
// make a period wait for another thread.
static_assert (std::atomic<int>::is_always_lock_free && std::atomic<double>::is_always_lock_free &&
               std::atomic<std::uint64_t>::is_always_lock_free);

// The order is the index order of inputs: 0 and 1 are the main pair, 2 and 3 the sidechain. The
// connect methods and reportLatency() rely on it.
constexpr const char* inputPortNames[] = { "main_1", "main_2", "sidechain_1", "sidechain_2" };
constexpr const char* outputPortNames[] = { "out_1", "out_2" };

void ignoreMessage (const char*) {}

void printMessage (const char* message)
{
    std::fprintf (stderr, "jack: %s\n", message);
}

juce::String noServerMessage()
{
    return "no JACK server is running. 'vexil live' is a JACK client: on a PipeWire desktop, "
           "install PipeWire's JACK layer (Debian: pipewire-jack) and start it as 'pw-jack vexil live'; "
           "with JACK, start the server first (qjackctl, or for example 'jackd -d alsa -r 48000 -p 256')";
}

// Measured on the steady clock, so a change of the wall clock cannot distort the load figures.
std::uint64_t nanosSince (std::chrono::steady_clock::time_point start)
{
    return (std::uint64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now() - start)
        .count();
}
} // namespace

LiveClient::LiveClient (VexilProcessor& p, const juce::String& name)
    : processor (p)
{
    // libjack reports a missing server at length; the message below says it once.
    jack_set_error_function (ignoreMessage);
    // Info messages stay off for good, while errors are printed again once the open attempt is
    // over.
    jack_set_info_function (ignoreMessage);
    jack_status_t status {};
    client = jack_client_open (name.toRawUTF8(), JackNoStartServer, &status);
    jack_set_error_function (printMessage);
    if (client == nullptr)
    {
        if ((status & JackServerFailed) != 0)
            throw CliError (noServerMessage().toStdString());
        throw CliError (("JACK refused a client named '" + name + "' (status 0x" +
                         juce::String::toHexString ((int) status) + ")")
                            .toStdString());
    }

    // If anything here throws, the destructor will not run, because the object was never fully
    // constructed; the catch block therefore closes the client itself.
    try
    {
        for (size_t i = 0; i < inputs.size(); ++i)
            inputs[i] =
                jack_port_register (client, inputPortNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        for (size_t i = 0; i < outputs.size(); ++i)
            outputs[i] =
                jack_port_register (client, outputPortNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        for (auto* port : inputs)
            if (port == nullptr)
                throw CliError ("JACK could not register the client's ports");
        for (auto* port : outputs)
            if (port == nullptr)
                throw CliError ("JACK could not register the client's ports");

        // The bus layout has to be settled before prepare(), since the processor prepares for the
        // channels it has: two stereo inputs and one stereo output.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        if (!processor.setBusesLayout (layout))
            throw CliError ("the plug-in refused a stereo main with a stereo sidechain");
        processor.setNonRealtime (false);
        prepare ((double) jack_get_sample_rate (client), (int) jack_get_buffer_size (client));
        // The state starts as preparing and becomes idle here, before a process callback exists to
        // claim it.
        state.store (idle);

        // JACK wants callbacks installed before activation. They hold this as a bare pointer, so
        // the object must stay where it is until the client is closed.
        jack_set_process_callback (client, process, this);
        jack_set_buffer_size_callback (
            client,
            [] (jack_nframes_t frames, void* self) -> int
            {
                auto& c = *static_cast<LiveClient*> (self);
                // The wanted value is stored before stale is raised, so a thread that sees the
                // flag also finds the new period. A notice repeating the prepared period raises
                // nothing.
                c.wantedPeriod.store ((int) frames);
                if ((int) frames != c.preparedPeriod.load())
                    c.stale.store (true);
                return 0;
            },
            this);
        jack_set_sample_rate_callback (
            client,
            [] (jack_nframes_t rate, void* self) -> int
            {
                auto& c = *static_cast<LiveClient*> (self);
                c.wantedRate.store ((double) rate);
                if (!juce::exactlyEqual ((double) rate, c.preparedRate.load()))
                    c.stale.store (true);
                return 0;
            },
            this);
        jack_set_latency_callback (
            client,
            [] (jack_latency_callback_mode_t mode, void* self)
            { static_cast<LiveClient*> (self)->reportLatency (mode); },
            this);
        jack_set_xrun_callback (
            client,
            [] (void* self) -> int
            {
                static_cast<LiveClient*> (self)->xruns.fetch_add (1);
                return 0;
            },
            this);
        jack_on_shutdown (
            client, [] (void* self) { static_cast<LiveClient*> (self)->serverGone.store (true); }, this);
    }
    catch (...)
    {
        jack_client_close (client);
        throw;
    }
}

LiveClient::~LiveClient()
{
    // Deactivation is skipped when activate() never succeeded or the server has shut down; the
    // client handle is closed in either case.
    if (active && !serverGone.load())
        jack_deactivate (client);
    jack_client_close (client);
}

void LiveClient::activate()
{
    if (jack_activate (client) != 0)
        throw CliError ("JACK could not activate the client");
    active = true;
}

// The caller must hold the processor: either no callback is installed yet, or state is preparing.
// Allocation happens here, so that processPeriod() can later shrink block to any period up to this
// size without allocating.
void LiveClient::prepare (double rate, int period)
{
    wantedRate.store (rate);
    wantedPeriod.store (period);
    processor.setRateAndBufferSizeDetails (rate, period);
    processor.prepareToPlay (rate, period);
    block.setSize (4, period);
    preparedRate.store (rate);
    preparedPeriod.store (period);
    latency.store (processor.getLatencySamples());
}

// Returns at once when nothing changed. Otherwise it claims the processor, prepares for the latest
// wanted values and gives it back; periods that arrive meanwhile fail to claim it and write
// silence.
bool LiveClient::prepareIfStale()
{
    if (!stale.load())
        return false;

    // Takes the processor from the process thread between two periods.
    for (int expected = idle; !state.compare_exchange_weak (expected, preparing); expected = idle)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    stale.store (false); // before reading the wanted values, so a later change is not lost
    const int before = latency.load();
    prepare (wantedRate.load(), wantedPeriod.load());
    state.store (idle);

    // Called after prepare() has stored the new latency, which reportLatency() reads when JACK
    // asks again. An unchanged latency needs no new round through the graph.
    if (latency.load() != before)
        jack_recompute_total_latencies (client);
    return true;
}

int LiveClient::process (jack_nframes_t frames, void* self)
{
    static_cast<LiveClient*> (self)->processPeriod ((int) frames);
    return 0;
}

// Handles one period on the process thread: claim the processor, copy in, process, copy out,
// release, then add up the load. It tries the claim once and falls back to silence, never waiting.
// Silent periods do not count towards the load.
void LiveClient::processPeriod (int frames)
{
    const auto start = std::chrono::steady_clock::now();

    int expected = idle;
    if (!state.compare_exchange_strong (expected, running))
    {
        writeSilence (frames);
        return;
    }
    // Block has room for preparedPeriod frames and the processor was prepared for no more. With
    // 256 prepared and 512 arriving, 512 becomes the wanted period and the stale branch below
    // answers with silence.
    if (frames > preparedPeriod.load())
    {
        // A change that came while preparing for the one before it.
        wantedPeriod.store (frames);
        stale.store (true);
    }
    if (stale.load())
    {
        // Released before the silence is written, since that needs neither the processor nor
        // block, and prepareIfStale() can take over sooner.
        state.store (idle);
        writeSilence (frames);
        return;
    }

    // The last argument keeps the existing allocation, so a shorter period changes just the length
    // the processor sees.
    block.setSize (4, frames, false, false, true);
    // The processor works in place, so the inputs are copied first rather than letting it write
    // into JACK's input buffers.
    for (size_t i = 0; i < inputs.size(); ++i)
        block.copyFrom ((int) i, 0,
                        static_cast<const float*> (jack_port_get_buffer (inputs[i], (jack_nframes_t) frames)),
                        frames);
    processor.processBlock (block, midi);
    for (size_t i = 0; i < outputs.size(); ++i)
        juce::FloatVectorOperations::copy (
            static_cast<float*> (jack_port_get_buffer (outputs[i], (jack_nframes_t) frames)),
            block.getReadPointer ((int) i), frames);
    state.store (idle);

    const auto busy = nanosSince (start);
    // The time the period stands for: 256 frames at 48000 Hz last 5333333 ns, so 1000000 ns of
    // work is a share of 0.1875.
    const auto period = (std::uint64_t) (1.0e9 * frames / preparedRate.load());
    busyNanos.fetch_add (busy);
    periodNanos.fetch_add (period);
    const double share = (double) busy / (double) period;
    // Raises the peak without a lock. A failed exchange reloads peak, so the loop ends once the
    // share is stored or is no longer the larger; takeStatus() may reset the value in between.
    for (double peak = peakShare.load(); share > peak && !peakShare.compare_exchange_weak (peak, share);)
    {
    }
}

// An output buffer left unwritten could play whatever it held before, so the periods that skip
// processing clear both.
void LiveClient::writeSilence (int frames)
{
    for (auto* port : outputs)
        juce::FloatVectorOperations::clear (
            static_cast<float*> (jack_port_get_buffer (port, (jack_nframes_t) frames)), frames);
}

// JACK calls this once per direction. Capture latency flows from inputs to outputs and playback
// latency from outputs to inputs, with the processor's delay added on the way: a range of 256 to
// 512 and a delay of 100 give 356 to 612.
void LiveClient::reportLatency (jack_latency_callback_mode_t mode)
{
    const auto delay = (jack_nframes_t) latency.load();
    const auto shifted = [delay] (jack_latency_range_t range) {
        return jack_latency_range_t { range.min + delay, range.max + delay };
    };

    if (mode == JackCaptureLatency)
    {
        // What reaches out_k left main_k's sources that long ago, and the processor adds its own.
        for (size_t ch = 0; ch < outputs.size(); ++ch)
        {
            jack_latency_range_t range {};
            jack_port_get_latency_range (inputs[ch], JackCaptureLatency, &range);
            auto out = shifted (range);
            jack_port_set_latency_range (outputs[ch], JackCaptureLatency, &out);
        }
        return;
    }

    // Playback: main_k is heard through out_k; the sidechain through both outputs.
    jack_latency_range_t both { ~0u, 0u };
    for (size_t ch = 0; ch < outputs.size(); ++ch)
    {
        jack_latency_range_t range {};
        jack_port_get_latency_range (outputs[ch], JackPlaybackLatency, &range);
        auto in = shifted (range);
        jack_port_set_latency_range (inputs[ch], JackPlaybackLatency, &in);
        both = { std::min (both.min, range.min), std::max (both.max, range.max) };
    }
    auto sidechain = shifted (both);
    for (size_t ch = 2; ch < inputs.size(); ++ch)
        jack_port_set_latency_range (inputs[ch], JackPlaybackLatency, &sidechain);
}

// JACK takes the source first, so into decides which side the own port stands on. Its full name is
// read back from JACK, and a connection that already exists counts as success.
void LiveClient::connect (jack_port_t* port, const juce::String& other, bool into)
{
    const auto own = juce::String::fromUTF8 (jack_port_name (port));
    const auto& from = into ? other : own;
    const auto& to = into ? own : other;
    const int result = jack_connect (client, from.toRawUTF8(), to.toRawUTF8());
    if (result != 0 && result != EEXIST)
        throw CliError (("cannot connect " + from + " to " + to + " (see 'jack_lsp' for the ports there are)")
                            .toStdString());
}

// Expects one or two names: with one, the first and last index are both 0, so both channels share
// that port.
void LiveClient::connectMain (const juce::StringArray& sources)
{
    connect (inputs[0], sources[0], true);
    connect (inputs[1], sources[sources.size() - 1], true);
}

void LiveClient::connectSidechain (const juce::StringArray& sources)
{
    connect (inputs[2], sources[0], true);
    connect (inputs[3], sources[sources.size() - 1], true);
}

void LiveClient::connectOut (const juce::StringArray& destinations)
{
    connect (outputs[0], destinations[0], false);
    connect (outputs[1], destinations[destinations.size() - 1], false);
}

// Asked of JACK, which may have altered the requested name to keep it unique.
juce::String LiveClient::getClientName() const
{
    return juce::String::fromUTF8 (jack_get_client_name (client));
}

juce::StringArray LiveClient::getInputNames() const
{
    juce::StringArray names;
    for (auto* port : inputs)
        names.add (juce::String::fromUTF8 (jack_port_name (port)));
    return names;
}

juce::StringArray LiveClient::getOutputNames() const
{
    juce::StringArray names;
    for (auto* port : outputs)
        names.add (juce::String::fromUTF8 (jack_port_name (port)));
    return names;
}

// The load figures are reset by reading them, so each call covers the time since the last one,
// while xruns stays a running total. The share is 0 if no period was processed in between.
LiveClient::Status LiveClient::takeStatus()
{
    Status s;
    s.sidechainDb = processor.scLevelDb.load();
    s.reductionDb = processor.makeGainReductionGetter()();
    s.xruns = xruns.load();
    const auto busy = busyNanos.exchange (0), period = periodNanos.exchange (0);
    s.periodShare = period > 0 ? (double) busy / (double) period : 0.0;
    s.peakPeriodShare = peakShare.exchange (0.0);
    return s;
}
} // namespace vexil::cli
