#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace vexil::cli
{
// A program that runs beside vexil live (one of PipeWire's tools) and ends
// with it: on its own when vexil asks, and by the kernel's parent-death signal
// when vexil is killed, so nothing it made for vexil outlives vexil.
class CompanionProgram final
{
public:
    struct Pipes
    {
        bool input = false;  // vexil writes to its standard input
        bool output = false; // vexil reads its standard output
    };

    // Starts arguments[0], found on PATH. Throws CliError when it cannot,
    // naming what provides it.
    CompanionProgram (const std::vector<std::string>& arguments, Pipes pipes, const std::string& providedBy);
    // Ends it (SIGTERM) and waits for it.
    ~CompanionProgram();

    CompanionProgram (const CompanionProgram&) = delete;
    CompanionProgram& operator= (const CompanionProgram&) = delete;

    // Writes all of text to its input; false once it no longer reads.
    bool write (const std::string& text);
    // Its output's complete lines that have arrived since the last call, without waiting.
    std::vector<std::string> takeLines();
    // Everything it writes until it ends, waiting up to timeoutMs in all; for a tool that answers and exits.
    std::string readAll (int timeoutMs);

    bool hasEnded();

private:
    pid_t pid = -1;
    int input = -1, output = -1;
    std::string pending;
};
} // namespace vexil::cli
