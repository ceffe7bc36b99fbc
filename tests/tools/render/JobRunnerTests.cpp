/*
 * Calls runJob directly and makes it fail from within, through the two callbacks it is given:
 * configure, which sets up the processor, and the progress report. Ordinary exceptions must come
 * back as an outcome with ok false and the reason in its error, while Interrupted must pass
 * through to the caller. In both tests the folder has to list the same names afterwards as before.
 */
#include "CliWorkspace.h"
#include "common/CliError.h"
#include "common/Interruption.h"
#include "render/JobRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <new>

// The runner that the single render and every job of a batch go through.
namespace
{
using vexil::cli::JobFiles;
using vexil::cli::JobSettings;
using vexil::cli::runJob;

TEST (Jobs, AnyFailureEndsTheJobWithItsReasonAndLeavesNoFile)
{
    Workspace ws;
    const auto before = ws.names();
    const auto noTrouble = [] (double) {};
    // Builds a progress callback that throws at the first report whose fraction reaches the given
    // value: 0.0 fails at the very first one, 1.0 only when the work is done. Taking the problem
    // as auto keeps its own type, so a filesystem_error is thrown as one and not cut down to a
    // base class.
    const auto failsAt = [] (double when, auto problem)
    {
        return [when, problem] (double fraction)
        {
            if (fraction >= when)
                throw problem;
        };
    };

    struct Case
    {
        const char* what;
        std::function<void (VexilProcessor&)> configure;
        std::function<void (double)> progress;
        // A part of the expected error; the rest of the text is left open.
        const char* reason;
    };
    const Case cases[] = {
        { "a setting the user can fix",
          [] (VexilProcessor&) { throw vexil::cli::CliError ("unknown parameter 'depth'"); }, noTrouble,
          "unknown parameter 'depth'" },
        { "memory running out while the parameters are set", [] (VexilProcessor&) { throw std::bad_alloc(); },
          noTrouble, "bad_alloc" },
        { "the file system failing as the output starts", [] (VexilProcessor&) {},
          failsAt (0.0, std::filesystem::filesystem_error (
                            "cannot write", std::make_error_code (std::errc::no_space_on_device))),
          "cannot write" },
        { "a failure once everything is written, before the output is put in place", [] (VexilProcessor&) {},
          failsAt (1.0, std::runtime_error ("the disk has gone")), "the disk has gone" },
    };
    for (const auto& c : cases)
    {
        JobSettings settings;
        settings.configure = c.configure;
        const JobFiles files { ws.file ("main.wav"), ws.file ("side.wav"), ws.file ("out.wav"), {} };
        // The seconds argument of the progress report is ignored, as the cases depend on the
        // fraction alone. An exception that got out of runJob here would fail the test.
        const auto outcome =
            runJob (files, settings, [&] (double fraction, double) { c.progress (fraction); });
        EXPECT_FALSE (outcome.ok) << c.what;
        EXPECT_TRUE (outcome.error.contains (c.reason)) << c.what << ": " << outcome.error;
        EXPECT_EQ (ws.names(), before) << c.what; // no output, no temporary
    }
}

TEST (Jobs, InterruptionGoesOnToTheCallerAndLeavesNoFile)
{
    Workspace ws;
    const auto before = ws.names();
    JobSettings settings;
    settings.configure = [] (VexilProcessor&) {};
    const JobFiles files { ws.file ("main.wav"), ws.file ("side.wav"), ws.file ("out.wav"), {} };
    // An interruption turned into an ordinary failed outcome would let a batch go on with its next
    // job.
    EXPECT_THROW (runJob (files, settings, [] (double, double) { throw vexil::cli::Interrupted { SIGINT }; }),
                  vexil::cli::Interrupted);
    EXPECT_EQ (ws.names(), before);
}
} // namespace
