/*
 * Runs a thread that looks every 10 ms for a pending signal, starts the allowed time when it first
 * sees one, and ends the process if the destructor has not set finished by then.
 */
#include "ExitDeadline.h"

#include "common/Interruption.h"

#include <unistd.h>

namespace vexil::cli
{
ExitDeadline::ExitDeadline (std::chrono::milliseconds allowed)
    : watcher (
          [this, allowed]
          {
              using clock = std::chrono::steady_clock;
              std::optional<clock::time_point> deadline;
              while (!finished.load())
              {
                  std::this_thread::sleep_for (std::chrono::milliseconds (10));
                  if (!deadline && pendingInterruption() != 0)
                      deadline = clock::now() + allowed;
                  if (deadline && clock::now() >= *deadline && !finished.load())
                  {
                      static constexpr char message[] =
                          "\nvexil: the server has not let the client go in time; leaving it to the server "
                          "to remove it\n";
                      [[maybe_unused]] const auto written =
                          write (STDERR_FILENO, message, sizeof (message) - 1);
                      // Skips destructors and exit handlers, which could wait on the same stuck
                      // server.
                      _exit (1);
                  }
              }
          })
{
}

ExitDeadline::~ExitDeadline()
{
    // Must come before join, which waits for the thread's current sleep to end.
    finished.store (true);
    watcher.join();
}
} // namespace vexil::cli
