/*
 * Runs the command on the calling thread as a polling loop around a JACK client. runLive() checks
 * the options and sets the processor's parameters, then takes a client from openClient() and hands
 * it to runSession() until a signal arrives or the server goes. The processor and the Terminal
 * outlive each client, so settings typed while waiting or in an earlier session still hold in the
 * next one. Within a session the loop reads input, answers latency requests, prepares again after
 * a rate change, connects ports and redraws the status, in that order.
 */
#include "LiveCommand.h"

#include "ExitDeadline.h"
#include "FollowedOutput.h"
#include "InputLines.h"
#include "LiveClient.h"
#include "PipeWireGraph.h"
#include "PipeWireSink.h"
#include "VexilProcessor.h"
#include "common/CliError.h"
#include "common/Interruption.h"
#include "common/ParameterArgs.h"
#include "common/ParameterChoices.h"
#include "common/StatusLine.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include <unistd.h>

namespace vexil::cli
{
namespace
{
using clock = std::chrono::steady_clock;

struct LiveArguments
{
    juce::String name;
    ParameterChoices parameters;
    LiveClient::Routing routing;
    std::optional<juce::String> sink;
    bool quiet = false, wait = false;
};

// Checks what can be checked without a server, so a wrong option throws CliError before a client
// is opened. Names are trimmed only for the test for emptiness and passed on as typed.
LiveArguments argumentsFrom (const ParsedOptions& options)
{
    if (!options.operands.isEmpty())
        throw CliError (("live takes no '" + options.operands[0] + "' (see 'vexil --help')").toStdString());
    // An option left out stays nullopt, which later code tells apart from a choice that was given.
    const auto ports = [&options] (OptionId id, const char* option) -> std::optional<PortChoice>
    {
        if (!options.has (id))
            return std::nullopt;
        return PortChoice::parse (option, options.value (id));
    };

    LiveArguments a;
    a.name =
        options.has (OptionId::clientName) ? options.value (OptionId::clientName) : juce::String ("vexil");
    a.parameters = ParameterChoices::from (options);
    a.routing = { ports (OptionId::mainPorts, "--main"), ports (OptionId::sidechainPorts, "--sidechain"),
                  ports (OptionId::outPorts, "--out") };
    if (options.has (OptionId::sink))
        a.sink = options.value (OptionId::sink);
    a.quiet = options.has (OptionId::quiet);
    a.wait = options.has (OptionId::wait);
    if (a.name.trim().isEmpty())
        throw CliError ("--name needs a client name");
    if (a.sink && a.sink->trim().isEmpty())
        throw CliError ("--sink needs a device name");
    // runSession() fills the main choice with the new device's monitor ports, so a --main given as
    // well would be overwritten.
    if (a.sink && a.routing.main)
        throw CliError ("--sink makes the music's input: it takes no --main");
    return a;
}

// How the ducking goes, in a line that keeps its width, so that what is
// typed after it stays where it is.
juce::String describeStatus (const LiveClient::Status& s, int period, int connections,
                             const juce::String& goesTo)
{
    // One decimal, padded on the left: -120.0 fills the width of 6 exactly, and -45.2 gets one
    // space. A longer number is not cut and widens the line.
    const auto number = [] (double v, int width) { return juce::String (v, 1).paddedLeft (' ', width); };
    return "sidechain " + number (s.sidechainDb, 6) + " dB  reduction " + number (s.reductionDb, 4) +
           " dB  period " + juce::String (period).paddedLeft (' ', 4) + "  used " +
           number (100.0 * s.periodShare, 5) + " % (peak " + number (100.0 * s.peakPeriodShare, 5) +
           " %)  xruns " + juce::String (s.xruns).paddedLeft (' ', 3) + "  links " +
           juce::String (connections).paddedLeft (' ', 2) + "  " +
           (goesTo.isEmpty() ? "" : "to " + goesTo + "  ");
}

// The user's side of the command: settings come in on standard input, while notes and the status
// line share standard error. The streams are held by reference and must outlive it.
struct Terminal
{
    InputLines lines { STDIN_FILENO };
    StatusLine status;
    std::ostream& out;
    std::ostream& err;

    // Prints a line of its own on standard error.
    void note (const juce::String& text)
    {
        // The status line has to go first, or the note would be written onto the end of it.
        status.clear();
        err << "vexil: " << text << "\n" << std::flush;
    }

    // Waits up to ms for parameter lines and applies them.
    void takeLines (VexilProcessor& processor, int ms)
    {
        for (const auto& line : lines.wait (ms))
        {
            // Told of every line, blank ones and # remarks included, before any of them is
            // skipped.
            status.lineEntered();
            const auto setting = juce::String::fromUTF8 (line.c_str()).trim();
            if (setting.isEmpty() || setting.startsWith ("#"))
                continue;
            // A setting that is refused becomes a note, so a typing mistake neither ends the
            // session nor drops the lines after it.
            try
            {
                note (applySetting (processor.apvts, setting));
            }
            catch (const CliError& e)
            {
                note (e.what());
            }
        }
    }
};

// The delay in milliseconds comes from samples and rate: 512 samples at 48000 Hz give 10.7 ms. The
// rate divides, so the client must have been prepared.
juce::String describeTiming (const LiveClient& client)
{
    const auto rate = client.getSampleRate();
    return juce::String (juce::roundToInt (rate)) + " Hz, " + juce::String (client.getPeriod()) +
           "-frame periods; it delays by " + juce::String (client.getLatency()) + " samples (" +
           juce::String (1000.0 * client.getLatency() / rate, 1) + " ms), reported to JACK";
}

void introduce (const LiveClient& client, const LiveArguments& a, const PipeWireSink* sink, std::ostream& out)
{
    const auto in = client.getInputNames(), outs = client.getOutputNames();
    out << "vexil: JACK client '" << client.getClientName() << "' at " << describeTiming (client) << "\n"
        << "  music in:  " << in[0] << " " << in[1] << "\n"
        << "  voice in:  " << in[2] << " " << in[3] << "\n"
        << "  out:       " << outs[0] << " " << outs[1] << "\n";
    if (sink != nullptr)
        out << "players that play to the output device '" << sink->getDescription() << "' are ducked\n";
    if (!a.sink && !a.routing.main && !a.routing.sidechain && !a.routing.out)
        out << "nothing is connected; connect with qpwgraph or qjackctl, start with --main, --sidechain\n"
            << "and --out (patterns such as 'Firefox:*' connect players as they come), or for example:\n"
            << "  jack_connect system:capture_1 " << in[2] << "\n"
            << "  jack_connect " << outs[0] << " system:playback_1\n";
    out << "lines id=value on standard input change a parameter; Ctrl-C stops\n" << std::flush;
}

// A client on the server, or none once interrupted while waiting for one.
std::unique_ptr<LiveClient> openClient (VexilProcessor& processor, const LiveArguments& a, Terminal& terminal)
{
    // The flag lives as long as the loop, so the waiting note appears once per call however many
    // attempts fail.
    for (bool told = false; pendingInterruption() == 0;)
    {
        try
        {
            // Only NoServer leads to another attempt; a CliError from the constructor passes
            // through and ends the command, even with --wait.
            return std::make_unique<LiveClient> (processor, a.name);
        }
        catch (const LiveClient::NoServer& e)
        {
            if (!a.wait)
                throw CliError (e.what());
            if (!told)
                terminal.note ("waiting for a JACK or PipeWire server (Ctrl-C stops)");
            told = true;
        }
        // Serves as the pause between attempts, and settings typed meanwhile already reach the
        // processor.
        terminal.takeLines (processor, 500);
    }
    return nullptr;
}

// The device for players, refused when one of its name is there already
// (two would share the name players are sent to, and their ports the name JACK gives them).
std::unique_ptr<PipeWireSink> makeSink (const juce::String& name)
{
    const auto description = name.toStdString();
    const auto graph = PipeWireGraph::read();
    // Both the description and the node name derived from it must be free. read() gives an empty
    // graph when pw-dump fails, and then nothing matches.
    if (graph.nodeDescribed (description) || graph.nodeNamed (PipeWireSink::nodeNameFor (description)))
        throw CliError ("there is an output device named '" + description +
                        "' already (another vexil live?); name this one otherwise with --sink NAME");
    return std::make_unique<PipeWireSink> (description);
}

enum class SessionEnd
{
    interrupted,
    serverGone,
};

SessionEnd runSession (LiveClient& client, VexilProcessor& processor, const LiveArguments& a,
                       Terminal& terminal)
{
    client.activate();
    std::unique_ptr<PipeWireSink> sink;
    std::unique_ptr<FollowedOutput> followed;
    // A copy, because the arguments serve again for the next session, which makes a sink of its
    // own.
    auto routing = a.routing;
    if (a.sink)
    {
        if (!LiveClient::isPipeWire())
            throw CliError (
                "--sink needs PipeWire: on a PipeWire desktop, start it as 'pw-jack vexil live --sink'");
        sink = makeSink (*a.sink);
        routing.main =
            PortChoice::parse ("--sink", PortChoice::literal (sink->getDescription()) + ":monitor_*");
        // Without --out the output is followed. The wait lasts at most 50 times 20 ms, one second,
        // and running out of it is no error. The followed output is given the sink, so it is
        // declared after it and destroyed before it.
        if (!routing.out)
        {
            // The device takes a moment to appear, and the hardware is listed after it.
            for (int i = 0; i < 50 && !client.hasPort (sink->getDescription() + ":monitor_FL"); ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            followed = std::make_unique<FollowedOutput> (*sink);
        }
    }
    // Comes after the sink has filled in the main choice, since this is the routing
    // connectNewPorts() works from.
    client.follow (routing);
    introduce (client, a, sink.get(), terminal.out);
    if (followed != nullptr)
    {
        if (const auto said = followed->update (client, true))
            terminal.note (*said);
        else
            terminal.note ("found no sound hardware to send the music to; name it with --out");
    }

    constexpr auto statusInterval = std::chrono::milliseconds (250);
    constexpr auto scanInterval = std::chrono::seconds (1);
    // Both are due at once, so the first pass already connects ports and shows a status.
    auto nextStatus = clock::now(), nextScan = clock::now();
    int shownPeriod = client.getPeriod();
    // Stopped together with the server (as at logout), it ends as asked when the
    // signal is in by the time the server's end shows.
    const auto ended = []
    { return pendingInterruption() != 0 ? SessionEnd::interrupted : SessionEnd::serverGone; };
    while (pendingInterruption() == 0)
    {
        if (client.serverHasGone())
            return ended();
        // The server gets up to 40 times 25 ms, one second, to show its own end. If it does,
        // --wait can still apply; otherwise the exception ends the command, with or without
        // --wait.
        if (sink != nullptr && sink->hasEnded())
        {
            // pw-cli goes with a server that stops, and may notice it first.
            for (int i = 0; i < 40 && !client.serverHasGone(); ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (25));
            if (client.serverHasGone())
                return ended();
            throw CliError ("pw-cli has ended, and the output device '" + sink->getDescription() +
                            "' with it");
        }

        // This is the loop's only regular pause, so the steps below follow up to about 50 ms after
        // what they react to.
        terminal.takeLines (processor, 50);
        client.reportAskedLatency();

        if (client.prepareIfStale())
            terminal.note ("the server now runs at " + describeTiming (client) +
                           "; prepared again, silent meanwhile");
        if (client.getPeriod() != shownPeriod)
        {
            shownPeriod = client.getPeriod();
            terminal.note ("now " + juce::String (shownPeriod) + "-frame periods; ducking carries on");
        }

        // Taken once, so that the followed output and the connecting below act on the same answer.
        const bool scanDue = clock::now() >= nextScan;
        // Goes before connectNewPorts(), so a new choice of output can be connected in the same
        // pass.
        if (followed != nullptr)
            if (const auto said = followed->update (client, scanDue))
                terminal.note (*said);
        if (client.graphHasChanged() || scanDue)
        {
            for (const auto& c : client.connectNewPorts())
                terminal.note ((c.made ? "connected " : "JACK refused to connect ") + juce::String (c.from) +
                               " to " + juce::String (c.to));
            // Counted from the last connecting, whatever led to it: a graph change at 0.4 s moves
            // a scan due at 1.0 s to 1.4 s.
            nextScan = clock::now() + scanInterval;
        }

        if (clock::now() >= nextStatus)
        {
            // takeStatus() covers the time since its previous call, so a second caller would take
            // figures away from this line.
            terminal.status.show (describeStatus (client.takeStatus(), shownPeriod,
                                                  client.getConnectionCount(),
                                                  followed != nullptr ? followed->where() : juce::String()));
            nextStatus = clock::now() + statusInterval;
        }
    }
    return SessionEnd::interrupted;
}
} // namespace

int runLive (const ParsedOptions& options, std::ostream& out, std::ostream& err)
{
    const auto a = argumentsFrom (options);

    VexilProcessor processor;
    applyChoices (processor, a.parameters);

    // The status line needs a terminal and no --quiet; notes are printed either way.
    Terminal terminal { .status = StatusLine (err, !a.quiet && isTerminal (err)), .out = out, .err = err };
    // Declared after the processor and before the client, so it watches the client's whole end.
    const ExitDeadline deadline (std::chrono::milliseconds (750));
    // The client belongs to one pass of the loop, so the old one is closed before openClient()
    // tries the same name again. A null client means an interruption while waiting, and ends the
    // loop.
    while (auto client = openClient (processor, a, terminal))
    {
        if (runSession (*client, processor, a, terminal) == SessionEnd::interrupted)
            break;
        if (!a.wait)
        {
            terminal.status.clear();
            throw CliError ("the JACK server has stopped");
        }
        terminal.note ("the server has stopped; waiting for it to come back");
    }
    return 0;
}
} // namespace vexil::cli
