#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A program run in the background with some environment variables added: its
// standard input a pipe, its output kept in files. Killed if still running
// when the object goes.
class SpawnedProgram final
{
public:
    SpawnedProgram (const std::vector<std::string>& arguments, const std::vector<std::string>& environment);
    ~SpawnedProgram();

    SpawnedProgram (const SpawnedProgram&) = delete;
    SpawnedProgram& operator= (const SpawnedProgram&) = delete;

    void write (const std::string& text);
    void closeInput();
    void signal (int number);

    // The exit code (128 + signal when a signal ended it), or none if it
    // still runs after timeout.
    std::optional<int> waitForExit (std::chrono::milliseconds timeout);

    // Whether the standard output holds text within timeout.
    bool waitForOutput (const std::string& text, std::chrono::milliseconds timeout) const;
    // Whether the standard error holds text within timeout.
    bool waitForErrors (const std::string& text, std::chrono::milliseconds timeout) const;

    std::string output() const { return outFile.getFile().loadFileAsString().toStdString(); }
    std::string errors() const { return errFile.getFile().loadFileAsString().toStdString(); }

private:
    static bool waitFor (const std::function<std::string()>& stream, const std::string& text,
                         std::chrono::milliseconds timeout);

    juce::TemporaryFile outFile, errFile;
    pid_t pid = -1;
    int input = -1;
    std::optional<int> exitCode;
};
