// The gain-reduction extension as a VST3 host reaches it: through an edit
// controller of the built module, bound to the component that processes audio.
#include "HostedPlugin.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pslextensions/ipslgainreduction.h>

#include <gtest/gtest.h>

namespace
{
using namespace Steinberg;

// Yields null both for a null object and for an interface the object does not offer, so callers
// can pass on a pointer they have not checked. On success, queryInterface has already added a
// reference, which then belongs to the caller.
template <typename Interface>
Interface* query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (iid, &result) == kResultOk
               ? static_cast<Interface*> (result)
               : nullptr;
}

// Asks the instance for its VST3 client through JUCE's visitor. The result stays null if that
// callback is not made, which the test checks. The pointer is borrowed: no reference is added
// here, so it must not be released.
Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor final : public juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = static_cast<Vst::IComponent*> (client.getIComponentPtr());
        }
        Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

// JUCE's host keeps its own controller private, so make a second one from the
// module's factory and connect it to the component; it binds to the same processor.
struct SecondController
{
    // Gives up at the first step that fails and leaves the remaining pointers null. The destructor
    // tests each pointer before releasing it, and the test asserts on controller to notice an
    // early return.
    explicit SecondController (Vst::IComponent& component)
    {
        // The binary sits in a subfolder of Contents named after the platform, hence the recursive
        // search.
        juce::File bundle (VEXIL_VST3_BUNDLE);
        const auto binaries =
            bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
        if (binaries.isEmpty() || !module.open (binaries[0].getFullPathName()))
            return;

        using GetFactory = IPluginFactory*(PLUGIN_API*) ();
        auto getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
        factory = getFactory != nullptr ? getFactory() : nullptr;
        if (factory == nullptr)
            return;

        // The component itself names the class of its matching controller, so no class id needs to
        // be written down here.
        TUID controllerClass {};
        component.getControllerClassId (controllerClass);
        void* created = nullptr;
        if (factory->createInstance (controllerClass, Vst::IEditController_iid, &created) != kResultOk)
            return;
        controller = static_cast<Vst::IEditController*> (created);
        controller->initialize (nullptr);

        // Both ends must offer a connection point before they can be joined. Each query adds a
        // reference that the destructor gives back.
        connection = query<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
        peer = query<Vst::IConnectionPoint> (&component, Vst::IConnectionPoint_iid);
        if (connection != nullptr && peer != nullptr)
            connection->connect (peer);
    }

    // Undoes the constructor in reverse: disconnect first, then terminate, then drop the factory.
    // This body runs before the members are destroyed, so the library is still loaded while these
    // calls run code inside it.
    ~SecondController()
    {
        if (connection != nullptr)
        {
            connection->disconnect (peer);
            connection->release();
        }
        if (peer != nullptr)
            peer->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (factory != nullptr)
            factory->release();
    }

    juce::DynamicLibrary module;
    IPluginFactory* factory = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* connection = nullptr;
    Vst::IConnectionPoint* peer = nullptr;
};

TEST (BuiltVst3, ReportsItsGainReductionToPreSonusHosts)
{
    constexpr double rate = 48000;
    constexpr int block = 512;
    auto plugin = loadBuiltPlugin (PluginFormat::vst3, rate, block);
    ASSERT_NE (plugin, nullptr);
    auto layout = plugin->getBusesLayout();
    // Gives the sidechain bus two channels, so that the four-channel buffer below carries the main
    // input in channels 0 and 1 and the sidechain in 2 and 3. The layout is settled before
    // prepareToPlay.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (plugin->setBusesLayout (layout));
    setFromText (*parameterNamed (*plugin, "Amount"), "9");
    setFromText (*parameterNamed (*plugin, "Threshold"), "-60");
    plugin->prepareToPlay (rate, block);

    auto* component = componentOf (*plugin);
    ASSERT_NE (component, nullptr);
    SecondController second (*component);
    ASSERT_NE (second.controller, nullptr);
    auto* gainReduction =
        query<Presonus::IGainReductionInfo> (second.controller, Presonus::IGainReductionInfo_iid);
    ASSERT_NE (gainReduction, nullptr);
    EXPECT_EQ (gainReduction->getGainReductionValueInDb(), 0.0);

    // half a second of noise in both inputs ducks nearly every bin
    juce::Random random (3);
    juce::AudioBuffer<float> buffer (4, block);
    juce::MidiBuffer midi;
    // 48 blocks of 512 samples are 24576 samples, or 0.51 s at 48 kHz. Processing happens in
    // place, so every block is filled with fresh noise in all four channels first.
    for (int b = 0; b < 48; ++b)
    {
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));
        plugin->processBlock (buffer, midi);
    }
    // Reduction is reported as a negative number of dB. The Amount of 9 dB sets the lower limit of
    // -9, and the upper limit of -6 leaves room for the few bins that are not fully ducked.
    const double reported = gainReduction->getGainReductionValueInDb();
    EXPECT_LT (reported, -6.0);
    EXPECT_GE (reported, -9.0);

    setFromText (*parameterNamed (*plugin, "Bypass"), "Bypass");
    plugin->processBlock (buffer, midi); // the parameter reaches the processor with the next block
    EXPECT_EQ (gainReduction->getGainReductionValueInDb(), 0.0);
}
} // namespace
