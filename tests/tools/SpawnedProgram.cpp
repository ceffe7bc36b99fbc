/*
 * Starts a child process with posix_spawnp and holds its pid, the write end of its input pipe and
 * two temporary files that take its output. The constructor does all the setup or throws; after
 * that the input is fed through the pipe, while output and exit are found by polling. exitCode is
 * the state the methods share: once it is set the child has been reaped, and its pid must not be
 * signalled or waited for again.
 */
#include "SpawnedProgram.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
// until the spawn. The null at the end marks where the list stops.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

SpawnedProgram::SpawnedProgram (const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment)
{
    std::signal (SIGPIPE, SIG_IGN); // writing to a program that has ended is an error to report, not a crash

    auto args = arguments;
    auto env = environment;
    // The name is compared with its '=': when "A=1" is passed in, an inherited "A=2" is dropped
    // but "AB=2" is kept.
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string variable (*e);
        const auto name = variable.substr (0, variable.find ('=') + 1);
        if (std::none_of (environment.begin(), environment.end(),
                          [&name] (const std::string& added) { return added.starts_with (name); }))
            env.push_back (variable);
    }
    auto argv = pointersTo (args), envp = pointersTo (env);

    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        throw std::runtime_error ("no pipe");
    // Without this the child would inherit a write end of its own input and never see it end after
    // closeInput.
    fcntl (pipeEnds[1], F_SETFD, FD_CLOEXEC);
    input = pipeEnds[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO,
                                      outFile.getFile().getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO,
                                      errFile.getFile().getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    // The child has its own copy by now. Keeping this one open would let writes succeed after the
    // child has gone.
    close (pipeEnds[0]);
    if (result != 0)
        throw std::runtime_error ("cannot start " + arguments[0]);
}

SpawnedProgram::~SpawnedProgram()
{
    closeInput();
    if (!exitCode)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
}

void SpawnedProgram::write (const std::string& text)
{
    if (input < 0 || ::write (input, text.data(), text.size()) != (ssize_t) text.size())
        throw std::runtime_error ("cannot write to the program's input");
}

void SpawnedProgram::closeInput()
{
    // Setting input to -1 lets this run twice, as it does when the destructor follows an explicit
    // call.
    if (input >= 0)
        close (input);
    input = -1;
}

void SpawnedProgram::signal (int number)
{
    if (!exitCode)
        kill (pid, number);
}

std::optional<int> SpawnedProgram::waitForExit (std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!exitCode)
    {
        int status = 0;
        // A child ended by SIGKILL (9) gives 137. The status is asked for before the clock is
        // read, so a timeout of zero still looks once.
        if (waitpid (pid, &status, WNOHANG) == pid)
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        else if (std::chrono::steady_clock::now() >= end)
            break;
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return exitCode;
}

bool SpawnedProgram::waitForOutput (const std::string& text, std::chrono::milliseconds timeout) const
{
    return waitFor ([this] { return output(); }, text, timeout);
}

bool SpawnedProgram::waitForErrors (const std::string& text, std::chrono::milliseconds timeout) const
{
    return waitFor ([this] { return errors(); }, text, timeout);
}

bool SpawnedProgram::waitFor (const std::function<std::string()>& stream, const std::string& text,
                              std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Each look reads the whole stream again, so text written in several pieces is still found.
    while (stream().find (text) == std::string::npos)
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return true;
}
