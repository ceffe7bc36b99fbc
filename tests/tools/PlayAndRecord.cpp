/*
 * Plays material into a client's four inputs and records what the client was given along with its
 * two outputs, using one JACK client as player and another as recorder. connect wires them and
 * waits until the links carry audio; run, or start and then finish, makes a take. The process
 * callbacks only copy samples and log each period's frame time, sharing counters and flags with
 * the waiting thread. After the recording, assemble lines the two logs up by frame time, so that
 * periods lost by one client or both are accounted for in the take.
 */
#include "PlayAndRecord.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// Polls until done() holds, or throws what after timeout.
template <typename Condition>
void waitUntil (Condition done, std::chrono::milliseconds timeout, const std::string& what)
{
    // done() is tried before the clock, so a condition that already holds never throws.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            throw std::runtime_error (what);
        std::this_thread::sleep_for (2ms);
    }
}

// Turns a member function into the plain function JACK calls, with the object passed as the
// callback's argument.
template <typename Self, void (Self::*method) (jack_nframes_t)>
int process (jack_nframes_t frames, void* self)
{
    (static_cast<Self*> (self)->*method) (frames);
    // Any other value would make JACK drop the client from the graph.
    return 0;
}

// Tells whether id is one of the ports in the given arrays. count applies to each array, so arrays
// of different lengths need separate calls.
bool isAmong (jack_client_t* client, jack_port_id_t id, std::initializer_list<jack_port_t* const*> ports,
              size_t count)
{
    const auto* port = jack_port_by_id (client, id);
    for (auto* list : ports)
        if (std::find (list, list + count, port) != list + count)
            return true;
    return false;
}
} // namespace

// All room is taken here so that the callbacks need not allocate. For 24000 samples playerLog gets
// 1564 entries, enough for the 1500 periods of 16 frames the material would fill, recorderLog
// 3128, and the recordings 56192 samples. recorderLog takes its size from playerLog, which must
// therefore be declared before it.
PlayAndRecord::PlayAndRecord (const PrivateServer& server, const juce::AudioBuffer<float>& audio)
    : material (audio)
    , freewheelHolds (!PrivateServer::isPipeWire())
    , playerLog ((size_t) (audio.getNumSamples() / 16 + 64))
    , taps (4, audio.getNumSamples() * 2 + 8192)
    , outputs (2, audio.getNumSamples() * 2 + 8192)
    , recorderLog (playerLog.size() * 2)
{
    player = server.openClient ("player");
    recorder = server.openClient ("recorder");
    if (player == nullptr || recorder == nullptr)
        throw std::runtime_error ("cannot open the test clients");
    for (int i = 0; i < 4; ++i)
    {
        playPorts[i] = jack_port_register (player, ("play_" + std::to_string (i + 1)).c_str(),
                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        tapPorts[i] = jack_port_register (recorder, ("given_" + std::to_string (i + 1)).c_str(),
                                          JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    for (int i = 0; i < 2; ++i)
        recordPorts[i] = jack_port_register (recorder, ("record_" + std::to_string (i + 1)).c_str(),
                                             JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    // Callbacks have to be set while the clients are still inactive, so all of them come before
    // jack_activate.
    jack_set_process_callback (player, process<PlayAndRecord, &PlayAndRecord::play>, this);
    jack_set_process_callback (recorder, process<PlayAndRecord, &PlayAndRecord::record>, this);
    jack_set_freewheel_callback (
        player, [] (int on, void* self) { static_cast<PlayAndRecord*> (self)->freewheeling = on != 0; },
        this);
    // Under PipeWire a connection counts once the server has set up its buffers.
    jack_set_port_connect_callback (
        player,
        [] (jack_port_id_t a, jack_port_id_t b, int connect, void* self)
        {
            auto& s = *static_cast<PlayAndRecord*> (self);
            // The player's port may be either end of the pair. Disconnections are ignored, so the
            // count only grows.
            if (connect != 0 &&
                (isAmong (s.player, a, { s.playPorts }, 4) || isAmong (s.player, b, { s.playPorts }, 4)))
                ++s.playerLinksMade;
        },
        this);
    jack_set_port_connect_callback (
        recorder,
        [] (jack_port_id_t a, jack_port_id_t b, int connect, void* self)
        {
            auto& s = *static_cast<PlayAndRecord*> (self);
            const auto own = [&s] (jack_port_id_t id) {
                return isAmong (s.recorder, id, { s.tapPorts }, 4) ||
                       isAmong (s.recorder, id, { s.recordPorts }, 2);
            };
            // A link from a play port to a tap is counted here and by the player's callback too,
            // once for each client.
            if (connect != 0 && (own (a) || own (b)))
                ++s.recorderLinksMade;
        },
        this);
    if (jack_activate (player) != 0 || jack_activate (recorder) != 0)
        throw std::runtime_error ("cannot activate the test clients");
}

PlayAndRecord::~PlayAndRecord()
{
    // Freewheeling is a mode of the whole server, so it is left while the player can still ask for
    // it. This also covers a run that threw before switching back.
    if (freewheeling)
        jack_set_freewheel (player, 0);
    for (auto* client : { player, recorder })
        if (client != nullptr)
            jack_client_close (client);
}

void PlayAndRecord::connectTo (const std::string& client)
{
    connect ({ client + ":main_1", client + ":main_2", client + ":sidechain_1", client + ":sidechain_2" },
             { client + ":out_1", client + ":out_2" });
}

// The taps record what the client's inputs are fed: the player's own ports, or the ports named in
// feeds when something else is the source. A failed connection throws, and JACK also reports one
// that already exists as a failure.
void PlayAndRecord::connect (const std::array<std::string, 4>& inputs, const std::array<std::string, 2>& outs,
                             const std::optional<std::array<std::string, 4>>& feeds)
{
    int playerLinks = 0;
    for (size_t i = 0; i < inputs.size(); ++i, ++playerLinks)
        if (jack_connect (player, jack_port_name (playPorts[i]), inputs[i].c_str()) != 0)
            throw std::runtime_error ("cannot connect to " + inputs[i]);
    for (size_t i = 0; i < 4; ++i)
    {
        const std::string from = feeds ? (*feeds)[i] : std::string (jack_port_name (playPorts[i]));
        if (jack_connect (recorder, from.c_str(), jack_port_name (tapPorts[i])) != 0)
            throw std::runtime_error ("cannot record " + from);
        // Without feeds the player ends up with 8 links, 4 to the client and 4 to the taps; with
        // feeds from other ports it has just the first 4.
        if (from == jack_port_name (playPorts[i]))
            ++playerLinks;
    }
    for (size_t i = 0; i < outs.size(); ++i)
        if (jack_connect (recorder, outs[i].c_str(), jack_port_name (recordPorts[i])) != 0)
            throw std::runtime_error ("cannot connect " + outs[i]);
    // The recorder's 6 links are the 4 taps and the 2 outputs.
    waitForLinks (playerLinks, 6);
}

void PlayAndRecord::waitForLinks (int playerLinks, int recorderLinks)
{
    waitUntil ([&] { return playerLinksMade >= playerLinks && recorderLinksMade >= recorderLinks; }, 20s,
               "the server did not make the test clients' connections");
    // The graph runs a period or two with them before the clients are in their new order.
    const int player0 = playerPeriods, recorder0 = recorderPeriods;
    waitUntil ([&] { return playerPeriods >= player0 + 2 && recorderPeriods >= recorder0 + 2; }, 20s,
               "the server did not run the test clients");
}

void PlayAndRecord::letRun (int frames)
{
    // Frames arrive in whole periods, so at least this many pass: asking for 1000 with periods of
    // 256 takes 4 periods, or 1024 frames.
    const auto until = playerFrames + frames;
    waitUntil ([&] { return playerFrames >= until; }, 60s, "the server did not run the test clients");
}

void PlayAndRecord::setFreewheel (bool on)
{
    // Success only means the request was accepted; the player's freewheel callback reports the
    // switch itself.
    if (jack_set_freewheel (player, on ? 1 : 0) != 0)
        throw std::runtime_error ("the server refused freewheel mode");
    waitUntil ([&] { return freewheeling == on; }, 20s, "the server did not switch freewheel mode");
    // Two more periods show that the graph is running again before the caller goes on.
    const int player0 = playerPeriods;
    waitUntil ([&] { return playerPeriods >= player0 + 2; }, 20s, "the server did not run the test clients");
}

PlayAndRecord::Take PlayAndRecord::run (std::chrono::milliseconds timeout)
{
    // Where freewheeling is not used the take plays in real time, so timeout must exceed the
    // material's duration.
    if (freewheelHolds)
        setFreewheel (true);
    start();
    auto take = finish (timeout);
    if (freewheelHolds)
        setFreewheel (false);
    return take;
}

void PlayAndRecord::start()
{
    playedCount = 0;
    playerLogged = 0;
    recorderLogged = 0;
    recorded = 0; // the recorder reads these only once started
    done = false;
    // Set last, because the player may begin in its very next period and needs the counts and done
    // already reset.
    armed = true;
}

PlayAndRecord::Take PlayAndRecord::finish (std::chrono::milliseconds timeout)
{
    waitUntil ([&] { return done.load(); }, timeout, "the recording did not finish");
    armed = false; // before started, so the player cannot start again
    started = false;
    // done stays true until the next start, which keeps the recorder from writing while its log
    // and recordings are read.
    return assemble();
}

// The player goes period by period rather than by the frame clock, so the
// client after it sees every sample of the material, in the order played.
void PlayAndRecord::play (jack_nframes_t frames)
{
    // Counted in every period, armed or not, as waitForLinks, letRun and setFreewheel rely on it
    // outside a take.
    ++playerPeriods;
    playerFrames += frames;
    if (armed && !started)
    {
        // Stored before started is set, since the recorder compares its clock with it as soon as
        // it sees started.
        startFrame = jack_last_frame_time (player);
        played = 0;
        started = true;
    }
    const auto n = (int) frames;
    // The last period may be partial: of 24000 samples in periods of 1024, 23552 are played after
    // 23 periods, so the next copies 448 and clears 576.
    const auto available = started ? std::clamp (material.getNumSamples() - played, 0, n) : 0;
    for (int ch = 0; ch < 4; ++ch)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (playPorts[ch], frames));
        if (available > 0)
            juce::FloatVectorOperations::copy (out, material.getReadPointer (ch, played), available);
        // JACK does not hand out silent buffers, so whatever the material leaves over is cleared,
        // which is the whole period outside a take.
        juce::FloatVectorOperations::clear (out + available, n - available);
    }
    if (available > 0 && playerLogged < (int) playerLog.size())
    {
        // The entry is written before the count goes up, so a reader of the count finds complete
        // entries.
        playerLog[(size_t) playerLogged.load()] = { jack_last_frame_time (player), frames, played };
        ++playerLogged;
    }
    played += available;
    // Published after the log entry, because the recorder looks up the last entry once this
    // reaches the material's length.
    playedCount = played;
}

void PlayAndRecord::record (jack_nframes_t frames)
{
    ++recorderPeriods;
    if (!started || done)
        return;
    const auto now = jack_last_frame_time (recorder);
    if (now < startFrame.load())
        return; // a period before the playing started
    const auto n = (int) frames;
    // With no room left the take ends at what has been recorded, rather than leaving finish to
    // time out.
    if (recorded + n > taps.getNumSamples() || recorderLogged >= (int) recorderLog.size())
    {
        done = true;
        return;
    }
    // Taps and outputs of a period go to the same position, so a sample index means the same
    // moment in both.
    for (int ch = 0; ch < 4; ++ch)
        taps.copyFrom (ch, recorded, static_cast<const float*> (jack_port_get_buffer (tapPorts[ch], frames)),
                       n);
    for (int ch = 0; ch < 2; ++ch)
        outputs.copyFrom (ch, recorded,
                          static_cast<const float*> (jack_port_get_buffer (recordPorts[ch], frames)), n);
    recorderLog[(size_t) recorderLogged.load()] = { now, frames, recorded };
    ++recorderLogged;
    recorded += n;
    // Done once the periods after the player's last one are in.
    const int playerPeriodsLogged = playerLogged;
    // Empty material logs no player period, so such a take ends only when the room runs out.
    if (playedCount >= material.getNumSamples() && playerPeriodsLogged > 0)
    {
        const auto& last = playerLog[(size_t) playerPeriodsLogged - 1];
        // If the player's last period began at 50176 with 1024 frames, the recorder stops with the
        // period that reaches 51200. What the client still puts out later because of its latency
        // is not recorded.
        if (now + frames >= last.frame + last.frames)
            done = true;
    }
}

// Rebuilds the client's input in order from the two logs, marking where its output was recorded
// and how far the take can be judged strictly.
PlayAndRecord::Take PlayAndRecord::assemble() const
{
    // Room for everything recorded plus all the material, as periods the recorder lost are filled
    // in from the latter.
    const int capacity = taps.getNumSamples() + material.getNumSamples();
    Take take { juce::AudioBuffer<float> (4, capacity),
                juce::AudioBuffer<float> (2, capacity),
                std::vector<bool> ((size_t) capacity, false),
                {} };
    take.given.clear();
    take.output.clear();
    int length = 0;
    const auto append = [&] (const juce::AudioBuffer<float>& from, int at, int frames, bool withOutput)
    {
        for (int ch = 0; ch < 4; ++ch)
            take.given.copyFrom (ch, length, from, ch, at, frames);
        // Without output the stretch stays silent and unknown, but still takes up its length, so
        // given and output keep the same indices.
        if (withOutput)
        {
            for (int ch = 0; ch < 2; ++ch)
                take.output.copyFrom (ch, length, outputs, ch, at, frames);
            std::fill_n (take.known.begin() + length, frames, true);
        }
        length += frames;
    };

    const int playerPeriodsLogged = playerLogged, recorderPeriodsLogged = recorderLogged;
    int p = 0;
    bool certain = true;
    // The frame at which the recorder's next period should begin. After periods of 1024 at 1024
    // and 2048 it is 3072, so one logged at 4096 shows a gap.
    auto cursor = startFrame.load();
    for (int r = 0; r < recorderPeriodsLogged; ++r)
    {
        const auto& period = recorderLog[(size_t) r];
        if (period.frame != cursor)
        {
            // The recorder lost periods: what the player played in them reached the client.
            bool playerRan = false;
            // Stops at the recorder's current period, which is matched below. Entries before
            // cursor are passed over without being added again.
            for (; p < playerPeriodsLogged && playerLog[(size_t) p].frame < period.frame; ++p)
                if (const auto& playedThen = playerLog[(size_t) p]; playedThen.frame >= cursor)
                {
                    append (material, playedThen.at, (int) playedThen.frames, false);
                    playerRan = true;
                }
            const auto span = std::to_string (cursor) + " to " + std::to_string (period.frame);
            // A change of period moves the clock; any other jump may hide a period that
            // some clients of the graph ran and others did not.
            const bool periodChanged = r > 0 && recorderLog[(size_t) r - 1].frames != period.frames;
            if (playerRan)
                take.losses.push_back ("the recorder lost frames " + span + ": compared again after them");
            else
                take.losses.push_back ("both test clients' frame clocks went from " + span +
                                       (periodChanged ? " with a change of period"
                                                      : " (periods the server skipped for them): compared "
                                                        "again after them"));
            // Only a jump that comes with a change of period, and in which the player did not run,
            // leaves the take certain. Once lost, certainty does not return.
            certain = certain && !playerRan && periodChanged;
        }
        // A logged player period at the same frame means both clients ran it. A missing one is a
        // loss only while material remains, as the player logs nothing after its end.
        if (p < playerPeriodsLogged && playerLog[(size_t) p].frame == period.frame)
            ++p;
        else if (length < material.getNumSamples())
        {
            take.losses.push_back (
                "the player lost frame " + std::to_string (period.frame) +
                ": the client was given what its inputs held then, compared again after it");
            certain = false;
        }
        if (certain)
            take.certainUntil = length + (int) period.frames;
        // Taken from the taps rather than the material, so it is what the client's inputs really
        // held, even in a period the player lost.
        append (taps, period.at, (int) period.frames, true);
        cursor = period.frame + period.frames;
    }
    take.certainUntil = std::min (take.certainUntil, length);
    // The true keeps the samples while the spare room is cut off. known must end up as long as
    // output, since the comparison indexes both with the same position.
    take.given.setSize (4, length, true);
    take.output.setSize (2, length, true);
    take.known.resize ((size_t) length);
    return take;
}
