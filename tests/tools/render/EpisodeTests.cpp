/*
 * Runs the `render` command on generated audio in a scratch folder and judges the files, messages
 * and JSON reports it leaves. Each test writes its inputs, renders through the command line, then
 * reads the output back and measures it, so that the program's claims are held against the audio
 * itself. Where an exact result cannot be stated beforehand, one render serves as the reference
 * for another, as when a mix is rebuilt from the ducked music and the voice. A render given
 * --force may replace an earlier output, so results are read before the next run.
 */
#include "CliWorkspace.h"
#include "render/DemoMaterial.h"
#include "render/audio/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
using vexil::cli::LoudnessFigures;
using vexil::cli::readAudioFile;

// Works from the file on disk, so the figures include whatever its sample format did to the audio.
// The meter takes its channel count and rate from the file, and the whole length goes in at once.
LoudnessFigures measure (const juce::File& file)
{
    const auto audio = readAudioFile (file, "measured");
    vexil::cli::LoudnessMeter meter (audio.samples.getNumChannels(), audio.sampleRate);
    meter.add (audio.samples, 0, 0, audio.samples.getNumSamples());
    return meter.figures();
}

// The left side is taken by value, so a case's own list stays as it was. Order and duplicates are
// kept, as a command line needs: "--set" may occur several times.
juce::StringArray operator+ (juce::StringArray a, const juce::StringArray& b)
{
    a.addArray (b);
    return a;
}

// Turns a JUCE buffer into one vector per channel, the form the workspace writes, scaling each
// sample by `gain` on the way.
ProcessorRig::Signal toSignal (const juce::AudioBuffer<float>& b, float gain = 1.0f)
{
    ProcessorRig::Signal s;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        s.emplace_back (b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples());
        for (auto& x : s.back())
            x *= gain;
    }
    return s;
}

// The demo's bed and voice, and variations of them, in a scratch folder.
struct Episodes : Workspace
{
    Episodes()
    {
        const auto demo = vexil::cli::makeDemoMaterial();
        write ("music.wav", toSignal (demo.music), 48000, 24);
        write ("voice.wav", toSignal (demo.voice), 48000, 24);
        // a bed near full scale under a voice 30 dB down
        const auto peak = demo.music.getMagnitude (0, demo.music.getNumSamples());
        // Dividing by the peak brings the largest sample to 0.98: a peak of 0.49 would be doubled.
        // One factor for all channels keeps their balance. The depth is 16 bits, unlike the other
        // files, so that the broadcast case can show the output taking its depth from the music.
        write ("loud-bed.wav", toSignal (demo.music, 0.98f / peak), 48000, 16);
        write ("quiet-voice.wav", toSignal (demo.voice, 0.03f), 48000, 24);
        // a mono bed and a longer stereo voice at another rate
        write ("mono-bed.wav", { noise (8 * 48000, 0.2f, 7) }, 48000, 24);
        write ("long-voice.wav", noiseSignal (2, 10 * 44100, 0.1f, 8), 44100, 24);
    }

    // The first file is the one that gets ducked, the second the voice it ducks under. Names are
    // relative to the scratch folder, but paths inside `extra` are passed on untouched, so callers
    // wrap those in path() themselves.
    CliRun render (const char* music, const char* voice, const char* out, juce::StringArray extra) const
    {
        juce::StringArray args { "render", path (music), path (voice), "-o", path (out), "--quiet" };
        args.addArray (extra);
        return vexil (args);
    }
};

TEST (Episodes, LandOnTheTargetUnderTheCeiling)
{
    Episodes ws;
    struct Case
    {
        const char *what, *main, *voice;
        juce::StringArray args;
        // The ceiling is -1 dBTP wherever a case does not pass --true-peak.
        double target, ceiling;
        // What the output must look like. Rate, channels and depth follow the music, while a mix
        // lasts as long as the longer input: the 8 s mono bed under a 10 s voice at 44.1 kHz gives
        // one channel of 10 * 48000 = 480000 frames.
        int channels, length, bits;
    };
    const Case cases[] = {
        { "podcast, with a preset and a picture",
          "music.wav",
          "voice.wav",
          { "--mix", "--loudness", "-16", "--preset", "podcast-intro", "--plot", ws.path ("ep.png") },
          -16.0,
          -1.0,
          2,
          12 * 48000,
          24 },
        { "broadcast, a quiet voice over a loud bed",
          "loud-bed.wav",
          "quiet-voice.wav",
          { "--mix", "--voice-gain", "12", "--loudness", "-23", "--set", "amt=12" },
          -23.0,
          -1.0,
          2,
          12 * 48000,
          16 },
        { "a longer stereo voice at 44.1 kHz over a mono bed",
          "mono-bed.wav",
          "long-voice.wav",
          { "--mix", "--loudness", "-18", "--true-peak", "-2" },
          -18.0,
          -2.0,
          1,
          10 * 48000,
          24 },
        { "the ducked music alone",
          "music.wav",
          "voice.wav",
          { "--loudness", "-20" },
          -20.0,
          -1.0,
          2,
          12 * 48000,
          24 },
    };
    for (const auto& c : cases)
    {
        // The cases all write ep.wav, so from the second on the render would meet an existing
        // file; --force lets it be replaced.
        const auto run = ws.render (c.main, c.voice, "ep.wav", c.args + juce::StringArray { "--force" });
        ASSERT_EQ (run.code, 0) << c.what << ": " << run.err;
        EXPECT_EQ (run.err, "") << c.what; // no warning: the target was reached
        const auto out = readAudioFile (ws.file ("ep.wav"), "episode");
        EXPECT_EQ (out.samples.getNumChannels(), c.channels) << c.what;
        EXPECT_EQ (out.samples.getNumSamples(), c.length) << c.what;
        EXPECT_EQ (out.sampleRate, 48000.0) << c.what;
        EXPECT_EQ (out.bitsPerSample, c.bits) << c.what;

        const auto figures = measure (ws.file ("ep.wav"));
        // The target has to be met from either side, the ceiling only from below, with a small
        // allowance for rounding.
        EXPECT_NEAR (figures.integrated, c.target, 0.1) << c.what;
        EXPECT_LE (figures.truePeak, c.ceiling + 0.001) << c.what;
    }
    EXPECT_TRUE (ws.file ("ep.png").existsAsFile());
    EXPECT_FALSE (ws.names().joinIntoString (" ").contains ("_temp")); // both passes cleaned up
}

TEST (Episodes, CeilingHoldsTheGainAndSaysHowFarShort)
{
    // quiet noise with clicks: the clicks reach the ceiling long before the noise reaches -10 LUFS
    Episodes ws;
    auto clicks = noise (10 * 48000, 0.01f, 4);
    // One sample every half second, from 0.25 s on, is raised to 0.5, about -6 dBFS. Before any
    // ducking that leaves some 5 dB of room under a -1 dBTP ceiling, far less than noise at 0.01
    // needs to reach -10 LUFS.
    for (size_t i = 12000; i < clicks.size(); i += 24000)
        clicks[i] = 0.5f;
    ws.write ("clicks.wav", { clicks, clicks }, 48000, 24);

    const auto run = ws.render ("clicks.wav", "voice.wav", "ep.wav",
                                { "--loudness", "-10", "--report", ws.path ("report.json") });
    // Falling short is a warning, not a failure: the file is written and the exit code stays 0.
    ASSERT_EQ (run.code, 0) << run.err;
    EXPECT_NE (run.err.find ("warning: the -1.0 dBTP ceiling holds the gain at"), std::string::npos)
        << run.err;
    EXPECT_NE (run.err.find ("LU short of -10.0 LUFS"), std::string::npos) << run.err;

    const auto figures = measure (ws.file ("ep.wav"));
    // The gain must go right up to the ceiling, not merely stay beneath it.
    EXPECT_NEAR (figures.truePeak, -1.0, 0.01);
    EXPECT_LT (figures.integrated, -20.0);
    const auto job = juce::JSON::parse (ws.file ("report.json"))["jobs"][0];
    // The reported shortfall has to close the gap exactly: an output at -30 LUFS would need one of
    // 20 LU.
    EXPECT_NEAR (figures.integrated + (double) job["shortfallLu"], -10.0, 0.1);
}

TEST (Episodes, SilenceCannotReachATarget)
{
    Episodes ws;
    ws.write ("silence.wav", { std::vector<float> (48000, 0.0f), std::vector<float> (48000, 0.0f) }, 48000);
    // The folder's contents are noted once the input is written, so that any file the failed
    // render leaves behind shows up as a difference.
    const auto before = ws.names();
    // Both inputs are silent, so neither the music nor the voice gives the mix any loudness to
    // scale.
    const auto run = ws.render ("silence.wav", "silence.wav", "ep.wav", { "--mix", "--loudness", "-16" });
    EXPECT_EQ (run.code, 1);
    EXPECT_NE (
        run.err.find ("the mix is silent (below the -70 LUFS gate), so no gain brings it to -16.0 LUFS"),
        std::string::npos)
        << run.err;
    EXPECT_EQ (ws.names(), before); // neither the episode nor a temporary
}

// Checks the mix sample by sample against a separately rendered ducked track plus the scaled
// voice, then checks that reaching a loudness target changes nothing but one overall gain.
TEST (Episodes, MixIsTheDuckedMusicPlusTheVoiceTimesOneGain)
{
    Episodes ws;
    ws.write ("long-stereo-voice.wav", noiseSignal (2, 40000, 0.4f, 12), 48000);
    auto monoMain = noise (30000, 0.3f, 13);
    ws.write ("mono-main.wav", { monoMain }, 48000);
    // the ducked music past its end is what its last frames leave there
    monoMain.resize (40000, 0.0f);
    // The mix with the 40000-frame voice outlasts the 30000-frame main. Its reference is therefore
    // rendered from a main padded with zeros to 40000, so that both have the same length and the
    // ducked signal's tail is included.
    ws.write ("mono-main-as-long.wav", { monoMain }, 48000);
    struct Case
    {
        // `main` goes into the mix and `duckedMain` into the reference render. They differ only
        // where the main is shorter than the voice.
        const char *main, *duckedMain, *voice, *voiceGain;
    };
    const Case cases[] = {
        { "main.wav", "main.wav", "side.wav", "-6" }, // a mono voice into both channels
        { "mono-main.wav", "mono-main-as-long.wav", "long-stereo-voice.wav", "3" }, // a stereo voice's mean
    };
    for (const auto& c : cases)
    {
        // Shared by all three renders, so that their ducking is identical. Float files keep
        // integer rounding out of a comparison that allows only 1e-6.
        const juce::StringArray common { "--float", "--force", "--set", "amt=12", "--set", "thr=-60" };
        ASSERT_EQ (ws.render (c.duckedMain, c.voice, "ducked.wav", common).code, 0);
        ASSERT_EQ (ws.render (c.main, c.voice, "mix.wav",
                              common + juce::StringArray { "--mix", "--voice-gain", c.voiceGain })
                       .code,
                   0);
        ASSERT_EQ (ws.render (c.main, c.voice, "episode.wav",
                              common + juce::StringArray { "--mix", "--voice-gain", c.voiceGain, "--loudness",
                                                           "-20" })
                       .code,
                   0);
        const auto ducked = readAudioFile (ws.file ("ducked.wav"), "ducked").samples;
        const auto voice = readAudioFile (ws.file (c.voice), "voice").samples;
        const auto mix = readAudioFile (ws.file ("mix.wav"), "mix").samples;
        const auto episode = readAudioFile (ws.file ("episode.wav"), "episode").samples;
        // The option is in decibels, the sum below in linear gain: -6 becomes about 0.501 and 3
        // about 1.413.
        const auto g = juce::Decibels::decibelsToGain (juce::String (c.voiceGain).getFloatValue());
        // The loops below index every file by the mix's dimensions, so a mismatch has to stop the
        // test here.
        ASSERT_EQ (mix.getNumChannels(), ducked.getNumChannels()) << c.voice;
        ASSERT_EQ (mix.getNumSamples(), ducked.getNumSamples()) << c.voice;
        ASSERT_EQ (episode.getNumSamples(), mix.getNumSamples()) << c.voice;

        // the episode is the mix times one gain, found by least squares
        double cross = 0, power = 0, worstMix = 0, worstEpisode = 0;
        for (int ch = 0; ch < mix.getNumChannels(); ++ch)
            for (int i = 0; i < mix.getNumSamples(); ++i)
            {
                // The voice is averaged over its channels, so stereo samples of 0.2 and 0.4 count
                // as 0.3, and a mono voice counts as itself. Past the voice's end this stays 0 and
                // the mix must equal the ducked music alone.
                float v = 0.0f;
                for (int vc = 0; vc < voice.getNumChannels() && i < voice.getNumSamples(); ++vc)
                    v += voice.getSample (vc, i) / (float) voice.getNumChannels();
                worstMix = std::max (
                    worstMix, (double) std::abs (mix.getSample (ch, i) - (ducked.getSample (ch, i) + g * v)));
                cross += (double) episode.getSample (ch, i) * mix.getSample (ch, i);
                power += (double) mix.getSample (ch, i) * mix.getSample (ch, i);
            }
        // The gain k that minimises the sum of (episode - k * mix)² is the sum of episode * mix
        // over the sum of mix². It is known only once all samples are in, hence the second pass. A
        // limiter or a gain that moved would leave a remainder that no single k removes.
        const double gain = cross / power;
        for (int ch = 0; ch < mix.getNumChannels(); ++ch)
            for (int i = 0; i < mix.getNumSamples(); ++i)
                worstEpisode = std::max (worstEpisode,
                                         std::abs (episode.getSample (ch, i) - gain * mix.getSample (ch, i)));
        EXPECT_LT (worstMix, 1.0e-6) << c.voice;
        EXPECT_LT (worstEpisode, 1.0e-6) << c.voice;
        EXPECT_NEAR (measure (ws.file ("episode.wav")).integrated, -20.0, 0.1) << c.voice;
    }
}

TEST (Episodes, ReportHasEveryJobOfABatchWithOneFailing)
{
    Episodes ws;
    // One job per line, as main, voice and output. The third names a main that does not exist, and
    // the other two must still be completed.
    ws.file ("jobs.txt")
        .replaceWithText (ws.path ("music.wav") + " " + ws.path ("voice.wav") + " " + ws.path ("ep1.wav") +
                          "\n" + ws.path ("main.wav") + " " + ws.path ("side.wav") + " " +
                          ws.path ("ep2.flac") + "\n" + ws.path ("missing.wav") + " " + ws.path ("side.wav") +
                          " " + ws.path ("ep3.wav") + "\n");
    const auto run = vexil ({ "render", "--list", ws.path ("jobs.txt"), "--jobs", "2", "--mix", "--loudness",
                              "-16", "--set", "amt=9", "--report", ws.path ("report.json") });
    // A single failed job is enough to make the whole run exit with 1.
    EXPECT_EQ (run.code, 1);
    // The output's loudness may print as -15.9 as well as -16.0, hence 1[56]. The pattern demands
    // a positive change in the intelligibility score and a negative one in the music's level.
    const std::regex line (
        "wrote .*ep1\\.wav: main -[0-9]+\\.[0-9] LUFS, LRA [0-9]+\\.[0-9] LU, true peak -[0-9]+\\.[0-9] "
        "dBTP; out -1[56]\\.[0-9] LUFS, LRA [0-9]+\\.[0-9] LU, true peak -[0-9]+\\.[0-9] dBTP; "
        "gain [+-][0-9]+\\.[0-9] dB; voice intelligibility \\(ESTOI\\) 0\\.[0-9]{3} -> 0\\.[0-9]{3} "
        "\\(\\+0\\.[0-9]{3}\\), music -[0-9]+\\.[0-9] dB\n");
    // Searched for rather than matched whole, since other text, such as the second job's line, may
    // stand around it.
    EXPECT_TRUE (std::regex_search (run.out, line)) << run.out;

    const auto report = juce::JSON::parse (ws.file ("report.json"));
    EXPECT_EQ ((int) report["succeeded"], 2);
    EXPECT_EQ ((int) report["failed"], 1);
    const auto settings = report["settings"];
    EXPECT_TRUE ((bool) settings["mix"]);
    // Neither this gain nor the ceiling was given on the command line; the report states the
    // values in force, defaults included.
    EXPECT_EQ ((double) settings["voiceGainDb"], 0.0);
    EXPECT_EQ ((double) settings["loudnessTargetLufs"], -16.0);
    EXPECT_EQ ((double) settings["truePeakCeilingDbtp"], -1.0);
    EXPECT_EQ ((double) settings["parameters"]["amt"], 9.0);

    const auto* jobs = report["jobs"].getArray();
    ASSERT_NE (jobs, nullptr);
    ASSERT_EQ (jobs->size(), 3);
    // The report has to keep the list's order, although two jobs run at a time and may finish the
    // other way round.
    const std::pair<const char*, const char*> done[] = { { "music.wav", "ep1.wav" },
                                                         { "main.wav", "ep2.flac" } };
    for (int i = 0; i < 2; ++i)
    {
        const auto job = (*jobs)[i];
        const auto [main, out] = done[i];
        EXPECT_TRUE ((bool) job["ok"]) << out;
        // A key that is absent reads as void, so a successful job must carry no error at all, not
        // even an empty one.
        EXPECT_TRUE (job["error"].isVoid()) << out;
        EXPECT_EQ (job["main"]["file"].toString(), ws.path (main)) << out;
        EXPECT_EQ (job["output"]["file"].toString(), ws.path (out)) << out;
        // the figures are those of the files
        const auto mainFigures = measure (ws.file (main));
        const auto outFigures = measure (ws.file (out));
        EXPECT_NEAR ((double) job["main"]["loudness"]["integratedLufs"], mainFigures.integrated, 0.01) << out;
        EXPECT_NEAR ((double) job["main"]["loudness"]["truePeakDbtp"], mainFigures.truePeak, 0.01) << out;
        EXPECT_NEAR ((double) job["output"]["loudness"]["integratedLufs"], outFigures.integrated, 0.01)
            << out;
        // A wider tolerance than for the other reported figures, which must agree within 0.01.
        EXPECT_NEAR ((double) job["output"]["loudness"]["loudnessRangeLu"], outFigures.range, 0.1) << out;
        EXPECT_NEAR ((double) job["output"]["loudness"]["truePeakDbtp"], outFigures.truePeak, 0.01) << out;
        EXPECT_NEAR (outFigures.integrated, -16.0, 0.1) << out;
        EXPECT_TRUE (job["sidechain"]["loudness"]["integratedLufs"].isDouble()) << out;
        EXPECT_TRUE (job["gainDb"].isDouble()) << out;
        // Zero rather than missing: a target was set and reached.
        EXPECT_EQ ((double) job["shortfallLu"], 0.0) << out;
        EXPECT_GT ((double) job["timeTakenSeconds"], 0.0) << out;
    }
    EXPECT_NEAR ((double) (*jobs)[0]["audioSeconds"], 12.0, 1.0e-9);

    const auto failed = (*jobs)[2];
    EXPECT_FALSE ((bool) failed["ok"]);
    EXPECT_TRUE (failed["error"].toString().contains ("does not exist")) << failed["error"].toString();
    // A failed job still says which output it was for, so that it can be identified, but carries
    // no figures of a render that never took place.
    EXPECT_EQ (failed["output"]["file"].toString(), ws.path ("ep3.wav"));
    EXPECT_TRUE (failed["output"]["loudness"].isVoid());
    EXPECT_TRUE (failed["gainDb"].isVoid());
}
TEST (Episodes, ReportSaysWhatTheDuckingDidForTheVoiceAndToTheMusic)
{
    // The music after ducking is the ducked bed before the voice joins it and
    // before a target's gain, lined up with MAIN however OUT is written.
    Episodes ws;
    ws.write ("silent-voice.wav", { std::vector<float> (12 * 48000, 0.0f) }, 48000);
    // Every call replaces ep.wav and report.json, and returns the parsed entry of the one job.
    // Earlier results stay usable because they are held in memory.
    const auto job = [&] (const char* voice, juce::StringArray args)
    {
        const auto run =
            ws.render ("music.wav", voice, "ep.wav",
                       args + juce::StringArray { "--force", "--report", ws.path ("report.json") });
        EXPECT_EQ (run.code, 0) << run.err;
        return juce::JSON::parse (ws.file ("report.json"))["jobs"][0];
    };
    const auto ducked = job ("voice.wav", { "--set", "amt=12" });
    const double before = ducked["intelligibility"]["before"], after = ducked["intelligibility"]["after"];
    EXPECT_GT (before, 0.3);
    EXPECT_GT (after, before + 0.02); // ducking under the voice makes it clearer
    // The gain is the difference of the unrounded scores, so it agrees far beyond the three
    // decimals that are printed.
    EXPECT_NEAR ((double) ducked["intelligibility"]["gain"], after - before, 1.0e-12);
    const double change = ducked["musicLoudnessChangeDb"];
    EXPECT_LT (change, -0.5);
    // With neither --mix nor a loudness target, the output file is the ducked music itself, so its
    // level against the main's must give the reported change.
    EXPECT_NEAR (change,
                 (double) ducked["output"]["loudness"]["integratedLufs"] -
                     (double) ducked["main"]["loudness"]["integratedLufs"],
                 1.0e-9);

    struct Case
    {
        const char* what;
        juce::StringArray args;
        // The change in level gets a further 0.01 on top of this, so a tolerance of 0 still
        // demands an equal score but not an identical level.
        double tolerance; // of the scores and the change, against the plain render's
    };
    const Case same[] = {
        { "with the voice mixed in", { "--set", "amt=12", "--mix", "--voice-gain", "6" }, 0.0 },
        { "brought to a target", { "--set", "amt=12", "--mix", "--loudness", "-14" }, 0.0 },
        // the last latency of the voice has no output to measure against
        { "with the latency kept", { "--set", "amt=12", "--keep-latency" }, 0.005 },
    };
    for (const auto& c : same)
    {
        const auto other = job ("voice.wav", c.args);
        // The score before ducking depends only on the two inputs, so no option may move it, not
        // even --keep-latency.
        EXPECT_EQ ((double) other["intelligibility"]["before"], before) << c.what;
        EXPECT_NEAR ((double) other["intelligibility"]["after"], after, c.tolerance) << c.what;
        EXPECT_NEAR ((double) other["musicLoudnessChangeDb"], change, c.tolerance + 0.01) << c.what;
    }

    // Bypassed, the music comes out as it went in, so both scores must be identical and the gain
    // exactly 0, not just close to it.
    const auto bypassed = job ("voice.wav", { "--set", "amt=12", "--set", "bypass=1" });
    EXPECT_EQ ((double) bypassed["intelligibility"]["before"], before);
    EXPECT_EQ ((double) bypassed["intelligibility"]["after"], before);
    EXPECT_EQ ((double) bypassed["intelligibility"]["gain"], 0.0);
    EXPECT_NEAR ((double) bypassed["musicLoudnessChangeDb"], 0.0, 1.0e-9);

    const auto silent = job ("silent-voice.wav", { "--set", "amt=12" });
    // A silent voice has no score. The report leaves all three out instead of giving a 0 that
    // would read as unintelligible, while the music's change is still reported.
    EXPECT_TRUE (silent["intelligibility"]["before"].isVoid());
    EXPECT_TRUE (silent["intelligibility"]["after"].isVoid());
    EXPECT_TRUE (silent["intelligibility"]["gain"].isVoid());
    EXPECT_NEAR ((double) silent["musicLoudnessChangeDb"], 0.0, 0.05); // nothing to duck under

    // without a report, the line says it all the same
    const auto printedFor = [&] (const char* voice)
    {
        // Goes past ws.render, which adds --quiet, because the printed line is what is wanted
        // here.
        return vexil ({ "render", ws.path ("music.wav"), ws.path (voice), "-o", ws.path ("ep.wav"), "--set",
                        "amt=12", "--force" })
            .out;
    };
    // Built from the report's figures, rounded to three decimals for the scores and one for the
    // level. The plus sign is written out because the gain was found positive above; the change is
    // negative and brings its own sign.
    const auto printed = "; voice intelligibility (ESTOI) " + juce::String (before, 3) + " -> " +
                         juce::String (after, 3) + " (+" + juce::String (after - before, 3) + "), music " +
                         juce::String (change, 1) + " dB\n";
    // Only the end is compared, since the file's path and its loudness figures come earlier on the
    // line.
    EXPECT_TRUE (juce::String (printedFor ("voice.wav")).endsWith (printed)) << printed;
    const auto quiet = printedFor ("silent-voice.wav");
    EXPECT_NE (quiet.find ("voice intelligibility (ESTOI) not measured (the voice is silent or too short)"),
               std::string::npos)
        << quiet;
}
} // namespace
