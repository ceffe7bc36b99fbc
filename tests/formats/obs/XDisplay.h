#pragma once

// The test's X display, for libobs' graphics; Xlib stays in its own unit, as
// its macros (None, Bool, Status) clash with other headers.
namespace vexil::test
{
void* openXDisplay();
void closeXDisplay (void* display);
} // namespace vexil::test
