/*
 * Provides a silent processor and a small error panel for use when the real plug-in cannot run.
 * Questions about plug-in ids and bus layouts go to the wrapped processor if there is one, so the
 * host gets the answers of the real plug-in; audio never reaches it. The editor paints a title and
 * a hint scaled to its width, and both its deferred first update and later clicks end in the same
 * message box.
 */
#include "FailedAudioProcessor.h"

#include "framework/core/resources/PluginResources.h"

namespace kp
{
namespace
{
// Adjacent literals are joined by the compiler, so the macro must expand to a string literal.
const juce::String failureTitle = ZEL_PRODUCT_NAME " failed to load";
const juce::String failureHint = "Click here for more information";
const juce::String messageBoxTitle = ZEL_PRODUCT_NAME " Error";

constexpr int editorWidth = 300, editorHeight = 200;
constexpr juce::uint32 shadowArgb = 0xff171717, textArgb = 0xfff0f0f0;

/** The font at the height that makes text span 90% of the given width. */
juce::Font fontSpanning(juce::Font font, const juce::String& text, int width)
{
    // Measures at height 100 and scales from there, as text width grows in proportion to height.
    // Text 600 wide in a panel of 300 gives 300 / 600 * 90 = 45, at which it spans 270. Text
    // without width keeps height 100, which avoids dividing by zero.
    font.setHeight(100.0f);
    const float textWidth = font.getStringWidthFloat(text);
    if (textWidth > 0.0f)
        font.setHeight(float(width) / textWidth * 90.0f);
    return font;
}
} // namespace

FailedAudioProcessor::FailedAudioProcessor(juce::AudioProcessor* wrappedProcessor)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo())
                               .withOutput("Output", juce::AudioChannelSet::stereo())),
      wrapped(wrappedProcessor)
{
}

FailedAudioProcessor::~FailedAudioProcessor() = default;

void FailedAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A buffer already flagged as cleared holds zeros, so writing them again is skipped.
    if (!buffer.hasBeenCleared())
        buffer.clear();
}

juce::AudioProcessorEditor* FailedAudioProcessor::createEditor()
{
    return new FailedAudioProcessorEditor(*this);
}

juce::int32
FailedAudioProcessor::getAAXPluginIDForMainBusConfig(const juce::AudioChannelSet& mainInputLayout,
                                                     const juce::AudioChannelSet& mainOutputLayout,
                                                     bool idForAudioSuite) const
{
    // The id must match the one the real plug-in reports for the same layout; the base class only
    // answers when nothing is wrapped.
    if (wrapped != nullptr)
        return wrapped->getAAXPluginIDForMainBusConfig(mainInputLayout, mainOutputLayout,
                                                       idForAudioSuite);
    return juce::AudioProcessor::getAAXPluginIDForMainBusConfig(mainInputLayout, mainOutputLayout,
                                                                idForAudioSuite);
}

bool FailedAudioProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    // isBusesLayoutSupported() is protected in juce::AudioProcessor and cannot be called on
    // another object; this public check also compares the number of buses before asking it.
    if (wrapped != nullptr)
        return wrapped->checkBusesLayoutSupported(layout);

    if (layout.inputBuses.isEmpty())
        return false;

    // Without a wrapped processor only mono to mono and stereo to stereo pass; mono to stereo is
    // refused.
    const auto input = layout.getMainInputChannelSet();
    const auto output = layout.getMainOutputChannelSet();
    return (input == juce::AudioChannelSet::mono() && output == juce::AudioChannelSet::mono()) ||
           (input == juce::AudioChannelSet::stereo() && output == juce::AudioChannelSet::stereo());
}

//==============================================================================
FailedAudioProcessorEditor::FailedAudioProcessorEditor(FailedAudioProcessor& processor)
    : juce::AudioProcessorEditor(processor)
{
    setSize(editorWidth, editorHeight);
    setInterceptsMouseClicks(true, false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // The message box blocks, so it is put off until the constructor has returned and the host can
    // finish opening the editor.
    triggerAsyncUpdate();
}

void FailedAudioProcessorEditor::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 10 || h < 5)
        return;

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff202020), 0.0f, 0.0f,
                                           juce::Colour(0xff8f2020), 0.0f, float(h), false));
    g.fillAll();

    // The title sits at the bottom of the upper half and the hint at the top of the lower one. At
    // height 200 the title gets 0 to 100 and the hint 110 to 200.
    const int half = h / 2;
    const auto drawShadowed = [&](const juce::String& text, juce::Font font,
                                  juce::Justification justification, int y, int areaHeight,
                                  int shadowOffset)
    {
        g.setFont(fontSpanning(font, text, w));
        // The shadow goes first so that the text covers it where they overlap.
        g.setColour(juce::Colour(shadowArgb));
        g.drawFittedText(text, shadowOffset, y + shadowOffset, w, areaHeight, justification, 1);
        g.setColour(juce::Colour(textArgb));
        g.drawFittedText(text, 0, y, w, areaHeight, justification, 1);
    };

    drawShadowed(failureTitle, juce::Font(100.0f, juce::Font::bold),
                 juce::Justification::centredBottom, 0, half, 3);
    drawShadowed(failureHint, juce::Font(100.0f, juce::Font::underlined),
                 juce::Justification::centredTop, half + 10, half - 10, 2);
}

void FailedAudioProcessorEditor::mouseUp(const juce::MouseEvent&)
{
    showFailureMessage();
}

void FailedAudioProcessorEditor::handleAsyncUpdate()
{
    showFailureMessage();
}

void FailedAudioProcessorEditor::showFailureMessage()
{
    juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::WarningIcon, messageBoxTitle,
                                      PluginResources::getInitialisationErrorMessage());
}
} // namespace kp
