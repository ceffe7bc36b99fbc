/*
 * Tests the command line and the offline renderer beneath it, mostly end to end. A Workspace
 * provides a folder with input files, vexil() runs a command line and hands back its exit code and
 * texts, and the tests read the written files back. Expected audio comes from an independent path:
 * the processor run directly through ProcessorRig, the same job rendered alone, or tone levels
 * worked out from the settings. Other tests pin what a user meets when things go wrong, with exit
 * codes, messages and a folder left as it was. A few skip the command line and call the renderer,
 * the settings or the state loader directly.
 */
#include "CliWorkspace.h"
#include "FactoryPresets.h"
#include "ProcessorRig.h"
#include "common/ParameterArgs.h"
#include "render/OfflineRenderer.h"
#include "render/audio/AudioFiles.h"
#include "render/audio/BufferSource.h"

#include <gtest/gtest.h>
#include <soxr.h>

#include <csignal>
#include <regex>
#include <sstream>
#include <thread>

namespace
{
// The whole sidechain converted at once, as the renderer did before it streamed.
ProcessorRig::Signal resampledAtOnce (const ProcessorRig::Signal& input, double fromRate, double toRate)
{
    // The channels are taken to be equally long, and there must be at least one.
    const auto inLength = input[0].size();
    // Rounded up so that a last fraction of a sample has room: 150001 samples at 44.1 kHz come to
    // 163266.4 at 48 kHz, so 163267.
    const auto outLength = (size_t) std::ceil ((double) inLength * toRate / fromRate);
    // Each call converts one channel, for which interleaved samples are simply consecutive ones.
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    // The caller compares samples for exact equality, so another quality here would show up as a
    // difference in the output.
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    ProcessorRig::Signal output;
    for (const auto& channel : input)
    {
        // Zeros from the start, so a sample soxr does not deliver reads as silence.
        std::vector<float> out (outLength, 0.0f);
        size_t done = 0;
        // soxr returns its error as a string and null on success.
        EXPECT_EQ (soxr_oneshot (fromRate, toRate, 1, channel.data(), inLength, nullptr, out.data(),
                                 outLength, &done, &io, &quality, nullptr),
                   nullptr);
        output.push_back (out);
    }
    return output;
}

// Renders four variants through the command line and compares each sample with ProcessorRig's
// output for the same signals held in memory. Equality is exact, so a slip at a block, chunk or
// resampler boundary shows, however small.
TEST (Render, StreamedOutputIsWhatTheProcessorGivesOverTheWholeFile)
{
    // long enough for hundreds of blocks and many chunks of file reading and resampling
    constexpr int length = 200003;
    Workspace ws;
    ws.main = noiseSignal (2, length, 0.3f, 11);
    ws.write ("long.wav", ws.main, 48000);
    ws.write ("voice441.wav", noiseSignal (2, 150001, 0.5f, 21), 44100);
    // Both sidechains end before main does: this one has 170000 samples, the other about 163267
    // once at 48 kHz, against main's 200003. The renderer has to go on with silence from there.
    ws.write ("voice48.wav", { noise (170000, 0.5f, 31) }, 48000);

    // rate and channels describe the sidechain file and drive the reference; keepLatency and plot
    // add options to the command line.
    struct Case
    {
        const char* sidechain;
        double rate;
        int channels;
        bool keepLatency, plot;
    };
    // Each sidechain runs with and without the plot, so drawing the picture must leave the samples
    // as they are.
    const Case cases[] = {
        { "voice48.wav", 48000, 1, false, false },
        { "voice48.wav", 48000, 1, true, true },
        { "voice441.wav", 44100, 2, false, true },
        { "voice441.wav", 44100, 2, true, false },
    };
    for (const auto& c : cases)
    {
        const auto what = juce::String (c.sidechain) + (c.keepLatency ? " raw" : " aligned");
        // --float keeps the samples as computed, which the exact comparison needs, and --force
        // lets later cases replace the out.wav of the one before.
        juce::StringArray args { "render",
                                 ws.path ("long.wav"),
                                 ws.path (c.sidechain),
                                 "-o",
                                 ws.path ("out.wav"),
                                 "--float",
                                 "--force",
                                 "--quiet",
                                 "--set",
                                 "amt=9",
                                 "--set",
                                 "thr=-60" };
        if (c.keepLatency)
            args.add ("--keep-latency");
        if (c.plot)
            args.addArray ({ "--plot", ws.path ("out.png"), "--force" });
        const auto run = vexil (args);
        ASSERT_EQ (run.code, 0) << what << ": " << run.err;

        // what a host would get: the whole sidechain at main's rate, blocks of 512, the tail flushed
        ProcessorRig rig (2, c.channels);
        // The same two settings as on the command line; the other parameters stay at their
        // defaults on both sides.
        rig.set (Param::amt, 9);
        rig.set (Param::thr, -60);
        auto sidechain = vexil::cli::readAudioFile (ws.file (c.sidechain), "sidechain");
        ProcessorRig::Signal sc;
        for (int ch = 0; ch < c.channels; ++ch)
            sc.emplace_back (sidechain.samples.getReadPointer (ch),
                             sidechain.samples.getReadPointer (ch) + sidechain.samples.getNumSamples());
        if (!juce::exactlyEqual (c.rate, 48000.0))
            sc = resampledAtOnce (sc, c.rate, 48000);
        // The 1024 extra samples push the processor's delayed tail out, and the same resize fills
        // the sidechain with silence after its end.
        auto padded = ws.main;
        for (auto* s : { &padded, &sc })
            for (auto& ch : *s)
                ch.resize ((size_t) length + 1024, 0.0f);
        const auto host = rig.run (padded, sc);

        const auto out = vexil::cli::readAudioFile (ws.file ("out.wav"), "out");
        // The output is as long as main with or without the latency; what differs is where it
        // starts.
        ASSERT_EQ (out.samples.getNumSamples(), length) << what;
        ASSERT_EQ (out.samples.getNumChannels(), 2) << what;
        // Aligned output drops the first 1024 samples: sample 0 of the file is the host's sample
        // 1024, and the last one, 200002, is its 201026, the end of the padded run. With
        // --keep-latency the indices match.
        const int shift = c.keepLatency ? 0 : 1024;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (out.samples.getSample (ch, i), host[(size_t) ch][(size_t) (i + shift)])
                    << what << " ch " << ch << " sample " << i;
    }
}

// Ducks a 1 kHz tone next to one of 8 kHz and reads each level relative to the input, first while
// the sidechain sounds and then after its end. The band from 500 to 2000 Hz holds the first tone
// and leaves the second alone.
TEST (Render, SidechainAtAnotherRateIsResampledAndShorterOneIsSilentAfterwards)
{
    Workspace ws;
    constexpr int length = 48000;
    const auto tone = sine (1000, 48000, length, 0.1f) + sine (8000, 48000, length, 0.1f);
    ws.write ("tones.wav", { tone }, 48000);
    // half a second of a loud 1 kHz tone, recorded at 44.1 kHz
    ws.write ("voice441.wav", { sine (1000, 44100, 22050, 0.5f) }, 44100);

    // Release Auto is off so that rel=50 sets the release; the later measurement relies on the
    // reduction being gone by then.
    const auto run = vexil ({ "render", ws.path ("tones.wav"), ws.path ("voice441.wav"), "-o",
                              ws.path ("out.flac"), "--set", "lo=500", "--set", "hi=2000", "--set", "amt=9",
                              "--set", "relauto=Off", "--set", "rel=50", "--quiet" });
    ASSERT_EQ (run.code, 0) << run.err;

    // The level is read over 4800 samples, whole periods of both tones. Samples 14400 to 19199 lie
    // inside the sidechain's 24000, and 43200 to 47999 begin 0.4 s after its end.
    const auto out = vexil::cli::readAudioFile (ws.file ("out.flac"), "out");
    ASSERT_EQ (out.samples.getNumSamples(), length);
    EXPECT_EQ (out.bitsPerSample, 24); // FLAC keeps what it can of the 32-bit input
    const std::vector<float> y (out.samples.getReadPointer (0), out.samples.getReadPointer (0) + length);
    // ducked while the sidechain sounds, released well after it ends
    EXPECT_NEAR (toneLevelDb (y, 1000, 48000, 14400, 4800) - toneLevelDb (tone, 1000, 48000, 14400, 4800),
                 -9.0, 0.5);
    EXPECT_NEAR (toneLevelDb (y, 1000, 48000, 43200, 4800) - toneLevelDb (tone, 1000, 48000, 43200, 4800),
                 0.0, 0.5);
    // The tone outside the band has to stay within 0.05 dB at the very time the other is 9 dB
    // down.
    EXPECT_NEAR (toneLevelDb (y, 8000, 48000, 14400, 4800) - toneLevelDb (tone, 8000, 48000, 14400, 4800),
                 0.0, 0.05);
}

// Keeps nothing: only the picture is looked at.
struct Discard final : vexil::cli::SampleSink
{
    void write (const juce::AudioBuffer<float>&, int, int) override {}
};

// Calls renderOffline directly with buffers in memory, since the block size and the number of
// picture columns are set in its options. Reduction that comes and goes within a block must still
// reach the picture.
TEST (Render, ReductionPictureShowsABurstBetweenTwoBlocks)
{
    // Noise ducked under a sidechain that is silent but for 15 ms of a 1 kHz tone,
    // rendered in blocks of 4096: the burst starts and dies away inside one block,
    // and no block ends in its column's stretch of time.
    constexpr int length = 48000, columns = 12, burstStart = 22000, burstLength = 720;
    // A column stands for 48000 / 12 = 4000 samples. The burst covers samples 22000 to 22719,
    // inside the block from 20480 to 24575 when counting in steps of 4096.
    const auto main = toBuffer (noiseSignal (1, length, 0.3f, 5));
    std::vector<float> voice ((size_t) length, 0.0f);
    const auto burst = sine (1000, 48000, burstLength, 0.5f);
    std::copy (burst.begin(), burst.end(), voice.begin() + burstStart);
    const auto sidechain = toBuffer ({ voice });

    VexilProcessor processor;
    // A short attack and release let the reduction build up during the 15 ms burst and fade soon
    // after. relAuto is 0 so that the release given here counts.
    const std::pair<const char*, float> settings[] = { { idOf (Param::amt), 12 },
                                                       { idOf (Param::thr), -60 },
                                                       { idOf (Param::att), 1 },
                                                       { idOf (Param::rel), 20 },
                                                       { idOf (Param::relAuto), 0 } };
    for (auto [id, value] : settings)
        vexil::setPlainValue (processor.apvts, id, value);

    vexil::cli::BufferSource mainSource (main), sidechainSource (sidechain);
    Discard out;
    vexil::cli::RenderOptions options;
    options.blockSize = 4096;
    options.mapColumns = columns;
    const auto result =
        vexil::cli::renderOffline (processor, mainSource, sidechainSource, length, 48000, out, options);

    const auto& picture = result.reduction;
    // Asserted first because the lookups below index by bin. The latency serves as the transform
    // length: 1024 would give 513 bins.
    ASSERT_EQ (picture.bins, result.latency / 2 + 1);
    // With a latency of 1024, 1 kHz falls at 21.3 and so in bin 21.
    const int bin = juce::roundToInt (1000.0 * result.latency / 48000.0);
    // The middle of the burst, sample 22360, gives 22360 * 12 / 48000 = 5 in whole numbers, the
    // sixth column. 9 dB leaves room for an attack that has not reached the full 12.
    EXPECT_GT (picture.at ((burstStart + burstLength / 2) * columns / length, bin), 9.0f);
    EXPECT_LT (picture.at (0, bin), 0.01f); // nothing before the burst
}

// Runs one bad command line after another in the same folder. Each must exit with 1, name its
// problem in a single line and leave the list of files as it was, which is why the cases can share
// the folder.
TEST (Render, ProblemsGiveOneLineAnExitCodeAndNoFile)
{
    Workspace ws;
    ws.file ("garbage.wav").replaceWithText ("not audio at all");
    ws.write ("three.wav", { noise (100, 0.1f, 1), noise (100, 0.1f, 2), noise (100, 0.1f, 3) }, 48000);
    ws.file ("state.xml").replaceWithText ("<OtherPlugin/>");
    // The root element is right here and a value is not a number, while state.xml has a foreign
    // root; both get the same message.
    ws.file ("damaged.xml").replaceWithText (R"(<ZKVexil><PARAM id="amt" value="nan"/></ZKVexil>)");
    ws.file ("jobs.txt").replaceWithText ("main.wav side.wav a.wav\n# a comment\nmain.wav side.wav\n");
    ws.file ("good.txt").replaceWithText ("main.wav side.wav a.wav\n");
    // Main's contents and the folder's names are taken once the bad inputs are in place and before
    // the first run.
    const auto mainBefore = ws.file ("main.wav").loadFileAsString();
    const auto listBefore = ws.names();

    struct Case
    {
        const char* what;
        juce::StringArray args;
        const char* message;
    };
    // Builds a command line with side.wav as the sidechain; extra goes last.
    const auto render = [&] (const char* main, const char* out, juce::StringArray extra = {})
    {
        juce::StringArray args { "render", ws.path (main), ws.path ("side.wav"), "-o", ws.path (out) };
        args.addArray (extra);
        return args;
    };
    // Two cases pass --force where the target is an input, to show that it permits replacing an
    // old output but not a file the render reads. three.wav serves both as a bad input and as an
    // output that exists. The two jobs with one output share main.wav, whose name the files in the
    // folder would take.
    const Case cases[] = {
        { "missing main", render ("nothing.wav", "out.wav"), "does not exist" },
        { "unreadable main", render ("garbage.wav", "out.wav"), "not a readable WAV, AIFF or FLAC file" },
        { "three channels", render ("three.wav", "out.wav"), "has 3 channels" },
        { "unknown parameter", render ("main.wav", "out.wav", { "--set", "depth=3" }),
          "unknown parameter 'depth'" },
        { "out of range", render ("main.wav", "out.wav", { "--set", "amt=19" }), "out of range 0 .. 18" },
        { "not a number", render ("main.wav", "out.wav", { "--set", "thr=loud" }), "not a number" },
        { "bad choice", render ("main.wav", "out.wav", { "--set", "listen=2" }), "use Off or On" },
        { "unknown preset", render ("main.wav", "out.wav", { "--preset", "loud" }),
          "no preset 'loud'; there are voice-over-music-bed, " },
        { "output is an input", render ("main.wav", "main.wav", { "--force" }), "is one of the inputs" },
        { "output exists", render ("main.wav", "three.wav"), "exists; add --force" },
        { "foreign state", render ("main.wav", "out.wav", { "--state", ws.path ("state.xml") }),
          "holds no ZK Vexil state" },
        { "damaged state", render ("main.wav", "out.wav", { "--state", ws.path ("damaged.xml") }),
          "holds no ZK Vexil state" },
        { "unknown format", render ("main.wav", "out.mp3"), "use a .wav, .aiff or .flac name" },
        { "unknown option", render ("main.wav", "out.wav", { "--loud" }), "unknown option --loud" },
        { "no output",
          { "render", ws.path ("main.wav"), ws.path ("side.wav") },
          "render needs MAIN SIDECHAIN -o OUT" },
        { "unknown command", { "mix" }, "unknown command 'mix'" },
        { "short line in a job list",
          { "render", "--list", ws.path ("jobs.txt") },
          "jobs.txt line 3: expected MAIN" },
        { "missing job list", { "render", "--list", ws.path ("none.txt") }, "none.txt does not exist" },
        { "two jobs, one output",
          { "render", ws.path ("main.wav"), ws.path ("side.wav"), ws.path ("main.wav"), ws.path ("side.wav"),
            "-o", ws.path ("outs") },
          "jobs 1 and 2 both write" },
        { "no threads", render ("main.wav", "out.wav", { "--jobs", "0" }), "--jobs needs a whole number" },
        { "a picture of several jobs",
          render ("main.wav", "out.wav", { "--list", ws.path ("good.txt"), "--plot", ws.path ("p.png") }),
          "--plot draws one job" },
        { "a job list and -o",
          { "render", "--list", ws.path ("good.txt"), "-o", ws.path ("outs") },
          "-o names the output of MAIN SIDECHAIN pairs" },
        { "pairs into a file",
          { "render", ws.path ("main.wav"), ws.path ("side.wav"), ws.path ("three.wav"), ws.path ("side.wav"),
            "-o", ws.path ("jobs.txt") },
          "-o names a folder" },
        { "voice gain without a mix", render ("main.wav", "out.wav", { "--voice-gain", "-3" }), "add --mix" },
        { "ceiling without a target", render ("main.wav", "out.wav", { "--true-peak", "-2" }),
          "add --loudness" },
        { "a mix of the delayed output", render ("main.wav", "out.wav", { "--mix", "--keep-latency" }),
          "leave out --keep-latency" },
        { "a target above full scale", render ("main.wav", "out.wav", { "--loudness", "3" }),
          "--loudness needs a number from -60 to 0, not '3'" },
        { "a target that is no number", render ("main.wav", "out.wav", { "--loudness", "-16dB" }),
          "--loudness needs a number" },
        { "a report over an existing file",
          render ("main.wav", "out.wav", { "--report", ws.path ("jobs.txt") }),
          "jobs.txt exists; add --force" },
        { "a report over an input",
          render ("main.wav", "out.wav", { "--report", ws.path ("side.wav"), "--force" }),
          "is a file the render reads or writes" },
    };

    // A failing case is reported and the rest still run, since these are expectations and not
    // assertions.
    for (const auto& c : cases)
    {
        const auto run = vexil (c.args);
        EXPECT_EQ (run.code, 1) << c.what;
        EXPECT_NE (run.err.find (c.message), std::string::npos) << c.what << ": " << run.err;
        // One line break means one line of message, with no usage text or second error after it.
        EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << c.what;
        EXPECT_EQ (ws.names(), listBefore) << c.what; // nothing written, no temporary left
    }
    // The list of names would not show a main.wav overwritten in place, so its contents are
    // compared as well.
    EXPECT_EQ (ws.file ("main.wav").loadFileAsString(), mainBefore);

    // The output refused above is accepted with --force. This has to come after the cases, one of
    // which needs the old three.wav with its 3 channels; reading 2 channels now proves that it was
    // replaced.
    const auto forced = vexil (render ("main.wav", "three.wav", { "--force", "--quiet" }));
    EXPECT_EQ (forced.code, 0) << forced.err;
    EXPECT_EQ (vexil::cli::readAudioFile (ws.file ("three.wav"), "out").samples.getNumChannels(), 2);
}

// Four jobs run on two threads, one of them without its main file. The other three must be
// written, and each must match the same job run alone, sample for sample.
TEST (Render, BatchRunsEveryJobAsItWouldRunAloneAndOneFailureStopsNoOther)
{
    Workspace ws;
    ws.write ("main2.wav", { noise (40000, 0.3f, 5) }, 44100); // mono, and its sidechain needs resampling
    // The list brings two more jobs and tries its syntax on the way: a comment, an empty line, a
    // path in double quotes, and one in single quotes because its name has a space.
    ws.file ("jobs.txt")
        .replaceWithText ("# the second episode, and one whose main is missing\n\"" + ws.path ("main2.wav") +
                          "\" " + ws.path ("side.wav") + " '" + ws.path ("outs/two ducked.flac") + "'\n\n" +
                          ws.path ("missing.wav") + " " + ws.path ("side.wav") + " " +
                          ws.path ("outs/three.wav") + "\n");

    // The pairs on the command line and the list add up to one batch. -o names the folder for the
    // pairs, the list names its own outputs, and --set applies to all four jobs.
    const auto run = vexil ({ "render", ws.path ("main.wav"), ws.path ("side.wav"), ws.path ("main2.wav"),
                              ws.path ("side.wav"), "-o", ws.path ("outs"), "--list", ws.path ("jobs.txt"),
                              "--jobs", "2", "--set", "amt=9" });
    // One failed job makes the exit code 1 although the other three are written.
    EXPECT_EQ (run.code, 1) << run.err;
    EXPECT_NE (
        run.err.find ("three.wav: main file " + ws.path ("missing.wav").toStdString() + " does not exist"),
        std::string::npos)
        << run.err;
    // The summary counts finished jobs against all jobs, and the failure is named separately.
    EXPECT_NE (run.out.find ("rendered 3 of 4 jobs"), std::string::npos) << run.out << run.err;
    EXPECT_NE (run.out.find ("; 1 failed"), std::string::npos) << run.out;

    juce::StringArray written;
    for (const auto& f : ws.file ("outs").findChildFiles (juce::File::findFiles, false))
        written.add (f.getFileName());
    // A folder is listed in no fixed order, so the names are sorted before comparing.
    written.sort (false);
    EXPECT_EQ (written,
               juce::StringArray ({ "main.wav", "main2.wav", "two ducked.flac" })); // nothing partial

    const std::pair<const char*, const char*> jobs[] = { { "main.wav", "outs/main.wav" },
                                                         { "main2.wav", "outs/main2.wav" },
                                                         { "main2.wav", "outs/two ducked.flac" } };
    for (auto [main, out] : jobs)
    {
        // The lone render takes over the extension, because the output's name selects its format;
        // FLAC is compared with FLAC.
        const auto alone = juce::String ("alone") + ws.file (out).getFileExtension();
        // --force, because the first two jobs both end in .wav and so write the same alone.wav.
        const auto single = vexil ({ "render", ws.path (main), ws.path ("side.wav"), "-o",
                                     ws.path (alone.toRawUTF8()), "--set", "amt=9", "--quiet", "--force" });
        ASSERT_EQ (single.code, 0) << single.err;
        const auto a = vexil::cli::readAudioFile (ws.file (out), "batch");
        const auto b = vexil::cli::readAudioFile (ws.file (alone.toRawUTF8()), "alone");
        // These must hold before the samples are compared: std::equal reads as many from b as a
        // has, and the loop takes its channel count from a.
        ASSERT_EQ (a.samples.getNumSamples(), b.samples.getNumSamples()) << out;
        ASSERT_EQ (a.samples.getNumChannels(), b.samples.getNumChannels()) << out;
        EXPECT_EQ (a.bitsPerSample, b.bitsPerSample) << out;
        for (int ch = 0; ch < a.samples.getNumChannels(); ++ch)
            EXPECT_TRUE (std::equal (a.samples.getReadPointer (ch),
                                     a.samples.getReadPointer (ch) + a.samples.getNumSamples(),
                                     b.samples.getReadPointer (ch)))
                << out << " ch " << ch;
    }
}

// Starts a render on a second thread, waits until a temporary file shows that it is writing, then
// raises the signal. A single job with a picture, a batch on two threads, and a mix with loudness
// and report each have to clean up.
TEST (Render, InterruptionStopsEveryJobAndLeavesNoFileBehind)
{
    Workspace ws;
    // A minute of stereo, 2880000 samples per channel, keeps the render busy long enough for the
    // signal to arrive in the middle.
    ws.write ("long.wav", noiseSignal (2, 48000 * 60, 0.3f, 3), 48000);
    ws.file ("jobs.txt")
        .replaceWithText (ws.path ("long.wav") + " " + ws.path ("side.wav") + " " + ws.path ("one.wav") +
                          "\n" + ws.path ("long.wav") + " " + ws.path ("side.wav") + " " +
                          ws.path ("two.wav") + "\n");
    const juce::StringArray single {
        "render", ws.path ("long.wav"), ws.path ("side.wav"), "-o", ws.path ("out.wav"),
        "--plot", ws.path ("out.png")
    };
    const juce::StringArray batch { "render", "--list", ws.path ("jobs.txt"), "--jobs", "2" };
    const juce::StringArray episode { "render",
                                      ws.path ("long.wav"),
                                      ws.path ("side.wav"),
                                      "-o",
                                      ws.path ("ep.wav"),
                                      "--mix",
                                      "--loudness",
                                      "-16",
                                      "--report",
                                      ws.path ("report.json") };

    std::signal (SIGINT, SIG_IGN); // a signal that came too late must not end the test
    for (const auto* args : { &single, &batch, &episode })
    {
        // Taken anew for each command line, as the state the folder must return to.
        const auto before = ws.names();
        // Filled in by the renderer thread and read here only after join, so it needs no lock.
        CliRun run {};
        std::thread renderer ([&] { run = vexil (*args); });
        // JUCE puts _temp into the names of its temporary files, so one in the folder means that
        // output has begun.
        const auto rendering = [&] { return ws.names().joinIntoString (" ").contains ("_temp"); };
        // Polls every millisecond and gives up after 20000 rounds, about 20 s. The signal is
        // raised even then, so a render that showed no temporary file fails in the checks below.
        for (int waited = 0; !rendering() && waited < 20000; ++waited)
            juce::Thread::sleep (1);
        std::raise (SIGINT); // as Ctrl-C does
        renderer.join();

        // 130 is the shell's convention for a program ended by SIGINT: 128 + 2.
        EXPECT_EQ (run.code, 130) << run.err;
        EXPECT_NE (run.err.find ("interrupted"), std::string::npos) << run.err;
        EXPECT_EQ (ws.names(), before) << args->joinIntoString (" "); // no output, no temporary
    }
    // Put back after the last render. The loop uses expectations, which do not return early, so
    // this line is reached when a check fails too.
    std::signal (SIGINT, SIG_DFL);
}

// Raises loud 16-bit noise by 12 dB, about four times in amplitude, and writes it with MAIN's 16
// bits, which cannot hold it. The warning goes to the error text in spite of --quiet, and the exit
// code stays 0.
TEST (Render, WarnsWhenTheOutputClipsUnlessWrittenAsFloat)
{
    Workspace ws;
    ws.write ("loud.wav", { noise (30000, 0.95f, 9) }, 48000, 16);
    const auto run = vexil ({ "render", ws.path ("loud.wav"), ws.path ("side.wav"), "-o", ws.path ("out.wav"),
                              "--set", "out=12", "--quiet" });
    EXPECT_EQ (run.code, 0);
    EXPECT_NE (run.err.find ("warning: the output peaks at +"), std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("clips"), std::string::npos) << run.err;
    EXPECT_EQ (vexil::cli::readAudioFile (ws.file ("out.wav"), "out").bitsPerSample, 16); // MAIN's depth
}

// Applies settings as text, checks the plain values the processor ends up with, then saves that
// state in three forms and loads each into a new processor.
TEST (Render, SettingsAndStatesReachTheProcessor)
{
    VexilProcessor processor;
    // On and off come in three spellings here: Off, on in lower case, and 1.
    for (const auto* s : { "relauto=Off", "listen=on", "amt=12.5", "lo=250", "bypass=1" })
        vexil::cli::applySetting (processor.apvts, s);
    // Plain values as the parameter tree holds them: a switch is 0 or 1, the others are in their
    // own units.
    const std::pair<const char*, float> expected[] = { { idOf (Param::relAuto), 0 },
                                                       { idOf (Param::listen), 1 },
                                                       { idOf (Param::amt), 12.5f },
                                                       { idOf (Param::lo), 250 },
                                                       { idOf (Param::bypass), 1 } };
    for (auto [id, value] : expected)
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (id)->load(), value) << id;

    // the same state, as a host's binary block, as plain XML and as XML behind a byte-order mark
    juce::MemoryBlock binary;
    processor.getStateInformation (binary);
    const juce::TemporaryFile binaryFile, xmlFile, markedFile;
    binaryFile.getFile().replaceWithData (binary.getData(), binary.getSize());
    const auto xml = processor.apvts.copyState().createXml()->toString();
    xmlFile.getFile().replaceWithText (xml);
    // The three bytes are the UTF-8 byte-order mark. They are written as data, as a text function
    // could change what stands in the file.
    const auto marked = "\xef\xbb\xbf" + xml.toStdString();
    markedFile.getFile().replaceWithData (marked.data(), marked.size());

    for (const auto* file : { &binaryFile, &xmlFile, &markedFile })
    {
        // A new processor for each file, so one form cannot pass on the values loaded from the
        // form before it.
        VexilProcessor restored;
        vexil::cli::applyStateFile (restored, file->getFile());
        for (auto [id, value] : expected)
            EXPECT_FLOAT_EQ (restored.apvts.getRawParameterValue (id)->load(), value) << id;
    }
}

// Looks up each preset by its slug and by its display name in capitals, so the name must match
// whatever its case, then checks that --set wins over --preset.
TEST (Render, FactoryPresetsByEitherNameAndSettingsOverThem)
{
    for (const auto& preset : vexil::kFactoryPresets)
    {
        // Slug and name are passed with their lengths, so neither needs a terminating zero.
        for (const auto& name : { juce::String (preset.slug.data(), preset.slug.size()),
                                  juce::String (preset.name.data(), preset.name.size()).toUpperCase() })
        {
            // A new processor for each name, so values left by the preset before cannot make a
            // lookup pass.
            VexilProcessor processor;
            vexil::cli::applyPreset (processor.apvts, name);
            for (const auto& [param, value] : preset.values)
                EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (idOf (param))->load(), value)
                    << name << " " << idOf (param);
        }
    }

    // With no reduction the output is the same whatever else the preset sets,
    // unless the preset's own amount wins over --set.
    Workspace ws;
    const auto render = [&] (const char* out, juce::StringArray extra)
    {
        juce::StringArray args { "render", ws.path ("main.wav"), ws.path ("side.wav"),
                                 "-o",     ws.path (out),        "--quiet" };
        args.addArray (extra);
        return vexil (args);
    };
    ASSERT_EQ (render ("plain.wav", { "--set", "amt=0" }).code, 0);
    // --set amt=0 has to replace the preset's amount; any reduction left over would make this file
    // differ from plain.wav.
    ASSERT_EQ (render ("preset.wav", { "--preset", "deep", "--set", "amt=0" }).code, 0);
    juce::MemoryBlock plainOut, presetOut;
    // Whole files are compared, so the headers must agree as well as the samples.
    ASSERT_TRUE (ws.file ("plain.wav").loadFileAsData (plainOut) &&
                 ws.file ("preset.wav").loadFileAsData (presetOut));
    EXPECT_TRUE (plainOut == presetOut);

    const auto list = vexil ({ "info", "--presets" });
    EXPECT_EQ (list.code, 0);
    // The space after the slug ends the word, so a slug that merely begins a longer one is not
    // found by mistake.
    for (const auto& preset : vexil::kFactoryPresets)
        EXPECT_NE (list.out.find (std::string (preset.slug) + " "), std::string::npos) << list.out;
}

// Runs the demo twice into separate folders and compares the audio files byte for byte. The second
// run goes without --quiet, as its printed summary is checked too.
TEST (Render, DemoIsTheSameEveryTimeAndDrawsItsPicture)
{
    // These serve as unused paths in the temporary folder; the demo makes a folder of each.
    const juce::TemporaryFile a, b;
    const auto first = vexil ({ "demo", a.getFile().getFullPathName(), "--quiet" });
    const auto second = vexil ({ "demo", b.getFile().getFullPathName() });
    ASSERT_EQ (first.code, 0) << first.err;
    ASSERT_EQ (second.code, 0) << second.err;
    EXPECT_NE (second.out.find ("taken out: up to 9.0 dB"), std::string::npos) << second.out;
    // The pattern fixes the form and the direction, not the figures: both scores lie below 1 with
    // three decimals, the change is a gain, and the music loses less than 10 dB.
    const std::regex ducking (
        "\nvoice intelligibility \\(ESTOI\\) 0\\.[0-9]{3} -> 0\\.[0-9]{3} \\(\\+0\\.[0-9]{3}\\), "
        "music -[0-9]\\.[0-9] dB\n");
    EXPECT_TRUE (std::regex_search (second.out, ducking)) << second.out;

    for (const auto* name : { "music.wav", "voice.wav", "music-ducked.wav" })
    {
        juce::MemoryBlock x, y;
        ASSERT_TRUE (a.getFile().getChildFile (name).loadFileAsData (x)) << name;
        ASSERT_TRUE (b.getFile().getChildFile (name).loadFileAsData (y)) << name;
        EXPECT_TRUE (x == y) << name;
    }
    // The picture is checked for its size alone, not its content. An image that fails to load has
    // width 0 and so fails here.
    const auto picture = juce::ImageFileFormat::loadFrom (b.getFile().getChildFile ("vexil-demo.png"));
    EXPECT_EQ (picture.getWidth(), 1400);
    EXPECT_EQ (picture.getHeight(), 1000);
}

// Asking for help succeeds with 0, while an empty command line exits with 2, apart from the 1 that
// a failed command gives.
TEST (Render, HelpAndInfo)
{
    const auto help = vexil ({ "--help" });
    EXPECT_EQ (help.code, 0);
    EXPECT_NE (help.out.find ("vexil render MAIN SIDECHAIN -o OUT"), std::string::npos);
    EXPECT_EQ (vexil ({}).code, 2);

    const auto info = vexil ({ "info" });
    EXPECT_EQ (info.code, 0);
    // The spaces belong to the expected text, so the column widths of the table are fixed here
    // too; a longer parameter id that widens them changes both lines.
    EXPECT_NE (info.out.find ("amt      Amount        0 .. 18 dB"), std::string::npos) << info.out;
    EXPECT_NE (info.out.find ("relauto  Release Auto  Off | On"), std::string::npos) << info.out;
}
} // namespace
