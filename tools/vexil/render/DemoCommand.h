#pragma once

#include "common/ParsedOptions.h"

#include <ostream>

namespace vexil::cli
{
// `vexil demo [DIR]`: writes the built-in material, its render and a picture
// of it into DIR, and sums up what the reduction did.
int runDemo (const ParsedOptions& options, std::ostream& out, std::ostream& err);
} // namespace vexil::cli
