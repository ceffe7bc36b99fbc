/*
 * Carries out the live command: it reads the options, sets up a processor, runs it as a JACK
 * client and stays in a loop until interrupted. Audio runs on JACK's own thread; the loop here
 * does the slower work around it, applying settings typed on standard input, preparing again after
 * a rate or period change, and redrawing a status line. Failures at start-up and the loss of the
 * server leave as CliError, while a bad setting typed during the run is merely reported.
 */
#include "LiveCommand.h"

#include "CliError.h"
#include "InputLines.h"
#include "Interruption.h"
#include "LiveClient.h"
#include "ParameterArgs.h"
#include "VexilProcessor.h"

#include <chrono>

#include <unistd.h>

namespace vexil::cli
{
namespace
{
// Empty strings and lists mean that the option was not given, which is how runLive() decides what
// to apply and connect. Repeated --set options add up; for the other options with a value the last
// one wins.
struct LiveArguments
{
    juce::String name = "vexil", state, preset;
    juce::StringArray settings, main, sidechain, out;
    bool quiet = false;
};

// "A,B" or "A": the other ports for a pair (one port serves both channels).
juce::StringArray portPair (const juce::String& option, const juce::String& text)
{
    juce::StringArray ports;
    ports.addTokens (text, ",", "");
    ports.trim();
    // "A, B" gives two trimmed names. "A,B,C" and a blank name are refused here, so the connect
    // methods receive the one or two names they index.
    if (ports.isEmpty() || ports.size() > 2 || ports.contains (""))
        throw CliError ((option + " takes one or two ports, as A,B: not '" + text + "'").toStdString());
    return ports;
}

LiveArguments parse (const juce::StringArray& args)
{
    LiveArguments a;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Moves i on to the value, so the loop does not read it as an option. Whatever follows is
        // taken, even if it starts with a dash: "--name --quiet" names the client "--quiet".
        const auto value = [&]() -> juce::String
        {
            if (i + 1 >= args.size())
                throw CliError ((arg + " needs a value").toStdString());
            return args[++i];
        };
        if (arg == "--name")
            a.name = value();
        else if (arg == "--set")
            a.settings.add (value());
        else if (arg == "--state")
            a.state = value();
        else if (arg == "--preset")
            a.preset = value();
        else if (arg == "--main")
            a.main = portPair (arg, value());
        else if (arg == "--sidechain")
            a.sidechain = portPair (arg, value());
        else if (arg == "--out")
            a.out = portPair (arg, value());
        else if (arg == "--quiet" || arg == "-q")
            a.quiet = true;
        else
            throw CliError (("live takes no '" + arg + "' (see 'vexil --help')").toStdString());
    }
    // The test uses a trimmed copy; the name itself is passed on as typed.
    if (a.name.trim().isEmpty())
        throw CliError ("--name needs a client name");
    return a;
}

// The one line that shows, in place on a terminal, how the ducking goes.
class StatusLine final
{
public:
    StatusLine (std::ostream& stream, bool show)
        : out (stream)
        , shown (show)
    {
    }

    // Also runs when an exception leaves runLive(), so the error message starts on a clean line.
    ~StatusLine() { clear(); }

    StatusLine (const StatusLine&) = delete;
    StatusLine& operator= (const StatusLine&) = delete;

    void show (const LiveClient::Status& s)
    {
        if (!shown)
            return;
        // The carriage return goes back over the previous status and the closing escape sequence
        // erases what a longer one left behind. The padding keeps the columns still as the numbers
        // change.
        out << "\rsidechain " << juce::String (s.sidechainDb, 1).paddedLeft (' ', 6) << " dB   reduction "
            << juce::String (s.reductionDb, 1).paddedLeft (' ', 4) << " dB   xruns " << s.xruns
            << "   period used " << juce::String (100.0 * s.periodShare, 1) << " % (peak "
            << juce::String (100.0 * s.peakPeriodShare, 1) << " %)\x1b[K" << std::flush;
        showing = true;
    }

    // Makes room for a line of text where the status line stands.
    void clear()
    {
        // Nothing is written unless a status stands there, so a quiet or redirected run gets no
        // escape sequences.
        if (showing)
            out << "\r\x1b[K" << std::flush;
        showing = false;
    }

private:
    std::ostream& out;
    const bool shown;
    bool showing = false;
};

// Reads the prepared values, so after a change it must be called once prepareIfStale() has
// returned. A latency of 480 samples at 48000 Hz reads as 10.0 ms.
juce::String describeTiming (const LiveClient& client)
{
    const auto rate = client.getSampleRate();
    return juce::String (juce::roundToInt (rate)) + " Hz, " + juce::String (client.getPeriod()) +
           "-frame periods; it delays by " + juce::String (client.getLatency()) + " samples (" +
           juce::String (1000.0 * client.getLatency() / rate, 1) + " ms), reported to JACK";
}

void introduce (const LiveClient& client, const LiveArguments& a, std::ostream& out)
{
    const auto in = client.getInputNames(), outs = client.getOutputNames();
    out << "vexil: JACK client '" << client.getClientName() << "' at " << describeTiming (client) << "\n"
        << "  music in:  " << in[0] << " " << in[1] << "\n"
        << "  voice in:  " << in[2] << " " << in[3] << "\n"
        << "  out:       " << outs[0] << " " << outs[1] << "\n";
    // The hint appears when no connection option was given; its example uses the client's full
    // port names, so it still fits if JACK changed the client name.
    if (a.main.isEmpty() && a.sidechain.isEmpty() && a.out.isEmpty())
        out << "nothing is connected; connect with qpwgraph or qjackctl, or for example:\n"
            << "  jack_connect system:capture_1 " << in[2] << "\n"
            << "  jack_connect " << outs[0] << " system:playback_1\n";
    out << "lines id=value on standard input change a parameter; Ctrl-C stops\n" << std::flush;
}
} // namespace

int runLive (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    const auto a = parse (args);

    // Declared before the client and so destroyed after it: the client is closed before the
    // processor its callback uses goes away.
    VexilProcessor processor;
    // State, preset and single settings are applied in this order, wherever they stand on the
    // command line, and before the client is built, because its constructor prepares the
    // processor.
    if (a.state.isNotEmpty())
        applyStateFile (processor, juce::File::getCurrentWorkingDirectory().getChildFile (a.state));
    if (a.preset.isNotEmpty())
        applyPreset (processor.apvts, a.preset);
    for (const auto& setting : a.settings)
        applySetting (processor.apvts, setting);

    LiveClient client (processor, a.name);
    // JACK connects ports of active clients only, so this comes before the connections.
    client.activate();
    if (!a.main.isEmpty())
        client.connectMain (a.main);
    if (!a.sidechain.isEmpty())
        client.connectSidechain (a.sidechain);
    if (!a.out.isEmpty())
        client.connectOut (a.out);
    introduce (client, a, out);

    using clock = std::chrono::steady_clock;
    constexpr auto statusInterval = std::chrono::milliseconds (250);
    InputLines lines (STDIN_FILENO);
    // The status line needs a terminal on standard error; redirected output would collect control
    // characters.
    StatusLine status (err, !a.quiet && isatty (STDERR_FILENO) != 0);
    auto nextStatus = clock::now();
    while (pendingInterruption() == 0)
    {
        if (client.serverHasGone())
        {
            status.clear();
            throw CliError ("the JACK server has stopped");
        }

        // Blank lines and lines starting with # are skipped. A setting that is refused is
        // reported, and the audio and the loop carry on.
        for (const auto& line : lines.wait (50))
        {
            const auto setting = juce::String::fromUTF8 (line.c_str()).trim();
            if (setting.isEmpty() || setting.startsWith ("#"))
                continue;
            try
            {
                applySetting (processor.apvts, setting);
            }
            catch (const CliError& e)
            {
                status.clear();
                err << "vexil: " << e.what() << "\n" << std::flush;
            }
        }

        // Done here because preparing may allocate and wait, which the process thread must not.
        // The outputs stay silent until the loop gets here.
        if (client.prepareIfStale())
        {
            status.clear();
            out << "vexil: now " << describeTiming (client) << "\n" << std::flush;
        }

        if (clock::now() >= nextStatus)
        {
            status.show (client.takeStatus());
            // Counted from now rather than from the missed time, so a delayed pass is not followed
            // by a burst of updates.
            nextStatus = clock::now() + statusInterval;
        }
    }
    return 0;
}
} // namespace vexil::cli
