#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/funknown.h>
#include <pslextensions/ipslcontextinfo.h>
#include <pslextensions/ipslgainreduction.h>

#include <atomic>
#include <functional>

namespace zk
{
// Lets VST3 hosts that support PreSonus's extensions show the plug-in's gain
// reduction and tell it which mixer channel it sits on. The VST3 wrapper hands
// the host's interface queries and component handler to it; other formats
// never call it. Interface identifiers are compared through the headers' inline
// *_iid arrays, so nothing here needs the VST3 SDK's compiled symbols.
class GainReductionInfo final : public juce::VST3ClientExtensions,
                                public Presonus::IGainReductionInfo,
                                public Presonus::IContextInfoHandler,
                                public juce::Timer
{
public:
    // source: the current gain reduction in dB (0 or more); called from any thread.
    explicit GainReductionInfo (std::function<float()> source);
    ~GainReductionInfo() override;

    int32_t queryIEditController (const Steinberg::TUID iid, void** obj) override;
    void setIComponentHandler (Steinberg::FUnknown* handler) override;
    void PLUGIN_API notifyContextInfoChange() override;
    double PLUGIN_API getGainReductionValueInDb() override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    // Lives exactly as long as the processor that owns it; hosts' counts change nothing.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
    Steinberg::uint32 PLUGIN_API release() override { return 1000; }

    void timerCallback() override;

    // Re-reads the host channel's identity and name from the context provider.
    void refreshChannel();

    // 0 while the host channel is unknown.
    int getChannelKey() const noexcept { return channelKey.load(); }
    juce::String getChannelName() const;

private:
    std::atomic<int> channelKey { 0 };
    std::function<float()> source;
    Presonus::IContextInfoProvider* contextProvider = nullptr; // holds one reference
    juce::SpinLock nameLock;
    juce::String channelName;
};
} // namespace zk
