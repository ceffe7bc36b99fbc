#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace vexil::cli
{
// Once SIGINT or SIGTERM has come, vexil live has this long to leave the
// graph. A server that holds on to the client longer (PipeWire's JACK layer
// can deadlock its own threads while the graph changes) is left to clean up
// after the process: a message says so and the process exits with status 1;
// the programs it started end with it.
class ExitDeadline final
{
public:
    explicit ExitDeadline (std::chrono::milliseconds allowed);
    ~ExitDeadline();

    ExitDeadline (const ExitDeadline&) = delete;
    ExitDeadline& operator= (const ExitDeadline&) = delete;

private:
    std::atomic<bool> finished { false };
    std::thread watcher;
};
} // namespace vexil::cli
