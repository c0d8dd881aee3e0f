#pragma once

#include "framework/ui/widgets/ComponentOptions.h"
#include "framework/ui/widgets/SettableHitArea.h"

namespace kp
{
/** The framework's slider for parameter controls, configured in one step: a fine-drag
    modifier that makes dragging ten times finer, a modifier click that returns to a reset
    value, snap zones that pull values onto one value unless a bypass modifier is held, an
    optional hidden and unbounded pointer while dragging that can come back to where the
    drag began, an inverted value direction and a settable hit area.

    Modifier sets are juce::ModifierKeys flags written with JUCE's named constants; on Linux
    commandModifier is ctrl. Message thread only; nothing on the drag path allocates.
*/
class ProSlider : public juce::Slider, public SettableHitArea
{
public:
    /** How much finer a drag with the fine-drag modifiers is. */
    static constexpr int fineDragFactor = 10;

    struct Options
    {
        double minimum = 0.0, maximum = 1.0, interval = 0.0;
        SliderStyle sliderStyle = LinearHorizontal;
        IncDecButtonMode incDecButtonsMode = incDecButtonsNotDraggable;
        bool hideCursorWhileDragging = false;
        bool restoreMousePosition = false; ///< with hideCursorWhileDragging only
        bool snapsToMousePosition = true;
        bool inverted = false;
        int resetModifiers = 0;      ///< keyboard modifiers a reset click must carry, exactly
        int snapBypassModifiers = 0; ///< any of them held while dragging suspends snapping
        int fineDragModifiers = 0;   ///< any of them held makes dragging finer
        int dragSensitivity = 0;     ///< pixels for the whole range; 0 or less keeps JUCE's
        TextEntryBoxPosition textBoxPosition = TextBoxLeft;
        bool textBoxReadOnly = false;
        int textBoxWidth = 80, textBoxHeight = 20;
        juce::LookAndFeel* lookAndFeel = nullptr; ///< not owned; null keeps the inherited one
        ColourMap colours;
        juce::NamedValueSet properties;
    };

    ProSlider(const juce::String& name, const Options&);

    /** Values in the zone snap to snapValue; the ends belong to it only when included. Zones
        are searched in the order they were added; the first that holds the value wins. */
    void addSnapZone(double snapValue, double zoneStart, double zoneEnd, bool includeStart,
                     bool includeEnd);

    /** Sets the value a reset click returns to, and enables the reset. */
    void setResetValue(double);
    void setResetEnabled(bool);
    double getResetValue() const { return resetValue; }
    bool isResetEnabled() const { return resetEnabled; }

    /** Pixels of drag for the whole range without the fine-drag modifiers. */
    int getDragSensitivity() const { return dragSensitivity; }

    bool hitTest(int x, int y) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void startedDragging() override;
    void stoppedDragging() override;
    double proportionOfLengthToValue(double proportion) override;
    double valueToProportionOfLength(double value) override;
    double snapValue(double attemptedValue, DragMode) override;

private:
    struct SnapZone
    {
        double snapValue;
        bool includeStart;
        double start;
        bool includeEnd;
        double end;

        bool contains(double value) const;
    };

    juce::Array<SnapZone> snapZones;
    bool snapSuppressed = false;
    int snapBypassModifiers;
    double resetValue = 0.0;
    bool resetEnabled = false;
    int resetModifiers;
    int fineDragModifiers;
    int dragSensitivity;
    bool hideCursorWhileDragging;
    bool restoreMousePosition;
    juce::Point<float> dragStartPosition;
    bool inverted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProSlider)
};
} // namespace kp
