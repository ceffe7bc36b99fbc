#include "Vst3Presets.h"

#include "FactoryPresets.h"
#include "PresetState.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The full include compiles the SDK's sources, the preset-file writer among them.
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace vexil::presets
{
namespace
{
Steinberg::FUID componentClassId()
{
    // The class id JUCE's VST3 wrapper gives the plug-in's component.
    const auto id = juce::VST3ClientExtensions::convertJucePluginId (
        JucePlugin_ManufacturerCode, JucePlugin_PluginCode,
        juce::VST3ClientExtensions::InterfaceType::component);
    return Steinberg::FUID::fromTUID (reinterpret_cast<const char*> (id.data()));
}
} // namespace

void writeVst3Presets (const juce::File& folder)
{
    if (!folder.createDirectory())
        throw std::runtime_error ("cannot create " + folder.getFullPathName().toStdString());

    for (const auto& preset : kFactoryPresets)
    {
        // JUCE's wrapper reads a component state without its private trailer as
        // the processor's own state block.
        auto state = stateFor (preset);
        Steinberg::MemoryStream component (state.getData(), (Steinberg::TSize) state.getSize());

        const auto file = folder.getChildFile (
            juce::String::fromUTF8 (preset.name.data(), (int) preset.name.size()) + ".vstpreset");
        Steinberg::IPtr<Steinberg::IBStream> stream (
            Steinberg::Vst::FileStream::open (file.getFullPathName().toRawUTF8(), "wb"), false);
        if (stream == nullptr ||
            !Steinberg::Vst::PresetFile::savePreset (stream, componentClassId(), &component))
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    }
}
} // namespace vexil::presets
