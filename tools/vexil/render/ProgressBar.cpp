#include "ProgressBar.h"

#include <algorithm>
#include <string>

namespace vexil::cli
{
ProgressBar::~ProgressBar()
{
    if (shown && lastPercent >= 0)
        out << "\n" << std::flush;
}

void ProgressBar::update (double fraction)
{
    if (!shown)
        return;
    const int percent = std::clamp ((int) (fraction * 100.0), 0, 100);
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    constexpr int width = 40;
    const int filled = percent * width / 100;
    out << "\rrendering [" << std::string ((size_t) filled, '#')
        << std::string ((size_t) (width - filled), ' ') << "] " << percent << "%" << std::flush;
}
} // namespace vexil::cli
