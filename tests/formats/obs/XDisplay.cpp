#include "XDisplay.h"

#include <X11/Xlib.h>

namespace vexil::test
{
void* openXDisplay()
{
    return XOpenDisplay (nullptr);
}

void closeXDisplay (void* display)
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}
} // namespace vexil::test
