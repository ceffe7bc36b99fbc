/*
 * Writes each factory preset twice under the same URI: a short entry in the bundle's manifest,
 * which points to presets.ttl, and a full one with the state there. Both texts are built in memory
 * in one pass, then saved. The manifest must exist beforehand; what follows the marker line in it
 * belongs to this code and is replaced on each run.
 */
#include "Lv2Presets.h"

#include "FactoryPresets.h"
#include "PresetState.h"

namespace vexil::presets
{
namespace
{
// Also the cut mark for the next run. If the wording changes, a section written with the old one
// is no longer found and its entries are doubled.
constexpr const char* kMarker = "# Factory presets, written by vexil_presets\n";

juce::String text (std::string_view s)
{
    // A string_view need not end in a null character, so its length is passed along.
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

juce::String presetUri (const juce::String& pluginUri, const FactoryPreset& preset)
{
    return "<" + pluginUri + "#" + text (preset.slug) + ">";
}
} // namespace

void writeLv2Presets (const juce::File& bundle, const juce::String& pluginUri)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    auto manifest = manifestFile.loadFileAsString();
    // loadFileAsString gives an empty string for a file that is missing too, so this catches both
    // cases.
    if (manifest.isEmpty())
        throw std::runtime_error ("no manifest.ttl in " + bundle.getFullPathName().toStdString());
    if (manifest.contains (kMarker))
        manifest = manifest.upToFirstOccurrenceOf (kMarker, false, false);

    // JUCE's wrapper restores a state from this property: its own base64 form of the state block.
    const auto stateProperty = "<" + pluginUri + ":StateString>";
    juce::String presets;
    presets << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
            << "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
            << "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
            << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
            << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
            << "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n"
            << stateProperty << "\n\ta rdf:Property ;\n\trdfs:label \"State\" ;\n\trdfs:range xsd:string .\n";

    // Trimming the end first keeps blank lines from piling up over repeated runs.
    manifest = manifest.trimEnd() + "\n\n" + kMarker;
    for (const auto& preset : kFactoryPresets)
    {
        const auto uri = presetUri (pluginUri, preset);
        // These entries use the lv2, pset and rdfs prefixes, which the existing manifest has to
        // declare.
        manifest << "\n"
                 << uri << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n"
                 << "\trdfs:label \"" << text (preset.name) << "\" ;\n\trdfs:seeAlso <presets.ttl> .\n";
        presets << "\n"
                << uri << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n"
                << "\trdfs:label \"" << text (preset.name) << "\" ;\n"
                << "\trdfs:comment \"For " << text (preset.job) << ".\" ;\n"
                << "\tstate:state [\n\t\t" << stateProperty << " \"" << stateFor (preset).toBase64Encoding()
                << "\" ;\n\t] .\n";
    }

    // presets.ttl goes first, and the manifest is left alone if that fails, so it does not gain
    // entries for presets that were not written.
    if (!bundle.getChildFile ("presets.ttl").replaceWithText (presets, false, false, "\n") ||
        !manifestFile.replaceWithText (manifest, false, false, "\n"))
        throw std::runtime_error ("cannot write the presets into " + bundle.getFullPathName().toStdString());
}
} // namespace vexil::presets
