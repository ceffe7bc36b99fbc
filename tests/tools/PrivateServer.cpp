/*
 * Runs a jackd or PipeWire daemon as a child process and opens JACK clients on it, with an
 * environment variable choosing between the two. The constructor settles name, period and rate
 * before it calls start(), which spawns the daemon and returns only after a probe client could be
 * opened. Those three values outlive the daemon, so stop() followed by start() brings it back
 * under the same name with the latest settings. Spawned programs find the server through
 * environment(), clients within this process through openClient().
 */
#include "PrivateServer.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace
{
// The process id keeps parallel test processes apart, the counter the servers within one process:
// process 4711 gets vexil-test-4711-0, then vexil-test-4711-1.
std::string uniqueName()
{
    static std::atomic<int> count { 0 };
    return "vexil-test-" + std::to_string (getpid()) + "-" + std::to_string (count++);
}

// Where this process's PipeWire daemons put their sockets; its clients look there too.
const std::filesystem::path& pipeWireRuntime()
{
    // The initialiser of a static local runs once, even if threads meet here, so the folder and
    // the variable are set up on the first call only.
    static const auto folder = []
    {
        auto dir = std::filesystem::temp_directory_path() / ("vexil-pipewire-" + std::to_string (getpid()));
        std::filesystem::create_directories (dir);
        std::filesystem::permissions (dir, std::filesystem::perms::owner_all);
        // Clients opened inside this process read its own environment; the list from environment()
        // reaches spawned programs only.
        setenv ("PIPEWIRE_RUNTIME_DIR", dir.c_str(), 1);
        // Removes the folder at normal process exit. It is complete before folder is, hence
        // destroyed after it, and so needs its own copy of the path.
        static const struct Removal
        {
            std::filesystem::path path;
            ~Removal()
            {
                std::error_code ignored;
                std::filesystem::remove_all (path, ignored);
            }
        } removal { dir };
        return dir;
    }();
    return folder;
}

// A daemon of its own: the dummy driver clocks the graph, the freewheel driver
// runs it without deadlines when a client asks, the access module lets clients
// in without a session manager, the "default" metadata is where a session
// manager would name the default devices, and rates 44.1 and 48 kHz are allowed.
std::string pipeWireConfig (const std::string& name, int period, int rate)
{
    return "context.properties = {\n"
           "    core.daemon = true\n"
           "    core.name = " +
           name +
           "\n"
           "    default.clock.rate = " +
           std::to_string (rate) +
           "\n"
           "    default.clock.allowed-rates = [ 44100 48000 ]\n"
           "    default.clock.quantum = " +
           std::to_string (period) +
           "\n"
           "    default.clock.min-quantum = 16\n"
           "    default.clock.max-quantum = 8192\n"
           "    support.dbus = false\n"
           "    mem.allow-mlock = false\n"
           "    log.level = 1\n"
           "}\n"
           "context.spa-libs = {\n"
           "    audio.convert.* = audioconvert/libspa-audioconvert\n"
           "    support.* = support/libspa-support\n"
           "}\n"
           "context.modules = [\n"
           "    { name = libpipewire-module-rt args = { nice.level = -11 rt.prio = 88 } flags = [ ifexists "
           "nofail ] }\n"
           "    { name = libpipewire-module-protocol-native }\n"
           "    { name = libpipewire-module-metadata }\n"
           "    { name = libpipewire-module-client-node }\n"
           "    { name = libpipewire-module-adapter }\n"
           "    { name = libpipewire-module-access args = { } }\n"
           "    { name = libpipewire-module-link-factory }\n"
           "    { name = libpipewire-module-spa-node-factory }\n"
           "]\n"
           "context.objects = [\n"
           "    { factory = spa-node-factory args = { factory.name = support.node.driver\n"
           "      node.name = Dummy-Driver node.group = pipewire.dummy priority.driver = 20000 } }\n"

           "    { factory = spa-node-factory args = { factory.name = support.node.driver\n"
           "      node.name = Freewheel-Driver node.group = pipewire.freewheel node.freewheel = true\n"
           "      priority.driver = 19000 } }\n"
           "    { factory = metadata args = { metadata.name = default } }\n"
           "]\n";
}
} // namespace

PrivateServer::PrivateServer (int periodFrames, int sampleRate)
    : name (uniqueName())
    , period (periodFrames)
    , rate (sampleRate)
{
    // If this throws, the destructor does not run, but the members are still destroyed, and with
    // daemon goes the process it started.
    start();
}

PrivateServer::~PrivateServer()
{
    stop();
    // Only startPipeWire() sets the path, so with jackd there is no file to remove.
    if (!config.empty())
        std::filesystem::remove (config);
}

bool PrivateServer::isPipeWire()
{
    // Unset, or any value but "pipewire", means jackd. The null check comes first, as a
    // std::string cannot be made from a null pointer.
    const char* kind = std::getenv ("VEXIL_TEST_SERVER");
    return kind != nullptr && std::string (kind) == "pipewire";
}

void PrivateServer::start()
{
    if (isPipeWire())
        startPipeWire();
    else
        startJackd();
    waitUntilUp();
}

void PrivateServer::stop()
{
    // Lets a test stop the server itself and the destructor call this again.
    if (daemon == nullptr)
        return;
    // Asked to stop, either server removes its sockets and shared memory.
    daemon->signal (SIGTERM);
    // A daemon still running after five seconds is killed by the reset below.
    daemon->waitForExit (std::chrono::seconds (5));
    daemon.reset();
}

void PrivateServer::startJackd()
{
    // What stands before "-d dummy" is for jackd itself, what follows is for the driver, so -r and
    // -p must stay behind it.
    daemon = std::make_unique<SpawnedProgram> (std::vector<std::string> { "jackd", "-n", name, "-d", "dummy",
                                                                          "-r", std::to_string (rate), "-p",
                                                                          std::to_string (period) },
                                               environment());
}

void PrivateServer::startPipeWire()
{
    config = pipeWireRuntime() / (name + ".conf");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // daemon reads it. Each start writes it anew with the current period and rate.
    std::ofstream (config) << pipeWireConfig (name, period, rate);
    daemon = std::make_unique<SpawnedProgram> (std::vector<std::string> { "pipewire", "-c", config.string() },
                                               environment());
}

void PrivateServer::waitUntilUp()
{
    // Until the server is up, libjack would report every attempt at length.
    jack_set_error_function ([] (const char*) {});
    jack_set_info_function ([] (const char*) {});
    bool up = false;
    // The wait for the daemon's exit is also the pause between attempts, up to 100 ms each and so
    // about ten seconds in all. A daemon that has ended, with whatever code, ends the loop early.
    for (int attempt = 0; attempt < 100 && !up; ++attempt)
    {
        if (auto* probe = openClient ("probe"))
        {
            jack_client_close (probe);
            up = true;
        }
        else if (daemon->waitForExit (std::chrono::milliseconds (100)))
            break;
    }
    // The handlers hold for the whole process, so errors are made visible again before the throw;
    // info messages stay silenced.
    jack_set_error_function ([] (const char* message) { std::fprintf (stderr, "jack: %s\n", message); });
    if (!up)
        throw std::runtime_error ("the server did not start: " + daemon->errors());
}

std::vector<std::string> PrivateServer::environment() const
{
    // The daemon is spawned with this same list, so PipeWire makes its socket in the folder where
    // clients look for it.
    if (isPipeWire())
        return { "PIPEWIRE_RUNTIME_DIR=" + pipeWireRuntime().string(), "PIPEWIRE_REMOTE=" + name };
    return { "JACK_DEFAULT_SERVER=" + name, "JACK_NO_START_SERVER=1", "JACK_NO_AUDIO_RESERVATION=1" };
}

jack_client_t* PrivateServer::openClient (const char* clientName, jack_status_t* status) const
{
    if (isPipeWire())
        pipeWireRuntime(); // before the first client looks for the socket
    // JackServerName makes libjack read the name passed last; JackNoStartServer makes a missing
    // server yield null, which waitUntilUp() relies on.
    return jack_client_open (clientName, (jack_options_t) (JackNoStartServer | JackServerName), status,
                             name.c_str());
}

void PrivateServer::runTool (const std::vector<std::string>& arguments) const
{
    SpawnedProgram tool (arguments, environment());
    // On a timeout the optional is empty, which also compares unequal to 0, so a tool that hangs
    // counts as failed.
    if (tool.waitForExit (std::chrono::seconds (20)) != 0)
        throw std::runtime_error (arguments[0] + " failed: " + tool.errors());
}

void PrivateServer::setPeriod (int frames)
{
    // Kept for a later start(), which configures the new daemon from it.
    period = frames;
    if (isPipeWire())
    {
        runTool ({ "pw-metadata", "-n", "settings", "0", "clock.force-quantum", std::to_string (frames) });
        return;
    }
    auto* control = openClient ("control");
    if (control == nullptr)
        throw std::runtime_error ("cannot open a client to change the period");
    const int result = jack_set_buffer_size (control, (jack_nframes_t) frames);
    // Closed before the result is looked at, so the throw leaves no client behind.
    jack_client_close (control);
    if (result != 0)
        throw std::runtime_error ("jackd refused a period of " + std::to_string (frames));
}

void PrivateServer::setDefaultOutput (const std::string& nodeName)
{
    // With -d the key is deleted; otherwise its value is a JSON object, for "headphones" { "name":
    // "headphones" }.
    if (nodeName.empty())
        runTool ({ "pw-metadata", "-n", "default", "-d", "0", "default.audio.sink" });
    else
        runTool ({ "pw-metadata", "-n", "default", "0", "default.audio.sink",
                   "{ \"name\": \"" + nodeName + "\" }", "Spa:String:JSON" });
}

void PrivateServer::setRate (int sampleRate)
{
    rate = sampleRate;
    if (isPipeWire())
    {
        runTool ({ "pw-metadata", "-n", "settings", "0", "clock.force-rate", std::to_string (sampleRate) });
        return;
    }
    // The restart cuts off every client of the old jackd; they have to be opened again.
    stop();
    start();
}
