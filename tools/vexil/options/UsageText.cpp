/*
 * Puts the help text together from the option table and two tables of its own, one for the
 * synopsis and one for the sections. Option rows are picked by their section and printed in table
 * order, so a new row in a listed section appears here without further work. A section's heading
 * also names options its command shares with another command, so they need not be printed twice.
 */
#include "UsageText.h"

#include "options/OptionTable.h"

#include <algorithm>
#include <optional>

namespace vexil::cli
{
namespace
{
juce::String text (std::string_view s)
{
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

struct SynopsisLine
{
    std::string_view words {}, purpose {};
    std::optional<Command> listsOptionsOf {}; // every option of that command follows the words, in brackets
};

// Printed in this order, each line after "vexil ". An empty purpose leaves the form of the call to
// stand alone.
constexpr SynopsisLine synopsis[] = {
    { "render MAIN SIDECHAIN -o OUT [options]", "duck MAIN where SIDECHAIN is loud" },
    { "render MAIN SIDECHAIN [MAIN SIDECHAIN ...] -o DIR [options]", "" },
    { "render --list JOBS [options]", "several jobs at once, on every core" },
    { "demo [DIR]", "render built-in material into DIR (default ./vexil-demo)", Command::demo },
    { "live [options]", "duck in real time as a JACK client (see below)" },
    { "info", "list the parameters, or the factory presets", Command::info },
    { "--help", "" },
    { "--version", "print the version, and the commit built from" },
};

// command is the one whose options the section lists; heading compares it with other sections'
// commands to find shared options.
struct Section
{
    HelpSection section {};
    Command command {};
    std::string_view heading {}, note {};
};

// The notes are raw strings, so their line breaks are printed as they stand here, and each ends
// with its own.
constexpr Section sections[] = {
    { HelpSection::render, Command::render, "render options", "" },
    { HelpSection::episodes, Command::render, "episodes",
      R"(MAIN and SIDECHAIN are mono or stereo WAV, AIFF or FLAC of any length; a sidechain
at another sample rate is resampled, and is silent past its end. OUT's extension
picks its format; when OUT is a folder (always with several pairs) each output
takes its MAIN's name. A failing job does not stop the others; the exit status is
0 only if every job succeeded. With --mix, --loudness or --report, each job's line
gives the integrated loudness, loudness range and true peak of MAIN and of OUT.
Every job's line gives the voice's intelligibility over MAIN and over the ducked
MAIN (ESTOI, about 0 to 1) and how much the ducking changed MAIN's loudness.
)" },
    { HelpSection::live, Command::live, "live options",
      R"(Ports are JACK's client:port names or shell-style patterns ('Firefox:*',
'alsa_input*:capture_FL'), connected whenever matching ports appear, so a
player that starts later or restarts is connected within a second; with one
pattern, each client's first port feeds the first channel and its second the
second. live has the inputs main_1, main_2, sidechain_1, sidechain_2 and the
outputs out_1, out_2, delays by 1024 samples (2048 above 50 kHz) and reports it
to JACK. A change of period changes nothing audible; a change of sample rate
prepares again. Lines id=value on standard input change a parameter while it
runs; Ctrl-C stops it. On PipeWire, start it as 'pw-jack vexil live' unless
PipeWire's JACK layer is the system's libjack.
)" },
};

// Widths in characters. Rows start with two spaces, so help text normally begins after 20.
constexpr int synopsisWidth = 47, termWidth = 18;

// The command whose options a listed section holds.
Command commandListedIn (HelpSection section)
{
    // The result is used without a test for the end, so section must have an entry in sections.
    // HelpSection::hidden has none and must not be passed.
    return std::find_if (std::begin (sections), std::end (sections),
                         [section] (const Section& s) { return s.section == section; })
        ->command;
}

// "live options (and --set, --state, --preset as for render)": the options a
// section's command shares with another command, listed there.
juce::String heading (const Section& section)
{
    juce::StringArray shared;
    std::optional<Command> listedFor;
    // For live this collects --set, --state and --preset, which live takes but which sit in the
    // render section. The hidden test has to come before commandListedIn. The episodes section
    // collects nothing, as both it and the render section belong to render.
    for (const auto& row : optionTable())
        if (row.commands.contains (section.command) && row.section != HelpSection::hidden &&
            commandListedIn (row.section) != section.command)
        {
            shared.add (text (row.name));
            // Only the last command found is kept, so the heading is right as long as all the
            // shared options are listed under the same one.
            listedFor = commandListedIn (row.section);
        }
    auto line = text (section.heading);
    if (listedFor)
        line << " (and " << shared.joinIntoString (", ") << " as for " << text (commandName (*listedFor))
             << ")";
    return line + ":\n";
}

juce::String row (const juce::String& term, std::string_view help)
{
    juce::StringArray lines;
    lines.addLines (text (help));
    // At least two spaces always follow the term. "--true-peak DBTP" has 16 characters and just
    // fits the 18; a term of 17 would push its text one column to the right.
    auto out = "  " + term.paddedRight (' ', std::max (termWidth, term.length() + 2)) + lines[0] + "\n";
    // Further lines of help are indented by 20 characters, in line with the first.
    for (int i = 1; i < lines.size(); ++i)
        out << juce::String().paddedRight (' ', termWidth + 2) << lines[i] << "\n";
    return out;
}
} // namespace

std::string usageText()
{
    juce::String usage = "usage:\n";
    for (const auto& line : synopsis)
    {
        auto words = "vexil " + text (line.words);
        if (line.listsOptionsOf)
            for (const auto& option : optionTable())
                if (option.commands.contains (*line.listsOptionsOf))
                    words << " [" << optionTerm (option) << "]";
        // Lines without a purpose are not padded, which avoids trailing spaces. paddedRight never
        // shortens, so a form of 47 characters or more would run straight into its purpose.
        usage << "  "
              << (line.purpose.empty() ? words : words.paddedRight (' ', synopsisWidth) + text (line.purpose))
              << "\n";
    }

    for (const auto& section : sections)
    {
        usage << "\n" << heading (section);
        for (const auto& option : optionTable())
            if (option.section == section.section)
                usage << row (optionTerm (option), option.help);
        if (!section.note.empty())
            usage << "\n" << text (section.note);
    }
    return usage.toStdString();
}
} // namespace vexil::cli
