/*
 * Turns finished jobs into a one-line summary for the user and a JSON report for other programs.
 * The text side builds up from small formatters, and the summary of a job ends with the same
 * ducking phrase that other callers can ask for alone. The JSON side nests one object per file,
 * job and settings group, writing null wherever a figure is missing or not finite. The report's
 * target has to be checked before the jobs run, since writing it replaces whatever is there.
 */
#include "JobReport.h"

#include "common/CliError.h"
#include "render/audio/OutputFile.h"

namespace vexil::cli
{
namespace
{
// Minus infinity and NaN both read as "silent"; -23.04 with "LUFS" gives "-23.0 LUFS".
juce::String level (double value, const char* unit)
{
    return std::isfinite (value) ? juce::String (value, 1) + " " + unit : juce::String ("silent");
}

juce::String describe (const LoudnessFigures& f)
{
    return level (f.integrated, "LUFS") + ", LRA " + juce::String (f.range, 1) + " LU, true peak " +
           level (f.truePeak, "dBTP");
}

// JSON has no infinity: silence is null.
juce::var number (double value)
{
    return std::isfinite (value) ? juce::var (value) : juce::var();
}

// Figures that were not measured become null, so the "loudness" key is present in each file entry
// either way. The raw pointer needs no delete: the returned var holds the reference-counted
// object.
juce::var figures (const std::optional<LoudnessFigures>& f)
{
    if (!f)
        return {};
    auto* o = new juce::DynamicObject();
    o->setProperty ("integratedLufs", number (f->integrated));
    o->setProperty ("loudnessRangeLu", number (f->range));
    o->setProperty ("truePeakDbtp", number (f->truePeak));
    o->setProperty ("samplePeakDbfs", number (f->samplePeak));
    return o;
}

juce::var fileEntry (const juce::File& file, const std::optional<LoudnessFigures>& loudness)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("file", file.getFullPathName());
    o->setProperty ("loudness", figures (loudness));
    return o;
}

// Negative numbers bring their own minus, so only zero and above get a prefix: 0.082 with three
// decimals gives "+0.082", -1.0 with one gives "-1.0".
juce::String signedNumber (double value, int decimals)
{
    return (value >= 0.0 ? "+" : "") + juce::String (value, decimals);
}

// If either score is not finite, neither is the difference, so "gain" turns null along with it.
juce::var intelligibilityEntry (const Intelligibility& intelligibility)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("before", number (intelligibility.before));
    o->setProperty ("after", number (intelligibility.after));
    o->setProperty ("gain", number (intelligibility.after - intelligibility.before));
    return o;
}

// A failed job has the same keys as a successful one, with null in place of what it never found,
// so a reader need not test for missing keys. "gainDb" and "shortfallLu" are null as well when
// there was no loudness target.
juce::var jobEntry (const JobOutcome& job)
{
    const auto& r = job.result;
    auto* o = new juce::DynamicObject();
    o->setProperty ("ok", job.ok);
    o->setProperty ("error", job.ok ? juce::var() : juce::var (job.error));
    o->setProperty ("warning", r.warning.isEmpty() ? juce::var() : juce::var (r.warning));
    o->setProperty ("main", fileEntry (job.files.main, r.main));
    o->setProperty ("sidechain", fileEntry (job.files.sidechain, r.sidechain));
    o->setProperty ("output", fileEntry (job.files.out, r.output));
    o->setProperty ("gainDb", r.gain ? juce::var (r.gain->gainDb) : juce::var());
    o->setProperty ("shortfallLu", r.gain ? juce::var (r.gain->shortfall) : juce::var());
    o->setProperty ("intelligibility", job.ok ? intelligibilityEntry (r.intelligibility) : juce::var());
    o->setProperty ("musicLoudnessChangeDb", job.ok ? number (r.musicLoudnessChangeDb) : juce::var());
    o->setProperty ("audioSeconds", job.audioSeconds);
    o->setProperty ("timeTakenSeconds", job.elapsedSeconds);
    return o;
}

// Parameter values are stored as 0 to 1 and converted here to their own ranges, so the report
// shows the numbers a user would set. Parameters that are not ranged are left out. The voice gain
// is null without a mix, where it has no effect.
juce::var settingsEntry (const JobSettings& settings, juce::AudioProcessor& configured)
{
    auto* parameters = new juce::DynamicObject();
    for (auto* p : configured.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parameters->setProperty (ranged->getParameterID(), ranged->convertFrom0to1 (ranged->getValue()));

    auto* o = new juce::DynamicObject();
    o->setProperty ("mix", settings.mix);
    o->setProperty ("voiceGainDb", settings.mix ? juce::var (settings.voiceGainDb) : juce::var());
    o->setProperty ("loudnessTargetLufs",
                    settings.loudness ? juce::var (settings.loudness->integrated) : juce::var());
    o->setProperty ("truePeakCeilingDbtp",
                    settings.loudness ? juce::var (settings.loudness->truePeakCeiling) : juce::var());
    o->setProperty ("keepLatency", settings.keepLatency);
    o->setProperty ("float", settings.asFloat);
    o->setProperty ("parameters", parameters);
    return o;
}
} // namespace

// The loudness part needs both main and output figures, and the gain part a target; the ducking
// phrase closes the line in every case.
juce::String describe (const JobOutcome& outcome)
{
    const auto& r = outcome.result;
    auto text = "wrote " + outcome.files.out.getFullPathName();
    if (outcome.files.plot != juce::File())
        text << " and " << outcome.files.plot.getFullPathName();
    if (r.main && r.output)
        text << ": main " << describe (*r.main) << "; out " << describe (*r.output);
    if (r.gain)
        text << "; gain " << (r.gain->gainDb >= 0.0 ? "+" : "") << juce::String (r.gain->gainDb, 1) << " dB";
    if (r.gain && r.gain->shortfall > 0.0)
        text << ", " << juce::String (r.gain->shortfall, 1)
             << " LU short of the target under the true-peak ceiling";
    text << "; " << describeDucking (r.intelligibility, r.musicLoudnessChangeDb);
    return text;
}

juce::String describeDucking (const Intelligibility& intelligibility, double musicLoudnessChangeDb)
{
    // The binding goes by declaration order, so swapping the members of Intelligibility would
    // silently reverse the arrow and the sign of the gain.
    const auto [before, after] = intelligibility;
    juce::String text = "voice intelligibility (ESTOI) ";
    if (std::isfinite (before) && std::isfinite (after))
        text << juce::String (before, 3) << " -> " << juce::String (after, 3) << " ("
             << signedNumber (after - before, 3) << ")";
    else
        text << "not measured (the voice is silent or too short)";
    if (std::isfinite (musicLoudnessChangeDb))
        text << ", music " << signedNumber (musicLoudnessChangeDb, 1) << " dB";
    else
        text << ", music silent";
    return text;
}

void checkReportTarget (const juce::File& file, const std::vector<JobFiles>& jobs,
                        const JobSettings& settings)
{
    // Clashes with the jobs' own files are checked first and regardless of force, so --force
    // cannot make the report replace an input or a render. A job without a picture adds an empty
    // file here, which no real path equals.
    auto used = settings.otherInputs;
    for (const auto& job : jobs)
        used.insert (used.end(), { job.main, job.sidechain, job.out, job.plot });
    for (const auto& f : used)
        if (f == file)
            throw CliError (("the report " + file.getFullPathName() + " is a file the render reads or writes")
                                .toStdString());
    // This has to come before the next check: a folder also counts as existing, and the user would
    // be told to add --force, which cannot help.
    if (file.isDirectory())
        throw CliError (("the report " + file.getFullPathName() + " is a folder").toStdString());
    if (file.exists() && !settings.force)
        throw CliError ((file.getFullPathName() + " exists; add --force to overwrite it").toStdString());
}

void writeReport (const juce::File& file, const std::vector<JobOutcome>& outcomes,
                  const JobSettings& settings, juce::AudioProcessor& configured)
{
    juce::Array<juce::var> jobs;
    int succeeded = 0;
    for (const auto& outcome : outcomes)
    {
        // Outcomes keep their order in the array. Failures are what remains of the total: five
        // outcomes with three ok give 2 failed.
        jobs.add (jobEntry (outcome));
        succeeded += outcome.ok ? 1 : 0;
    }
    auto* report = new juce::DynamicObject();
    report->setProperty ("succeeded", succeeded);
    report->setProperty ("failed", (int) outcomes.size() - succeeded);
    report->setProperty ("settings", settingsEntry (settings, configured));
    report->setProperty ("jobs", jobs);

    std::optional<juce::TemporaryFile> temp;
    emplaceTemporaryFile (temp, file);
    // The target is replaced only if the text was written, because the second call is skipped when
    // the first fails. Either failure throws. The temporary var takes over the report object and
    // frees the whole tree afterwards.
    if (!temp->getFile().replaceWithText (juce::JSON::toString (juce::var (report)) + "\n") ||
        !temp->overwriteTargetFileWithTemporary())
        throw CliError (("cannot write the report " + file.getFullPathName()).toStdString());
}
} // namespace vexil::cli
