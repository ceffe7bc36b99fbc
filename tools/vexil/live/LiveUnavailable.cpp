#include "LiveCommand.h"
#include "PortChoice.h"

#include "common/CliError.h"

// The build for systems without JACK (Windows): vexil live is a JACK client
// that also starts PipeWire's tools, so here it only says what it needs, also
// when the options are checked (its port options name JACK ports).
namespace vexil::cli
{
namespace
{
[[noreturn]] void unavailable()
{
    throw CliError ("vexil live needs JACK and Linux; this build has no live command "
                    "(render, batches, episodes, demo and pictures work as on Linux)");
}
} // namespace

PortChoice PortChoice::parse (const juce::String&, const juce::String&)
{
    unavailable();
}

int runLive (const ParsedOptions&, std::ostream&, std::ostream&)
{
    unavailable();
}
} // namespace vexil::cli
