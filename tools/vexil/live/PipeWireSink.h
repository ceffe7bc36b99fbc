#pragma once

#include "CompanionProgram.h"

#include <string>

namespace vexil::cli
{
// A virtual output device on the PipeWire server this process reaches (a null
// sink that players can pick), for as long as the object lives. It is made
// by PipeWire's own pw-cli, kept running, so vexil has no link to PipeWire's
// libraries and still runs where PipeWire is absent.
class PipeWireSink final
{
public:
    // Throws CliError when pw-cli cannot be started.
    explicit PipeWireSink (const std::string& description);

    PipeWireSink (const PipeWireSink&) = delete;
    PipeWireSink& operator= (const PipeWireSink&) = delete;

    // The name its ports carry for JACK clients ("ZK Vexil (music):monitor_FL").
    const std::string& getDescription() const { return description; }
    // The node's name, the same on every run for the same description, so that
    // the desktop sends a player that was moved to it there again after a restart.
    const std::string& getNodeName() const { return nodeName; }

    static std::string nodeNameFor (const std::string& description);

    // pw-cli has ended, and the device with it.
    bool hasEnded() { return pwCli.hasEnded(); }

private:
    std::string description, nodeName;
    CompanionProgram pwCli;
};
} // namespace vexil::cli
