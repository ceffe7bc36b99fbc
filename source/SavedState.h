#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vexil
{
// The root tag of this plug-in's saved state. Hosts' sessions and presets hold it,
// so it never changes.
inline constexpr const char* kStateTag = "ZKVexil";

// Reads a state block in the host wrapper's binary XML form (as
// AudioProcessor::copyXmlToBinary writes it). Returns the tree only when it is
// sound: framing, well-formed UTF-8, well-formed XML, the root tag rootTag
// (compared without case), no attribute given twice and every "value" a finite
// number. Anything else gives nullptr, so a damaged block changes nothing.
std::unique_ptr<juce::XmlElement> readSavedState (const void* data, int sizeInBytes, juce::StringRef rootTag);
} // namespace vexil
