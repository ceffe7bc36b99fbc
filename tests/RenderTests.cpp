/*
 * Runs the command-line program inside the test process and checks its exit codes, its text and
 * the files it leaves. The render tests put their inputs into a scratch folder, run a command on
 * them and read the output back. One compares it sample by sample with the processor driven
 * directly. The tests of settings, states and presets also call the functions that apply them to a
 * processor, without a command line, and then read the parameters.
 */
#include "AudioFiles.h"
#include "Cli.h"
#include "FactoryPresets.h"
#include "ParameterArgs.h"
#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
using vexil::cli::runCli;

struct CliRun
{
    int code;
    std::string out, err;
};

// Both streams are captured, so tests can tell the program's result from its complaints. The
// function shares its name with the namespace; a name before :: is looked up without regard to
// functions, so vexil::cli still works beside it.
CliRun vexil (const juce::StringArray& args)
{
    std::ostringstream out, err;
    const int code = runCli (args, out, err);
    return { code, out.str(), err.str() };
}

// The first channel sets the buffer's length, so there has to be at least one channel and none may
// be longer than the first.
juce::AudioBuffer<float> toBuffer (const ProcessorRig::Signal& s)
{
    juce::AudioBuffer<float> b ((int) s.size(), (int) s[0].size());
    for (size_t ch = 0; ch < s.size(); ++ch)
        b.copyFrom ((int) ch, 0, s[ch].data(), (int) s[ch].size());
    return b;
}

// A scratch folder with a main and a sidechain file.
struct Workspace
{
    Workspace()
    {
        dir.createDirectory();
        // Stereo main and mono sidechain, the same layout as the rig in the first test. Both stay
        // in memory so that a test can feed the rig what the files hold.
        main = { noise (30000, 0.3f, 1), noise (30000, 0.3f, 2) };
        sidechain = { noise (30000, 0.5f, 3) };
        write ("main.wav", main, 48000);
        write ("side.wav", sidechain, 48000);
    }

    // The default depth has to bring each sample back unchanged, because the first test compares
    // the render with exact equality.
    void write (const char* name, const ProcessorRig::Signal& s, double rate, int bits = 32) const
    {
        vexil::cli::writeAudioFile (file (name), toBuffer (s), rate, bits);
    }

    juce::String path (const char* name) const { return file (name).getFullPathName(); }
    juce::File file (const char* name) const { return dir.getChildFile (name); }
    // Folders and leftovers are listed as well as audio files, and the list is sorted because a
    // directory scan promises no order. Two lists are equal when no name was added or lost.
    juce::StringArray names() const
    {
        juce::StringArray list;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false))
            list.add (f.getFileName());
        list.sort (false);
        return list;
    }

    const juce::TemporaryFile temp;
    const juce::File dir = temp.getFile();
    ProcessorRig::Signal main, sidechain;
};

TEST (Render, OutputLinesUpWithMainOrKeepsTheHostsLatency)
{
    Workspace ws;
    const juce::StringArray settings { "--set", "amt=9", "--set", "thr=-60", "--set", "relauto=Off" };

    // what a host would get: the processor with the same settings, blocks of 512
    ProcessorRig rig (2, 1);
    rig.set ("amt", 9);
    rig.set ("thr", -60);
    rig.set ("relauto", 0);
    // The processor delays its output by 1024 samples. The extra zeros push the tail of the 30000
    // samples out, so host holds 31024 and the aligned sample 29999 is found at 31023.
    auto padded = ws.main;
    auto paddedSc = ws.sidechain;
    for (auto* s : { &padded, &paddedSc })
        for (auto& ch : *s)
            ch.resize (ch.size() + 1024, 0.0f);
    const auto host = rig.run (padded, paddedSc);

    for (bool keep : { false, true })
    {
        // The second pass writes to the same name as the first, which needs --force. --float
        // avoids rounding to integers, which the comparison with == would not forgive.
        juce::StringArray args { "render",
                                 ws.path ("main.wav"),
                                 ws.path ("side.wav"),
                                 "-o",
                                 ws.path ("out.wav"),
                                 "--float",
                                 "--force",
                                 "--quiet" };
        args.addArray (settings);
        if (keep)
            args.add ("--keep-latency");
        const auto run = vexil (args);
        ASSERT_EQ (run.code, 0) << run.err;

        const auto out = vexil::cli::readAudioFile (ws.file ("out.wav"), "out");
        ASSERT_EQ (out.samples.getNumSamples(), 30000);
        ASSERT_EQ (out.samples.getNumChannels(), 2);
        // With the latency kept, the file starts where the host's output starts and goes without
        // the last 1024 samples of it. Otherwise the first 1024 are skipped.
        const int shift = keep ? 0 : 1024;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 30000; ++i)
                ASSERT_EQ (out.samples.getSample (ch, i), host[(size_t) ch][(size_t) (i + shift)])
                    << (keep ? "raw" : "aligned") << " ch " << ch << " sample " << i;
    }
}

TEST (Render, SidechainAtAnotherRateIsResampledAndShorterOneIsSilentAfterwards)
{
    Workspace ws;
    constexpr int length = 48000;
    // 8 kHz lies outside the 500 to 2000 Hz band set below, so it is the control: the 1 kHz tone
    // is ducked and this one has to stay as it was.
    const auto tone = sine (1000, 48000, length, 0.1f) + sine (8000, 48000, length, 0.1f);
    ws.write ("tones.wav", { tone }, 48000);
    // half a second of a loud 1 kHz tone, recorded at 44.1 kHz
    ws.write ("voice441.wav", { sine (1000, 44100, 22050, 0.5f) }, 44100);

    // The sidechain's 22050 samples last 0.5 s and become 24000 at the main file's 48 kHz. The
    // first window measured, 0.3 to 0.4 s, lies inside it.
    const auto run = vexil ({ "render", ws.path ("tones.wav"), ws.path ("voice441.wav"), "-o",
                              ws.path ("out.flac"), "--set", "lo=500", "--set", "hi=2000", "--set", "amt=9",
                              "--set", "relauto=Off", "--set", "rel=50", "--quiet" });
    ASSERT_EQ (run.code, 0) << run.err;

    const auto out = vexil::cli::readAudioFile (ws.file ("out.flac"), "out");
    ASSERT_EQ (out.samples.getNumSamples(), length);
    EXPECT_EQ (out.bitsPerSample, 24); // FLAC keeps what it can of the 32-bit input
    const std::vector<float> y (out.samples.getReadPointer (0), out.samples.getReadPointer (0) + length);
    // ducked while the sidechain sounds, released well after it ends
    EXPECT_NEAR (toneLevelDb (y, 1000, 48000, 14400, 4800) - toneLevelDb (tone, 1000, 48000, 14400, 4800),
                 -9.0, 0.5);
    // This window starts at 0.9 s, 0.4 s after the sidechain ends. With a release of 50 ms that is
    // eight release times.
    EXPECT_NEAR (toneLevelDb (y, 1000, 48000, 43200, 4800) - toneLevelDb (tone, 1000, 48000, 43200, 4800),
                 0.0, 0.5);
    EXPECT_NEAR (toneLevelDb (y, 8000, 48000, 14400, 4800) - toneLevelDb (tone, 8000, 48000, 14400, 4800),
                 0.0, 0.05);
}

TEST (Render, ProblemsGiveOneLineAnExitCodeAndNoFile)
{
    Workspace ws;
    ws.file ("garbage.wav").replaceWithText ("not audio at all");
    // This file serves twice, as an input with too many channels and as an output name that is
    // already taken.
    ws.write ("three.wav", { noise (100, 0.1f, 1), noise (100, 0.1f, 2), noise (100, 0.1f, 3) }, 48000);
    ws.file ("state.xml").replaceWithText ("<OtherPlugin/>");
    // The root tag differs from the one in state.xml, so here it is the value nan that has to be
    // refused.
    ws.file ("damaged.xml").replaceWithText (R"(<ZKVexil><PARAM id="amt" value="nan"/></ZKVexil>)");
    const auto mainBefore = ws.file ("main.wav").loadFileAsString();
    const auto listBefore = ws.names();

    struct Case
    {
        const char* what;
        juce::StringArray args;
        const char* message;
    };
    const auto render = [&] (const char* main, const char* out, juce::StringArray extra = {})
    {
        juce::StringArray args { "render", ws.path (main), ws.path ("side.wav"), "-o", ws.path (out) };
        args.addArray (extra);
        return args;
    };
    // The message is a fragment to be found in the error text. The case that names an input as
    // output passes --force, to show that the option does not lift that rule.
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
    };

    for (const auto& c : cases)
    {
        const auto run = vexil (c.args);
        EXPECT_EQ (run.code, 1) << c.what;
        EXPECT_NE (run.err.find (c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << c.what;
        EXPECT_EQ (ws.names(), listBefore) << c.what; // nothing written, no temporary left
    }
    EXPECT_EQ (ws.file ("main.wav").loadFileAsString(), mainBefore);

    // This has to come last, because it replaces three.wav. The two channels read back show that
    // the three-channel file is gone.
    const auto forced = vexil (render ("main.wav", "three.wav", { "--force", "--quiet" }));
    EXPECT_EQ (forced.code, 0) << forced.err;
    EXPECT_EQ (vexil::cli::readAudioFile (ws.file ("three.wav"), "out").samples.getNumChannels(), 2);
}

TEST (Render, WarnsWhenTheOutputClipsUnlessWrittenAsFloat)
{
    Workspace ws;
    // The 12 dB of output gain below is a factor of nearly 4, so peaks near 0.95 land around 3.8,
    // well past what 16 bits can hold.
    ws.write ("loud.wav", { noise (30000, 0.95f, 9) }, 48000, 16);
    const auto run = vexil ({ "render", ws.path ("loud.wav"), ws.path ("side.wav"), "-o", ws.path ("out.wav"),
                              "--set", "out=12", "--quiet" });
    // Clipping is reported even under --quiet, but the render still counts as a success.
    EXPECT_EQ (run.code, 0);
    EXPECT_NE (run.err.find ("warning: the output peaks at +"), std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("clips"), std::string::npos) << run.err;
    EXPECT_EQ (vexil::cli::readAudioFile (ws.file ("out.wav"), "out").bitsPerSample, 16); // MAIN's depth
}

TEST (Render, SettingsAndStatesReachTheProcessor)
{
    VexilProcessor processor;
    // The choices come as Off, on and 1, so words in either case and a bare number must all be
    // understood.
    for (const auto* s : { "relauto=Off", "listen=on", "amt=12.5", "lo=250", "bypass=1" })
        vexil::cli::applySetting (processor.apvts, s);
    const std::pair<const char*, float> expected[] = {
        { "relauto", 0 }, { "listen", 1 }, { "amt", 12.5f }, { "lo", 250 }, { "bypass", 1 }
    };
    // The raw value is in the parameter's own units, so amt reads 12.5 and not a position between
    // 0 and 1.
    for (auto [id, value] : expected)
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (id)->load(), value) << id;

    // the same state, as a host's binary block, as plain XML and as XML behind a byte-order mark
    juce::MemoryBlock binary;
    processor.getStateInformation (binary);
    const juce::TemporaryFile binaryFile, xmlFile, markedFile;
    binaryFile.getFile().replaceWithData (binary.getData(), binary.getSize());
    const auto xml = processor.apvts.copyState().createXml()->toString();
    xmlFile.getFile().replaceWithText (xml);
    const auto marked = "\xef\xbb\xbf" + xml.toStdString();
    markedFile.getFile().replaceWithData (marked.data(), marked.size());

    for (const auto* file : { &binaryFile, &xmlFile, &markedFile })
    {
        // A new processor for each file, so that values from an earlier one cannot make a failed
        // load look right.
        VexilProcessor restored;
        vexil::cli::applyStateFile (restored, file->getFile());
        for (auto [id, value] : expected)
            EXPECT_FLOAT_EQ (restored.apvts.getRawParameterValue (id)->load(), value) << id;
    }
}

TEST (Render, FactoryPresetsByEitherNameAndSettingsOverThem)
{
    for (const auto& preset : vexil::kFactoryPresets)
    {
        // The display name is tried in capitals, so its case must not matter. Both names are built
        // from a pointer and a length, so they need no terminating zero.
        for (const auto& name : { juce::String (preset.slug.data(), preset.slug.size()),
                                  juce::String (preset.name.data(), preset.name.size()).toUpperCase() })
        {
            VexilProcessor processor;
            vexil::cli::applyPreset (processor.apvts, name);
            for (const auto& [id, value] : preset.values)
                EXPECT_FLOAT_EQ (
                    processor.apvts.getRawParameterValue (juce::String (id.data(), id.size()))->load(), value)
                    << name << " " << id;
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
    ASSERT_EQ (render ("preset.wav", { "--preset", "deep", "--set", "amt=0" }).code, 0);
    juce::MemoryBlock plainOut, presetOut;
    ASSERT_TRUE (ws.file ("plain.wav").loadFileAsData (plainOut) &&
                 ws.file ("preset.wav").loadFileAsData (presetOut));
    EXPECT_TRUE (plainOut == presetOut);

    const auto list = vexil ({ "info", "--presets" });
    EXPECT_EQ (list.code, 0);
    // The space after the slug keeps a slug that merely begins a longer one from counting as
    // found.
    for (const auto& preset : vexil::kFactoryPresets)
        EXPECT_NE (list.out.find (std::string (preset.slug) + " "), std::string::npos) << list.out;
}

TEST (Render, DemoIsTheSameEveryTimeAndDrawsItsPicture)
{
    const juce::TemporaryFile a, b;
    const auto first = vexil ({ "demo", a.getFile().getFullPathName(), "--quiet" });
    const auto second = vexil ({ "demo", b.getFile().getFullPathName() });
    ASSERT_EQ (first.code, 0) << first.err;
    ASSERT_EQ (second.code, 0) << second.err;
    EXPECT_NE (second.out.find ("taken out: up to 9.0 dB"), std::string::npos) << second.out;

    for (const auto* name : { "music.wav", "voice.wav", "music-ducked.wav" })
    {
        juce::MemoryBlock x, y;
        ASSERT_TRUE (a.getFile().getChildFile (name).loadFileAsData (x)) << name;
        ASSERT_TRUE (b.getFile().getChildFile (name).loadFileAsData (y)) << name;
        EXPECT_TRUE (x == y) << name;
    }
    const auto picture = juce::ImageFileFormat::loadFrom (b.getFile().getChildFile ("vexil-demo.png"));
    // A missing or unreadable picture loads as a null image with a width of 0, so it fails here.
    EXPECT_EQ (picture.getWidth(), 1400);
    EXPECT_EQ (picture.getHeight(), 1000);
}

TEST (Render, HelpAndInfo)
{
    const auto help = vexil ({ "--help" });
    EXPECT_EQ (help.code, 0);
    EXPECT_NE (help.out.find ("vexil render MAIN SIDECHAIN -o OUT"), std::string::npos);
    // No arguments at all gives 2, apart from the 1 used for a command that went wrong.
    EXPECT_EQ (vexil ({}).code, 2);

    const auto info = vexil ({ "info" });
    EXPECT_EQ (info.code, 0);
    EXPECT_NE (info.out.find ("amt      Amount        0 .. 18 dB"), std::string::npos) << info.out;
    EXPECT_NE (info.out.find ("relauto  Release Auto  Off | On"), std::string::npos) << info.out;
}
} // namespace
