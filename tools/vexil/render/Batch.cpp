/*
 * Renders a list of jobs on several threads while the calling thread does all the printing. Each
 * worker takes the next job number from a shared atomic counter, runs the job, and leaves its
 * messages, counts and outcome on a Board guarded by one mutex. The calling thread wakes on a
 * notice or every 200 ms, prints what has gathered and redraws the running jobs, until every
 * worker has signed off. It then joins them, writes the summary and returns the outcomes in the
 * order of the jobs.
 */
#include "Batch.h"

#include "JobRunner.h"
#include "ProgressBar.h"
#include "common/CliError.h"
#include "common/Interruption.h"
#include "common/StatusLine.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace vexil::cli
{
namespace
{
// What the job threads tell the thread that prints.
struct Board
{
    struct Message
    {
        bool isError;
        juce::String text;
    };
    struct Running
    {
        juce::String name;
        double fraction = 0.0;
    };

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Message> messages;            // not printed yet
    // Empty while the thread has no job.
    std::vector<std::optional<Running>> rows; // one per thread
    std::vector<JobOutcome> outcomes;         // one per job
    int succeeded = 0, failed = 0, threadsDone = 0;
    double audioSeconds = 0.0;
};

// Two jobs writing one file, or one writing what another reads, would race.
void checkJobsApart (const std::vector<JobFiles>& jobs)
{
    std::map<juce::String, size_t> writers, readers; // path to the first job that uses it so
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        // All inputs are gathered before any output is tested, so that a job is also compared with
        // those after it. If job 1 writes a file that job 2 reads, this is refused whatever the
        // order. emplace keeps the first job for a path.
        readers.emplace (jobs[i].main.getFullPathName(), i);
        readers.emplace (jobs[i].sidechain.getFullPathName(), i);
    }
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const auto out = jobs[i].out.getFullPathName();
        if (const auto [first, isNew] = writers.emplace (out, i); !isNew)
            throw CliError (("jobs " + juce::String (first->second + 1) + " and " + juce::String (i + 1) +
                             " both write " + out)
                                .toStdString());
        // a job that would write over its own input fails on its own
        if (const auto reader = readers.find (out); reader != readers.end() && reader->second != i)
            throw CliError (("job " + juce::String (i + 1) + " writes " + out + ", which job " +
                             juce::String (reader->second + 1) + " reads")
                                .toStdString());
    }
}

juce::String progressLine (const Board::Running& job)
{
    // The fraction is cut, not rounded, so 0.999 shows as 99 and 100 waits for the end.
    const int percent = juce::jlimit (0, 100, (int) (job.fraction * 100.0));
    return juce::String (percent).paddedLeft (' ', 4) + "% " + progressBar (percent, 24) + " " + job.name;
}

void runJobs (const std::vector<JobFiles>& jobs, const JobSettings& settings, bool quiet, Board& board,
              std::atomic<size_t>& next, int row)
{
    // next++ gives each index to one thread. An interruption keeps further jobs from starting.
    for (auto i = next++; i < jobs.size() && pendingInterruption() == 0; i = next++)
    {
        const auto& files = jobs[i];
        const auto outName = files.out.getFullPathName();
        {
            const std::scoped_lock hold (board.lock);
            // The row must be filled before runJob starts, because the progress callback writes
            // through it without a test.
            board.rows[(size_t) row] = Board::Running { files.out.getFileName() };
        }

        JobOutcome outcome;
        // Set beforehand so that the outcome still names its files if runJob throws.
        outcome.files = files;
        bool interrupted = false;
        try
        {
            outcome = runJob (files, settings,
                              [&] (double fraction, double)
                              {
                                  // No notice is sent for progress; the printing thread sees it at
                                  // its next timeout.
                                  const std::scoped_lock hold (board.lock);
                                  board.rows[(size_t) row]->fraction = fraction;
                              });
        }
        catch (const Interrupted&)
        {
            interrupted = true; // the summary says so
        }

        // Put together before the lock is taken, then added in one go, so one job's lines stay
        // next to each other. quiet drops the description but not warnings or errors.
        std::vector<Board::Message> said;
        if (outcome.ok && outcome.result.warning.isNotEmpty())
            said.push_back ({ true, "warning: " + outName + ": " + outcome.result.warning });
        if (outcome.ok && !quiet)
            said.push_back ({ false, describe (outcome) });
        if (!outcome.ok && !interrupted)
            said.push_back ({ true, "vexil: " + outName + ": " + outcome.error });

        const std::scoped_lock hold (board.lock);
        board.rows[(size_t) row].reset();
        // A job that did not succeed while an interruption is pending is not counted as failed.
        if (pendingInterruption() == 0 || outcome.ok)
        {
            (outcome.ok ? board.succeeded : board.failed) += 1;
            board.audioSeconds += outcome.ok ? outcome.audioSeconds : 0.0;
        }
        board.messages.insert (board.messages.end(), said.begin(), said.end());
        board.outcomes[i] = std::move (outcome);
        board.changed.notify_one();
    }

    const std::scoped_lock hold (board.lock);
    // Counted under the lock and after the last job's messages are on the board.
    ++board.threadsDone;
    board.changed.notify_one();
}
} // namespace

std::vector<JobOutcome> runBatch (const std::vector<JobFiles>& jobs, const JobSettings& settings,
                                  const BatchOptions& options, std::ostream& out, std::ostream& err)
{
    checkJobsApart (jobs);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Eight threads for three jobs become three, and a count below 1 becomes 1. There must be at
    // least one job, as clamp needs an upper bound no lower than the lower one.
    const int threads = std::clamp (options.threads, 1, (int) jobs.size());
    Board board;
    board.rows.resize ((size_t) threads);
    board.outcomes.resize (jobs.size());
    std::atomic<size_t> next { 0 };

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back (runJobs, std::cref (jobs), std::cref (settings), options.quiet,
                              std::ref (board), std::ref (next), t);

    // Only this thread prints: it takes the progress lines away when there is
    // something to print, and draws the lines of the running jobs again.
    {
        StatusLine progress (err, options.showProgress);
        std::unique_lock hold (board.lock);
        for (;;)
        {
            // The lock is released only during this wait. A missed or spurious wake-up does no
            // harm, since the board is read afresh each time.
            board.changed.wait_for (hold, std::chrono::milliseconds (200));
            if (!board.messages.empty())
                progress.clear();
            for (const auto& m : board.messages)
                (m.isError ? err : out) << m.text << "\n";
            board.messages.clear();
            out << std::flush;
            err << std::flush;
            // Tested after the messages are printed and within the same hold of the lock, so none
            // can be left behind.
            if (board.threadsDone == threads)
                break;
            juce::StringArray running;
            for (const auto& row : board.rows)
                if (row.has_value())
                    running.add (progressLine (*row));
            progress.show (running);
        }
    }
    // The workers hold references to this function's locals and must end before it does. After the
    // joins the board can be read without its lock.
    for (auto& worker : workers)
        worker.join();

    const double elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const int total = (int) jobs.size();
    if (!options.quiet)
    {
        out << (pendingInterruption() != 0 ? "interrupted: rendered " : "rendered ") << board.succeeded
            << " of " << total << " jobs in " << juce::String (elapsed, 1) << " s";
        // 120 s of audio in 4 s gives "30.0x real time"; the lower limit on elapsed avoids a
        // division by zero.
        if (board.succeeded > 0)
            out << ", " << juce::String (board.audioSeconds, 1) << " s of audio at "
                << juce::String (board.audioSeconds / std::max (elapsed, 1.0e-3), 1) << "x real time";
        if (board.failed > 0)
            out << "; " << board.failed << " failed";
        out << "\n" << std::flush;
    }
    // Comes after the summary, so that an interrupted run still says how much it rendered.
    throwIfInterrupted();
    // The move is needed because a member of a local object would otherwise be copied.
    return std::move (board.outcomes);
}
} // namespace vexil::cli
