#pragma once

#include "common/ParsedOptions.h"

#include <ostream>

namespace vexil::cli
{
// `vexil live [options]`: ducks as a JACK client
// until SIGINT or SIGTERM, taking "id=value" lines on standard input. Returns
// the exit code; throws CliError for what the user can fix.
int runLive (const ParsedOptions& options, std::ostream& out, std::ostream& err);
} // namespace vexil::cli
