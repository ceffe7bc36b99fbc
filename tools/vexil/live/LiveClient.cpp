/*
 * Runs the processor as a JACK client. The constructor opens the client, registers ports and
 * callbacks and prepares the processor; activate then lets periods arrive. JACK's process thread
 * and prepareIfStale share the processor through state, which either must move from idle before
 * touching it. Other callbacks leave flags, values or port ids behind for prepareIfStale,
 * reportAskedLatency and connectNewPorts to act on when called. attempted records the connections
 * tried, so connecting, redirecting and counting work from the same list.
 */
#include "LiveClient.h"

#include "StandaloneAdapter.h"
#include "VexilProcessor.h"
#include "common/CliError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include <dlfcn.h>

namespace vexil::cli
{
namespace
{
// The process thread and JACK's callbacks use these types; a hidden lock in one could make audio
// wait for another thread.
static_assert (std::atomic<int>::is_always_lock_free && std::atomic<double>::is_always_lock_free &&
               std::atomic<std::uint64_t>::is_always_lock_free);

// The order is relied on by index: 0 and 1 are the main input, 2 and 3 the sidechain, in the
// processor's block as well as in connectNewPorts and reportLatency.
constexpr const char* inputPortNames[] = { "main_1", "main_2", "sidechain_1", "sidechain_2" };
static_assert ((int) std::size (inputPortNames) == StandaloneAdapter::kInputChannels);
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

std::uint64_t nanosSince (std::chrono::steady_clock::time_point start)
{
    return (std::uint64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now() - start)
        .count();
}
} // namespace

LiveClient::LiveClient (VexilProcessor& p, const juce::String& name)
    : processor (p)
    , latencyFromOwnThread (isPipeWire())
{
    // libjack reports a missing server at length; the message below says it once.
    jack_set_error_function (ignoreMessage);
    jack_set_info_function (ignoreMessage);
    jack_status_t status {};
    client = jack_client_open (name.toRawUTF8(), JackNoStartServer, &status);
    jack_set_error_function (printMessage);
    if (client == nullptr)
    {
        if ((status & JackServerFailed) != 0)
            throw NoServer (noServerMessage().toStdString());
        throw CliError (("JACK refused a client named '" + name + "' (status 0x" +
                         juce::String::toHexString ((int) status) + ")")
                            .toStdString());
    }

    // The destructor does not run when a constructor throws, so the client is closed by hand in
    // the catch below.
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

        // The ports come in as the Standalone's four inputs do.
        if (!processor.setBusesLayout (StandaloneAdapter::innerLayout (StandaloneAdapter::kInputChannels)))
            throw CliError ("the plug-in refused a stereo main with a stereo sidechain");
        processor.setNonRealtime (false);
        block.setSize (StandaloneAdapter::kInputChannels, largestPeriod);
        period.store ((int) jack_get_buffer_size (client));
        prepare ((double) jack_get_sample_rate (client));
        state.store (idle);

        // JACK takes callbacks only from a client that is not active, so they are all set before
        // activate.
        jack_set_process_callback (client, process, this);
        jack_set_buffer_size_callback (
            client,
            [] (jack_nframes_t frames, void* self) -> int
            {
                static_cast<LiveClient*> (self)->period.store ((int) frames);
                return 0;
            },
            this);
        jack_set_sample_rate_callback (
            client,
            [] (jack_nframes_t rate, void* self) -> int
            {
                auto& c = *static_cast<LiveClient*> (self);
                // Stored before stale is set, so whoever sees stale also finds the new rate.
                // Preparing itself is left to prepareIfStale, as it needs the processor to itself.
                c.wantedRate.store ((double) rate);
                if (!juce::exactlyEqual ((double) rate, c.preparedRate.load()))
                    c.stale.store (true);
                return 0;
            },
            this);
        jack_set_latency_callback (
            client,
            [] (jack_latency_callback_mode_t mode, void* self)
            { static_cast<LiveClient*> (self)->latencyAsked (mode); },
            this);
        jack_set_xrun_callback (
            client,
            [] (void* self) -> int
            {
                static_cast<LiveClient*> (self)->xruns.fetch_add (1);
                return 0;
            },
            this);
        jack_set_port_registration_callback (
            client,
            [] (jack_port_id_t port, int registering, void* self)
            {
                auto& c = *static_cast<LiveClient*> (self);
                if (registering != 0)
                {
                    const std::lock_guard<std::mutex> hold (c.registeredLock);
                    c.registered.push_back (port);
                }
                c.graphChanged.store (true);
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
    // Stops latencyAsked from answering requests that come while the client is being taken down.
    closing.store (true);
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

// The caller must hold the processor: the constructor does because no callback is set yet,
// prepareIfStale by putting state at preparing. It prepares for largestPeriod whatever the
// server's period is, so a new buffer size needs no new preparation.
void LiveClient::prepare (double rate)
{
    wantedRate.store (rate);
    processor.setRateAndBufferSizeDetails (rate, largestPeriod);
    processor.prepareToPlay (rate, largestPeriod);
    preparedRate.store (rate);
    latency.store (processor.getLatencySamples());
}

// Returns true if it prepared the processor anew. It waits in 1 ms steps for a running period to
// end; expected is reset on each turn because a failed exchange overwrites it with the state it
// found.
bool LiveClient::prepareIfStale()
{
    if (!stale.load())
        return false;

    // Takes the processor from the process thread between two periods.
    for (int expected = idle; !state.compare_exchange_weak (expected, preparing); expected = idle)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    stale.store (false); // before reading the wanted values, so a later change is not lost
    const int before = latency.load();
    prepare (wantedRate.load());
    // Handed back before JACK is asked to recompute latencies, which need not hold up the audio.
    state.store (idle);

    if (latency.load() != before)
        jack_recompute_total_latencies (client);
    return true;
}

int LiveClient::process (jack_nframes_t frames, void* self)
{
    static_cast<LiveClient*> (self)->processPeriod ((int) frames);
    return 0;
}

void LiveClient::processPeriod (int frames)
{
    const auto start = std::chrono::steady_clock::now();

    // Tried once, without waiting: if prepareIfStale holds the processor, this period is silent
    // instead of late.
    int expected = idle;
    if (!state.compare_exchange_strong (expected, running))
    {
        writeSilence (frames);
        return;
    }
    // The processor is still set for the old rate, so this period stays silent and state goes back
    // to idle for prepareIfStale to take.
    if (stale.load())
    {
        state.store (idle);
        writeSilence (frames);
        return;
    }

    // A period longer than largestPeriod is cut up: if that were 1024, 2500 frames would run as
    // 1024, 1024 and 452.
    for (int offset = 0; offset < frames; offset += largestPeriod)
        processPiece (offset, std::min (largestPeriod, frames - offset), frames);
    state.store (idle);

    const auto busy = nanosSince (start);
    // The period's own duration: 480 frames at 48000 Hz last 10,000,000 ns, so 2,000,000 ns of
    // work is a share of 0.2.
    const auto length = (std::uint64_t) (1.0e9 * frames / preparedRate.load());
    busyNanos.fetch_add (busy);
    periodNanos.fetch_add (length);
    const double share = (double) busy / (double) length;
    // Raises the peak without a lock. A failed exchange reloads peak, so the loop ends once this
    // share is stored or one at least as high is there.
    for (double peak = peakShare.load(); share > peak && !peakShare.compare_exchange_weak (peak, share);)
    {
    }
}

// JACK is asked for the buffer of the whole period, periodFrames, and offset then picks the piece.
// The processor works in place, so the outputs are read from the block's first two channels, which
// held the main input.
void LiveClient::processPiece (int offset, int frames, int periodFrames)
{
    // Within what was allocated: no allocation.
    block.setSize (StandaloneAdapter::kInputChannels, frames, false, false, true);
    for (size_t i = 0; i < inputs.size(); ++i)
        block.copyFrom (
            (int) i, 0,
            static_cast<const float*> (jack_port_get_buffer (inputs[i], (jack_nframes_t) periodFrames)) +
                offset,
            frames);
    processor.processBlock (block, midi);
    for (size_t i = 0; i < outputs.size(); ++i)
        juce::FloatVectorOperations::copy (
            static_cast<float*> (jack_port_get_buffer (outputs[i], (jack_nframes_t) periodFrames)) + offset,
            block.getReadPointer ((int) i), frames);
}

// An output buffer may still hold old samples, so it has to be cleared when nothing is rendered.
void LiveClient::writeSilence (int frames)
{
    for (auto* port : outputs)
        juce::FloatVectorOperations::clear (
            static_cast<float*> (jack_port_get_buffer (port, (jack_nframes_t) frames)), frames);
}

// Under PipeWire a request is only noted, as one bit per mode (capture 1, playback 2), and
// answered by reportAskedLatency; repeated requests for a mode merge. Elsewhere it is answered
// within the callback.
void LiveClient::latencyAsked (jack_latency_callback_mode_t mode)
{
    if (closing.load())
        return;
    if (latencyFromOwnThread)
        latencyModesAsked.fetch_or (1u << (unsigned) mode);
    else
        reportLatency (mode);
}

void LiveClient::reportAskedLatency()
{
    // Read and cleared in one step, so a request that comes during the answers waits for the next
    // call.
    const auto asked = latencyModesAsked.exchange (0);
    for (const auto mode : { JackCaptureLatency, JackPlaybackLatency })
        if ((asked & (1u << (unsigned) mode)) != 0)
            reportLatency (mode);
}

// Passes latency through the client with the processor's delay added: a range of 100 to 200 frames
// with a delay of 64 is reported as 164 to 264. Capture latency runs from inputs to outputs,
// playback latency from outputs to inputs.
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
        // Widens to cover both outputs: 100 to 200 and 150 to 300 give 100 to 300. The starting
        // values, highest minimum and lowest maximum, give way to the first range.
        both = { std::min (both.min, range.min), std::max (both.max, range.max) };
    }
    auto sidechain = shifted (both);
    for (size_t ch = 2; ch < inputs.size(); ++ch)
        jack_port_set_latency_range (inputs[ch], JackPlaybackLatency, &sidechain);
}

void LiveClient::follow (const Routing& r)
{
    routing = r;
    graphChanged.store (true);
}

// Gives up the output connections on record and leaves the inputs alone; the next connectNewPorts
// makes the new ones.
void LiveClient::redirectOutputs (const std::optional<PortChoice>& out)
{
    const std::set<std::string> own { jack_port_name (outputs[0]), jack_port_name (outputs[1]) };
    for (auto entry = attempted.begin(); entry != attempted.end();)
    {
        const auto& [from, to] = entry->first;
        if (own.count (from) == 0)
        {
            ++entry;
            continue;
        }
        // False marks an attempt that failed, with nothing to undo. This comes before erase
        // because from and to refer into the entry.
        if (entry->second)
            jack_disconnect (client, from.c_str(), to.c_str());
        entry = attempted.erase (entry);
    }
    routing.out = out;
    graphChanged.store (true);
}

std::string LiveClient::portNamed (jack_port_id_t id) const
{
    const auto* port = jack_port_by_id (client, id);
    return port != nullptr ? jack_port_name (port) : std::string {};
}

bool LiveClient::isOwn (std::string_view port) const
{
    const std::string_view own = jack_get_client_name (client);
    // The colon must follow the name: for a client "vexil", "vexil:out_1" is its own but
    // "vexil-2:out_1" is not.
    return port.substr (0, own.size()) == own && port.substr (own.size(), 1) == ":";
}

// Own ports are left out, so no choice can wire the client to itself. JACK returns null when no
// port matches, which gives an empty list.
std::vector<std::string> LiveClient::portsThere (unsigned long flags) const
{
    std::vector<std::string> names;
    if (const char** list = jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** p = list; *p != nullptr; ++p)
            if (!isOwn (*p))
                names.emplace_back (*p);
        jack_free (list);
    }
    return names;
}

bool LiveClient::hasPort (const std::string& name) const
{
    return jack_port_by_name (client, name.c_str()) != nullptr;
}

std::vector<std::string> LiveClient::physicalOutputs (const std::string& except) const
{
    // Playback hardware shows up as input ports in JACK, since it takes sound in.
    auto ports = portsThere (JackPortIsInput | JackPortIsPhysical);
    std::erase_if (ports, [&] (const std::string& port) { return port.rfind (except + ":", 0) == 0; });
    return ports;
}

// Works out which connections the routing wants, drops outdated records, then tries each wanted
// pair that has no record. A pair is not tried again while both its ports stay, so one that failed
// or that the user has cut is left alone.
std::vector<LiveClient::Connection> LiveClient::connectNewPorts()
{
    graphChanged.store (false); // before looking, so a port that comes meanwhile is seen next time
    const auto sources = portsThere (JackPortIsOutput), destinations = portsThere (JackPortIsInput);

    std::set<std::pair<std::string, std::string>> wanted;
    const auto want =
        [&] (const std::optional<PortChoice>& choice, jack_port_t* first, jack_port_t* second, bool into)
    {
        if (!choice)
            return;
        const auto chosen = choice->choose (into ? sources : destinations);
        const std::array<jack_port_t*, 2> own { first, second };
        for (size_t ch = 0; ch < 2; ++ch)
            for (const auto& other : chosen[ch])
            {
                const std::string ownName = jack_port_name (own[ch]);
                wanted.insert (into ? std::pair { other, ownName } : std::pair { ownName, other });
            }
    };
    want (routing.main, inputs[0], inputs[1], true);
    want (routing.sidechain, inputs[2], inputs[3], true);
    want (routing.out, outputs[0], outputs[1], false);

    // Forgets the connections of ports that have gone, and of ports that have
    // come (again) since the last look, so those are connected anew even when
    // a player went and came back in between.
    std::set<std::string> there (sources.begin(), sources.end());
    there.insert (destinations.begin(), destinations.end());
    std::set<std::string> arrived;
    {
        const std::lock_guard<std::mutex> hold (registeredLock);
        for (const auto id : registered)
            if (const auto* port = jack_port_by_id (client, id))
                arrived.insert (jack_port_name (port));
        registered.clear();
    }
    const auto current = [&] (const std::string& port)
    { return isOwn (port) || (there.count (port) > 0 && arrived.count (port) == 0); };
    std::erase_if (attempted, [&] (const auto& entry)
                   { return !current (entry.first.first) || !current (entry.first.second); });

    std::vector<Connection> tried;
    for (const auto& [from, to] : wanted)
    {
        if (attempted.count ({ from, to }) > 0)
            continue;
        const int result = jack_connect (client, from.c_str(), to.c_str());
        const bool made = result == 0 || result == EEXIST;
        attempted[{ from, to }] = made;
        tried.push_back ({ from, to, made });
    }
    connectionCount =
        (int) std::count_if (attempted.begin(), attempted.end(), [] (const auto& e) { return e.second; });
    return tried;
}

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

bool LiveClient::isPipeWire()
{
    // dladdr tells which file jack_client_open was loaded from; PipeWire's replacement for libjack
    // is recognised by its path.
    Dl_info info {};
    return dladdr (reinterpret_cast<void*> (&jack_client_open), &info) != 0 && info.dli_fname != nullptr &&
           juce::String (info.dli_fname).contains ("pipewire");
}

LiveClient::Status LiveClient::takeStatus()
{
    Status s;
    s.sidechainDb = processor.scLevelDb.load();
    s.reductionDb = processor.makeGainReductionGetter()();
    s.xruns = xruns.load();
    // Reset as they are read, so the shares cover the time since the last call: two periods of 10
    // ms with 2 and 3 ms of work give 0.25, and a peak of 0.3. xruns keeps adding up.
    const auto busy = busyNanos.exchange (0), spanned = periodNanos.exchange (0);
    s.periodShare = spanned > 0 ? (double) busy / (double) spanned : 0.0;
    s.peakPeriodShare = peakShare.exchange (0.0);
    return s;
}
} // namespace vexil::cli
