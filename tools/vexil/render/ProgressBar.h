#pragma once

#include "common/StatusLine.h"

namespace vexil::cli
{
// "rendering [####    ] 42%", redrawn in place as the render goes on and
// left in view when it ends; nothing unless shown.
class ProgressBar
{
public:
    ProgressBar (std::ostream& stream, bool shown)
        : line (stream, shown)
    {
    }
    ~ProgressBar() { line.keep(); }

    ProgressBar (const ProgressBar&) = delete;
    ProgressBar& operator= (const ProgressBar&) = delete;

    void update (double fraction);

private:
    StatusLine line;
    int lastPercent = -1;
};

// "[#####     ]": a bar so many characters wide, filled to the percentage.
juce::String progressBar (int percent, int width);
} // namespace vexil::cli
