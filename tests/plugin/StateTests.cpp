/*
 * Exercises saving and restoring a processor's parameters through the binary block a host stores.
 * Blocks come from a processor's own save or are built by hand from XML text, then go into an
 * instance through setStateInformation, and the raw parameter values afterwards are compared with
 * the expected set. Valid blocks must carry their values across, while damaged ones must leave the
 * instance as it was. Each test makes its own processors, so no state passes between tests.
 */
#include "ParameterAccess.h"
#include "ParameterTable.h"
#include "VexilProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace
{
using vexil::Param;

// Keyed by ID, so the maps of two processors compare with a plain ==, which is exact: a restored
// float must match to the last bit.
std::map<juce::String, float> rawValues (VexilProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->getParameterID()] =
                p.apvts.getRawParameterValue (ranged->getParameterID())->load();
    return values;
}

juce::MemoryBlock saveState (VexilProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The host's binary form of an XML text, taken byte for byte.
juce::MemoryBlock wrapXml (std::string_view xml, int lengthAdjust = 0)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    // The field counts the text and its closing zero, so 20 characters give 21. lengthAdjust
    // alters this number alone; the bytes written stay the same.
    out.writeInt ((int) xml.size() + 1 + lengthAdjust);
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    return block;
}

// Each value differs from the default listed in the first test, for example thr at -33 against
// -50, so a parameter that a restore skips shows up in a comparison. A new parameter needs an
// entry here too.
void changeEverything (VexilProcessor& p)
{
    const std::pair<const char*, float> changes[] = {
        { idOf (Param::bypass), 1 }, { idOf (Param::amt), 12.3f }, { idOf (Param::thr), -33 },
        { idOf (Param::att), 42 },   { idOf (Param::rel), 700 },   { idOf (Param::relAuto), 0 },
        { idOf (Param::lo), 200 },   { idOf (Param::hi), 5000 },   { idOf (Param::listen), 1 },
        { idOf (Param::out), -6.5f }
    };
    for (auto [id, value] : changes)
        vexil::setPlainValue (p.apvts, id, value);
}

TEST (State, FreshInstanceSavesTheDefaultsAsOneTree)
{
    VexilProcessor processor;
    const auto block = saveState (processor);

    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    // Two four-byte words and the closing zero make nine bytes. Stopping here on a smaller block
    // keeps the reads below inside the data.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // A saved block's length leaves out both header words and the closing zero: a block of 509
    // bytes holds 500 here.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZKVexil");
    EXPECT_EQ (xml->getNumChildElements(), 10);

    // The ids as saved states hold them, written out rather than taken from the code.
    const std::map<juce::String, double> defaults { { "bypass", 0 }, { "amt", 6 },    { "thr", -50 },
                                                    { "att", 10 },   { "rel", 150 },  { "relauto", 1 },
                                                    { "lo", 30 },    { "hi", 20000 }, { "listen", 0 },
                                                    { "out", 0 } };
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        const auto id = child->getStringAttribute ("id");
        // Ends the test on an unknown id, because at() below would throw for it.
        ASSERT_EQ (defaults.count (id), 1u) << id;
        EXPECT_DOUBLE_EQ (child->getDoubleAttribute ("value"), defaults.at (id)) << id;
    }
}

TEST (State, RoundTripRestoresEveryParameterInAnotherInstance)
{
    VexilProcessor source;
    changeEverything (source);
    const auto block = saveState (source);
    const auto saved = rawValues (source);

    VexilProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (rawValues (target), saved);

    // and back: a changed instance returns to the saved defaults
    VexilProcessor fresh;
    const auto defaults = saveState (fresh);
    // target holds the changed values by now, so this succeeds only if a save writes out
    // parameters that sit at their defaults as well.
    target.setStateInformation (defaults.getData(), (int) defaults.getSize());
    EXPECT_EQ (rawValues (target), rawValues (fresh));
}

TEST (State, ParametersMissingFromARestoredStateKeepTheirValuesThroughTheNextSave)
{
    VexilProcessor source;
    changeEverything (source);
    saveState (source); // as hosts do now and then; the tree is up to date afterwards
    // Names amt alone, leaving the other nine parameters out.
    const auto partial = wrapXml (R"(<ZKVexil><PARAM id="amt" value="9"/></ZKVexil>)");
    source.setStateInformation (partial.getData(), (int) partial.getSize());
    const auto inEffect = rawValues (source);
    // Shows that the partial state was taken: amt went from 12.3 to 9.
    ASSERT_EQ (inEffect.at ("amt"), 9.0f);

    const auto block = saveState (source);
    VexilProcessor target;
    // target starts at the defaults, so a parameter lost from the second save would show, such as
    // thr at -50 instead of -33.
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (rawValues (target), inEffect);
}

TEST (State, RootTagIsComparedWithoutCase)
{
    VexilProcessor source;
    changeEverything (source);
    auto xml = source.apvts.copyState().createXml();
    xml->setTagName ("zkvexil");

    VexilProcessor target;
    const auto block = wrapXml (xml->toString (juce::XmlElement::TextFormat().singleLine()).toStdString());
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (rawValues (target), rawValues (source));
}

TEST (State, LengthFieldBeyondTheDataParsesWhatIsPresent)
{
    VexilProcessor source;
    changeEverything (source);
    const auto xml = source.apvts.copyState()
                         .createXml()
                         ->toString (juce::XmlElement::TextFormat().singleLine())
                         .toStdString();

    VexilProcessor target;
    // The field claims 5000 bytes more than the block holds, so the reader has to stop at the
    // block's real end.
    const auto block = wrapXml (xml, 5000);
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (rawValues (target), rawValues (source));
}

TEST (State, InvalidBlocksChangeNothing)
{
    VexilProcessor source;
    changeEverything (source);
    const auto good = saveState (source);

    // Overwrites one header word in a copy of the good block: offset 0 is the magic number, offset
    // 4 the length. The text behind it stays valid, so only that word can cause the refusal.
    auto withWord = [&good] (size_t offset, uint32_t value)
    {
        auto copy = good;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (value);
        std::memcpy (static_cast<char*> (copy.getData()) + offset, &littleEndian, 4);
        return copy;
    };
    const juce::MemoryBlock eightBytes (good.getData(), 8);

    // JUCE's own UTF-8 check lets these through, and its parser then reads past the text's end.
    std::string leadBytesWithoutContinuation = "<?";
    // In UTF-8, \xc5 announces a two-byte character, but a space follows where the second byte
    // belongs.
    for (int i = 0; i < 40; ++i)
        leadBytesWithoutContinuation += "\xc5 ";
    leadBytesWithoutContinuation += "?><ZKVexil/>";

    // Each name is printed when its case fails. In "nan value" a valid amt of 9 comes before the
    // bad entry, so the block must be refused as a whole: applying entries until one fails would
    // leave amt at 9.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "eight bytes", eightBytes },
        { "wrong magic", withWord (0, 0x12345678) },
        { "zero length", withWord (4, 0) },
        { "negative length", withWord (4, 0x80000000u) },
        { "broken xml", wrapXml ("<ZKVexil><PARAM id=\"amt\" value=\"1\"") },
        { "foreign root", wrapXml ("<OtherPlugin><PARAM id=\"amt\" value=\"1\"/></OtherPlugin>") },
        { "not xml", wrapXml ("just some words") },
        { "nan value",
          wrapXml ("<ZKVexil><PARAM id=\"amt\" value=\"9\"/><PARAM id=\"out\" value=\"nan\"/></ZKVexil>") },
        { "invalid UTF-8", wrapXml ("<?xml version=\"1\xff\xff\xff\xff\xff\xff\xff\xff\"?><ZKVexil/>") },
        { "lead bytes without continuation", wrapXml (leadBytesWithoutContinuation) },
        { "attribute given twice", wrapXml (R"(<ZKVexil><PARAM id="amt" id="lo" value="30"/></ZKVexil>)") },
        { "processing instruction before text", wrapXml ("<ZKVexil><?x?>d</ZKVexil>") },
        { "infinite value", wrapXml ("<ZKVexil><PARAM id=\"amt\" value=\"-inf\"/></ZKVexil>") },
    };

    for (const auto& [what, block] : cases)
    {
        VexilProcessor target;
        changeEverything (target);
        // Sets target apart from the good block, which holds amt at 12.3. Otherwise a block with a
        // damaged header could be accepted unnoticed, as it would restore the values already
        // there.
        vexil::setPlainValue (target.apvts, idOf (Param::amt), 3.0f);
        const auto before = rawValues (target);
        target.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (rawValues (target), before) << what;
    }
}
} // namespace
