/*
 * Draws the frame, background and title bar of a JUCE document window and supplies its close
 * button. The window asks for its buttons first, then has them positioned, and the title-bar
 * drawing reads their final bounds to find the space left for the plate and the name. Positioning
 * and drawing share titleBarInset, so changing it moves the buttons and the plate together.
 */
#include "product/editor/lookandfeel/ZelsDocumentWindowLookAndFeel.h"

#include "product/editor/lookandfeel/ZelsColours.h"
#include "product/editor/lookandfeel/ZelsFonts.h"

namespace
{
juce::Path createCross()
{
    // Two open lines enclose no area, so the cross shows only when it is stroked, not when it is
    // filled.
    juce::Path cross;
    cross.startNewSubPath(8.0f, 8.0f);
    cross.lineTo(32.0f, 32.0f);
    cross.startNewSubPath(32.0f, 8.0f);
    cross.lineTo(8.0f, 32.0f);
    return cross;
}

juce::Rectangle<int> reducedNotBelowZero(juce::Rectangle<int> r, int inset)
{
    // The position moves by the full inset even when the size is clamped: a width of 3 with an
    // inset of 2 gives 0, not -1.
    return {r.getX() + inset, r.getY() + inset, juce::jmax(0, r.getWidth() - 2 * inset),
            juce::jmax(0, r.getHeight() - 2 * inset)};
}
} // namespace

ZelsDocumentWindowLookAndFeel::ZelsDocumentWindowLookAndFeel()
    : titleFont(ZelsFonts::getFont("Myriad Pro Regular", 20.0f))
{
    closeButtonLookAndFeel.setIcon(
        createCross(),
        juce::PathStrokeType(3.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
        {0.0f, 0.0f, 40.0f, 40.0f}, juce::RectanglePlacement::centred);
}

ZelsDocumentWindowLookAndFeel* ZelsDocumentWindowLookAndFeel::getInstance()
{
    static ZelsDocumentWindowLookAndFeel instance;
    return &instance;
}

void ZelsDocumentWindowLookAndFeel::fillResizableWindowBackground(juce::Graphics& g, int, int,
                                                                  const juce::BorderSize<int>&,
                                                                  juce::ResizableWindow& window)
{
    g.fillAll(window.getBackgroundColour());
}

void ZelsDocumentWindowLookAndFeel::drawResizableWindowBorder(juce::Graphics& g, int w, int h,
                                                              const juce::BorderSize<int>& border,
                                                              juce::ResizableWindow&)
{
    // Each strip is cut from what the previous ones left, so none overlap. With a 300 by 200
    // window and a border of 4, top and bottom are 300 by 4 and the sides 4 by 192.
    juce::Rectangle<int> rest(0, 0, w, h);
    g.setColour(ZelsColours::button);
    g.fillRect(rest.removeFromTop(border.getTop()));
    g.fillRect(rest.removeFromBottom(border.getBottom()));
    g.fillRect(rest.removeFromLeft(border.getLeft()));
    g.fillRect(rest.removeFromRight(border.getRight()));
}

void ZelsDocumentWindowLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window,
                                                               juce::Graphics& g, int w, int h,
                                                               int, int, const juce::Image*,
                                                               bool)
{
    auto left = 0, right = w;
    const auto borderLeft = window.getBorderThickness().getLeft();

    for (auto* button :
         {window.getCloseButton(), window.getMinimiseButton(), window.getMaximiseButton()})
    {
        if (button == nullptr)
            continue;

        // Button bounds are relative to the window, while the graphics origin is the title bar's
        // corner, which lies one left border further in.
        const auto bounds = button->getBounds().translated(-borderLeft, 0);
        // A button narrows the free span from the side its centre lies on. With a width of 300, a
        // button from 276 to 296 sets right to 276 and the plate ends before it.
        if (bounds.getCentreX() < (left + right) / 2)
            left = juce::jmax(left, bounds.getRight());
        else
            right = juce::jmin(right, bounds.getX());
    }

    const juce::Rectangle<int> free(left, 0, juce::jmax(0, right - left), h);
    g.setColour(window.isActiveWindow() ? ZelsColours::button : ZelsColours::disabledButton);
    g.fillRect(reducedNotBelowZero(free, titleBarInset));

    g.setColour(ZelsColours::text);
    g.setFont(titleFont);
    // The name is centred in the free span rather than in the whole window, and is cut with an
    // ellipsis when too long.
    g.drawText(window.getName(), free, juce::Justification::centred, true);
}

juce::Button* ZelsDocumentWindowLookAndFeel::createDocumentWindowButton(int buttonType)
{
    // Null is a normal answer here; the loops over the buttons skip it.
    if (buttonType != juce::DocumentWindow::closeButton)
        return nullptr;

    // The caller takes ownership of the button. The look-and-feel set on it is not owned by it, so
    // this object must outlive the button.
    auto* button = new juce::TextButton("closeButton", {});
    button->setLookAndFeel(&closeButtonLookAndFeel);
    return button;
}

void ZelsDocumentWindowLookAndFeel::positionDocumentWindowButtons(
    juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW, int titleBarH,
    juce::Button* minimiseButton, juce::Button* maximiseButton, juce::Button* closeButton,
    bool positionTitleBarButtonsOnLeft)
{
    auto area = reducedNotBelowZero({titleBarX, titleBarY, titleBarW, titleBarH}, titleBarInset);

    // The close button is placed first and so sits outermost on either side.
    for (auto* button : {closeButton, maximiseButton, minimiseButton})
    {
        if (button == nullptr)
            continue;

        // Buttons are square and shrink when space runs out. A 200 by 26 bar at the origin leaves
        // 196 by 22 at (2, 2), so the close button takes x 176 to 198 and the next one would end
        // at 174.
        const auto side = juce::jmin(area.getWidth(), area.getHeight());
        button->setBounds(positionTitleBarButtonsOnLeft ? area.removeFromLeft(side)
                                                        : area.removeFromRight(side));
        if (positionTitleBarButtonsOnLeft)
            area.removeFromLeft(titleBarInset);
        else
            area.removeFromRight(titleBarInset);
    }
}
