#pragma once

#include "zk/Look.h"
#include "zk/Ring.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace zk
{
// A parameter-driven plug-in editor: it builds its widgets from a control list
// (parameter ids with a small mark-up), lays them out in a grid under a header
// with logo, title and latency, shows a gain-reduction meter at the right edge and
// refreshes everything computed on a 33 ms timer. Optional displays (meters, knob
// overlays, rings, status buttons) pull their data from std::function sources that
// the embedding code appends after construction; they are only read on the
// message thread.
class Editor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    // One grid cell; its widgets are children of the editor itself.
    struct Control
    {
        int x = 0; // grid coordinates, offset by the left column and header when laid out
        int y = 0;
        int height = 122;
        juce::String id;     // parameter id without marks; empty for a reset button
        bool dimmed = false; // "?" knob not yet unlocked by a click
        bool grouped = false;
        juce::RangedAudioParameter* suffixParameter = nullptr; // of a ">" override button
        juce::Label label;
        std::unique_ptr<juce::Slider> slider;
        std::unique_ptr<juce::ComboBox> combo;
        std::unique_ptr<juce::TextButton> button;
        std::unique_ptr<juce::ParameterAttachment> buttonAttachment;
        bool hasSuffixButton = false;
        std::unique_ptr<SliderAttachment> sliderAttachment;
        std::unique_ptr<ComboBoxAttachment> comboAttachment;
    };

    struct Section
    {
        juce::String title;
        int y = 0; // grid y of its 30-pixel header band
    };

    struct MiniRef
    {
        std::unique_ptr<juce::TextButton> button;
        std::unique_ptr<juce::ParameterAttachment> attachment;
        Control* control = nullptr; // the cell beside whose label it sits
        juce::String measuredText;  // the label text measuredWidth is the width of
        juce::Font measuredFont { juce::FontOptions() };
        int measuredWidth = 0;
    };

    struct RingRef
    {
        std::unique_ptr<Ring> ring;
        Control* control = nullptr;
    };

    struct EnableWhen
    {
        juce::String id;
        std::function<bool()> when;
        int last = -1; // state last applied; -1 until the first tick
    };

    // Button text from status(); a leading "!" makes the button blink orange.
    struct ButtonStatus
    {
        juce::String id;
        std::function<juce::String()> status;
        bool lastAlert = false;
        bool lastPhase = false;
        bool saved = false;
        juce::Colour savedButtonColour;
        juce::Colour savedTextOffColour;
    };

    struct KnobMeter
    {
        juce::String id;
        std::function<float()> source;
        float scale = 1.0f;
        float level = 0.0f;
    };

    struct KnobLevel
    {
        juce::String id;
        std::function<float()> source; // 0..1 of the knob's travel
        float level = 0.0f;
    };

    struct KnobThreshold
    {
        juce::String id;
        std::function<float()> source; // in the knob's own units
        float level = 0.0f;
    };

    struct Meter
    {
        juce::String label;
        std::function<float()> value;
        float minimum = 0.0f;
        float maximum = 1.0f;
        std::function<juce::String()> caption; // "top\nbottom" or just the top text
        std::function<float()> marker;
        std::function<void (float)> setValue; // makes the meter draggable
        std::function<void (bool)> gesture;   // true on press, false on release
        bool bipolar = false;
        std::function<float()> threshold;
        juce::String thresholdText;
        std::function<bool()> alert;
        float tickStep = 0.0f;
        bool fromTop = false;
        juce::Rectangle<int> bounds;
    };

    // gainReduction: dB of reduction now, positive; must be set. statusText may be
    // empty; otherwise "top\nbottom" replaces the meter's read-out and caption.
    Editor (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
            juce::StringArray controlList, juce::String title, juce::String subtitle,
            std::function<float()> gainReduction, float grRange, std::function<juce::String()> statusText,
            int logoOffsetY, int);
    ~Editor() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Moves rings around their knobs and mini toggles beside their labels' text.
    void placeRings();
    // The first cell for the parameter id, or nullptr.
    Control* findControl (const juce::String& id) const;
    // A small toggle for parameterId beside the label of the cell controlId;
    // nothing when either does not exist.
    void addMiniToggle (const juce::String& controlId, const juce::String& parameterId,
                        const juce::String& text);

    // The program's logo, drawn in the header; the framework carries none of its own.
    void setLogo (juce::Image image);

    // Installs a fresh neon backdrop (nothing carried over from an old one) and repaints.
    void setNeonBackdrop (bool opaque);

    // Painted behind everything when set; the local bounds are passed in.
    std::function<void (juce::Graphics&, juce::Rectangle<int>)> backdropPainter;

private:
    Look look; // before every component, so it outlives them

public:
    juce::AudioProcessorValueTreeState& state;
    juce::OwnedArray<Control> controls; // list order; only grows, so Control* stay valid
    std::vector<RingRef> rings;
    std::vector<MiniRef> minis;
    std::unique_ptr<juce::TextButton> powerButton;
    std::unique_ptr<juce::Component> headerExtra;
    std::unique_ptr<juce::ParameterAttachment> powerAttachment;

    // While true the control area shows the overlay instead of rings, sections,
    // groups and mini toggles, and presses go to overlayMouse first.
    bool overlayActive = false;
    juce::Rectangle<int> overlayArea;
    std::function<void (juce::Graphics&, juce::Rectangle<int>)> overlayPainter;
    // Phase 0 press, 1 drag, 2 release; returning true on a press takes the gesture.
    std::function<bool (const juce::MouseEvent&, int)> overlayMouse;
    bool overlayHasMouse = false;

    juce::Image logo;
    int logoOffsetY = 0;
    int shownLatency = -1; // samples last drawn in the header
    juce::String title;
    juce::String subtitle; // default caption under the gain-reduction meter
    std::function<float()> gainReduction;
    std::function<juce::String()> statusText;
    float grRange = 18.0f;
    float grLevel = 0.0f; // smoothed value on display
    juce::Rectangle<int> grMeterBounds;
    bool grMeterHidden = false;
    std::vector<Meter> meters;
    std::vector<KnobMeter> knobMeters;
    std::vector<EnableWhen> enableWhens;
    std::vector<std::pair<juce::String, std::function<juce::String()>>> labelSources;
    std::vector<KnobLevel> knobLevels;
    std::vector<KnobThreshold> knobThresholds;
    std::vector<ButtonStatus> buttonStatuses;
    // When set the meter is centre-zero with this scale and follows the source unsmoothed.
    std::function<float()> grScaleSource;
    bool grInverted = false; // bar stands on the bottom instead of hanging from the top
    std::vector<std::pair<juce::String, int>> comboWidening; // extra width to the left per control id
    float grTickStep = 0.0f;                                 // dB between ticks; 0 draws none
    std::function<float()> grAlertSource;
    int dragMeter = -1;
    int columns = 4;
    std::vector<Section> sections;
    std::vector<std::pair<int, int>> groups; // (first, last) indices into controls
    bool groupOpen = false;

private:
    int buildControls (const juce::StringArray& controlList);
    // Returns whether the cell is a fader, which makes its row taller.
    bool buildParameterCell (Control& cell, const juce::String& entry);
    void buildResetCell (Control& cell, const juce::String& entry);
    // Shows the parameter on button through show, sends its clicks to click (by
    // default a switch between 0 and 1 as one gesture) and makes it visible.
    std::unique_ptr<juce::ParameterAttachment>
    attachButton (juce::Button& button, juce::RangedAudioParameter& parameter,
                  std::function<void (float)> show,
                  std::function<void (juce::ParameterAttachment&)> click = {});
    void addPowerButton (const juce::String& parameterId);
    void addToggle (Control& control, juce::AudioParameterChoice& parameter, bool inverted);
    void addThreeState (Control& control, juce::AudioParameterChoice& parameter);
    void addOverrideButton (Control& control, juce::RangedAudioParameter& suffix);
    void refreshOverride (Control& control, const juce::String& onText);

    void paintHeader (juce::Graphics& g);
    void paintSections (juce::Graphics& g);
    void paintGroups (juce::Graphics& g);
    void paintGainReductionMeter (juce::Graphics& g);
    void paintMeter (juce::Graphics& g, const Meter& meter);

    // What the gain-reduction meter shows beyond its fixed settings.
    struct MeterShown
    {
        float level = std::numeric_limits<float>::quiet_NaN(); // nothing requested yet
        float scale = 0.0f, alert = 0.0f;
        juce::String status;

        bool same (const MeterShown& other) const;
    };
    MeterShown gainReductionShown() const;
    MeterShown requestedMeter; // as of the last refresh, which asked for any repaint it needed

    void applyEnableConditions();
    void applyLabelSources();
    void refreshRings();
    void applyButtonStatuses();
    void refreshGainReduction();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace zk
