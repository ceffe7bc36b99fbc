#pragma once

namespace vexil
{
// Loads the FFTW wisdom shipped with the plug-in (resources/fftw-wisdom.txt)
// into FFTW's planner. False when this FFTW cannot read it (another version).
// Call under the planner lock.
bool importFftwWisdom();
} // namespace vexil
