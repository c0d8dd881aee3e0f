#pragma once

#include "framework/ui/resources/StuffRepository.h"

/** The product's look-and-feel, registered in the resource store as "/interface": text in the
    store's "Myriad Pro" typefaces. Message thread. */
class AppLookAndFeel : public juce::LookAndFeel_V2
{
public:
    /** Takes "Myriad Pro Regular" and "Myriad Pro Bold" from the store, which must hold them. */
    explicit AppLookAndFeel(kp::StuffRepository& store);

    /** The store's bold or regular typeface for fonts of the default sans-serif name; JUCE's
        choice for others. */
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

private:
    const juce::Typeface::Ptr regularTypeface;
    const juce::Typeface::Ptr boldTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AppLookAndFeel)
};
