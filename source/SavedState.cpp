#include "SavedState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace vexil
{
namespace
{
constexpr juce::uint32 kXmlMagic = 0x21324356; // as copyXmlToBinary writes it

// Up to the terminating zero or length bytes. JUCE's own check accepts a lead
// byte followed by anything in a valid range, and its parser then steps over
// continuation bytes blindly, past the terminator and the end of the buffer.
bool isWellFormedUtf8 (const char* text, int length)
{
    for (int i = 0; i < length && text[i] != 0;)
    {
        const auto lead = (unsigned char) text[i++];
        const int continuations = lead < 0x80                   ? 0
                                  : lead >= 0xc2 && lead < 0xe0 ? 1
                                  : lead >= 0xe0 && lead < 0xf0 ? 2
                                  : lead >= 0xf0 && lead < 0xf5 ? 3
                                                                : -1;
        if (continuations < 0)
            return false;
        for (int k = 0; k < continuations; ++k, ++i)
            if (i >= length || ((unsigned char) text[i] & 0xc0) != 0x80)
                return false;
    }
    return true;
}

// JUCE's parser never returns from a processing instruction followed by text
// inside an element (a host loading such a project would hang). Its own writer
// puts none after the declaration, so any later one marks a damaged block.
bool hasProcessingInstructionAfterDeclaration (std::string_view text)
{
    auto from = text.find_first_not_of (" \t\r\n");
    if (from != std::string_view::npos && text.substr (from, 5) == "<?xml")
        from = text.find ("?>", from);
    return from != std::string_view::npos && text.find ("<?", from) != std::string_view::npos;
}

// JUCE takes "nan" and "inf" as numbers and hands them to the parameters as they
// stand (NaN output from a damaged project); and it accepts an attribute given
// twice, which XML forbids, binding a parameter to an entry that names another,
// so such a state would not load back as it saves.
bool hasOnlySoundEntries (const juce::XmlElement& state)
{
    for (const auto* child : state.getChildIterator())
    {
        if (child->hasAttribute ("value") && !std::isfinite (child->getDoubleAttribute ("value")))
            return false;

        juce::StringArray names;
        for (int i = 0; i < child->getNumAttributes(); ++i)
            if (!names.addIfNotAlreadyThere (child->getAttributeName (i)))
                return false;
    }
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> readSavedState (const void* data, int sizeInBytes, juce::StringRef rootTag)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != kXmlMagic)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + 8;
    const auto length = std::min (sizeInBytes - 8, (int) juce::ByteOrder::littleEndianInt (text - 4));
    if (length <= 0 || !isWellFormedUtf8 (text, length))
        return nullptr;
    if (hasProcessingInstructionAfterDeclaration ({ text, strnlen (text, (size_t) length) }))
        return nullptr;

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, length));
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (rootTag) || !hasOnlySoundEntries (*xml))
        return nullptr;
    return xml;
}
} // namespace vexil
