/*
 * Turns the text of a job list into one JobFiles per usable line, in the list's order, and throws
 * at the first bad line, so the caller gets all the jobs or none.
 */
#include "JobList.h"

#include "common/CliError.h"

namespace vexil::cli
{
std::vector<JobFiles> readJobList (const juce::File& list)
{
    if (!list.existsAsFile())
        throw CliError (("job list " + list.getFullPathName() + " does not exist").toStdString());

    juce::StringArray lines;
    list.readLines (lines);
    const auto here = juce::File::getCurrentWorkingDirectory();
    std::vector<JobFiles> jobs;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        if (line.isEmpty() || line.startsWith ("#"))
            continue;

        juce::StringArray names;
        // Blanks inside quotes do not split a name, but the quotes stay on the token until
        // unquoted() below. Runs of blanks leave empty tokens, which are removed next.
        names.addTokens (line, " \t", "\"'");
        names.removeEmptyStrings();
        if (names.size() != 3)
            throw CliError ((list.getFullPathName() + " line " + juce::String (i + 1) +
                             ": expected MAIN SIDECHAIN OUT, found " + juce::String (names.size()) + " names")
                                .toStdString());

        const auto file = [&] (int n) { return here.getChildFile (names[n].unquoted()); };
        // The empty fourth file means no plot.
        jobs.push_back ({ file (0), file (1), file (2), {} });
    }
    if (jobs.empty())
        throw CliError (("job list " + list.getFullPathName() + " names no jobs").toStdString());
    return jobs;
}
} // namespace vexil::cli
