#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's colours: green enamel sections with cream legends, a brushed aluminium master
// strip with black legends, chrome hardware, amber lamps and a cream meter face.
namespace artwork::palette
{
inline const juce::Colour enamel{0xff2d463c};
inline const juce::Colour enamelLight{0xff3d5c4e};
inline const juce::Colour enamelDark{0xff1d3028};
inline const juce::Colour cream{0xffeae0c4};
inline const juce::Colour aluminium{0xffc3c5c3};
inline const juce::Colour aluminiumDark{0xff8f9290};
inline const juce::Colour blackInk{0xff202020};
inline const juce::Colour chromeLight{0xfff6f6f4};
inline const juce::Colour chromeMid{0xffa8aaab};
inline const juce::Colour chromeDark{0xff3c3e40};
inline const juce::Colour bakelite{0xff19191a};
inline const juce::Colour bakeliteLight{0xff4a4a4c};
inline const juce::Colour lampOn{0xffffa733};
inline const juce::Colour lampHot{0xfffff1c8};
inline const juce::Colour lampOff{0xff4a1d0c};
inline const juce::Colour meterFace{0xfff2e4bd};
inline const juce::Colour meterRed{0xffc0301c};
inline const juce::Colour deck{0xff1b1c1d};
inline const juce::Colour tapeBrown{0xff4a2f1f};
inline const juce::Colour redCap{0xff8e1d16};
inline const juce::Colour recordTip{0xffb3261b};
inline const juce::Colour playTip{0xffe3d6b0};
} // namespace artwork::palette
