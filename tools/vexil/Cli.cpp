#include "Cli.h"

#include "VexilProcessor.h"
#include "common/CliError.h"
#include "common/Interruption.h"
#include "common/ParameterArgs.h"
#include "common/Version.h"
#include "live/LiveCommand.h"
#include "options/OptionParser.h"
#include "options/UsageText.h"
#include "render/DemoCommand.h"
#include "render/RenderCommand.h"

namespace vexil::cli
{
namespace
{
// `vexil info [--presets]`: the parameters, or the factory presets.
int runInfo (const ParsedOptions& options, std::ostream& out)
{
    if (!options.operands.isEmpty())
        throw CliError (("info takes no '" + options.operands[0] + "' (see 'vexil --help')").toStdString());
    if (options.has (OptionId::presets))
    {
        out << describePresets();
        return 0;
    }
    VexilProcessor processor;
    out << describeParameters (processor);
    return 0;
}

int runCommand (Command command, const ParsedOptions& options, std::ostream& out, std::ostream& err)
{
    if (command == Command::render)
        return runRender (options, out, err);
    if (command == Command::demo)
        return runDemo (options, out, err);
    if (command == Command::live)
        return runLive (options, out, err);
    return runInfo (options, out);
}
} // namespace

int runCli (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    if (args.isEmpty())
    {
        err << usageText();
        return 2;
    }
    const auto word = args[0];
    if (word == "--help" || word == "-h" || word == "help")
    {
        out << usageText();
        return 0;
    }
    if (word == "--version")
    {
        out << versionText();
        return 0;
    }

    const InterruptionGuard interruptions;
    try
    {
        const auto command = commandNamed (word);
        if (!command)
            throw CliError (("unknown command '" + word + "' (see 'vexil --help')").toStdString());
        auto words = args;
        words.remove (0);
        return runCommand (*command, parseOptions (*command, words), out, err);
    }
    catch (const CliError& e)
    {
        err << "vexil: " << e.what() << "\n";
        return 1;
    }
    catch (const Interrupted& e)
    {
        err << "vexil: interrupted; no output left half written\n";
        return 128 + e.signal;
    }
}
} // namespace vexil::cli
