#pragma once

#include <stdexcept>

namespace vexil::cli
{
// A problem the user can fix: printed as one line, exit code 1.
struct CliError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
} // namespace vexil::cli
