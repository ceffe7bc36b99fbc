#include "StatusLine.h"

#include <iostream>

#include <unistd.h>

namespace vexil::cli
{
namespace
{
constexpr const char* saveCursor = "\0337"; // ESC 7, and ESC 8 puts the cursor back there
constexpr const char* restoreCursor = "\0338";

// Back to the start of the first of so many lines, the cursor being on the last.
void toFirstOf (std::ostream& out, int lines)
{
    out << "\r";
    if (lines > 1)
        out << "\x1b[" << lines - 1 << "A";
}
} // namespace

void StatusLine::show (const juce::StringArray& lines)
{
    if (!shown)
        return;
    if (lines.isEmpty())
    {
        clear();
        return;
    }
    // Each line but the last is cleared to its end; the last keeps what was typed after it.
    const auto text = lines.joinIntoString ("\x1b[K\n");
    if (drawn > 0 && drawn == lines.size())
    {
        out << saveCursor;
        toFirstOf (out, drawn);
        out << text << restoreCursor;
    }
    else
    {
        clear();
        out << "\r" << text;
    }
    out << std::flush;
    drawn = lines.size();
}

void StatusLine::clear()
{
    if (drawn > 0)
    {
        toFirstOf (out, drawn);
        out << "\x1b[J" << std::flush;
    }
    drawn = 0;
}

void StatusLine::keep()
{
    if (drawn > 0)
        out << "\n" << std::flush;
    drawn = 0;
}

bool isTerminal (const std::ostream& stream)
{
    const auto* buffer = stream.rdbuf();
    if (buffer == std::cout.rdbuf())
        return isatty (STDOUT_FILENO) != 0;
    if (buffer == std::cerr.rdbuf() || buffer == std::clog.rdbuf())
        return isatty (STDERR_FILENO) != 0;
    return false;
}
} // namespace vexil::cli
