/*
 * Waits with poll, adds what one read brings to pending and cuts the complete lines from it, so an
 * unfinished line stays there for the next call.
 */
#include "InputLines.h"

#include <cerrno>
#include <utility>

#include <poll.h>
#include <unistd.h>

namespace vexil::cli
{
std::vector<std::string> InputLines::wait (int timeoutMs)
{
    pollfd input { descriptor, POLLIN, 0 };
    if (poll (open ? &input : nullptr, open ? 1 : 0, timeoutMs) > 0)
    {
        char bytes[4096];
        // An invalid descriptor counts as the end of input, like a read of zero bytes.
        const auto n = (input.revents & POLLNVAL) != 0 ? 0 : read (descriptor, bytes, sizeof (bytes));
        if (n > 0)
            pending.append (bytes, (size_t) n);
        else if (n == 0 || errno != EINTR)
            open = false;
    }

    std::vector<std::string> lines;
    for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
    {
        lines.push_back (pending.substr (0, end));
        pending.erase (0, end + 1);
    }
    // At the end, a last line without a newline is still delivered, once.
    if (!open && !pending.empty())
        lines.push_back (std::exchange (pending, {}));
    return lines;
}
} // namespace vexil::cli
