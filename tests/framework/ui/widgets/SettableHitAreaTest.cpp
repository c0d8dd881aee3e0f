/*
 * Checks how a hit area mode narrows the clickable part of a component and which point counts as
 * its centre. The area is a base class mixed into a component, and in one mode it takes its shape
 * from the component's look-and-feel, provided that has an area too. Two real widgets then show
 * that a click has to pass both the component's own test and the area's.
 */
#include "framework/ui/widgets/ProSlider.h"
#include "framework/ui/widgets/RichTextButton.h"

#include <gtest/gtest.h>

namespace
{
using kp::SettableHitArea;

// Gives the look-and-feel an area of its own for askLookAndFeel to find.
struct AreaLookAndFeel : juce::LookAndFeel_V2, SettableHitArea
{
};

// Both bases have a hitTest, so the tests name SettableHitArea::hitTest to pick the one they mean.
struct AreaComponent : juce::Component, SettableHitArea
{
};

class SettableHitAreaTest : public ::testing::Test
{
protected:
    void SetUp() override { component.setBounds(0, 0, 100, 60); }

    juce::ScopedJuceInitialiser_GUI juce;
    AreaComponent component;
};

TEST_F(SettableHitAreaTest, ModesNarrowTheClickableArea)
{
    struct Case
    {
        int mode;
        int x, y;
        bool hits;
    };
    // The rectangle spans x 10 to 40 and y 20 to 30. For the circle the squared distance is
    // compared with 400: (70, 30) gives exactly 400 and still hits, while (65, 45) gives 225 + 225
    // = 450 and misses. The look-and-feel in use here has no area, so asking it leaves every point
    // clickable, as does the unknown mode 7.
    const Case cases[] = {
        {SettableHitArea::wholeComponent, 99, 59, true},
        {SettableHitArea::rectangle, 10, 20, true},
        {SettableHitArea::rectangle, 39, 29, true},
        {SettableHitArea::rectangle, 40, 25, false}, // right edge
        {SettableHitArea::rectangle, 20, 30, false}, // bottom edge
        {SettableHitArea::rectangle, 9, 25, false},
        {SettableHitArea::circle, 60, 30, true},
        {SettableHitArea::circle, 70, 30, true}, // on the circle
        {SettableHitArea::circle, 50, 40, true},
        {SettableHitArea::circle, 65, 45, false},
        {SettableHitArea::circle, 71, 30, false},
        {SettableHitArea::askLookAndFeel, 0, 0, true},
        {7, 0, 0, true},
    };
    component.hitRectangle = {10, 20, 30, 10};
    component.hitCircleCentre = {50.0f, 30.0f};
    component.hitCircleRadiusSquared = 400.0f;

    for (const auto& c : cases)
    {
        component.hitAreaMode = c.mode;
        EXPECT_EQ(component.SettableHitArea::hitTest(c.x, c.y), c.hits)
            << c.mode << " " << c.x << "," << c.y;
    }
}

TEST_F(SettableHitAreaTest, CentresFollowTheMode)
{
    component.hitRectangle = {10, 20, 30, 10};
    component.hitCircleCentre = {70.0f, 15.0f};
    // The component's centre is half of 100 by 60, and the rectangle's is (10 + 15, 20 + 5). An
    // unknown mode gives the origin, although its hit test accepts points.
    const std::pair<int, juce::Point<float>> cases[] = {
        {SettableHitArea::wholeComponent, {50.0f, 30.0f}},
        {SettableHitArea::askLookAndFeel, {50.0f, 30.0f}},
        {SettableHitArea::rectangle, {25.0f, 25.0f}},
        {SettableHitArea::circle, {70.0f, 15.0f}},
        {9, {0.0f, 0.0f}},
    };
    for (const auto& [mode, centre] : cases)
    {
        component.hitAreaMode = mode;
        EXPECT_EQ(component.getHitAreaCentre(), centre) << mode;
    }

    // Without a component there are no bounds to go by, so the centre is the origin and even
    // negative points hit.
    SettableHitArea detached;
    EXPECT_EQ(detached.getHitAreaCentre(), juce::Point<float>());
    EXPECT_TRUE(detached.hitTest(-5, -5));
}

TEST_F(SettableHitAreaTest, LookAndFeelModeTakesTheLookAndFeelsArea)
{
    AreaLookAndFeel lookAndFeel;
    lookAndFeel.hitAreaMode = SettableHitArea::circle;
    lookAndFeel.hitCircleCentre = {20.0f, 20.0f};
    lookAndFeel.hitCircleRadiusSquared = 100.0f;
    component.hitAreaMode = SettableHitArea::askLookAndFeel;
    component.setLookAndFeel(&lookAndFeel);

    // The point is judged against the look-and-feel's circle: (25, 25) gives 50, within 100, while
    // (50, 30) gives 1000.
    EXPECT_TRUE(component.SettableHitArea::hitTest(25, 25));
    EXPECT_FALSE(component.SettableHitArea::hitTest(50, 30));
    EXPECT_EQ(component.getHitAreaCentre(), juce::Point<float>(20.0f, 20.0f));

    // The look-and-feel supplies the mode, but the whole area it stands for is still the
    // component's.
    lookAndFeel.hitAreaMode = SettableHitArea::wholeComponent;
    EXPECT_EQ(component.getHitAreaCentre(), juce::Point<float>(50.0f, 30.0f));
    // A look-and-feel that defers as well leaves nothing to ask: every point hits and the centre
    // is the origin.
    lookAndFeel.hitAreaMode = SettableHitArea::askLookAndFeel;
    EXPECT_TRUE(component.SettableHitArea::hitTest(99, 59));
    EXPECT_EQ(component.getHitAreaCentre(), juce::Point<float>());
    // The look-and-feel is a local and the component belongs to the fixture, so the link is cut
    // before this scope ends.
    component.setLookAndFeel(nullptr);
}

TEST_F(SettableHitAreaTest, WidgetsNeedBothTheirBoundsAndTheirArea)
{
    kp::RichTextButton button("b", {});
    kp::ProSlider slider("s", {});
    for (juce::Component* widget : {(juce::Component*)&button, (juce::Component*)&slider})
    {
        auto& area = dynamic_cast<SettableHitArea&>(*widget);
        widget->setBounds(0, 0, 50, 50);
        EXPECT_EQ(area.hitAreaMode, SettableHitArea::askLookAndFeel);
        EXPECT_TRUE(widget->hitTest(49, 49));

        area.hitAreaMode = SettableHitArea::rectangle;
        // (40, 20) is inside the 50 by 50 widget but below this strip of height 10.
        area.hitRectangle = {0, 0, 200, 10};
        EXPECT_TRUE(widget->hitTest(40, 5));
        EXPECT_FALSE(widget->hitTest(40, 20));

        // The area still covers (40, 5), so the miss comes from the component refusing clicks.
        widget->setInterceptsMouseClicks(false, false);
        EXPECT_FALSE(widget->hitTest(40, 5));
    }
}
} // namespace
