/*
 * Checks the plugin window inside its scaling wrapper: how editor and graph are stacked, how the
 * editor is set up for this plugin, and how a scale factor is read from and written to a file. The
 * fixture redirects HOME before a test body runs; a test may then write the scale file, open an
 * editor on the fixture's processor and compare sizes. A file that is to decide the opening size
 * must be written before the wrapper is built. After that, clicks on the size button change both
 * the open wrapper and the file.
 */
#include "ParameterTable.h"
#include "VexilProcessor.h"
#include "window/VexilWindow.h"
#include "zk/Palette.h"
#include "zk/ScaledEditor.h"

#include "ComponentProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using vexil::Param;
using vexil::detail::VexilWindow;

namespace
{
// Points HOME at a fresh folder so that the scale file never touches the user's
// own: on Linux JUCE resolves the application data folder from "~" on every call.
class ScaleFileTest : public testing::Test
{
protected:
    // Runs after the fixture's members are built and before the test body. A failed ASSERT here
    // makes GoogleTest skip the body, so a test cannot go on with the wrong folder.
    void SetUp() override
    {
        if (const char* home = std::getenv ("HOME"))
            savedHome = home;
        folder =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zkhome", "");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        // Proves that the redirect took effect; where HOME is not consulted, the test stops here.
        ASSERT_TRUE (zk::uiScaleFile().isAChildOf (folder));
    }

    void TearDown() override
    {
        if (savedHome.isNotEmpty())
            setenv ("HOME", savedHome.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // Creates the missing parent folders first, as a fresh HOME has none. The null line feed keeps
    // line endings as given, which matters to the case that ends in a newline.
    void writeScaleFile (const juce::String& text)
    {
        const auto file = zk::uiScaleFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    }

    // The caller owns the editor and must drop it before the fixture's processor goes, as a local
    // in a test body does. An editor of another type comes back as null.
    std::unique_ptr<zk::ScaledEditor> open()
    {
        return std::unique_ptr<zk::ScaledEditor> (dynamic_cast<zk::ScaledEditor*> (processor.createEditor()));
    }

    // Casts by reference, so an inner window of another type throws std::bad_cast instead of
    // giving null.
    static VexilWindow& window (zk::ScaledEditor& scaled)
    {
        return dynamic_cast<VexilWindow&> (*scaled.inner);
    }

    juce::String savedHome;
    juce::File folder;
    VexilProcessor processor;
};

// A window that resizes itself, standing in for any inner editor.
struct PlainWindow final : juce::AudioProcessorEditor
{
    explicit PlainWindow (juce::AudioProcessor& p)
        : juce::AudioProcessorEditor (p)
    {
        setSize (500, 600);
    }
};
} // namespace

TEST_F (ScaleFileTest, WindowStacksTheEditorAboveTheGraph)
{
    const auto scaled = open();
    ASSERT_NE (scaled, nullptr);
    auto& w = window (*scaled);
    EXPECT_EQ (w.getBounds(), juce::Rectangle<int> (0, 0, 884, 450));
    EXPECT_EQ (w.editor->getBounds(), juce::Rectangle<int> (0, 0, 884, 220));
    // The graph starts where the editor ends: 220 + 230 = 450. The wrapper adds a strip of 26,
    // which makes its own height 476.
    EXPECT_EQ (w.graph.getBounds(), juce::Rectangle<int> (0, 220, 884, 230));
    EXPECT_EQ (w.getIndexOfChildComponent (&w.graph), 1); // above the editor
    EXPECT_EQ (scaled->getWidth(), 884);
    EXPECT_EQ (scaled->getHeight(), 476);
}

TEST_F (ScaleFileTest, EditorIsConfiguredForThisPlugin)
{
    const auto scaled = open();
    auto& editor = *window (*scaled).editor;

    // The meter reads 0 in bypass even while a reduction is still published.
    processor.grDb.store (6.0f);
    EXPECT_FLOAT_EQ (editor.gainReduction(), 6.0f);
    auto* bypass = processor.apvts.getParameter (idOf (Param::bypass));
    bypass->setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (editor.gainReduction(), 0.0f);

    EXPECT_FLOAT_EQ (editor.grTickStep, 3.0f);
    EXPECT_FALSE (editor.grAlertSource);
    EXPECT_FLOAT_EQ (editor.grRange, 18.0f);

    // Orange marks the knob for amt; the other sliders and their labels must differ from it.
    // Controls without a slider are passed over.
    for (auto* control : editor.controls)
    {
        if (control->slider == nullptr)
            continue;
        const bool accent = control->id == idOf (Param::amt);
        EXPECT_EQ (control->slider->findColour (juce::Slider::rotarySliderFillColourId) == zk::kOrange,
                   accent)
            << control->id;
        EXPECT_EQ (control->label.findColour (juce::Label::textColourId) == zk::kOrange, accent)
            << control->id;
    }

    ASSERT_EQ (editor.minis.size(), 1u);
    EXPECT_EQ (editor.minis[0].button->getButtonText(), "AUTO");
    EXPECT_EQ (editor.minis[0].control->id, idOf (Param::rel));
    // Setting the toggle with a synchronous notification acts as a click. If relAuto starts at 1,
    // the state is set to false and the parameter must leave 1. The value of rel is read first to
    // show that it stays put.
    const float rel = processor.apvts.getRawParameterValue (idOf (Param::rel))->load();
    const float relAuto = processor.apvts.getRawParameterValue (idOf (Param::relAuto))->load();
    editor.minis[0].button->setToggleState (relAuto < 0.5f, juce::sendNotificationSync);
    EXPECT_NE (processor.apvts.getRawParameterValue (idOf (Param::relAuto))->load(), relAuto);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (idOf (Param::rel))->load(), rel);
}

TEST_F (ScaleFileTest, SizeButtonTooltipHasAWindowToAppearIn)
{
    const auto scaled = open();
    auto& tooltips = scaled->tooltips;
    // As a child of the wrapper, the tooltip has its bounds in the wrapper's coordinates, so they
    // can be compared with the local bounds directly.
    EXPECT_EQ (tooltips.getParentComponent(), scaled.get());

    tooltips.displayTip (scaled->sizeButton.getScreenBounds().getCentre(), "Window size");
    EXPECT_TRUE (tooltips.isVisible());
    EXPECT_TRUE (scaled->getLocalBounds().contains (tooltips.getBounds()))
        << "drawn outside the host's window";
}

TEST_F (ScaleFileTest, NeonBackdropFollowsTheEnvironment)
{
    unsetenv ("ZK_NEON");
    EXPECT_FALSE (window (*open()).editor->backdropPainter);
    // An empty value still counts: the presence of the variable turns the backdrop on. Each check
    // opens a new window, which lives until the end of its statement.
    setenv ("ZK_NEON", "", 1);
    EXPECT_TRUE (window (*open()).editor->backdropPainter);
    unsetenv ("ZK_NEON");
}

TEST_F (ScaleFileTest, FileContentsChooseTheFactor)
{
    struct Case
    {
        const char* text;
        float scale;
        int width, height;
    };
    // The strip keeps its 26 pixels while the rest scales. At 0.85, 884 gives 751.4, so 751, and
    // 450 gives 382.5, rounded to 382, plus 26 is 408. At 0.75, 337.5 rounds to 338, plus 26 is
    // 364. A number that is not on offer, such as 90, falls back to 1, as does text without a
    // number.
    const Case cases[] = {
        { "85\n", 0.85f, 751, 408 }, { " 85 ", 0.85f, 751, 408 }, { "085", 0.85f, 751, 408 },
        { "85%", 0.85f, 751, 408 },  { "75", 0.75f, 663, 364 },   { "100", 1.0f, 884, 476 },
        { "90", 1.0f, 884, 476 },    { "abc", 1.0f, 884, 476 },   { "", 1.0f, 884, 476 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text).quoted().toStdString());
        writeScaleFile (c.text);
        const auto scaled = open();
        EXPECT_FLOAT_EQ (scaled->scale, c.scale);
        EXPECT_EQ (scaled->getWidth(), c.width);
        EXPECT_EQ (scaled->getHeight(), c.height);
        EXPECT_EQ (scaled->sizeButton.getButtonText(), juce::String (juce::roundToInt (c.scale * 100)) + "%");
    }

    // A missing file gives the same factor as one without a usable number.
    zk::uiScaleFile().deleteFile();
    EXPECT_FLOAT_EQ (open()->scale, 1.0f);
}

TEST_F (ScaleFileTest, ThreeClicksCycleBackAndWriteEachFactor)
{
    const auto scaled = open();
    const auto start = scaled->getBounds();
    const char* written[] = { "85", "75", "100" };
    for (const char* text : written)
    {
        scaled->sizeButton.onClick();
        EXPECT_EQ (zk::uiScaleFile().loadFileAsString(), juce::String (text)); // no line ending
        EXPECT_EQ (scaled->sizeButton.getButtonText(), juce::String (text) + "%");
        EXPECT_EQ (scaled->sizeButton.getRight(), scaled->getWidth() - 6);
    }
    // A full cycle must return to the first size without drift, and each write must reuse the one
    // file rather than leave others beside it.
    EXPECT_EQ (scaled->getBounds(), start);
    EXPECT_EQ (zk::uiScaleFile().getParentDirectory().findChildFiles (juce::File::findFiles, false).size(),
               1);
}

TEST_F (ScaleFileTest, AnUnwritableFolderStillScalesTheOpenWindow)
{
    // A plain file where the folder should be.
    const auto parent = zk::uiScaleFile().getParentDirectory();
    ASSERT_TRUE (parent.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (parent.replaceWithText ("x"));
    const auto scaled = open();
    scaled->sizeButton.onClick();
    EXPECT_FLOAT_EQ (scaled->scale, 0.85f);
    EXPECT_EQ (scaled->getWidth(), 751);
    // The failed write must not turn the file in the folder's place into a folder.
    EXPECT_TRUE (parent.existsAsFile());
}

TEST_F (ScaleFileTest, StripLineAndInnerOriginAtEveryFactor)
{
    const auto scaled = open();
    // Covers 1, 0.85 and 0.75 by clicking at the end of each pass. The inner origin stays at y 26,
    // so the strip has rows 0 to 25 and the last one holds the line.
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (scaled->scale);
        EXPECT_EQ (scaled->getLocalPoint (scaled->inner.get(), juce::Point<int>()), juce::Point<int> (0, 26));
        const auto image = render (*scaled);
        EXPECT_EQ (image.getPixelAt (10, 24), zk::kBg);
        // The line, within the blend's rounding.
        const auto line = image.getPixelAt (10, 25);
        const auto expected = zk::kBg.overlaidWith (zk::kCream.withAlpha ((juce::uint8) 0x0F));
        EXPECT_LE (
            std::abs (line.getRed() - expected.getRed()) + std::abs (line.getBlue() - expected.getBlue()), 2);
        EXPECT_NE (line, zk::kBg);
        scaled->sizeButton.onClick();
    }
}

TEST_F (ScaleFileTest, WrapperFollowsAnInnerWindowThatResizesItself)
{
    struct Case
    {
        const char* text;
        int width, height;
    };
    for (const auto c : { Case { "100", 500, 626 }, Case { "85", 425, 536 }, Case { "75", 375, 476 } })
    {
        SCOPED_TRACE (c.text);
        writeScaleFile (c.text);
        // The wrapper takes ownership of the new window.
        zk::ScaledEditor scaled (processor, new PlainWindow (processor));
        // At 0.85 the height is 600 * 0.85 = 510, plus the strip of 26 is 536.
        EXPECT_EQ (scaled.getWidth(), c.width);
        EXPECT_EQ (scaled.getHeight(), c.height);

        // A resize that starts in the inner window must reach the wrapper: at 0.85, a width of
        // 1000 makes it 850.
        scaled.inner->setSize (1000, 600);
        EXPECT_EQ (scaled.getWidth(), 2 * c.width);
        EXPECT_EQ (scaled.inner->getPosition(), juce::Point<int>());
    }
}
