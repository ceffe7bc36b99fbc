#pragma once

#include <ostream>

namespace vexil::cli
{
// A one-line bar redrawn in place; silent unless enabled.
class ProgressBar
{
public:
    ProgressBar (std::ostream& stream, bool enabled)
        : out (stream)
        , shown (enabled)
    {
    }
    ~ProgressBar();

    void update (double fraction);

private:
    std::ostream& out;
    bool shown;
    int lastPercent = -1;
};
} // namespace vexil::cli
