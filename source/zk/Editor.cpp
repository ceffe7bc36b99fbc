/*
 * Builds the editor in a fixed order: column count, widgets, window size from the grid height they
 * need, then the timer. The controls array filled on the way is what later calls search, so mini
 * toggles can only be added once the constructor has run.
 */
#include "zk/Editor.h"

#include "zk/NeonBackdrop.h"
#include "zk/Palette.h"

namespace zk
{
namespace
{
// Empty cells and reset buttons count too, as they take a column. Nine cells give 6 columns, and
// an empty list gives 1.
int countColumns (const juce::StringArray& controlList)
{
    int n = 0;
    for (const auto& entry : controlList)
        if (!entry.startsWith ("#") && !entry.startsWith ("!"))
            ++n;
    return juce::jlimit (1, 6, n);
}
} // namespace

Editor::Editor (juce::AudioProcessor& processorToEdit, juce::AudioProcessorValueTreeState& parameterState,
                juce::StringArray controlList, juce::String titleText, juce::String subtitleText,
                std::function<float()> gainReductionSource, float gainReductionRange,
                std::function<juce::String()> statusTextSource, int logoOffset, int)
    : juce::AudioProcessorEditor (processorToEdit)
    , state (parameterState)
    , logoOffsetY (logoOffset)
    , title (std::move (titleText))
    , subtitle (std::move (subtitleText))
    , gainReduction (std::move (gainReductionSource))
    , statusText (std::move (statusTextSource))
    , grRange (gainReductionRange)
{
    // Set before any widget is made, so that children take this look as they are added.
    setLookAndFeel (&look);
    columns = countColumns (controlList);
    const int gridHeight = buildControls (controlList);

    // Six plain cells need 126 + 56 = 182 pixels, so the minimum of 220 applies; the width is 6 *
    // 104 + 260 = 884.
    setBounds (getX(), getY(), columns * 104 + 260,
               juce::jmax (220, gridHeight + 56 + (groups.empty() ? 0 : 7)));

    if (neonRequested())
        setNeonBackdrop (false);
    startTimer (33);
}

Editor::~Editor()
{
    // The look is a member and is destroyed before the base component, which must not still refer
    // to it.
    setLookAndFeel (nullptr);
}

void Editor::setLogo (juce::Image image)
{
    logo = std::move (image);
    repaint();
}

Editor::Control* Editor::findControl (const juce::String& id) const
{
    for (auto* c : controls)
        if (c->id == id)
            return c;
    return nullptr;
}

void Editor::addMiniToggle (const juce::String& controlId, const juce::String& parameterId,
                            const juce::String& text)
{
    auto* parameter = state.getParameter (parameterId);
    auto* control = findControl (controlId);
    if (parameter == nullptr || control == nullptr)
        return;

    auto button = std::make_unique<juce::TextButton> (text);
    button->setColour (juce::TextButton::buttonOnColourId, kOrange);
    button->setColour (juce::TextButton::textColourOnId, kBg);
    button->setColour (juce::TextButton::textColourOffId, kCreamDim);

    auto* b = button.get();
    auto attachment = attachButton (
        *b, *parameter, [b] (float value) { b->setToggleState (value > 0.5f, juce::dontSendNotification); });
    MiniRef mini;
    mini.button = std::move (button);
    mini.attachment = std::move (attachment);
    mini.control = control;
    minis.push_back (std::move (mini));
    // The new toggle has no position until this runs, and it must be in minis by then to be
    // placed.
    placeRings();
}
} // namespace zk
