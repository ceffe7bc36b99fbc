// The OBS module inside libobs, headless: two sources that play given audio,
// the filter on one with the other as its sidechain, and what the music source
// sends on, compared with `vexil render --keep-latency` on the same material.
#include "WavFile.h"
#include "XDisplay.h"

#include <obs-module.h>
#include <obs-nix-platform.h>
#include <obs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using vexil::test::Signal;

// The id under which the OBS module registers its filter. The tests use it both to create the
// filter and to look up its display name, so it has to match the module's registration exactly.
constexpr const char* kFilterId = "zk_vexil_filter";

// A source that plays whatever the test hands it.
obs_source_info playerInfo()
{
    // Fields not set here stay zero, which tells libobs that the callback is absent. The player
    // keeps no state of its own, so create hands back the source pointer as its data and destroy
    // has nothing to free.
    obs_source_info info {};
    info.id = "vexil_test_player";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_AUDIO;
    info.get_name = [] (void*) { return "Test player"; };
    info.create = [] (obs_data_t*, obs_source_t* source) -> void* { return source; };
    info.destroy = [] (void*) {};
    return info;
}

// Music: chords and noise on every channel; voice: a buzzy tone switched on and
// off, loud enough to duck. Both deterministic.
Signal makeMusic (int channels, double rate, double seconds)
{
    // The length is cut to whole frames: 1.5 s at 48000 gives 72000 frames, at 44100 it gives
    // 66150.
    Signal s ((size_t) channels, std::vector<float> ((size_t) (rate * seconds)));
    uint32_t noise = 12345;
    for (size_t ch = 0; ch < s.size(); ++ch)
        for (size_t i = 0; i < s[ch].size(); ++i)
        {
            // A linear congruential generator that relies on uint32_t wrapping around. Its state
            // runs on from one channel into the next, so each channel gets different noise, while
            // the fixed seed makes every call with the same arguments return the same signal.
            noise = noise * 1664525u + 1013904223u;
            const double t = (double) i / rate;
            // The channel number shifts the phase of the 220 Hz tone, so swapped or mixed channels
            // show up in a comparison. The top 24 bits of the noise, 0 to 16777215, map to -1 up
            // to just under 1. The four parts together stay within 0.1 + 0.08 + 0.05 + 0.03 =
            // 0.26, well clear of full scale.
            s[ch][i] =
                (float) (0.1 * std::sin (2 * M_PI * 220 * t + (double) ch) +
                         0.08 * std::sin (2 * M_PI * 1318.5 * t) + 0.05 * std::sin (2 * M_PI * 3520 * t) +
                         0.03 * ((double) (noise >> 8) / 8388608.0 - 1.0));
        }
    return s;
}

// The tone sounds for onSeconds and then rests for as long, starting with sound. With 0.3 at 48
// kHz it covers roughly frames 0 to 14400 and rests until 28800. An onSeconds longer than the
// signal leaves no rest at all, which is how some tests get a steady voice. At least one channel
// is needed, as the length is read from the first.
Signal makeVoice (int channels, double rate, double seconds, double onSeconds = 0.3)
{
    Signal s ((size_t) channels, std::vector<float> ((size_t) (rate * seconds)));
    for (size_t i = 0; i < s[0].size(); ++i)
    {
        const double t = (double) i / rate;
        if (std::fmod (t, 2 * onSeconds) >= onSeconds)
            continue;
        // Thirty harmonics of 140 Hz falling off as 1/h reach up to 4200 Hz, so the voice covers a
        // wide band of the music. All channels get the same samples.
        double v = 0;
        for (int h = 1; h <= 30; ++h)
            v += std::sin (2 * M_PI * 140 * h * t) / h;
        for (auto& channel : s)
            channel[i] = (float) (0.2 * v);
    }
    return s;
}

// Copies [from, to) of each channel. There is no clamping, so to must not lie beyond the shortest
// channel.
Signal slice (const Signal& s, size_t from, size_t to)
{
    Signal out;
    for (const auto& channel : s)
        out.emplace_back (channel.begin() + (long) from, channel.begin() + (long) to);
    return out;
}

// Appends b to a channel by channel. The channel count comes from a, so b needs at least as many.
Signal joined (const Signal& a, const Signal& b)
{
    Signal out = a;
    for (size_t ch = 0; ch < out.size(); ++ch)
        out[ch].insert (out[ch].end(), b[ch].begin(), b[ch].end());
    return out;
}

// The length stays the same: zeros come in at the front and the last `by` samples drop off the
// end. With by = 1024, sample 1024 of the result is sample 0 of s. This models the filter's
// latency as well as a sidechain that arrives late.
Signal delayed (const Signal& s, size_t by)
{
    Signal out;
    for (const auto& channel : s)
    {
        std::vector<float> d (channel.size(), 0.0f);
        std::copy (channel.begin(), channel.end() - (long) std::min (by, channel.size()),
                   d.begin() + (long) by);
        out.push_back (std::move (d));
    }
    return out;
}

// Peak absolute difference from `from` on. Unequal lengths fail the test but do not end it, so the
// loop stops at the shorter one to keep its reads in bounds.
float largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from = 0)
{
    EXPECT_EQ (a.size(), b.size());
    float worst = 0.0f;
    for (size_t i = from; i < std::min (a.size(), b.size()); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

// How many dB quieter out is than in over [from, to).
double reductionDb (const std::vector<float>& in, const std::vector<float>& out, size_t from, size_t to)
{
    // The tiny starting energies keep the quotient and the logarithm finite when either range is
    // silent. The result compares energies: an output at half the input's amplitude has a quarter
    // of its energy and gives about 6 dB.
    double a = 1e-20, b = 1e-20;
    for (size_t i = from; i < to; ++i)
    {
        a += (double) in[i] * in[i];
        b += (double) out[i] * out[i];
    }
    return 10 * std::log10 (a / b);
}

// libobs with the built module loaded, shut down at the end, when every
// allocation libobs counts must have been given back. Video runs too (on the
// test's X display), for the graphics thread that ticks every source.
class Obs
{
public:
    // A constructor cannot return an error, so the first failure is kept as text and the tests
    // assert that failure() is empty before they go on. Members are initialised in the order they
    // are declared, so channels and the display are ready before the body runs.
    Obs (uint32_t sampleRate, speaker_layout layout)
        : rate (sampleRate)
        , speakers (layout)
        , channels ((int) get_audio_channels (layout))
        , display (vexil::test::openXDisplay())
    {
        // The platform and the connection have to be set before obs_startup, because libobs uses
        // them while it comes up.
        obs_set_nix_platform (OBS_NIX_PLATFORM_X11_EGL);
        obs_set_nix_platform_display (display);
        if (display == nullptr)
        {
            failed = "no X display";
            return;
        }
        if (!obs_startup ("en-US", nullptr, nullptr))
        {
            failed = "libobs would not start";
            return;
        }
        // Set as soon as libobs is up, before the steps that may still fail, so that the
        // destructor shuts it down after a half-finished setup too.
        started = true;
        // The picture is never looked at, so 64 by 64 is enough. The frame rate does matter: at 30
        // frames a second sources are ticked about every 33 ms, and the sidechain test waits for
        // those ticks.
        obs_video_info video {};
        video.graphics_module = "libobs-opengl";
        video.fps_num = 30;
        video.fps_den = 1;
        video.base_width = video.output_width = 64;
        video.base_height = video.output_height = 64;
        video.output_format = VIDEO_FORMAT_NV12;
        video.colorspace = VIDEO_CS_709;
        video.range = VIDEO_RANGE_PARTIAL;
        video.scale_type = OBS_SCALE_BICUBIC;
        const obs_audio_info audio { rate, speakers };
        obs_module_t* module = nullptr;
        // Each step runs only if those before it succeeded. Video and audio are set up before the
        // module is opened and initialised, so the module finds a working libobs when it registers
        // its filter.
        if (const int result = obs_reset_video (&video); result != OBS_VIDEO_SUCCESS)
            failed = "obs_reset_video: " + std::to_string (result);
        else if (!obs_reset_audio (&audio))
            failed = "obs_reset_audio";
        else if (const int opened = obs_open_module (&module, VEXIL_OBS_MODULE, VEXIL_OBS_DATA);
                 opened != MODULE_SUCCESS)
            failed = "obs_open_module: " + std::to_string (opened);
        else if (!obs_init_module (module))
            failed = "obs_init_module";
        const auto player = playerInfo();
        obs_register_source (&player);
    }

    ~Obs()
    {
        if (started)
        {
            // The leak count means something only after shutdown, when libobs has freed its own
            // memory. It also covers the sources and filters of a test, which must be gone by
            // then; the tests declare Obs first so that it is destroyed last.
            obs_shutdown();
            EXPECT_EQ (bnum_allocs(), 0) << "libobs allocations not given back";
        }
        // Closed last, since libobs draws on this connection until it has shut down. It may be
        // null if no display could be opened.
        vexil::test::closeXDisplay (display);
    }

    // A copy would shut libobs down and close the display a second time.
    Obs (const Obs&) = delete;
    Obs& operator= (const Obs&) = delete;

    // Empty when libobs runs with the module loaded, else what failed.
    const std::string& failure() const { return failed; }

    const uint32_t rate;
    const speaker_layout speakers;
    const int channels;

private:
    void* display;
    bool started = false;
    std::string failed;
};

// A public source (the filter finds its sidechain by name) that plays audio
// and records what it sends on after its filters.
class Player
{
public:
    Player (Obs& o, const char* name)
        : obs (o)
        , source (obs_source_create ("vexil_test_player", name, nullptr, nullptr))
    {
        // One empty vector for each output channel. This has to come before the callback is
        // registered, because record() takes its channel count from here.
        recorded.assign ((size_t) obs.channels, {});
        obs_source_add_audio_capture_callback (source, &Player::record, this);
    }

    ~Player()
    {
        // The callback holds a pointer to this object, so it is taken off before the source is
        // released. That pointer is also the reason why a Player cannot be copied.
        obs_source_remove_audio_capture_callback (source, &Player::record, this);
        obs_source_release (source);
    }

    Player (const Player&) = delete;
    Player& operator= (const Player&) = delete;

    // Plays frames of signal from `from` on (silence for the channels it lacks).
    void play (const Signal& signal, size_t from, size_t frames)
    {
        obs_source_audio audio {};
        // Stands in for channels the signal lacks. In the 5.1 case the voice has two channels, so
        // the other four point here. It must live until the output call below returns.
        std::vector<float> silence (frames, 0.0f);
        for (int ch = 0; ch < obs.channels; ++ch)
            audio.data[ch] = reinterpret_cast<const uint8_t*> (
                (size_t) ch < signal.size() ? signal[(size_t) ch].data() + from : silence.data());
        audio.frames = (uint32_t) frames;
        audio.speakers = obs.speakers;
        audio.format = AUDIO_FORMAT_FLOAT_PLANAR;
        audio.samples_per_sec = obs.rate;
        // The time is worked out from the running total instead of by adding up chunk lengths, so
        // rounding does not build up and libobs sees one unbroken stream. At 48 kHz, 480 frames
        // move it on by 10,000,000 ns.
        audio.timestamp = 1'000'000'000ull + (uint64_t) ((double) played * 1e9 / obs.rate);
        // Counts frames sent, whatever `from` was, so time keeps moving forward when a test plays
        // the same material again.
        played += frames;
        // libobs runs the filters and the capture callback inside this call, on the calling
        // thread. The tests rely on it: they read recorded straight after playing, without waiting
        // or locking.
        obs_source_output_audio (source, &audio);
    }

    // The pointer is borrowed: the Player keeps the reference and gives it back in its destructor.
    obs_source_t* get() const { return source; }
    // One vector per output channel, growing with each chunk the source sends on. It belongs to
    // the Player, so it can still be read after the filter is gone.
    Signal recorded;

private:
    static void record (void* param, obs_source_t*, const audio_data* audio, bool)
    {
        // The samples are read as planar floats, the format libobs mixes in, and copied, because
        // the buffers belong to libobs and are reused after the callback.
        auto* self = static_cast<Player*> (param);
        for (size_t ch = 0; ch < self->recorded.size(); ++ch)
        {
            const auto* x = reinterpret_cast<const float*> (audio->data[ch]);
            self->recorded[ch].insert (self->recorded[ch].end(), x, x + audio->frames);
        }
    }

    Obs& obs;
    obs_source_t* source;
    uint64_t played = 0;
};

// The filter on music, with settings applied as OBS's properties view does.
class Filter
{
public:
    Filter (Player& music, const std::function<void (obs_data_t*)>& configure)
        : parent (music.get())
    {
        // The test holds its own reference to the settings and lets go of it once the filter has
        // been created from them. The values are therefore in place before the filter sees any
        // audio.
        obs_data_t* settings = obs_data_create();
        configure (settings);
        filter = obs_source_create_private (kFilterId, "ZK Vexil", settings);
        obs_data_release (settings);
        obs_source_filter_add (parent, filter);
    }

    ~Filter()
    {
        // The filter is detached before its reference is dropped. The parent is only borrowed, so
        // the Player must outlive the Filter; the tests get this from scopes and declaration
        // order.
        obs_source_filter_remove (parent, filter);
        obs_source_release (filter);
    }

    Filter (const Filter&) = delete;
    Filter& operator= (const Filter&) = delete;

    // obs_source_update merges the given values into the filter's settings, so keys that configure
    // leaves out keep what they had. A test can thus change one value and leave the chosen
    // sidechain alone.
    void change (const std::function<void (obs_data_t*)>& configure)
    {
        obs_data_t* settings = obs_data_create();
        configure (settings);
        obs_source_update (filter, settings);
        obs_data_release (settings);
    }

    obs_source_t* get() const { return filter; }

private:
    obs_source_t* parent;
    obs_source_t* filter = nullptr;
};

// Plays music and voice through both sources in chunks, the voice's first
// unless musicFirst, as two sources delivering in step do.
void playTogether (Player& music, Player& voice, const Signal& m, const Signal& v, size_t from, size_t to,
                   const std::vector<size_t>& chunks, bool musicFirst = false)
{
    // The chunk sizes are used in rotation and the last one is cut to fit. With 480, 1024, 333 and
    // 2048 over 72000 frames, eighteen rounds cover 69930, then come 480, 1024, 333 and a final
    // 233.
    for (size_t pos = from, k = 0; pos < to; ++k)
    {
        const size_t n = std::min (chunks[k % chunks.size()], to - pos);
        if (musicFirst)
            music.play (m, pos, n);
        voice.play (v, pos, n);
        if (!musicFirst)
            music.play (m, pos, n);
        pos += n;
    }
}

// `vexil render --keep-latency` of music under voice, with extra arguments.
Signal render (const Signal& music, const Signal& voice, double rate, const std::string& arguments)
{
    // The file names are fixed and each call writes over the last one's files, so the result is
    // read back into memory before returning.
    const auto dir = fs::path (testing::TempDir()) / "vexil-obs-render";
    fs::create_directories (dir);
    vexil::test::writeWav (dir / "music.wav", music, rate);
    vexil::test::writeWav (dir / "voice.wav", voice, rate);
    const auto out = dir / "out.wav";
    // Paths stand in single quotes so that the shell keeps spaces in them together. The extra
    // arguments are left unquoted because they must split into separate words.
    const std::string command = std::string ("'") + VEXIL_PROGRAM + "' render '" +
                                (dir / "music.wav").string() + "' '" + (dir / "voice.wav").string() +
                                "' -o '" + out.string() + "' --keep-latency --float --force --quiet " +
                                arguments;
    // A failing run is reported along with its command line but does not stop the test here;
    // reading the output then throws if the file holds no usable audio.
    EXPECT_EQ (std::system (command.c_str()), 0) << command;
    return vexil::test::readWav (out);
}

// Strong, quick ducking at a very low threshold, so that the effect is easy to measure. One test
// repeats these three values as arguments for the renderer, and they have to be changed together.
void setDuckingHard (obs_data_t* s)
{
    obs_data_set_double (s, "amt", 18.0);
    obs_data_set_double (s, "thr", -80.0);
    obs_data_set_double (s, "att", 1.0);
}

// ---------------------------------------------------------------------------

struct RendererCase
{
    const char* name;
    uint32_t rate;
    speaker_layout speakers;
    // Used in rotation. When musicFirst is set, the first size is also the delay given to the
    // renderer's voice, so such a case should hold a single size.
    std::vector<size_t> chunks;
    bool musicFirst;                         // the sidechain arrives a chunk late
    std::function<void (obs_data_t*)> setup; // besides the sidechain
    // Has to describe the same settings as setup, in the renderer's notation; otherwise the two
    // outputs differ for reasons that have nothing to do with the filter.
    std::string renderArguments;
};

class MatchesTheRenderer : public testing::TestWithParam<RendererCase>
{
};

TEST_P (MatchesTheRenderer, SampleForSample)
{
    const auto& c = GetParam();
    Obs obs (c.rate, c.speakers);
    ASSERT_EQ (obs.failure(), "");

    // Only the first two channels are ducked and rendered: mono gives 1, stereo and 5.1 give 2.
    const int mainChannels = std::min (obs.channels, 2);
    const auto music = makeMusic (obs.channels, c.rate, 1.5);
    const auto voice = makeVoice (mainChannels, c.rate, 1.5);
    // A sidechain a chunk late reaches the signal path a chunk later.
    const auto expected =
        render (Signal (music.begin(), music.begin() + mainChannels),
                c.musicFirst ? delayed (voice, c.chunks[0]) : voice, c.rate, c.renderArguments);

    Player musicSource (obs, "Music"), voiceSource (obs, "Voice");
    {
        // The inner block takes the filter off before the results are compared, while the players
        // and their recordings live on.
        Filter filter (musicSource,
                       [&] (obs_data_t* s)
                       {
                           // The case's own settings go in first and the sidechain after them, so
                           // a case cannot end up without one.
                           c.setup (s);
                           obs_data_set_string (s, "sidechain_source", "Voice");
                       });
        playTogether (musicSource, voiceSource, music, voice, 0, music[0].size(), c.chunks, c.musicFirst);
    }

    ASSERT_EQ (expected.size(), (size_t) mainChannels);
    for (int ch = 0; ch < mainChannels; ++ch)
    {
        // This also checks that both are equally long: the recording and the renderer's file each
        // hold the latency at the front and lose as much at the end.
        const float worst = largestDifference (musicSource.recorded[(size_t) ch], expected[(size_t) ch]);
        std::cout << "[ OBS vs render ] " << c.name << ", channel " << ch << ": largest difference " << worst
                  << "\n";
        // The limit is 100 dB below full scale. The channels that are merely delayed are held to
        // an exact match further down.
        EXPECT_LE (worst, 1e-5f);
    }

    // The others pass through unchanged, as late as the ducked ones.
    const size_t latency = 1024;
    // Runs for 5.1 only, where channels 2 to 5 must be delayed by the same 1024 samples to stay in
    // time with the ducked pair.
    const auto late = delayed (music, latency);
    for (int ch = 2; ch < obs.channels; ++ch)
        EXPECT_EQ (largestDifference (musicSource.recorded[(size_t) ch], late[(size_t) ch]), 0.0f)
            << "channel " << ch;
}

// The readable names contain spaces and commas, which GoogleTest does not accept in test names, so
// the tests are called case0 to case3 and the readable name appears in the output instead.
INSTANTIATE_TEST_SUITE_P (
    Cases, MatchesTheRenderer,
    testing::Values (
        RendererCase { "48k stereo, own settings, uneven chunks",
                       48000,
                       SPEAKERS_STEREO,
                       { 480, 1024, 333, 2048 },
                       false,
                       [] (obs_data_t* s)
                       {
                           // Each value here has its counterpart in the --set arguments below. The
                           // switch is a bool on this side and the word Off on the other.
                           obs_data_set_double (s, "amt", 12.0);
                           obs_data_set_double (s, "thr", -55.0);
                           obs_data_set_double (s, "att", 5.0);
                           obs_data_set_double (s, "rel", 200.0);
                           obs_data_set_bool (s, "relauto", false);
                           obs_data_set_double (s, "lo", 120.0);
                           obs_data_set_double (s, "hi", 9000.0);
                           obs_data_set_double (s, "out", -1.5);
                       },
                       "--set amt=12 --set thr=-55 --set att=5 --set rel=200 --set relauto=Off --set lo=120 "
                       "--set hi=9000 --set out=-1.5" },
        RendererCase { "44.1k mono, factory preset",
                       44100,
                       SPEAKERS_MONO,
                       { 441 },
                       false,
                       [] (obs_data_t* s) { obs_data_set_string (s, "preset", "deep"); },
                       "--preset deep" },
        RendererCase {
            "48k 5.1, defaults", 48000, SPEAKERS_5POINT1, { 1024 }, false, [] (obs_data_t*) {}, "" },
        RendererCase { "48k stereo, sidechain a chunk late",
                       48000,
                       SPEAKERS_STEREO,
                       { 512 },
                       true,
                       [] (obs_data_t*) {},
                       "" }),
    [] (const auto& param) { return "case" + std::to_string (param.index); });

// ---------------------------------------------------------------------------

TEST (ObsFilter, SettingsChangedWhilePlayingTakeEffect)
{
    Obs obs (48000, SPEAKERS_STEREO);
    ASSERT_EQ (obs.failure(), "");
    const auto music = makeMusic (2, 48000, 2.0);
    const auto voice = makeVoice (2, 48000, 2.0, 10.0); // speaking throughout

    Player musicSource (obs, "Music"), voiceSource (obs, "Voice");
    {
        Filter filter (musicSource,
                       [] (obs_data_t* s)
                       {
                           // The order matters: the shared settings ask for 18 dB, and the next
                           // line takes that back to 0, so the first second plays without ducking.
                           setDuckingHard (s);
                           obs_data_set_double (s, "amt", 0.0);
                           obs_data_set_string (s, "sidechain_source", "Voice");
                       });
        playTogether (musicSource, voiceSource, music, voice, 0, 48000, { 480 });
        // Falls between two chunks, without recreating the filter, and touches nothing but the
        // amount.
        filter.change ([] (obs_data_t* s) { obs_data_set_double (s, "amt", 18.0); });
        playTogether (musicSource, voiceSource, music, voice, 48000, 96000, { 480 });
    }

    const auto late = delayed (music, 1024);
    // Both windows skip the first half second of their stretch, so neither the start nor the
    // change itself is measured. Up to 48000 the output must match the delayed music within 0.1
    // dB; from 72000 on it must have lost more than 6 dB, half its amplitude.
    EXPECT_LT (std::abs (reductionDb (late[0], musicSource.recorded[0], 24000, 48000)), 0.1);
    EXPECT_GT (reductionDb (late[0], musicSource.recorded[0], 72000, 96000), 6.0);
}

TEST (ObsFilter, DisabledPassesTheMusicOnAndKeepsItsState)
{
    Obs obs (48000, SPEAKERS_STEREO);
    ASSERT_EQ (obs.failure(), "");
    const auto music = makeMusic (2, 48000, 1.5);
    // The tone repeats every 19200 frames and sounds for half of that. At frame 24000 it is 4800
    // frames into its second burst, so the filter is switched off while the voice sounds and has a
    // state worth keeping.
    const auto voice = makeVoice (2, 48000, 1.5, 0.2);

    Player musicSource (obs, "Music"), voiceSource (obs, "Voice");
    {
        Filter filter (musicSource,
                       [] (obs_data_t* s)
                       {
                           setDuckingHard (s);
                           obs_data_set_string (s, "sidechain_source", "Voice");
                       });
        playTogether (musicSource, voiceSource, music, voice, 0, 24000, { 480 });
        obs_source_set_enabled (filter.get(), false);
        playTogether (musicSource, voiceSource, music, voice, 24000, 48000, { 480 });
        obs_source_set_enabled (filter.get(), true);
        playTogether (musicSource, voiceSource, music, voice, 48000, 72000, { 480 });
    }

    // Off, the music goes on untouched and undelayed; on again, the filter takes
    // up where it stood, as though the stretch in between had never been.
    const auto& out = musicSource.recorded;
    // Cuts out the stretch from 24000 to 48000 and joins what is left. Used on the music, the
    // voice and the recording alike, it also demands that the voice played while the filter was
    // off leaves no trace.
    const auto enabled = [&] (const Signal& s)
    { return joined (slice (s, 0, 24000), slice (s, 48000, 72000)); };
    const auto expected =
        render (enabled (music), enabled (voice), 48000, "--set amt=18 --set thr=-80 --set att=1");
    for (size_t ch = 0; ch < 2; ++ch)
    {
        // Compared with the music itself, not the delayed one. Once the filter is on again, its
        // first 1024 samples are the ones it held when it was switched off, which is why the
        // joined stretches line up with a single render.
        EXPECT_EQ (largestDifference (slice (out, 24000, 48000)[ch], slice (music, 24000, 48000)[ch]), 0.0f);
        EXPECT_LE (largestDifference (enabled (out)[ch], expected[ch]), 1e-5f);
    }
}

TEST (ObsFilter, FollowsItsSidechainThroughMissingRenamedAndRemoved)
{
    Obs obs (48000, SPEAKERS_STEREO);
    ASSERT_EQ (obs.failure(), "");
    constexpr size_t step = 4800;
    const auto music = makeMusic (2, 48000, 1.0);
    const auto voice = makeVoice (2, 48000, 1.0, 10.0); // speaking throughout
    const auto late = delayed (music, 1024);

    Player musicSource (obs, "Music");
    // Held by pointer so that the test can swap the player midway. The filter is declared after it
    // and is therefore destroyed first.
    auto voiceSource = std::make_unique<Player> (obs, "Someone else");
    Filter filter (musicSource,
                   [] (obs_data_t* s)
                   {
                       setDuckingHard (s);
                       // A short fixed release lets the duck fade quickly, so that a lost
                       // sidechain shows within a few steps.
                       obs_data_set_double (s, "rel", 20.0);
                       obs_data_set_bool (s, "relauto", false);
                       obs_data_set_string (s, "sidechain_source", "Voice");
                   });

    // Plays on (the material over and over) while OBS's graphics thread ticks the
    // filter, until the music is ducked or not as wanted, for at most 5 seconds.
    size_t played = 0;
    const auto becomes = [&] (bool ducked)
    {
        for (int i = 0; i < 100; ++i)
        {
            // Wraps at 48000 - 4800 = 43200, so from runs through 0, 4800 and so on up to 38400,
            // and from + step stays inside the material.
            const size_t from = played % (music[0].size() - step);
            playTogether (musicSource, *voiceSource, music, voice, from, from + step, { 480 });
            played += step;
            const auto& out = musicSource.recorded[0];
            // Only the second half of the step is measured, 2400 samples. As the latency of 1024
            // is shorter than the half skipped, these samples all come from music played in this
            // same step, even just after a wrap to the start.
            const std::vector<float> last (out.end() - step / 2, out.end());
            const std::vector<float> in (late[0].begin() + (long) (from + step / 2),
                                         late[0].begin() + (long) (from + step));
            const double db = reductionDb (in, last, 0, last.size());
            if (ducked ? db > 6.0 : std::abs (db) < 0.1)
                return true;
            // Longer than one tick at 30 frames a second, so the filter has a chance to look for
            // its sidechain between two tries.
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        return false;
    };

    EXPECT_TRUE (becomes (false)) << "no source of that name";
    obs_source_set_name (voiceSource->get(), "Voice");
    EXPECT_TRUE (becomes (true)) << "it appears under the name";
    // The filter has to stay with the source it found, not with the old name. Ducking alone could
    // be left over from before, so the stored setting is checked as well.
    obs_source_set_name (voiceSource->get(), "Microphone");
    EXPECT_TRUE (becomes (true)) << "renamed";
    // This call returns a new reference, which is released below.
    obs_data_t* settings = obs_source_get_settings (filter.get());
    EXPECT_STREQ (obs_data_get_string (settings, "sidechain_source"), "Microphone");
    obs_data_release (settings);

    obs_source_remove (voiceSource->get());
    // The new player is built before the old one is destroyed. It feeds the same voice under a
    // different name, so an end to the ducking shows that the filter has let go of the removed
    // source.
    voiceSource = std::make_unique<Player> (obs, "Stand-in"); // plays on, but is not the sidechain
    EXPECT_TRUE (becomes (false)) << "removed";
    // The setting still says Microphone, so giving that name to the new source is enough for the
    // filter to pick it up.
    obs_source_set_name (voiceSource->get(), "Microphone");
    EXPECT_TRUE (becomes (true)) << "another source takes the name";
    filter.change ([] (obs_data_t* s) { obs_data_set_string (s, "sidechain_source", "none"); });
    EXPECT_TRUE (becomes (false)) << "none chosen";
}

TEST (ObsFilter, PropertiesOfferTheOtherAudioSourcesInTheLocaleTexts)
{
    Obs obs (48000, SPEAKERS_STEREO);
    ASSERT_EQ (obs.failure(), "");
    Player musicSource (obs, "Music"), voiceSource (obs, "Voice");
    Filter filter (musicSource, [] (obs_data_t*) {});

    // The caller owns the properties and destroys them at the end; list and the other property
    // pointers are valid only until then.
    obs_properties_t* props = obs_source_properties (filter.get());
    std::vector<std::string> sources;
    obs_property_t* list = obs_properties_get (props, "sidechain_source");
    ASSERT_NE (list, nullptr);
    for (size_t i = 0; i < obs_property_list_item_count (list); ++i)
        sources.emplace_back (obs_property_list_item_string (list, i));
    // The entry for no sidechain comes first, and Music is absent because it is the source the
    // filter sits on.
    EXPECT_EQ (sources, (std::vector<std::string> { "none", "Voice" }));

    // Every text a user reads comes from the locale file, not a bare key ("Param.amt").
    const auto isKey = [] (const char* text) { return std::string (text).find ('.') != std::string::npos; };
    // obs_property_next sets p to null after the last property, which ends the loop. The check
    // takes any dot for a key, so visible texts must not contain a full stop.
    for (obs_property_t* p = obs_properties_first (props); p != nullptr; obs_property_next (&p))
    {
        EXPECT_FALSE (isKey (obs_property_description (p))) << obs_property_description (p);
        // Item names are checked for the preset list alone. The sidechain list, for one, shows
        // source names, which do not come from the locale file.
        if (obs_property_get_type (p) != OBS_PROPERTY_LIST || std::string (obs_property_name (p)) != "preset")
            continue;
        for (size_t i = 0; i < obs_property_list_item_count (p); ++i)
        {
            EXPECT_FALSE (isKey (obs_property_list_item_name (p, i))) << obs_property_list_item_name (p, i);
        }
    }
    obs_properties_destroy (props);
    EXPECT_STREQ (obs_source_get_display_name (kFilterId), "ZK Vexil (spectral ducker)");
}
} // namespace
