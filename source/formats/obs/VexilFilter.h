#pragma once

#include "SidechainFifo.h"
#include "dsp/PublishedSpectrum.h"
#include "dsp/SpectralDucker.h"

#include <obs-module.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace vexil::obs
{
// The OBS audio filter: put on the music, it ducks it under the source named in
// its settings (the voice) through the plug-in's signal path, and delays every
// channel by the plug-in's latency. OBS calls it from three sides: the UI thread
// (settings), the graphics thread (tick) and the threads that deliver audio
// (the music's filtering, the sidechain's capture).
class VexilFilter final
{
public:
    explicit VexilFilter (obs_source_t* context);
    ~VexilFilter();

    VexilFilter (const VexilFilter&) = delete;
    VexilFilter& operator= (const VexilFilter&) = delete;

    static obs_source_info info();

private:
    void update (obs_data_t* settings);
    obs_audio_data* filter (obs_audio_data* audio) noexcept;
    void tick (float seconds);
    static obs_properties_t* properties (obs_source_t* context);

    void prepare (double sampleRate, int numChannels);
    void delayOtherChannels (obs_audio_data* audio) noexcept;

    // The sidechain, held weakly and found by name; all under linkLock.
    void chooseSidechain (const std::string& name);
    obs_source_t* detachLocked(); // a strong reference to release after unlocking, or null
    void attachByName (const std::string& wanted);
    static void onRename (void* data, calldata_t* call);
    static void captureSidechain (void* data, obs_source_t* source, const audio_data* audio, bool muted);
    void capture (const audio_data* audio, bool muted) noexcept;

    obs_source_t* const context;

    std::array<std::atomic<float>, kNumParameters> values {};
    std::atomic<float> grDb { 0.0f }, scLevelDb { -120.0f };
    PublishedSpectrum spectrum;
    SpectralDucker ducker;

    // Held by update while it sizes the buffers below; the filtering only
    // tries it and passes the audio on untouched should it be taken.
    std::mutex engineLock;
    double preparedRate = 0.0;
    int preparedChannels = 0;
    SidechainFifo fifo;
    static constexpr int kBlock = 1024;
    std::array<std::array<float, kBlock>, SidechainFifo::kMaxChannels> sidechainBlock {};
    std::vector<std::vector<float>> delayLines; // channels past the first two
    size_t delayPos = 0;

    std::mutex linkLock;
    std::string sidechainName;
    obs_weak_source_t* sidechain = nullptr;
    float secondsSinceSearch = 0.0f;
};
} // namespace vexil::obs
