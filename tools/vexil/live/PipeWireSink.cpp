/*
 * Runs pw-cli as a child process and writes one create-node command into its standard input, which
 * makes a null sink that lasts as long as the child does. The pipe's write end stays open in input
 * for the object's life, because closing it would give pw-cli an end of file. hasEnded collects
 * the ended child and sets pid to -1, and the destructor asks it first, so a process id already
 * given back gets no signal.
 */
#include "PipeWireSink.h"

#include "common/CliError.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vexil::cli
{
namespace
{
// A string in the quotes of PipeWire's object notation.
std::string quoted (const std::string& text)
{
    std::string q = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}
} // namespace

PipeWireSink::PipeWireSink (const std::string& name)
    : description (name)
{
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child; adddup2 below gives it a copy of the read end
    // without that flag. The child thus holds no write end of its own pipe and sees end of file
    // once input is closed.
    if (pipe2 (fds, O_CLOEXEC) != 0)
        throw CliError ("cannot make a pipe for pw-cli");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = { const_cast<char*> ("pw-cli"), nullptr };
    const int result = posix_spawnp (&pid, "pw-cli", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
    close (fds[0]);
    if (result != 0)
    {
        close (fds[1]);
        throw CliError (std::string ("--sink needs PipeWire's pw-cli (Debian: pipewire-bin): ") +
                        std::strerror (result));
    }
    input = fds[1];

    // The device lives as long as pw-cli's connection.
    const auto command = "create-node adapter { factory.name = support.null-audio-sink node.name = " +
                         quoted ("vexil-" + std::to_string (getpid())) +
                         " node.description = " + quoted (description) +
                         " media.class = Audio/Sink audio.position = [ FL FR ] "
                         "adapter.auto-port-config = { mode = dsp monitor = true position = preserve } }\n";
    if (write (input, command.data(), command.size()) != (ssize_t) command.size())
        throw CliError ("pw-cli did not take the command for the device");
}

PipeWireSink::~PipeWireSink()
{
    // Its connection ends with it, and the server removes the device.
    close (input);
    if (!hasEnded())
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
}

bool PipeWireSink::hasEnded()
{
    if (pid < 0)
        return true;
    // WNOHANG returns 0 at once while the child runs, so this can be polled.
    if (waitpid (pid, nullptr, WNOHANG) == pid)
        pid = -1;
    return pid < 0;
}
} // namespace vexil::cli
