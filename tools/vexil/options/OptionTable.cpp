/*
 * Holds the option table for the whole command line and the lookups on it, so what a command
 * takes, how its values are checked and how its help reads all come from one row. optionFor finds
 * a row by spelling and command, and optionTerm words it for the help. The checks that rows point
 * to are plain functions that return on a good value and throw CliError on a bad one. A spelling
 * may stand in several rows as long as their commands differ, because a lookup ends at the first
 * row that fits both.
 */
#include "OptionTable.h"

#include "common/CliError.h"
#include "live/PortChoice.h"

namespace vexil::cli
{
namespace
{
// A string_view need not end in a zero byte, so the length goes along with the pointer. The bytes
// are decoded as UTF-8.
juce::String text (std::string_view s)
{
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

// Used by --jobs. Spaces around the number are ignored, but the error quotes the value as it was
// typed.
void checkJobCount (const juce::String& option, const juce::String& value)
{
    const auto t = value.trim();
    // Digits alone rule out signs and fractions, so "-2" and "1.5" fail on the first test. An
    // empty string contains only digits as far as containsOnly is concerned, hence the separate
    // test, and "0" is left for the last one.
    if (!t.containsOnly ("0123456789") || t.isEmpty() || t.getIntValue() < 1)
        throw CliError ((option + " needs a whole number of at least 1, not '" + value + "'").toStdString());
}

// The limits are template arguments because a row's check is a bare function pointer with no room
// for data: each pair of limits gives a function of its own. Both limits are themselves allowed,
// so checkDecibels<-60, 24> takes -60 and 24 but refuses 24.5.
template <int lowest, int highest>
void checkDecibels (const juce::String& option, const juce::String& value)
{
    const auto t = value.trim();
    const auto number = t.getDoubleValue();
    // getDoubleValue gives 0 for text that does not start with a number, and 0 lies within the
    // ranges used below. Without the character test a word such as "loud" would pass as 0 dB. It
    // also refuses a unit after the number, as in "-3dB", and exponents.
    if (t.isEmpty() || !t.containsOnly ("0123456789.-+") || number < lowest || number > highest)
        throw CliError ((option + " needs a number from " + juce::String (lowest) + " to " +
                         juce::String (highest) + ", not '" + value + "'")
                            .toStdString());
}

// The parsed choice is thrown away: parse is called only for the CliError it throws, so that a bad
// port pattern is refused by the same rules that later read it.
void checkPorts (const juce::String& option, const juce::String& value)
{
    PortChoice::parse (option, value);
}

using enum Command;

// Row order is the order of the help. Fields left out keep OptionRow's defaults: no takes means a
// switch, and no section means hidden, as for -o and --presets. Designated initialisers must
// follow the order of OptionRow's members. Two spellings occur twice: --out is render's alias for
// -o and live's own option for ports, and --quiet has a second row for live with other help. Their
// command sets must stay disjoint, or the later row could not be reached for the shared command. A
// line break in help starts a continuation line.
constexpr OptionRow table[] = {
    { .id = OptionId::output,
      .name = "-o",
      .alias = "--out",
      .commands = { render },
      .takes = Takes::value,
      .value = "OUT",
      .isFile = true },
    { .id = OptionId::set,
      .name = "--set",
      .commands = { render, live },
      .takes = Takes::value,
      .value = "id=value",
      .section = HelpSection::render,
      .help = "set a parameter in its own units (repeatable), e.g. --set amt=9 --set relauto=Off" },
    { .id = OptionId::state,
      .name = "--state",
      .commands = { render, live },
      .takes = Takes::value,
      .value = "FILE",
      .isFile = true,
      .section = HelpSection::render,
      .help = "start from a state saved by a host, or an XML file of the ZKVexil tree" },
    { .id = OptionId::preset,
      .name = "--preset",
      .commands = { render, live },
      .takes = Takes::value,
      .value = "NAME",
      .section = HelpSection::render,
      .help = "then take a factory preset's values (see 'vexil info --presets'); --set still applies" },
    { .id = OptionId::plot,
      .name = "--plot",
      .commands = { render, demo },
      .takes = Takes::value,
      .value = "PNG",
      .isFile = true,
      .section = HelpSection::render,
      .help = "also draw spectrograms and the reduction into PNG (one job only)" },
    { .id = OptionId::keepLatency,
      .name = "--keep-latency",
      .commands = { render },
      .section = HelpSection::render,
      .help = "write the raw output, delayed by the plug-in's latency, as a host would" },
    { .id = OptionId::asFloat,
      .name = "--float",
      .commands = { render },
      .section = HelpSection::render,
      .help = "write 32-bit float instead of MAIN's bit depth" },
    { .id = OptionId::force,
      .name = "--force",
      .commands = { render },
      .section = HelpSection::render,
      .help = "overwrite OUT if it exists" },
    { .id = OptionId::quiet,
      .name = "--quiet",
      .alias = "-q",
      .commands = { render, demo },
      .section = HelpSection::render,
      .help = "no progress or summary" },
    { .id = OptionId::list,
      .name = "--list",
      .commands = { render },
      .takes = Takes::value,
      .value = "FILE",
      .isFile = true,
      .section = HelpSection::render,
      .help = "also run the jobs in FILE, one \"MAIN SIDECHAIN OUT\" per line" },
    { .id = OptionId::jobs,
      .name = "--jobs",
      .commands = { render },
      .takes = Takes::value,
      .value = "N",
      .check = checkJobCount,
      .section = HelpSection::render,
      .help = "run N jobs at once (default: one per core)" },

    { .id = OptionId::mix,
      .name = "--mix",
      .commands = { render },
      .section = HelpSection::episodes,
      .help = "write the ducked MAIN with SIDECHAIN added (at MAIN's rate and\n"
              "channels, as long as the longer of the two)" },
    { .id = OptionId::voiceGain,
      .name = "--voice-gain",
      .commands = { render },
      .takes = Takes::value,
      .value = "DB",
      .check = checkDecibels<-60, 24>,
      .section = HelpSection::episodes,
      .help = "the sidechain's level in the mix (default 0)" },
    { .id = OptionId::loudness,
      .name = "--loudness",
      .commands = { render },
      .takes = Takes::value,
      .value = "LUFS",
      .check = checkDecibels<-60, 0>,
      .section = HelpSection::episodes,
      .help = "one gain for the whole output so its integrated loudness lands\n"
              "on LUFS (e.g. -16 for podcasts, -23 for broadcast)" },
    { .id = OptionId::truePeak,
      .name = "--true-peak",
      .commands = { render },
      .takes = Takes::value,
      .value = "DBTP",
      .check = checkDecibels<-30, 0>,
      .section = HelpSection::episodes,
      .help = "the ceiling that gain stops at (default -1); never clips" },
    { .id = OptionId::report,
      .name = "--report",
      .commands = { render },
      .takes = Takes::value,
      .value = "FILE",
      .isFile = true,
      .section = HelpSection::episodes,
      .help = "write a JSON report of every job: files, settings, loudness\n"
              "and true peak in and out, gain applied, the voice's\n"
              "intelligibility before and after, time taken" },

    { .id = OptionId::clientName,
      .name = "--name",
      .commands = { live },
      .takes = Takes::value,
      .value = "NAME",
      .section = HelpSection::live,
      .help = "the JACK client's name (default vexil)" },
    { .id = OptionId::mainPorts,
      .name = "--main",
      .commands = { live },
      .takes = Takes::value,
      .value = "A,B",
      .check = checkPorts,
      .section = HelpSection::live,
      .help = "connect the music from ports A and B (one port feeds both channels)" },
    { .id = OptionId::sidechainPorts,
      .name = "--sidechain",
      .commands = { live },
      .takes = Takes::value,
      .value = "A,B",
      .check = checkPorts,
      .section = HelpSection::live,
      .help = "connect the voice from ports A and B" },
    { .id = OptionId::outPorts,
      .name = "--out",
      .commands = { live },
      .takes = Takes::value,
      .value = "A,B",
      .check = checkPorts,
      .section = HelpSection::live,
      .help = "connect the ducked output to ports A and B" },
    { .id = OptionId::sink,
      .name = "--sink",
      .commands = { live },
      .takes = Takes::optionalValue,
      .value = "NAME",
      .whenOmitted = "ZK Vexil (music)",
      .section = HelpSection::live,
      .help = "PipeWire: make an output device NAME (default: ZK Vexil (music))\n"
              "for players to play into; the music comes from it, and without\n"
              "--out goes on to the default output, following it as it changes;\n"
              "it keeps its name from run to run and is removed on exit" },
    { .id = OptionId::wait,
      .name = "--wait",
      .commands = { live },
      .section = HelpSection::live,
      .help = "wait for a server, and for it to come back when it stops" },
    { .id = OptionId::config,
      .name = "--config",
      .commands = { live },
      .takes = Takes::value,
      .value = "FILE",
      .isFile = true,
      .section = HelpSection::live,
      .help = "read options from FILE, one \"option = value\" a line (e.g. main = Firefox:*)" },
    { .id = OptionId::quiet,
      .name = "--quiet",
      .alias = "-q",
      .commands = { live },
      .section = HelpSection::live,
      .help = "no status line" },

    { .id = OptionId::presets, .name = "--presets", .commands = { info } },
};

// Entries must stand in the order of the Command enum, since commandName uses the enum's value as
// the index. A new command needs its entry at the same place in both.
constexpr std::pair<Command, std::string_view> commandNames[] = {
    { render, "render" },
    { demo, "demo" },
    { live, "live" },
    { info, "info" },
};
} // namespace

std::span<const OptionRow> optionTable()
{
    return table;
}

// Shows the name only, never the alias, so render's output option reads "-o OUT" and quiet reads
// "--quiet".
juce::String optionTerm (const OptionRow& row)
{
    const auto name = text (row.name);
    if (row.takes == Takes::nothing)
        return name;
    if (row.takes == Takes::optionalValue)
        return name + " [" + text (row.value) + "]";
    return name + " " + text (row.value);
}

std::string_view commandName (Command command)
{
    // live has the value 2 and so gives the third entry, "live".
    return commandNames[(size_t) command].second;
}

// The word must match exactly, case included: "Render" gives nullopt, as does an empty word.
std::optional<Command> commandNamed (const juce::String& name)
{
    for (const auto& [command, word] : commandNames)
        if (name == text (word))
            return command;
    return std::nullopt;
}

// The reference points into the constant table, so callers may keep it for as long as the program
// runs.
const OptionRow& optionFor (Command command, const juce::String& spelling)
{
    // Remembers whether the spelling exists for some other command, which decides the wording of
    // the error.
    bool anyCommand = false;
    for (const auto& row : table)
    {
        // Most rows have no alias. Without the empty test, an empty spelling would match each of
        // them.
        if (spelling != text (row.name) && (row.alias.empty() || spelling != text (row.alias)))
            continue;
        // A row with the right spelling but the wrong command does not end the search. For live,
        // "--out" first meets render's -o row through its alias, is passed over there, and is
        // found further down as live's own row.
        if (row.commands.contains (command))
            return row;
        anyCommand = true;
    }
    const auto name = text (commandName (command));
    // "--mix" given to live reads "live takes no --mix", while a spelling found in no row reads
    // "unknown option --foo for live".
    throw CliError (
        (anyCommand ? name + " takes no " + spelling : "unknown option " + spelling + " for " + name)
            .toStdString() +
        " (see 'vexil --help')");
}
} // namespace vexil::cli
