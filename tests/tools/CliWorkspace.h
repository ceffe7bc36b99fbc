#pragma once

#include "Cli.h"
#include "ProcessorRig.h"
#include "render/audio/AudioFiles.h"

#include <sstream>

// What the renderer's tests share: running the command as a user does, in a
// scratch folder with a main and a sidechain file.
namespace
{
using vexil::cli::runCli;

struct CliRun
{
    int code;
    std::string out, err;
};

[[maybe_unused]] CliRun vexil (const juce::StringArray& args)
{
    std::ostringstream out, err;
    const int code = runCli (args, out, err);
    return { code, out.str(), err.str() };
}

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
        main = { noise (30000, 0.3f, 1), noise (30000, 0.3f, 2) };
        sidechain = { noise (30000, 0.5f, 3) };
        write ("main.wav", main, 48000);
        write ("side.wav", sidechain, 48000);
    }

    void write (const char* name, const ProcessorRig::Signal& s, double rate, int bits = 32) const
    {
        vexil::cli::writeAudioFile (file (name), toBuffer (s), rate, bits);
    }

    juce::String path (const char* name) const { return file (name).getFullPathName(); }
    juce::File file (const char* name) const { return dir.getChildFile (name); }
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
} // namespace
