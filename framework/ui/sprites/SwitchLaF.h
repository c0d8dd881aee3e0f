#pragma once

#include "framework/ui/sprites/LookAndFeelBase.h"

namespace kp::box
{
/** Draws a button as one of eight archive pictures chosen by its toggle state and mouse
    state. The kind names the pictures of the two toggle states:

        kind     0    1    2     3     4      5      6    7
        on       on   off  up    down  left   right  in   out
        off      off  on   down  up    right  left   out  in

    Any other kind draws nothing. The pictures are decoded and held from construction.
    Message thread only.
*/
class SwitchLaF : public StationaryWidgetLookAndFeelBase
{
public:
    SwitchLaF(Box& box, int kind, int releaseDelaySeconds);

    void drawButtonBackground(juce::Graphics& g, juce::Button& button,
                              const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted,
                              bool shouldDrawButtonAsDown) override;

private:
    struct StatePictures
    {
        SpriteImage normal, over, pressed, disabled; // disabled may be null
    };

    StatePictures loadStatePictures(const juce::String& name);
    SpriteImage findPicture(std::initializer_list<juce::String> names);

    StatePictures onPictures, offPictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SwitchLaF)
};
} // namespace kp::box
