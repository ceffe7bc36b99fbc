/*
 * Covers the option table from both ends. Refused command lines go through the whole program,
 * which must answer with exit code 1, a single line that names the trouble, and an untouched
 * folder. Accepted ones go straight to parseOptions, to show how a config file's entries merge
 * with the options around it.
 */
#include "CliWorkspace.h"
#include "options/OptionParser.h"

#include <gtest/gtest.h>

// The option table as the commands read it.
namespace
{
using vexil::cli::Command;
using vexil::cli::OptionId;
using vexil::cli::parseOptions;

TEST (Options, ACommandRefusesWhatItDoesNotTakeNamingBoth)
{
    Workspace ws;
    ws.file ("conf").createDirectory();
    ws.file ("conf/switch.conf").replaceWithText ("preset = deep\nwait = yes\n");
    ws.file ("conf/render.conf").replaceWithText ("# for render\njobs = 2\n");
    ws.file ("conf/ports.conf").replaceWithText ("main = card:capture_[12\n");
    // Taken after the config files are written, so a difference later can only come from a refused
    // run.
    const auto before = ws.names();

    struct Case
    {
        juce::StringArray args;
        std::string says;
    };
    // The extra option follows an otherwise complete render command, which leaves it as the one
    // thing to refuse.
    const auto render = [&] (const char* extra) -> juce::StringArray
    { return { "render", ws.path ("main.wav"), ws.path ("side.wav"), "-o", ws.path ("out.wav"), extra }; };
    const Case cases[] = {
        { { "demo", ws.path ("demo"), "--mix" }, "demo takes no --mix (see 'vexil --help')" },
        { { "demo", ws.path ("demo"), "--jobs", "2" }, "demo takes no --jobs" },
        { { "demo", ws.path ("demo"), "--plot" }, "--plot needs a value" },
        { { "info", "--set", "amt=3" }, "info takes no --set" },
        { { "info", "--presets", "deep" }, "info takes no 'deep'" },
        { { "live", "--keep-latency" }, "live takes no --keep-latency" },
        { render ("--wait"), "render takes no --wait" },
        { render ("--loud"), "unknown option --loud for render" },
        { { "live", "--config", ws.path ("conf/switch.conf") }, "switch.conf line 2: --wait is a switch" },
        { { "live", "--config", ws.path ("conf/render.conf") }, "render.conf line 2: live takes no --jobs" },
        { { "live", "--config", ws.path ("conf/ports.conf") },
          "ports.conf line 1: --main 'card:capture_[12' can never" },
    };
    for (const auto& c : cases)
    {
        const auto run = vexil (c.args);
        EXPECT_EQ (run.code, 1) << c.says;
        EXPECT_EQ (run.err.rfind ("vexil: ", 0), 0u) << run.err;
        EXPECT_NE (run.err.find (c.says), std::string::npos) << run.err;
        EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ (ws.names(), before) << c.says; // nothing run
    }
}

TEST (Options, AConfigFileStandsWhereItIsNamedWithNamesFromItsFolder)
{
    Workspace ws;
    ws.file ("conf").createDirectory();
    // Covers a comment line, a comment after a value, which is cut off along with the spaces
    // before it, and a sink with no value, which counts like a bare --sink.
    ws.file ("conf/live.conf")
        .replaceWithText ("# the service's\nname = from-file\nset = lo=150\nstate = saved.xml\n"
                          "sink =\nmain = Firefox:*   # players\n");
    const auto options = parseOptions (Command::live, { "--name", "first", "--set", "amt=3", "--config",
                                                        ws.path ("conf/live.conf"), "--set", "amt=9", "-q" });
    // The file's entries take the place of --config in the line. A single value is won by the last
    // one given, so from-file replaces first, while set gathers all of them in order: amt=3,
    // lo=150, amt=9.
    EXPECT_EQ (options.value (OptionId::clientName), "from-file");
    EXPECT_EQ (options.values (OptionId::set), juce::StringArray ({ "amt=3", "lo=150", "amt=9" }));
    // A relative name in the file starts from the file's own folder, conf, and not from the
    // working directory.
    EXPECT_EQ (options.file (OptionId::state), ws.file ("conf/saved.xml"));
    EXPECT_EQ (options.value (OptionId::sink), "ZK Vexil (music)");
    EXPECT_EQ (options.value (OptionId::mainPorts), "Firefox:*");
    EXPECT_TRUE (options.has (OptionId::quiet));

    // --sink names a device only with a word that is no option
    EXPECT_EQ (parseOptions (Command::live, { "--sink", "--wait" }).value (OptionId::sink),
               "ZK Vexil (music)");
    EXPECT_EQ (parseOptions (Command::live, { "--sink", "Mine" }).value (OptionId::sink), "Mine");
}
} // namespace
