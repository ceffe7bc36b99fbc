/*
 * Starts a jackd process under a unique name and returns from the constructor once a client could
 * connect to it. The name ties the rest together: the same one goes to the daemon, to the
 * environment of programs under test and to clients opened in this process.
 */
#include "PrivateJackServer.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace
{
std::string uniqueName()
{
    // The process id separates test processes running at once, and the counter separates servers
    // within one process.
    static std::atomic<int> count { 0 };
    return "vexil-test-" + std::to_string (getpid()) + "-" + std::to_string (count++);
}
} // namespace

PrivateJackServer::PrivateJackServer (int period, int sampleRate)
    : name (uniqueName())
{
    jackd = std::make_unique<SpawnedProgram> (std::vector<std::string> { "jackd", "-n", name, "-d", "dummy",
                                                                         "-r", std::to_string (sampleRate),
                                                                         "-p", std::to_string (period) },
                                              environment());

    // Until the server is up, libjack would report every attempt at length.
    jack_set_error_function ([] (const char*) {});
    jack_set_info_function ([] (const char*) {});
    bool up = false;
    // Up to 100 tries, each failed one followed by a wait of up to 100 ms, give about ten seconds.
    // The wait returns early if jackd exits, and the loop then gives up at once.
    for (int attempt = 0; attempt < 100 && !up; ++attempt)
    {
        if (auto* probe = openClient ("probe"))
        {
            jack_client_close (probe);
            up = true;
        }
        else if (jackd->waitForExit (std::chrono::milliseconds (100)))
            break;
    }
    jack_set_error_function ([] (const char* message) { std::fprintf (stderr, "jack: %s\n", message); });
    if (!up)
        throw std::runtime_error ("jackd did not start: " + jackd->errors());
}

PrivateJackServer::~PrivateJackServer()
{
    // Asked to stop, jackd removes its sockets and shared memory.
    jackd->signal (SIGTERM);
    jackd->waitForExit (std::chrono::seconds (5));
}

std::vector<std::string> PrivateJackServer::environment() const
{
    return { "JACK_DEFAULT_SERVER=" + name, "JACK_NO_START_SERVER=1", "JACK_NO_AUDIO_RESERVATION=1" };
}

jack_client_t* PrivateJackServer::openClient (const char* clientName) const
{
    // The server name option makes JACK read the extra argument, and the other option makes
    // opening fail with null instead of launching a server.
    return jack_client_open (clientName, (jack_options_t) (JackNoStartServer | JackServerName), nullptr,
                             name.c_str());
}
