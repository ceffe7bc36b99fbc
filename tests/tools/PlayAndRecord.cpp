/*
 * Feeds four channels of material into a client under test and captures its two outputs, aligned
 * to the sample. The test's thread arms a run and polls for its end, while two JACK clients do the
 * work in their process callbacks: the player announces the frame in which it begins, and the
 * recorder waits for that same frame. Atomic flags hand control between the threads, and the plain
 * counters each belong to one callback during a run. Connect first, then call run, or start and
 * finish.
 */
#include "PlayAndRecord.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

// Keeps a reference to the audio, which must outlive this object. The recording gets the same
// length, so its tail holds the output up to the last played sample and nothing beyond.
PlayAndRecord::PlayAndRecord (const PrivateServer& server, const juce::AudioBuffer<float>& audio)
    : material (audio)
    , recording (2, audio.getNumSamples())
{
    player = server.openClient ("player");
    recorder = server.openClient ("recorder");
    if (player == nullptr || recorder == nullptr)
        throw std::runtime_error ("cannot open the test clients");
    for (int i = 0; i < 4; ++i)
        playPorts[i] = jack_port_register (player, ("play_" + std::to_string (i + 1)).c_str(),
                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    for (int i = 0; i < 2; ++i)
        recordPorts[i] = jack_port_register (recorder, ("record_" + std::to_string (i + 1)).c_str(),
                                             JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (
        player,
        [] (jack_nframes_t n, void* self)
        {
            static_cast<PlayAndRecord*> (self)->play ((int) n);
            return 0;
        },
        this);
    jack_set_process_callback (
        recorder,
        [] (jack_nframes_t n, void* self)
        {
            static_cast<PlayAndRecord*> (self)->record ((int) n);
            return 0;
        },
        this);
    // Both callbacks and all ports are in place before this, as JACK may call back as soon as a
    // client is active.
    if (jack_activate (player) != 0 || jack_activate (recorder) != 0)
        throw std::runtime_error ("cannot activate the test clients");
}

PlayAndRecord::~PlayAndRecord()
{
    // Closing stops a client's callbacks, which use this object, so it is done before the members
    // are destroyed.
    for (auto* client : { player, recorder })
        if (client != nullptr)
            jack_client_close (client);
}

void PlayAndRecord::connectTo (const std::string& client)
{
    connect ({ client + ":main_1", client + ":main_2", client + ":sidechain_1", client + ":sidechain_2" },
             { client + ":out_1", client + ":out_2" });
}

void PlayAndRecord::connect (const std::array<std::string, 4>& inputs,
                             const std::array<std::string, 2>& outputs)
{
    // JACK takes the source first and the destination second. An existing connection also gives a
    // nonzero result, so connecting the same pair twice throws.
    for (size_t i = 0; i < inputs.size(); ++i)
        if (jack_connect (player, jack_port_name (playPorts[i]), inputs[i].c_str()) != 0)
            throw std::runtime_error ("cannot connect to " + inputs[i]);
    for (size_t i = 0; i < outputs.size(); ++i)
        if (jack_connect (recorder, outputs[i].c_str(), jack_port_name (recordPorts[i])) != 0)
            throw std::runtime_error ("cannot connect " + outputs[i]);

    // The server puts the clients in their new order a few periods after the connections.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
}

juce::AudioBuffer<float> PlayAndRecord::run (std::chrono::milliseconds timeout)
{
    start();
    return finish (timeout);
}

void PlayAndRecord::start()
{
    recording.clear();
    recorded = 0; // the recorder reads it only once started
    playedCount = 0;
    done = false;
    // Set last, because the player may begin in the very next period and everything above must be
    // reset by then.
    armed = true;
}

juce::AudioBuffer<float> PlayAndRecord::finish (std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Polls every 10 ms, so a finished recording is returned at most about that much later, and a
    // server that has stopped cannot block the test past the timeout.
    while (!done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    armed = false; // before started, so the player cannot start again
    started = false;
    if (!done)
        throw std::runtime_error ("the recording did not finish");
    // Returns a copy, so the next start can clear the member without touching earlier results.
    return recording;
}

// Both go period by period rather than by the frame clock, which jumps where the
// loaded machine loses periods: the client between them sees every sample once.
void PlayAndRecord::play (int frames)
{
    // Runs once per start, as started stays true until finish. The frame and the position are set
    // before started, since the recorder looks at the others after seeing that flag.
    if (armed && !started)
    {
        startFrame = jack_last_frame_time (player);
        played = 0;
        started = true;
    }
    // Limits the copy to what is left. With 24000 samples and periods of 1024, 23 full periods
    // play 23552 samples and the next has 448, followed by 576 zeros. After that it is 0 and the
    // player sends silence.
    const auto available = started ? std::clamp (material.getNumSamples() - played, 0, frames) : 0;
    for (int ch = 0; ch < 4; ++ch)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (playPorts[ch], (jack_nframes_t) frames));
        if (available > 0)
            juce::FloatVectorOperations::copy (out, material.getReadPointer (ch, played), available);
        juce::FloatVectorOperations::clear (out + available, frames - available);
    }
    played += available;
    // The atomic copy lets other threads follow the progress while the plain counter stays with
    // this callback.
    playedCount = played;
}

void PlayAndRecord::record (int frames)
{
    if (!started || done)
        return;
    // Checked while nothing has been recorded. If the recorder misses that one period, the count
    // stays 0 and finish ends in its timeout rather than returning a shifted recording.
    if (recorded == 0 && jack_last_frame_time (recorder) != startFrame.load())
        return; // the recording starts in the period the playing starts
    // The last period is cut to the room left in the recording.
    const auto count = std::min (frames, recording.getNumSamples() - recorded);
    for (int ch = 0; ch < 2; ++ch)
        recording.copyFrom (
            ch, recorded,
            static_cast<const float*> (jack_port_get_buffer (recordPorts[ch], (jack_nframes_t) frames)),
            count);
    recorded += count;
    // Set after the samples are in place, because finish copies the recording as soon as it sees
    // this.
    if (recorded >= recording.getNumSamples())
        done = true;
}
