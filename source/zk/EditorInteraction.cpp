// Mouse handling on the editor's own surface and the 33 ms refresh.
#include "zk/Editor.h"

#include "zk/Palette.h"

#include <functional>

namespace zk
{
namespace
{
// Grown beyond the bar so a thin meter is easy to grab.
bool hitsMeter (const Editor::Meter& meter, juce::Point<int> p)
{
    // The zone is half-open: a 22 px wide bar at x = 100 accepts x from 84 to 137. A bar of zero
    // height still offers a strip 16 px tall.
    const auto& b = meter.bounds;
    return p.x >= b.getX() - 16 && p.y >= b.getY() - 8 &&
           p.x < b.getX() + juce::jmax (b.getWidth(), -32) + 16 &&
           p.y < b.getY() + juce::jmax (b.getHeight(), -16) + 8;
}

juce::Point<int> positionIn (const juce::MouseEvent& e, juce::Component& component)
{
    // Event coordinates belong to the component that received the event. Converting them first
    // makes them comparable with child bounds and meter bounds, which are both in the editor's own
    // coordinates.
    return e.getEventRelativeTo (&component).getPosition();
}
} // namespace

void Editor::mouseMove (const juce::MouseEvent& e)
{
    // Uses the same test as mouseDown(), setValue plus hitsMeter(), so the resize cursor appears
    // just where a press could start a meter drag. Read-only meters keep the normal cursor.
    const auto p = positionIn (e, *this);
    const bool overMeter = std::any_of (meters.begin(), meters.end(),
                                        [p] (const Meter& m) { return m.setValue && hitsMeter (m, p); });
    setMouseCursor (overMeter ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void Editor::mouseDown (const juce::MouseEvent& e)
{
    // Forgets any earlier drag first, because several paths below return early and mouseDrag()
    // would otherwise go on moving the old meter.
    dragMeter = -1;
    // The overlay gets first refusal. Its second argument is the phase: 0 press, 1 drag, 2
    // release. Returning true claims the whole gesture; returning false lets the press fall
    // through to the knobs and meters.
    if (overlayActive && overlayMouse && overlayMouse (e, 0))
    {
        overlayHasMouse = true;
        repaint();
        return;
    }

    const auto p = positionIn (e, *this);
    for (auto* k : controls)
    {
        if (k->slider == nullptr || !k->slider->getBounds().contains (p))
            continue;
        if (k->dimmed)
        {
            // Unlocks without moving it; from now on the knob takes presses itself.
            k->dimmed = false;
            k->slider->setAlpha (1.0f);
            k->label.setAlpha (1.0f);
            k->slider->setInterceptsMouseClicks (true, true);
            return;
        }
        // An override counts as on above 0.5. The press then only switches it off, as one complete
        // parameter gesture, and returns before any meter can react.
        if (k->suffixParameter != nullptr && k->suffixParameter->getValue() > 0.5f)
        {
            k->buttonAttachment->setValueAsCompleteGesture (0.0f);
            return;
        }
    }

    // There is no break, so where the enlarged zones of two narrow meters overlap, the later one
    // wins.
    for (int i = 0; i < (int) meters.size(); ++i)
        if (meters[(size_t) i].setValue && hitsMeter (meters[(size_t) i], p))
            dragMeter = i;

    if (dragMeter >= 0)
    {
        // The gesture must open before the first value is sent; mouseUp() closes it. Meters
        // without a gesture callback are still draggable.
        if (auto& gesture = meters[(size_t) dragMeter].gesture)
            gesture (true);
        // Applies the press position at once, so a click without movement already sets the value.
        mouseDrag (e);
    }
}

void Editor::mouseDrag (const juce::MouseEvent& e)
{
    if (overlayHasMouse)
    {
        overlayMouse (e, 1);
        repaint();
    }
    else if (dragMeter >= 0)
    {
        // The bar's bottom edge is the minimum and its top edge the maximum.
        auto& meter = meters[(size_t) dragMeter];
        const auto& b = meter.bounds;
        // With the bottom edge at 300, height 200 and the pointer at y = 250, f is 50 / 200 =
        // 0.25; a range of -60 to 0 then gives -45. Dragging past either end holds the limit, and
        // the divisor of at least 1 covers a collapsed bar.
        const float f = juce::jlimit (0.0f, 1.0f,
                                      (float) (b.getBottom() - positionIn (e, *this).y) /
                                          (float) juce::jmax (b.getHeight(), 1));
        meter.setValue (meter.minimum + (meter.maximum - meter.minimum) * f);
        repaint();
    }
}

void Editor::mouseUp (const juce::MouseEvent& e)
{
    if (overlayHasMouse)
    {
        // The overlay hears the release before its claim is dropped. No meter gesture needs
        // closing here, since dragMeter stayed -1 when the overlay took the press.
        overlayMouse (e, 2);
        overlayHasMouse = false;
        repaint();
        return;
    }
    if (dragMeter >= 0)
        if (auto& gesture = meters[(size_t) dragMeter].gesture)
            gesture (false);
    dragMeter = -1;
}

void Editor::timerCallback()
{
    // paint() records what it shows, so one header repaint follows each change.
    if (processor.getLatencySamples() != shownLatency && !getLocalBounds().isEmpty())
        repaint (0, 0, getWidth(), juce::jmin (getHeight(), 48));

    // Runs every tick because label text and overlay state can change without a resize. Text set
    // by applyLabelSources() below is therefore measured on the next tick.
    placeRings();
    applyEnableConditions();
    applyLabelSources();
    refreshRings();
    applyButtonStatuses();
    refreshGainReduction();

    if (meters.empty() && knobMeters.empty() && knobLevels.empty() && knobThresholds.empty())
    {
        // Only the meter moves on its own: repainted when what it shows changes.
        const auto now = gainReductionShown();
        if (!now.same (requestedMeter))
        {
            const auto& b = grMeterBounds;
            // The margins cover what is drawn outside the bar: readouts reach 24 px sideways and
            // 18 px above and below, and tick labels start 25 px to the left.
            repaint (b.getX() - 30, b.getY() - 22, juce::jmax (b.getWidth() + 60, 0),
                     juce::jmax (b.getHeight() + 44, 0));
        }
        requestedMeter = now;
    }
    else
    {
        // The knob overlays advance their smoothing as they paint.
        repaint();
    }
}

// Reads the smoothed grLevel, so refreshGainReduction() has to run first in the tick. Absent
// sources count as zero or empty text, and the alert is ignored without ticks because the painter
// draws it only alongside them.
Editor::MeterShown Editor::gainReductionShown() const
{
    MeterShown now;
    now.level = grLevel;
    now.scale = grScaleSource ? grScaleSource() : 0.0f;
    now.alert = grAlertSource && grTickStep > 0.0f ? grAlertSource() : 0.0f;
    now.status = statusText ? statusText() : juce::String();
    return now;
}

bool Editor::MeterShown::same (const MeterShown& other) const
{
    const std::equal_to<float> equal;
    return equal (level, other.level) && equal (scale, other.scale) && equal (alert, other.alert) &&
           status == other.status;
}

void Editor::applyEnableConditions()
{
    for (auto& record : enableWhens)
    {
        const bool enabled = record.when();
        // Acts only when the condition flips, so other code's changes to these controls are not
        // overwritten on each tick.
        if ((int) enabled == record.last)
            continue;
        record.last = (int) enabled;
        for (auto* k : controls)
        {
            if (k->id != record.id || k->slider == nullptr)
                continue;
            const float alpha = enabled ? 1.0f : 0.30f;
            k->slider->setEnabled (enabled);
            k->slider->setAlpha (alpha);
            k->label.setAlpha (enabled ? 1.0f : 0.45f);
            if (k->button != nullptr)
            {
                k->button->setEnabled (enabled);
                k->button->setAlpha (alpha);
            }
        }
    }
}

void Editor::applyLabelSources()
{
    for (const auto& [id, source] : labelSources)
        for (auto* k : controls)
            if (k->id == id)
                if (const auto text = source(); text != k->label.getText())
                    k->label.setText (text, juce::dontSendNotification);
}

void Editor::refreshRings()
{
    for (auto& ref : rings)
    {
        auto& ring = *ref.ring;
        const float v = juce::jlimit (0.0f, 1.0f, ring.source() / ring.fullScale);
        // Rises at once and decays by a fifth of the remaining distance: from 1.0 with a silent
        // source it goes to 0.8, then 0.64. fullScale is a divisor and must not be zero.
        const float level = ring.level < v ? v : 0.8f * ring.level + 0.2f * v;
        if (std::equal_to<float>() (level, ring.level))
            continue;
        ring.level = level;
        ring.repaint();
    }
}

void Editor::applyButtonStatuses()
{
    // 1.25 Hz blink: 400 ms per phase.
    const bool phase = (juce::Time::getMillisecondCounter() / 400) % 2 == 1;
    for (auto& record : buttonStatuses)
        for (auto* k : controls)
        {
            if (k->id != record.id || k->button == nullptr)
                continue;
            auto& button = *k->button;
            // A leading "!" raises the alert and the rest is the caption: "!HOT" blinks and reads
            // HOT. A bare "!" blinks with the caption left as it is.
            auto s = record.status();
            const bool alert = s.startsWith ("!");
            if (alert)
                s = s.substring (1);
            if (s.isNotEmpty() && s != button.getButtonText())
                button.setButtonText (s);

            juce::Colour colour;
            // Colours change only when an alert starts, its blink phase flips or it ends; in
            // between the button is left alone.
            if (alert && (alert != record.lastAlert || phase != record.lastPhase))
                colour = juce::Colour (0.08156028f, 0.7372549f, phase ? 0.45f : 1.0f, (juce::uint8) 255);
            else if (!alert && record.lastAlert)
                colour = kCyan;
            else
                continue;

            // The normal colours are read once, before the first overwrite, so that ending the
            // alert can put them back.
            if (!record.saved)
            {
                record.savedButtonColour = button.findColour (juce::TextButton::buttonColourId);
                record.savedTextOffColour = button.findColour (juce::TextButton::textColourOffId);
                record.saved = true;
            }
            record.lastAlert = alert;
            record.lastPhase = phase;
            button.setColour (juce::TextButton::buttonOnColourId, colour);
            button.setColour (juce::TextButton::buttonColourId, alert ? colour : record.savedButtonColour);
            button.setColour (juce::TextButton::textColourOffId,
                              alert ? button.findColour (juce::TextButton::textColourOnId)
                                    : record.savedTextOffColour);
            button.repaint();
        }
}

void Editor::refreshGainReduction()
{
    // With a scale source the reading is signed and shown unsmoothed. The other path floors it at
    // zero, which would lose the negative half.
    if (grScaleSource)
    {
        grLevel = gainReduction();
        return;
    }
    // Rises at once, falls by a fifth of the distance per tick.
    const float v = juce::jmax (gainReduction(), 0.0f);
    grLevel = grLevel < v ? v : 0.8f * grLevel + 0.2f * v;
}
} // namespace zk
