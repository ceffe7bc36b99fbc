/*
 * Answers a host's interface queries with one object that reports gain reduction and follows the
 * mixer channel. A new component handler is asked for a context provider, which is kept until the
 * next handler or destruction. The channel's identity and name are read from it at once, then on
 * each host notification and timer tick. They end up in an atomic key and a name behind a spin
 * lock.
 */
#include "GainReductionInfo.h"

namespace zk
{
namespace
{
bool sameIid (const void* a, const Steinberg::TUID b)
{
    return Steinberg::FUnknownPrivate::iidEqual (a, b);
}

juce::String readString (Presonus::IContextInfoProvider& provider, Steinberg::FIDString key)
{
    // Zero-filled and one unit longer than the count passed on, so even a text that fills all 159
    // units stays terminated.
    Steinberg::Vst::TChar buffer[160] {};
    if (provider.getContextInfoString (buffer, 159, key) != Steinberg::kResultOk)
        return {};
    return juce::String (
        juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (buffer)));
}
} // namespace

GainReductionInfo::GainReductionInfo (std::function<float()> s)
    : source (std::move (s))
{
}

GainReductionInfo::~GainReductionInfo()
{
    // The timer has to stop before the release, or a late tick could read through the released
    // provider.
    stopTimer();
    if (contextProvider != nullptr)
        contextProvider->release();
}

int32_t GainReductionInfo::queryIEditController (const Steinberg::TUID iid, void** obj)
{
    if (sameIid (iid, Presonus::IGainReductionInfo_iid))
    {
        *obj = static_cast<Presonus::IGainReductionInfo*> (this);
        return Steinberg::kResultOk;
    }
    if (sameIid (iid, Presonus::IContextInfoHandler_iid))
    {
        *obj = static_cast<Presonus::IContextInfoHandler*> (this);
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::tresult PLUGIN_API GainReductionInfo::queryInterface (const Steinberg::TUID iid, void** obj)
{
    // Both interfaces bring their own FUnknown base, so a plain cast would be ambiguous; returning
    // the same one each time keeps the object's identity stable for the host.
    if (sameIid (iid, Steinberg::FUnknown_iid))
    {
        *obj = static_cast<Presonus::IGainReductionInfo*> (this);
        return Steinberg::kResultOk;
    }
    return queryIEditController (iid, obj);
}

double PLUGIN_API GainReductionInfo::getGainReductionValueInDb()
{
    const float reduction = source ? source() : 0.0f;
    // The host gets reduction as a negative number: 6.0 becomes -6.0, while 0.05 dB or less reads
    // as exactly 0.
    return reduction > 0.05f ? -(double) reduction : 0.0;
}

void GainReductionInfo::setIComponentHandler (Steinberg::FUnknown* handler)
{
    if (contextProvider != nullptr)
    {
        contextProvider->release();
        contextProvider = nullptr;
    }

    if (handler != nullptr)
    {
        // A successful query hands over a reference, which becomes the one this object later
        // releases.
        void* provider = nullptr;
        if (handler->queryInterface (Presonus::IContextInfoProvider_iid, &provider) == Steinberg::kResultOk &&
            provider != nullptr)
            contextProvider = static_cast<Presonus::IContextInfoProvider*> (provider);
    }

    refreshChannel();

    if (contextProvider != nullptr)
        startTimer (1000);
    else
        stopTimer();
}

void PLUGIN_API GainReductionInfo::notifyContextInfoChange()
{
    refreshChannel();
}

void GainReductionInfo::timerCallback()
{
    refreshChannel();
}

void GainReductionInfo::refreshChannel()
{
    if (contextProvider == nullptr)
        return;

    auto identity = readString (*contextProvider, "id");
    const auto name = readString (*contextProvider, "name");

    // Without an id the mixer position stands in: index 3 gives "#3". If that fails too, the
    // identity stays empty and the key 0.
    if (identity.isEmpty())
    {
        Steinberg::int32 index = -1;
        if (contextProvider->getContextInfoValue (index, "index") == Steinberg::kResultOk && index >= 0)
            identity = "#" + juce::String (index);
    }

    int key = 0;
    if (identity.isNotEmpty())
    {
        key = identity.hashCode();
        if (key == 0)
            key = 1; // a known channel never has the key of an unknown one
    }
    channelKey.store (key);

    // The host has already been queried by now, so the spin lock covers just the assignment and
    // readers never wait on the host.
    const juce::SpinLock::ScopedLockType lock (nameLock);
    channelName = name;
}

juce::String GainReductionInfo::getChannelName() const
{
    const juce::SpinLock::ScopedLockType lock (nameLock);
    return channelName;
}
} // namespace zk
