#pragma once

#include "common/ParsedOptions.h"

#include <ostream>

namespace vexil::cli
{
// `vexil render`: one job in the foreground, or several at once; returns the
// exit code and throws CliError for what the user can fix.
int runRender (const ParsedOptions& options, std::ostream& out, std::ostream& err);
} // namespace vexil::cli
