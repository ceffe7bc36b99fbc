#include "XDisplay.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace vexil::test
{
void* openXDisplay()
{
    // A virtual display shared by tests running at once can refuse a connection for a moment.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        if (auto* display = XOpenDisplay (nullptr))
            return display;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return nullptr;
}

void closeXDisplay (void* display)
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}
} // namespace vexil::test
