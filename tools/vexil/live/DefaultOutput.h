#pragma once

#include "CompanionProgram.h"

#include <optional>
#include <string>

namespace vexil::cli
{
// The desktop's default output device, by the node name that PipeWire's
// "default" metadata gives it (default.audio.sink, which the session manager
// keeps), followed while the user switches it.
class DefaultOutput final
{
public:
    // Reads the current default, then keeps watching. Throws CliError when
    // PipeWire's pw-metadata is missing.
    DefaultOutput();

    // Whether the default has changed since the last call.
    bool hasChanged();
    // None where the server keeps no such metadata or names no default.
    const std::optional<std::string>& nodeName() const { return current; }

    // What a line of pw-metadata says of the default: a node name, none
    // when it was removed, or nothing for a line about something else.
    static std::optional<std::optional<std::string>> readLine (const std::string& line);

private:
    void take (const std::string& line);

    std::optional<std::string> current;
    bool changed = true;
    CompanionProgram watch;
};
} // namespace vexil::cli
