/*
 * Starts a child program with fork and execve, joined to it by pipes on its standard input and
 * output, and reaps it again. The constructor sets up the descriptors and a non-blocking read end,
 * which takeLines and readAll then drain; takeLines keeps an unfinished line in pending between
 * calls, while readAll gathers into a text of its own. hasEnded and the destructor share pid,
 * where -1 means there is nothing left to signal or wait for.
 */
#include "CompanionProgram.h"

#include "common/CliError.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vexil::cli
{
namespace
{
// The program's path, looked up before forking: the child may only make
// async-signal-safe calls, and execvp's own search may allocate.
std::string onPath (const std::string& program)
{
    const char* path = std::getenv ("PATH");
    for (std::string_view rest = path != nullptr ? path : "/usr/bin:/bin"; !rest.empty();)
    {
        const auto colon = rest.find (':');
        const auto folder = rest.substr (0, colon);
        rest = colon == std::string_view::npos ? std::string_view {} : rest.substr (colon + 1);
        // An empty entry stands for the current folder: "/usr/bin::/bin" tries /usr/bin, then ".",
        // then /bin.
        const auto candidate = std::filesystem::path (folder.empty() ? "." : folder) / program;
        if (access (candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

void closeIfOpen (int& fd)
{
    if (fd >= 0)
        close (fd);
    fd = -1;
}
} // namespace

CompanionProgram::CompanionProgram (const std::vector<std::string>& arguments, Pipes pipes,
                                    const std::string& providedBy)
{
    const auto path = onPath (arguments.front());
    if (path.empty())
        throw CliError ("cannot find " + arguments.front() + " (" + providedBy + ")");

    // The child gets pointers into args, so args must stay alive and unchanged until after the
    // fork; execve needs the closing null.
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    int in[2] = { -1, -1 }, out[2] = { -1, -1 };
    if ((pipes.input && pipe2 (in, O_CLOEXEC) != 0) || (pipes.output && pipe2 (out, O_CLOEXEC) != 0))
        throw CliError ("cannot make a pipe for " + arguments.front());
    const int devNull = open ("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = getpid();

    pid = fork();
    if (pid == 0)
    {
        // Ends with vexil, however vexil ends.
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before the prctl call triggers no signal, so the child checks that it
        // still has the same one.
        if (getppid() != parent)
            _exit (127);
        // The copies dup2 makes lose O_CLOEXEC and survive execve; the originals close there.
        dup2 (pipes.input ? in[0] : devNull, STDIN_FILENO);
        dup2 (pipes.output ? out[1] : devNull, STDOUT_FILENO);
        dup2 (devNull, STDERR_FILENO);
        execve (path.c_str(), argv.data(), environ);
        _exit (127);
    }
    // Kept at once, as the close calls below may change errno.
    const int forkError = errno;
    closeIfOpen (in[0]);
    // If the parent kept its copy of the write end, reading would never reach the end of the
    // output.
    closeIfOpen (out[1]);
    if (devNull >= 0)
        close (devNull);
    input = in[1];
    output = out[0];
    if (pid < 0)
    {
        closeIfOpen (input);
        closeIfOpen (output);
        throw CliError ("cannot start " + arguments.front() + ": " + std::strerror (forkError));
    }
    if (output >= 0)
        fcntl (output, F_SETFL, fcntl (output, F_GETFL) | O_NONBLOCK);
}

CompanionProgram::~CompanionProgram()
{
    closeIfOpen (input);
    closeIfOpen (output);
    if (!hasEnded())
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
}

bool CompanionProgram::write (const std::string& text)
{
    for (size_t done = 0; done < text.size();)
    {
        const auto n = input >= 0 ? ::write (input, text.data() + done, text.size() - done) : -1;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t) n;
    }
    return true;
}

std::vector<std::string> CompanionProgram::takeLines()
{
    char bytes[4096];
    for (ssize_t n; output >= 0 && (n = read (output, bytes, sizeof (bytes))) != 0;)
    {
        if (n > 0)
            pending.append (bytes, (size_t) n);
        else if (errno != EINTR)
            break; // nothing more for now
    }
    // Given "a\nb", this returns "a" and keeps "b" until its newline comes.
    std::vector<std::string> lines;
    for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
    {
        lines.push_back (pending.substr (0, end));
        pending.erase (0, end + 1);
    }
    return lines;
}

std::string CompanionProgram::readAll (int timeoutMs)
{
    // A fixed end, so output that trickles in cannot stretch the wait; what came by then is
    // returned.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    std::string text;
    char bytes[65536];
    while (output >= 0)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now());
        pollfd ready { output, POLLIN, 0 };
        if (left.count() <= 0 || poll (&ready, 1, (int) left.count()) == 0)
            break;
        const auto n = read (output, bytes, sizeof (bytes));
        if (n > 0)
            text.append (bytes, (size_t) n);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            break;
    }
    return text;
}

bool CompanionProgram::hasEnded()
{
    if (pid < 0)
        return true;
    // This also reaps the child. Its pid may then be given to another process, so it is forgotten
    // and the destructor cannot signal a stranger.
    if (waitpid (pid, nullptr, WNOHANG) == pid)
        pid = -1;
    return pid < 0;
}
} // namespace vexil::cli
