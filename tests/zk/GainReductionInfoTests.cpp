/*
 * Drives a GainReductionInfo object through fake host objects and checks what it reports. Setting
 * a component handler makes it query that handler for a context provider, keep a reference to it,
 * read the channel's identity and name, and start a timer. FakeHandler hands out the provider with
 * an added reference and FakeProvider counts, so a leaked or doubled reference shows as a wrong
 * number. The fakes are declared ahead of the info object, which is therefore destroyed first and
 * can still release its provider.
 */
#include "zk/GainReductionInfo.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using Steinberg::kNoInterface;
using Steinberg::kResultOk;

// A host's context provider that counts the references handed out.
struct FakeProvider final : public Presonus::IContextInfoProvider
{
    std::optional<juce::String> id, name;
    std::optional<int> index;
    int references = 1; // the test's own

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

    Steinberg::tresult PLUGIN_API getContextInfoValue (Steinberg::int32& value,
                                                       Steinberg::FIDString key) override
    {
        if (juce::String (key) != "index" || !index)
            return kNoInterface;
        value = *index;
        return kResultOk;
    }

    Steinberg::tresult PLUGIN_API getContextInfoString (Steinberg::Vst::TChar* text,
                                                        Steinberg::int32 maxChars,
                                                        Steinberg::FIDString key) override
    {
        // The conditional yields a temporary copy, because the nullopt branch makes the result a
        // prvalue; the const reference keeps that copy alive to the end of the function.
        const auto& value = juce::String (key) == "id"     ? id
                            : juce::String (key) == "name" ? name
                                                           : std::nullopt;
        if (!value)
            return kNoInterface;
        // The limit is in bytes: two for each of maxChars units and two for the terminator, so
        // maxChars 4 gives 10.
        value->copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (text),
                            (size_t) (2 * (maxChars + 1)));
        return kResultOk;
    }
};

// A component handler that offers the provider, as COM does, with a reference.
struct FakeHandler final : public Steinberg::FUnknown
{
    FakeProvider* provider = nullptr;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override
    {
        if (provider != nullptr &&
            Steinberg::FUnknownPrivate::iidEqual (queried, Presonus::IContextInfoProvider_iid))
        {
            provider->addRef();
            *obj = provider;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

TEST (GainReductionInfo, AnswersForItsTwoInterfacesAndNothingElse)
{
    zk::GainReductionInfo info ([] { return 0.0f; });
    void* obj = &info;

    EXPECT_EQ (info.queryIEditController (Presonus::IGainReductionInfo_iid, &obj), kResultOk);
    // The class has two interface bases at different addresses, so the cast picks the subobject
    // that the caller must receive.
    EXPECT_EQ (obj, static_cast<Presonus::IGainReductionInfo*> (&info));
    EXPECT_EQ (info.queryIEditController (Presonus::IContextInfoHandler_iid, &obj), kResultOk);
    EXPECT_EQ (obj, static_cast<Presonus::IContextInfoHandler*> (&info));

    // The controller query leaves FUnknown unanswered, while queryInterface() below answers it
    // with the IGainReductionInfo base.
    EXPECT_EQ (info.queryIEditController (Steinberg::FUnknown_iid, &obj), kNoInterface);
    EXPECT_EQ (obj, nullptr);
    EXPECT_EQ (info.queryInterface (Steinberg::FUnknown_iid, &obj), kResultOk);
    EXPECT_EQ (obj, static_cast<Presonus::IGainReductionInfo*> (&info));
    EXPECT_EQ (info.queryInterface (Presonus::IContextInfoHandler_iid, &obj), kResultOk);

    for (const auto* other : { Presonus::IContextInfoProvider_iid, Presonus::IContextInfoHandler2_iid })
    {
        // Set again in each pass, so a null afterwards proves that this call wrote it and not the
        // one before.
        obj = &info;
        EXPECT_EQ (info.queryInterface (other, &obj), kNoInterface);
        EXPECT_EQ (obj, nullptr);
    }

    // Both calls return the same constant: counting does not control this object's lifetime, which
    // here is that of a local variable.
    EXPECT_EQ (info.addRef(), 1000u);
    EXPECT_EQ (info.release(), 1000u);
}

TEST (GainReductionInfo, ReportsReductionAsANegativeValueAboveATwentiethOfADecibel)
{
    // The limit is exclusive: 0.05 still reports zero. The third expectation is a float literal
    // because the reduction is a float widened to double, and a double -0.051 would differ by more
    // than EXPECT_DOUBLE_EQ allows.
    const std::pair<float, double> cases[] = {
        { 0.0f, 0.0 }, { 0.05f, 0.0 }, { 0.051f, -0.051f }, { 6.0f, -6.0 }
    };
    for (auto [reduction, reported] : cases)
    {
        zk::GainReductionInfo info ([r = reduction] { return r; });
        EXPECT_DOUBLE_EQ (info.getGainReductionValueInDb(), reported) << reduction;
    }
    EXPECT_EQ (zk::GainReductionInfo ({}).getGainReductionValueInDb(), 0.0);
}

TEST (GainReductionInfo, ChannelIdentityComesFromIdOrIndex)
{
    // The last case below rests on this string: a zero hash must be reported as 1, because 0
    // stands for no identity.
    ASSERT_EQ (juce::String ("f5a5a608").hashCode(), 0); // a real identity that hashes to 0

    struct Case
    {
        const char* what;
        std::optional<juce::String> id, name;
        std::optional<int> index;
        int expectedKey;
        const char* expectedName;
    };
    // An id wins over an index; without one, the key is the hash of "#" and the index, as in "#3".
    // A negative index counts as none.
    const Case cases[] = {
        { "id and name", "ch-7", "Vox", 3, juce::String ("ch-7").hashCode(), "Vox" },
        { "index only", std::nullopt, "Bus", 3, juce::String ("#3").hashCode(), "Bus" },
        { "negative index", std::nullopt, std::nullopt, -1, 0, "" },
        { "neither", std::nullopt, std::nullopt, std::nullopt, 0, "" },
        { "hash of 0", "f5a5a608", "Odd", std::nullopt, 1, "Odd" },
    };

    for (const auto& c : cases)
    {
        FakeProvider provider;
        provider.id = c.id;
        provider.name = c.name;
        provider.index = c.index;
        FakeHandler handler;
        handler.provider = &provider;

        zk::GainReductionInfo info ({});
        info.setIComponentHandler (&handler);
        EXPECT_EQ (info.getChannelKey(), c.expectedKey) << c.what;
        EXPECT_EQ (info.getChannelName(), c.expectedName) << c.what;
        info.setIComponentHandler (nullptr);
    }
}

TEST (GainReductionInfo, HoldsExactlyOneProviderReferenceWhileAHandlerIsSet)
{
    FakeProvider provider;
    provider.id = "a";
    FakeHandler handler;
    handler.provider = &provider;

    {
        zk::GainReductionInfo info ({});
        info.setIComponentHandler (&handler);
        info.setIComponentHandler (&handler);
        // One for the test and one held by info; setting the same handler again must not add a
        // third.
        EXPECT_EQ (provider.references, 2);
        EXPECT_TRUE (info.isTimerRunning());
        EXPECT_EQ (info.getTimerInterval(), 1000);

        // a change of context is read at once
        provider.id = "b";
        info.notifyContextInfoChange();
        EXPECT_EQ (info.getChannelKey(), juce::String ("b").hashCode());

        info.setIComponentHandler (nullptr);
        EXPECT_EQ (provider.references, 1);
        EXPECT_FALSE (info.isTimerRunning());
        EXPECT_EQ (info.getChannelKey(), juce::String ("b").hashCode()); // kept

        info.setIComponentHandler (&handler);
        EXPECT_EQ (provider.references, 2);
    }
    EXPECT_EQ (provider.references, 1); // released on destruction

    // A handler that offers no provider leaves nothing to poll, so the timer stays off and the key
    // stays at 0.
    FakeHandler withoutProvider;
    zk::GainReductionInfo info ({});
    info.setIComponentHandler (&withoutProvider);
    EXPECT_FALSE (info.isTimerRunning());
    EXPECT_EQ (info.getChannelKey(), 0);
}
} // namespace
