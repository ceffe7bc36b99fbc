#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace vexil::cli
{
// A status drawn in place at the foot of a terminal: one line, or one per
// running job. The cursor stays at the end of its last line, so a redraw of
// as many lines puts the cursor back where it was and what is being typed
// after the status stays in view. Draws nothing unless shown.
class StatusLine final
{
public:
    StatusLine (std::ostream& stream, bool enabled)
        : out (stream)
        , shown (enabled)
    {
    }

    ~StatusLine() { clear(); }

    StatusLine (const StatusLine&) = delete;
    StatusLine& operator= (const StatusLine&) = delete;

    void show (const juce::StringArray& lines);
    void show (const juce::String& line) { show (juce::StringArray (line)); }

    // Takes the status away, so that other text takes its place.
    void clear();

    // Leaves the status in view, and moves on under it.
    void keep();

    // A line was typed: the cursor has moved on under the status, which is drawn anew there.
    void lineEntered() { drawn = 0; }

private:
    std::ostream& out;
    const bool shown;
    int drawn = 0; // lines
};

// Whether stream writes to a terminal: std::cout or std::cerr, on one.
bool isTerminal (const std::ostream& stream);
} // namespace vexil::cli
