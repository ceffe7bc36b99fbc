// Turns the control list into cells, section headers, groups and the power button.
//
// An entry is a parameter id, or an id with marks, or a layout item:
//   #Title       section header band; the next cell starts a new row
//   !id          the header's power button for id (takes no column)
//   _            an empty cell
//   *Text:a,b    a button "Text" that resets parameters a and b to their defaults
//   [id  id]     opens / closes a group panel around the cells between
//   =id          a choice as a combo box
//   ~id          a two-way switch lit on its first choice; a three-way choice as one button
//   |id          a vertical fader; its row grows to 210 pixels
//   ?id          a knob that ignores the mouse until clicked once
//   id>other     a knob whose text box is a button switching the parameter other
// At most one of = ~ | ? leads an id, after any "[".
#include "zk/Editor.h"

#include "zk/Palette.h"

namespace zk
{
namespace
{
// The editor's constructor multiplies its column count by the same 104, so the two must change
// together. The row height leaves 4 pixels below a normal cell of 122.
constexpr int columnWidth = 104;
constexpr int rowHeight = 126;

// Next choice index of a three-state button, indexed by the current one.
constexpr float nextOff[] = { 2.0f, 0.0f, 1.0f };
// The table above steps 0, 2, 1, 0 and serves parameters with an "Off" choice; this one steps 0,
// 1, 2, 0 for the rest.
constexpr float nextSeq[] = { 1.0f, 2.0f, 0.0f };

struct CellEntry
{
    bool opensGroup = false;
    bool closesGroup = false;
    juce::juce_wchar mark = 0; // one of = ~ | ? or 0
    juce::String id;
    juce::String suffixId; // after ">": the override button's parameter
};

// Strips the entry from the outside in: brackets, then one mark, then the split at ">". "[?a>b]"
// gives both group flags, mark '?', id "a" and suffixId "b"; without a ">" the whole rest is the
// id and suffixId stays empty.
CellEntry parseCellEntry (const juce::String& entry)
{
    CellEntry cell;
    auto rest = entry;
    if (rest.startsWith ("["))
    {
        cell.opensGroup = true;
        rest = rest.substring (1);
    }
    if (entry.endsWith ("]"))
    {
        cell.closesGroup = true;
        rest = rest.dropLastCharacters (1);
    }
    // Looks at the first character only, so the "[" must be gone by now. A second mark would stay
    // in the id.
    if (rest.isNotEmpty() && juce::String ("=~|?").containsChar (rest[0]))
    {
        cell.mark = rest[0];
        rest = rest.substring (1);
    }
    cell.id = rest.upToFirstOccurrenceOf (">", false, false);
    cell.suffixId = rest.fromFirstOccurrenceOf (">", false, false);
    return cell;
}

// Buttons write whole units: 1 while the parameter is off, else 0.
void toggle (juce::ParameterAttachment& attachment, const juce::RangedAudioParameter& parameter)
{
    // getValue() is normalised while the attachment takes the parameter's own units; the two agree
    // for a range of 0 to 1, such as a switch or a two-way choice.
    attachment.setValueAsCompleteGesture (parameter.getValue() <= 0.5f ? 1.0f : 0.0f);
}

int choiceIndex (float value)
{
    // The clamp keeps the result within the three entries of the step tables: 1.6 gives 2, and so
    // does 3.0.
    return juce::jlimit (0, 2, juce::roundToInt (value));
}
} // namespace

// Walks the list once with a cursor of column and rowTop and returns the height of the grid. The
// member columns must be set before, as it decides where rows wrap. With 6 columns, a seventh
// plain cell lands at x 0, y 126, and the result is 252.
int Editor::buildControls (const juce::StringArray& controlList)
{
    int column = 0;
    int rowTop = 0;
    int currentRowHeight = rowHeight;

    // Moves down by the height of the row just ended, then goes back to the normal height so that
    // one fader row does not stretch the next.
    const auto closeRow = [&]
    {
        column = 0;
        rowTop += currentRowHeight;
        currentRowHeight = rowHeight;
    };
    const auto advance = [&]
    {
        if (++column >= columns)
            closeRow();
    };

    for (const auto& entry : controlList)
    {
        if (entry.startsWith ("#"))
        {
            // A full row has already closed itself, so only a partly filled one is closed here;
            // otherwise a blank row would appear above the header.
            if (column > 0)
                closeRow();
            // Only a header at the very top goes without the gap. After one full row of 126, the
            // band sits at 136 and its first cells at 166.
            if (!sections.empty() || rowTop != 0)
                rowTop += 10;
            sections.push_back ({ entry.substring (1), rowTop });
            rowTop += 30;
        }
        else if (entry.startsWith ("!"))
        {
            addPowerButton (entry.substring (1));
        }
        else if (entry == "_")
        {
            advance();
        }
        else
        {
            // The cell joins the array before it is built, because buildParameterCell looks up its
            // index there. Each cell is its own heap object, so pointers held by callbacks survive
            // the array's growth.
            auto& cell = *controls.add (std::make_unique<Control>());
            cell.x = column * columnWidth;
            cell.y = rowTop;
            if (entry.startsWith ("*"))
                buildResetCell (cell, entry);
            else if (buildParameterCell (cell, entry))
                currentRowHeight = 210;
            // Must follow the height change above: a fader in the last column closes its row right
            // here, and the row has to be 210 pixels tall by then.
            advance();
        }
    }

    // Counts a last row that is not full; a full one is already in rowTop.
    if (column > 0)
        rowTop += currentRowHeight;
    return rowTop;
}

// Records the cell's place in a group, then picks the widget from the parameter's type: a choice
// becomes a combo box or button, anything else a slider. The result depends on the "|" mark alone,
// so the row grows even if no fader is made.
bool Editor::buildParameterCell (Control& cell, const juce::String& entry)
{
    const auto parsed = parseCellEntry (entry);
    const int index = controls.indexOf (&cell);
    if (parsed.opensGroup)
    {
        groupOpen = true;
        // The range starts as this one cell, and each later parameter cell moves its end: a group
        // over cells 2 to 4 goes from (2, 2) to (2, 4).
        groups.emplace_back (index, index);
    }
    cell.id = parsed.id;
    const bool fader = parsed.mark == '|';
    if (fader)
        cell.height = 206;
    if (groupOpen)
    {
        cell.grouped = true;
        groups.back().second = index;
    }
    // Cleared after the cell has been added, so the cell carrying the "]" still belongs to the
    // group.
    if (parsed.closesGroup)
        groupOpen = false;

    // A list naming a parameter the state lacks keeps its grid place but shows nothing.
    auto* parameter = state.getParameter (cell.id);
    if (parameter == nullptr)
        return fader;

    cell.label.setText (parameter->getName (64), juce::dontSendNotification);
    cell.label.setJustificationType (juce::Justification::centred);
    cell.label.setFont (juce::FontOptions (13.0f));
    addAndMakeVisible (cell.label);

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        const int n = choice->choices.size();
        // Two choices make a switch and three with "~" a cycling button. Everything else becomes a
        // combo box, including three choices without "~" and five with it.
        if (parsed.mark == '=' || (n != 2 && !(n == 3 && parsed.mark == '~')))
        {
            cell.combo = std::make_unique<juce::ComboBox>();
            cell.combo->addItemList (choice->getAllValueStrings(), 1);
            addAndMakeVisible (*cell.combo);
            // The items must be in the box first, since the attachment selects the current choice
            // as it is constructed.
            cell.comboAttachment = std::make_unique<ComboBoxAttachment> (state, cell.id, *cell.combo);
        }
        else if (n == 2)
        {
            addToggle (cell, *choice, parsed.mark == '~');
        }
        else
        {
            addThreeState (cell, *choice);
        }
        return fader;
    }

    const bool hasOverride = parsed.suffixId.isNotEmpty();
    cell.slider = std::make_unique<juce::Slider> (fader ? juce::Slider::LinearVertical
                                                        : juce::Slider::RotaryHorizontalVerticalDrag,
                                                  juce::Slider::TextBoxBelow);
    // Added before its text box is styled, so the box is made by the editor's look.
    addAndMakeVisible (*cell.slider);
    // With an override, the button takes the place of the text box and shows the knob's value
    // itself.
    cell.slider->setTextBoxStyle (hasOverride ? juce::Slider::NoTextBox : juce::Slider::TextBoxBelow, false,
                                  76, 18);
    if (fader)
    {
        cell.slider->setColour (juce::Slider::trackColourId, kCyan);
        cell.slider->setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF3A3F4D));
        cell.slider->setColour (juce::Slider::thumbColourId, kCream);
    }
    // The attachment gives the slider its range and its value-to-text conversion, which the
    // override button below needs for its first text.
    cell.sliderAttachment = std::make_unique<SliderAttachment> (state, cell.id, *cell.slider);

    if (parsed.mark == '?')
    {
        // Inert until the editor sees a click on it, so a stray drag cannot move it.
        cell.dimmed = true;
        cell.slider->setAlpha (0.38f);
        cell.label.setAlpha (0.55f);
        cell.slider->setInterceptsMouseClicks (false, false);
    }
    if (hasOverride)
        if (auto* suffix = state.getParameter (parsed.suffixId))
            addOverrideButton (cell, *suffix);
    return fader;
}

void Editor::buildResetCell (Control& cell, const juce::String& entry)
{
    const auto body = entry.substring (1);
    // For "*Reset:a, b" this yields "a" and " b"; the space is trimmed at the lookup. The list is
    // copied into the click handler, which looks each id up when clicked and skips unknown ones.
    auto ids = juce::StringArray::fromTokens (body.fromFirstOccurrenceOf (":", false, false), ",", {});

    cell.button = std::make_unique<juce::TextButton> (body.upToFirstOccurrenceOf (":", false, false));
    cell.button->onClick = [this, ids]
    {
        for (const auto& id : ids)
            if (auto* parameter = state.getParameter (id.trim()))
            {
                // The begin and end calls let the host record each reset as one complete change.
                // The default is normalised, as the setter expects.
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
                parameter->endChangeGesture();
            }
    };
    addAndMakeVisible (*cell.button);
}

void Editor::addPowerButton (const juce::String& parameterId)
{
    auto* parameter = state.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    // A second "!" entry replaces the first. The old attachment goes before the button because its
    // callback holds a plain pointer to that button.
    powerAttachment.reset();
    powerButton = std::make_unique<juce::TextButton> ("BYPASS");
    powerButton->getProperties().set ("zkFlat", true);
    powerButton->getProperties().set ("zkPower", true);
    powerButton->setColour (juce::TextButton::buttonOnColourId, kBlue);
    powerButton->setColour (juce::TextButton::textColourOnId, juce::Colours::white);

    auto* button = powerButton.get();
    powerAttachment = attachButton (*button, *parameter,
                                    [button] (float value)
                                    { button->setToggleState (value > 0.5f, juce::dontSendNotification); });
}

void Editor::addToggle (Control& cell, juce::AudioParameterChoice& parameter, bool inverted)
{
    cell.button = std::make_unique<juce::TextButton>();
    auto* button = cell.button.get();
    auto* choices = &parameter.choices;
    cell.buttonAttachment =
        attachButton (*button, parameter,
                      [button, choices, inverted] (float value)
                      {
                          const int index = value > 0.5f ? 1 : 0;
                          button->setButtonText ((*choices)[index]);
                          // Lit on the second choice, or on the first when inverted: index 0 with
                          // "~" gives false != true, so the button lights.
                          button->setToggleState ((index == 1) != inverted, juce::dontSendNotification);
                      });
}

void Editor::addThreeState (Control& cell, juce::AudioParameterChoice& parameter)
{
    // An "Off" choice changes both the click order and the colours. For Off, A, B the clicks go
    // from unlit Off to orange B, then cyan A, then Off; without "Off" the button is always lit in
    // cyan.
    const bool hasOff = parameter.choices.contains ("Off");
    cell.button = std::make_unique<juce::TextButton>();
    auto* button = cell.button.get();
    auto* choices = &parameter.choices;
    juce::RangedAudioParameter* p = &parameter;
    cell.buttonAttachment = attachButton (
        *button, parameter,
        [button, choices, hasOff] (float value)
        {
            const int index = choiceIndex (value);
            button->setButtonText ((*choices)[index]);
            button->setColour (juce::TextButton::buttonOnColourId, index == 2 && hasOff ? kOrange : kCyan);
            button->setToggleState ((*choices)[index] != "Off", juce::dontSendNotification);
            button->repaint();
        },
        [p, hasOff] (juce::ParameterAttachment& attachment)
        {
            // The normalised value is turned back into an index first: 0.5 of three choices is
            // index 1. The tables hold plain indices because the attachment takes those.
            const int index = choiceIndex (p->convertFrom0to1 (p->getValue()));
            attachment.setValueAsCompleteGesture (hasOff ? nextOff[index] : nextSeq[index]);
        });
}

std::unique_ptr<juce::ParameterAttachment>
Editor::attachButton (juce::Button& button, juce::RangedAudioParameter& parameter,
                      std::function<void (float)> show,
                      std::function<void (juce::ParameterAttachment&)> click)
{
    auto attachment = std::make_unique<juce::ParameterAttachment> (parameter, std::move (show));
    // The click handler keeps this plain pointer, which stays valid when the owner is moved. The
    // caller must keep the returned attachment for as long as the button can be clicked.
    auto* a = attachment.get();
    auto* p = &parameter;
    if (click)
        button.onClick = [a, click = std::move (click)] { click (*a); };
    else
        button.onClick = [a, p] { toggle (*a, *p); };
    // Runs show once with the current value, so the button has its text and state before it
    // appears.
    attachment->sendInitialUpdate();
    addAndMakeVisible (button);
    return attachment;
}

void Editor::addOverrideButton (Control& cell, juce::RangedAudioParameter& suffix)
{
    cell.hasSuffixButton = true;
    cell.suffixParameter = &suffix;
    cell.button = std::make_unique<juce::TextButton>();
    cell.button->setColour (juce::TextButton::buttonOnColourId, kBlue);
    cell.button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    auto onText = juce::String ("BYPASS");
    // A choice parameter names the button after its second choice in capitals, so Off and Auto
    // give "AUTO"; other parameters keep "BYPASS".
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&suffix);
        choice && choice->choices.size() >= 2)
        onText = choice->choices[1].toUpperCase();
    if (onText == "OFF")
    {
        cell.button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF3A4050));
        cell.button->setColour (juce::TextButton::textColourOnId, kCreamText);
    }

    auto* c = &cell;
    cell.buttonAttachment = std::make_unique<juce::ParameterAttachment> (suffix, [this, c, onText] (float)
                                                                         { refreshOverride (*c, onText); });
    // The button shows the knob's value, so it must follow the knob as well as the override
    // parameter.
    cell.slider->onValueChange = [this, c, onText] { refreshOverride (*c, onText); };
    auto* attachment = cell.buttonAttachment.get();
    cell.button->onClick = [attachment, &suffix] { toggle (*attachment, suffix); };
    addAndMakeVisible (*cell.button);
    // This attachment is sent no initial update, so the first text and state are set here.
    refreshOverride (cell, onText);
}

void Editor::refreshOverride (Control& cell, const juce::String& onText)
{
    const bool overridden = cell.suffixParameter->getValue() > 0.5f;
    const auto text = overridden ? onText : cell.slider->getTextFromValue (cell.slider->getValue());
    if (text != cell.button->getButtonText())
        cell.button->setButtonText (text);
    cell.button->setToggleState (overridden, juce::dontSendNotification);
    cell.slider->setAlpha (overridden ? 0.35f : 1.0f);
    // While overridden, the knob ignores the mouse but the button stays clickable, so the user can
    // switch back.
    cell.slider->setInterceptsMouseClicks (!overridden, !overridden);
}
} // namespace zk
