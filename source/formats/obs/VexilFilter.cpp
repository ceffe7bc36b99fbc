/*
 * Runs the spectral ducker on an OBS source's audio, with the sidechain captured from another
 * source picked by name. Captured blocks pass through a lock-free queue to filter, which feeds
 * them to the ducker beside the music and delays the channels past the second to match. update
 * turns settings into the values the ducker reads, prepares again when the sample rate or channel
 * count changes, then attaches the sidechain. engineLock keeps filter out while buffers are
 * resized; linkLock guards the sidechain's name and weak reference, and strong references are
 * released after it is let go.
 */
#include "VexilFilter.h"

#include "FactoryPresets.h"
#include "ParameterRange.h"

#include <algorithm>
#include <memory>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace vexil::obs
{
namespace
{
// These keys are stored with the user's scenes, so a renamed key loses the saved choice.
constexpr const char* kSidechainSetting = "sidechain_source";
constexpr const char* kPresetSetting = "preset";
constexpr const char* kNoSource = "none";

// A missing sidechain is looked for again this often (seconds of ticks).
constexpr float kSearchEvery = 1.0f;

// The sidechain may run this far ahead of the music before the oldest is
// skipped, and the queue holds up to a second.
constexpr double kMaxLagSeconds = 0.1;

// Denormals flushed to zero while the signal path runs, as the plug-in has it.
class NoDenormals final
{
public:
#if defined(__x86_64__) || defined(__i386__)
    NoDenormals() noexcept
        : saved (_mm_getcsr())
    {
        _mm_setcsr (saved | 0x8040); // flush to zero, denormals are zero
    }
    ~NoDenormals()
    {
        // The thread is OBS's, so its own floating-point modes are put back when the block is
        // done.
        _mm_setcsr (saved);
    }

private:
    unsigned saved;
#else
    // Does nothing on other processors, so filter can declare the guard unconditionally.
    NoDenormals() noexcept {}
#endif
    NoDenormals (const NoDenormals&) = delete;
    NoDenormals& operator= (const NoDenormals&) = delete;
};

// Releases a strong reference when it goes, after any lock taken later
// (releasing the last one destroys the source, which takes OBS's own locks).
struct HeldSource
{
    // Stays null when there is nothing to release, which obs_source_release accepts.
    obs_source_t* source = nullptr;
    HeldSource() = default;
    HeldSource (const HeldSource&) = delete;
    HeldSource& operator= (const HeldSource&) = delete;
    ~HeldSource() { obs_source_release (source); }
};

std::string textKey (std::string_view prefix, std::string_view id)
{
    return std::string (prefix) + std::string (id);
}

// OBS keeps the switches as booleans, everything else in the parameter's units.
void setValue (obs_data_t* settings, const ParameterRow& row, float value)
{
    if (row.isChoice())
        obs_data_set_bool (settings, row.id, value > 0.5f);
    else
        obs_data_set_double (settings, row.id, (double) value);
}

// The inverse of setValue, under the same key: a switch reads as exactly 1 or 0, whatever value
// above or below 0.5 was stored.
float valueOf (obs_data_t* settings, const ParameterRow& row)
{
    return row.isChoice() ? (obs_data_get_bool (settings, row.id) ? 1.0f : 0.0f)
                          : (float) obs_data_get_double (settings, row.id);
}

// Writes the chosen factory preset's values into settings and clears the choice,
// so that opening the properties again does not apply it over later changes.
bool applyChosenPreset (obs_data_t* settings)
{
    // A view into the string that settings holds, so the choice may be cleared only after the loop
    // has finished comparing against it.
    const std::string_view chosen = obs_data_get_string (settings, kPresetSetting);
    if (chosen.empty())
        return false;
    // A slug that matches no preset changes no value, but the choice is still cleared and true
    // returned.
    for (const auto& preset : kFactoryPresets)
        if (preset.slug == chosen)
            for (const auto& [param, value] : preset.values)
                setValue (settings, kParameters[indexOf (param)], value);
    obs_data_set_string (settings, kPresetSetting, "");
    return true;
}

const char* suffixFor (const ParameterRow& row)
{
    const std::string_view label = row.label;
    return label == "dB" ? " dB" : label == "ms" ? " ms" : label == "Hz" ? " Hz" : "";
}

// OBS is C: nothing may be thrown back into it.
template <typename Call>
void guarded (const char* what, Call&& call) noexcept
{
    // After a failure the caller goes on with whatever its result variable held before, which is
    // why create and get_properties start theirs at null.
    try
    {
        call();
    }
    catch (...)
    {
        blog (LOG_ERROR, "[zk-vexil] %s failed", what);
    }
}
} // namespace

VexilFilter::VexilFilter (obs_source_t* c)
    : context (c)
    , ducker (
          [this]
          {
              // The order must be that of indexOf, by which the ducker finds each control. It gets
              // the addresses of this object's own members, so the filter must stay where it was
              // built.
              RawParameterValues raw {};
              for (size_t i = 0; i < raw.size(); ++i)
                  raw[i] = &values[i];
              return raw;
          }(),
          { .grDb = &grDb, .scLevelDb = &scLevelDb, .spectrum = &spectrum })
{
    // Also the only place here that sets bypass: update skips it, so it keeps its default.
    for (size_t i = 0; i < values.size(); ++i)
        values[i].store (kParameters[i].defaultValue);
    // Connected last, because from here on a rename anywhere in OBS can call onRename with this
    // object.
    signal_handler_connect (obs_get_signal_handler(), "source_rename", &VexilFilter::onRename, this);
}

VexilFilter::~VexilFilter()
{
    // Undone in reverse: first no rename can reach the object, then no captured audio. Because
    // held is declared before the lock, the source is released after linkLock is.
    signal_handler_disconnect (obs_get_signal_handler(), "source_rename", &VexilFilter::onRename, this);
    HeldSource held;
    const std::lock_guard lock (linkLock);
    held.source = detachLocked();
}

void VexilFilter::update (obs_data_t* settings)
{
    // Comes before the values are read, so that a preset chosen in these settings takes effect in
    // this same update.
    applyChosenPreset (settings);
    for (const auto& row : kParameters)
        if (row.param != Param::bypass) // OBS's own switch enables and disables filters
            values[indexOf (row.param)].store (rawValueFor (row, valueOf (settings, row)));

    const double rate = audio_output_get_sample_rate (obs_get_audio());
    const int channels = (int) audio_output_get_channels (obs_get_audio());
    // Only on a change, since preparing empties the sidechain queue and the delay lines, which
    // would be heard at every slider move.
    if (rate != preparedRate || channels != preparedChannels)
        prepare (rate, channels);

    const std::string_view name = obs_data_get_string (settings, kSidechainSetting);
    // From here on an empty name means that no sidechain is wanted.
    chooseSidechain (std::string (name == kNoSource ? std::string_view() : name));
}

void VexilFilter::prepare (double sampleRate, int numChannels)
{
    // The sidechain writes into the queue; update attaches it again.
    {
        HeldSource held;
        const std::lock_guard lock (linkLock);
        held.source = detachLocked();
    }

    // While this is held, filter fails to get the lock and passes its blocks through unprocessed
    // instead of waiting.
    const std::lock_guard lock (engineLock);
    preparedRate = sampleRate;
    // Stays 0 should an allocation below throw, so the next update finds the channel count
    // different and prepares again.
    preparedChannels = 0;
    ducker.prepare (sampleRate);
    const int latency = ducker.isPrepared() ? ducker.getFftSize() : 0;
    // At 48 kHz the queue holds 48000 frames, of which up to 4800 may be left waiting after a
    // read.
    fifo.prepare ((int) sampleRate, (int) (sampleRate * kMaxLagSeconds));
    // The ducker takes two channels; each further one gets a line as long as the ducker's latency.
    // With six channels that makes four lines. An unprepared ducker has no latency, so the lines
    // are then empty.
    delayLines.assign ((size_t) std::max (0, numChannels - 2), std::vector<float> ((size_t) latency, 0.0f));
    delayPos = 0;
    preparedChannels = numChannels;
}

obs_audio_data* VexilFilter::filter (obs_audio_data* audio) noexcept
{
    // The audio thread must not wait, so it only tries the lock.
    const std::unique_lock lock (engineLock, std::try_to_lock);
    if (!lock.owns_lock() || !ducker.isPrepared())
        return audio;

    const NoDenormals noDenormals;
    std::array<float*, 2> main {};
    int numMain = 0;
    while (numMain < std::min (preparedChannels, 2) && audio->data[numMain] != nullptr)
        ++numMain;
    const std::array<float*, SidechainFifo::kMaxChannels> scOut { sidechainBlock[0].data(),
                                                                  sidechainBlock[1].data() };
    const std::array<const float*, SidechainFifo::kMaxChannels> scIn { scOut[0], scOut[1] };

    for (uint32_t done = 0; done < audio->frames;)
    {
        // The sidechain buffers are of fixed size, so a longer block is worked through in pieces
        // of at most kBlock frames, in place.
        const int n = (int) std::min<uint32_t> (kBlock, audio->frames - done);
        for (int ch = 0; ch < numMain; ++ch)
            main[(size_t) ch] = reinterpret_cast<float*> (audio->data[ch]) + done;
        // Fills both channels even when no sidechain is attached, with silence, so the ducker can
        // be given two channels every time.
        fifo.read (scOut, n);
        ducker.process (main.data(), numMain, scIn.data(), SidechainFifo::kMaxChannels, n);
        done += (uint32_t) n;
    }

    delayOtherChannels (audio);
    return audio;
}

void VexilFilter::delayOtherChannels (obs_audio_data* audio) noexcept
{
    if (delayLines.empty() || delayLines[0].empty())
        return;
    const size_t length = delayLines[0].size();
    for (size_t c = 0; c < delayLines.size(); ++c)
    {
        auto* x = reinterpret_cast<float*> (audio->data[c + 2]);
        if (x == nullptr)
            continue;
        auto& line = delayLines[c];
        size_t pos = delayPos;
        for (uint32_t i = 0; i < audio->frames; ++i)
        {
            // The swap takes out the sample stored one line length ago and leaves the new one in
            // its place. With a zeroed line of 3, the input 1 2 3 4 5 comes out as 0 0 0 1 2, and
            // the position ends at 2, where the 3 waits.
            std::swap (line[pos], x[i]);
            pos = pos + 1 == length ? 0 : pos + 1;
        }
    }
    // Moved once for all channels, after each has started from the same position; moving it inside
    // the loop would put the channels out of step.
    delayPos = (delayPos + audio->frames) % length;
}

// OBS identifies a capture callback by function and data together, so removal must pass the same
// pair as attachByName did.
void VexilFilter::captureSidechain (void* data, obs_source_t*, const audio_data* audio, bool muted)
{
    static_cast<VexilFilter*> (data)->capture (audio, muted);
}

// Runs on the thread that delivers the sidechain's audio and takes neither of the filter's locks,
// so a callback can be removed while linkLock is held.
void VexilFilter::capture (const audio_data* audio, bool muted) noexcept
{
    // While the filter is off its signal path stands still; so does the sidechain's.
    if (!obs_source_enabled (context))
        return;
    int numChannels = 0;
    while (numChannels < SidechainFifo::kMaxChannels && audio->data[numChannels] != nullptr)
        ++numChannels;
    std::array<const float*, SidechainFifo::kMaxChannels> planes {};
    for (int ch = 0; ch < numChannels; ++ch)
        planes[(size_t) ch] = reinterpret_cast<const float*> (audio->data[ch]);
    // A muted sidechain is queued as silence of the same length, so it stops ducking but keeps its
    // timing. A single plane feeds both channels of the queue.
    fifo.write (muted ? nullptr : planes.data(), numChannels, (int) audio->frames);
}

void VexilFilter::chooseSidechain (const std::string& name)
{
    {
        HeldSource held;
        const std::lock_guard lock (linkLock);
        // An unchanged name keeps a live link. After prepare has detached it, the name is the same
        // but the link is null, so the code goes on to attach again.
        if (name != sidechainName)
        {
            held.source = detachLocked();
            sidechainName = name;
        }
        if (sidechain != nullptr)
            return;
        secondsSinceSearch = 0.0f;
    }
    // Found at once when it is there; otherwise the tick keeps looking.
    attachByName (name);
}

// Call with linkLock held. Returns a strong reference, or null when nothing was attached or the
// source is gone; the caller owns it and must release it after unlocking.
obs_source_t* VexilFilter::detachLocked()
{
    obs_source_t* source = obs_weak_source_get_source (sidechain);
    if (source != nullptr)
        obs_source_remove_audio_capture_callback (source, &captureSidechain, this);
    obs_weak_source_release (sidechain);
    sidechain = nullptr;
    return source;
}

void VexilFilter::tick (float seconds)
{
    std::string wanted;
    {
        HeldSource held;
        const std::lock_guard lock (linkLock);
        if (sidechain != nullptr)
        {
            // Gone, or removed by the user while someone still holds it: let go.
            held.source = obs_weak_source_get_source (sidechain);
            if (held.source == nullptr || obs_source_removed (held.source))
            {
                if (held.source != nullptr)
                    obs_source_remove_audio_capture_callback (held.source, &captureSidechain, this);
                obs_weak_source_release (sidechain);
                sidechain = nullptr;
                // Makes the next tick search at once instead of waiting a further second, in case
                // a source of that name is back.
                secondsSinceSearch = kSearchEvery;
            }
            return;
        }
        secondsSinceSearch += seconds;
        // At 60 ticks a second this lets about one tick in sixty through to the lookup.
        if (sidechainName.empty() || secondsSinceSearch < kSearchEvery)
            return;
        secondsSinceSearch = 0.0f;
        // Copied so that the name can be used after linkLock is released; attachByName takes that
        // lock itself.
        wanted = sidechainName;
    }
    attachByName (wanted);
}

void VexilFilter::attachByName (const std::string& wanted)
{
    if (wanted.empty())
        return;
    // Looked up outside the lock: the lookup takes OBS's list of sources.
    HeldSource found;
    found.source = obs_get_source_by_name (wanted.c_str());
    // The filtered source itself is no sidechain, and a removed one may linger while others still
    // hold it.
    if (found.source == nullptr || obs_source_removed (found.source) ||
        found.source == obs_filter_get_parent (context))
        return;

    const std::lock_guard lock (linkLock);
    // The name or the link may have changed during the unlocked lookup. Without this second check
    // an outdated source could be attached, or a second callback added.
    if (sidechain == nullptr && sidechainName == wanted)
    {
        // Only a weak reference is kept, so the filter does not hold the sidechain source alive
        // once the user deletes it.
        sidechain = obs_source_get_weak_source (found.source);
        obs_source_add_audio_capture_callback (found.source, &captureSidechain, this);
    }
}

void VexilFilter::onRename (void* data, calldata_t* call)
{
    auto* filter = static_cast<VexilFilter*> (data);
    guarded ("following a renamed source",
             [filter, call]
             {
                 const char* previous = calldata_string (call, "prev_name");
                 const char* now = calldata_string (call, "new_name");
                 if (previous == nullptr || now == nullptr)
                     return;
                 {
                     const std::lock_guard lock (filter->linkLock);
                     // The signal comes for every source in OBS; only the one used as sidechain
                     // matters. An attached link needs no change, as it does not depend on the
                     // name.
                     if (filter->sidechainName != previous)
                         return;
                     filter->sidechainName = now;
                 }
                 // The saved setting follows, so the next session finds the source.
                 obs_data_t* settings = obs_source_get_settings (filter->context);
                 obs_data_set_string (settings, kSidechainSetting, now);
                 obs_data_release (settings);
             });
}

obs_properties_t* VexilFilter::properties (obs_source_t* context)
{
    obs_properties_t* props = obs_properties_create();

    auto* presets = obs_properties_add_list (props, kPresetSetting, obs_module_text ("Preset"),
                                             OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    obs_property_list_add_string (presets, obs_module_text ("Preset.Choose"), "");
    for (const auto& preset : kFactoryPresets)
    {
        const std::string slug (preset.slug);
        obs_property_list_add_string (presets, obs_module_text (textKey ("Preset.", slug).c_str()),
                                      slug.c_str());
    }
    // Returning true makes OBS refresh the properties, so the sliders show the preset's values.
    obs_property_set_modified_callback (presets, [] (obs_properties_t*, obs_property_t*, obs_data_t* settings)
                                        { return applyChosenPreset (settings); });

    // As OBS's own compressor lists them: every other source with audio.
    auto* sources = obs_properties_add_list (props, kSidechainSetting, obs_module_text ("SidechainSource"),
                                             OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    obs_property_list_add_string (sources, obs_module_text ("None"), kNoSource);
    struct Listing
    {
        obs_property_t* list;
        obs_source_t* parent;
    } listing { sources, context != nullptr ? obs_filter_get_parent (context) : nullptr };
    // The callback is a plain C function and cannot capture, so the list and the parent reach it
    // through the data pointer. Returning true continues the enumeration.
    obs_enum_sources (
        [] (void* data, obs_source_t* source)
        {
            const auto* l = static_cast<const Listing*> (data);
            if (source != l->parent && (obs_source_get_output_flags (source) & OBS_SOURCE_AUDIO) != 0)
                obs_property_list_add_string (l->list, obs_source_get_name (source),
                                              obs_source_get_name (source));
            return true;
        },
        &listing);

    for (const auto& row : kParameters)
    {
        if (row.param == Param::bypass)
            continue;
        const auto name = textKey ("Param.", row.id);
        if (row.isChoice())
        {
            obs_properties_add_bool (props, row.id, obs_module_text (name.c_str()));
            continue;
        }
        auto* slider = obs_properties_add_float_slider (props, row.id, obs_module_text (name.c_str()),
                                                        row.start, row.end, row.step);
        obs_property_float_set_suffix (slider, suffixFor (row));
    }
    return props;
}

obs_source_info VexilFilter::info()
{
    obs_source_info i {};
    // OBS saves this id with each filter, so changing it would orphan the filters in existing
    // scenes.
    i.id = "zk_vexil_filter";
    i.type = OBS_SOURCE_TYPE_FILTER;
    i.output_flags = OBS_SOURCE_AUDIO;
    i.get_name = [] (void*) { return obs_module_text ("ZKVexil"); };
    i.create = [] (obs_data_t* settings, obs_source_t* source) -> void*
    {
        VexilFilter* filter = nullptr;
        guarded ("creating the filter",
                 [&]
                 {
                     // Owned here until update has succeeded: if it throws, the half-made filter
                     // is destroyed, its signal disconnected, and null returned.
                     auto made = std::make_unique<VexilFilter> (source);
                     made->update (settings);
                     filter = made.release();
                 });
        return filter;
    };
    i.destroy = [] (void* data) { delete static_cast<VexilFilter*> (data); };
    i.update = [] (void* data, obs_data_t* settings)
    { guarded ("applying the settings", [&] { static_cast<VexilFilter*> (data)->update (settings); }); };
    i.filter_audio = [] (void* data, obs_audio_data* audio)
    { return static_cast<VexilFilter*> (data)->filter (audio); };
    i.video_tick = [] (void* data, float seconds)
    { guarded ("looking for the sidechain", [&] { static_cast<VexilFilter*> (data)->tick (seconds); }); };
    i.get_defaults = [] (obs_data_t* settings)
    {
        // OBS falls back to these for settings the user never touched, so update reads the
        // parameter's default there.
        for (const auto& row : kParameters)
            if (row.isChoice())
                obs_data_set_default_bool (settings, row.id, row.defaultValue > 0.5f);
            else
                obs_data_set_default_double (settings, row.id, (double) row.defaultValue);
        obs_data_set_default_string (settings, kSidechainSetting, kNoSource);
        obs_data_set_default_string (settings, kPresetSetting, "");
    };
    i.get_properties = [] (void* data)
    {
        obs_properties_t* props = nullptr;
        // Without an instance (data is null), the list leaves out no source.
        guarded (
            "listing the properties", [&]
            { props = properties (data != nullptr ? static_cast<VexilFilter*> (data)->context : nullptr); });
        return props;
    };
    return i;
}
} // namespace vexil::obs
