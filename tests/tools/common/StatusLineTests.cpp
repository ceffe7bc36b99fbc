/*
 * Checks the exact bytes a StatusLine writes to a stream, step by step and again when it is
 * destroyed. Each case is a list of actions, every one paired with the bytes it alone must
 * produce, so a redraw is judged by what was on screen before it.
 */
#include "common/StatusLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

// The status at the foot of a terminal, as the bytes that draw it (\033 is ESC;
// ESC 7 keeps the cursor, ESC 8 puts it back).
namespace
{
using vexil::cli::StatusLine;

struct Step
{
    std::function<void (StatusLine&)> act;
    const char* writes;
};

struct Case
{
    const char* what;
    bool shown;
    std::vector<Step> steps;
    const char* atEnd; // when it goes
};

const auto show = [] (juce::StringArray lines) { return [lines] (StatusLine& s) { s.show (lines); }; };
const auto clear = [] (StatusLine& s) { s.clear(); };
const auto keep = [] (StatusLine& s) { s.keep(); };
const auto lineEntered = [] (StatusLine& s) { s.lineEntered(); };

TEST (StatusLine, DrawsRedrawsAndClearsInPlaceOnlyWhenShown)
{
    // An octal escape takes at most three digits, so "\0337" is ESC followed by 7. With two lines
    // shown, a redraw goes up one (ESC [1A) to reach the first.
    const Case cases[] = {
        { "not shown", false, { { show ({ "a" }), "" }, { keep, "" } }, "" },
        { "one line, redrawn with the cursor put back after what was typed",
          true,
          { { show ({ "a" }), "\ra" }, { show ({ "b" }), "\0337\rb\0338" }, { clear, "\r\x1b[J" } },
          "" },
        { "a typed line moves it down",
          true,
          { { show ({ "a" }), "\ra" }, { lineEntered, "" }, { show ({ "b" }), "\rb" } },
          "\r\x1b[J" },
        { "one line a job, as many as run",
          true,
          { { show ({ "a", "b" }), "\ra\x1b[K\nb" },
            { show ({ "c", "d" }), "\0337\r\x1b[1Ac\x1b[K\nd\0338" },
            { show ({ "e" }), "\r\x1b[1A\x1b[J\re" },
            { show ({}), "\r\x1b[J" } },
          "" },
        { "kept in view", true, { { show ({ "a" }), "\ra" }, { keep, "\n" } }, "" },
    };
    for (const auto& c : cases)
    {
        std::ostringstream out;
        {
            StatusLine status (out, c.shown);
            for (size_t i = 0; i < c.steps.size(); ++i)
            {
                // Emptied before each step, so earlier bytes don't count.
                out.str ({});
                c.steps[i].act (status);
                EXPECT_EQ (out.str(), c.steps[i].writes) << c.what << ", step " << i + 1;
            }
            // Emptied just before status goes out of scope, leaving only what its destructor
            // writes for atEnd.
            out.str ({});
        }
        EXPECT_EQ (out.str(), c.atEnd) << c.what;
    }
}
} // namespace
