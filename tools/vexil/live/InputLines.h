#pragma once

#include <string>
#include <vector>

namespace vexil::cli
{
// Lines arriving on a file descriptor (standard input), read without waiting
// longer than asked. Its end, or no descriptor at all, only means no more lines.
class InputLines final
{
public:
    explicit InputLines (int fd)
        : descriptor (fd)
    {
    }

    // Waits up to timeoutMs for input (the whole time once the input has
    // ended) and returns the complete lines that arrived, without their ends.
    std::vector<std::string> wait (int timeoutMs);

private:
    int descriptor;
    bool open = true;
    std::string pending;
};
} // namespace vexil::cli
