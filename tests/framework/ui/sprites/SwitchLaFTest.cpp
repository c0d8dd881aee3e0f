/*
 * Checks which archive picture a switch look-and-feel draws for each mix of toggled, enabled,
 * hovered and pressed. A test adds pictures to the fixture's archive, writes it, opens it as a
 * Box, builds a look-and-feel for one kind number and draws the button onto a single pixel. Red
 * then tells which picture was used, and alpha whether it was dimmed. Pictures have to be added
 * before the archive is written.
 */
#include "framework/ui/sprites/SwitchLaF.h"

#include "SpriteArchiveFixture.h"

#include <gtest/gtest.h>

namespace
{
// Each picture is one pixel whose red value names it.
enum Picture
{
    // No red value can be negative, so -1 is free to mean an untouched pixel. The other values lie
    // ten apart, so a rounding error of one still points to a single picture.
    none = -1,
    up = 10,
    down = 20,
    downOver = 30,
    upPressed = 40,
    mid = 50,
    disabled = 60,
    upDisabled = 70
};

// The picture is a plain int because a dimmed pixel's red can be off by one and then equals no
// enumerator.
struct Drawn
{
    int picture;
    int alpha;
};

class SwitchLaFTest : public ::testing::Test
{
protected:
    void add(const char* name, Picture picture)
    {
        archive.addPicture(juce::String(name) + "@1x.png", 1, 1,
                           juce::Colour((juce::uint8)picture, 0, 0));
    }

    Drawn draw(kp::box::SwitchLaF& lookAndFeel, bool on, bool enabled, bool over, bool down)
    {
        button.setToggleState(on, juce::dontSendNotification);
        button.setEnabled(enabled);
        button.setLookAndFeel(&lookAndFeel);
        juce::Image image(juce::Image::ARGB, 1, 1, true);
        juce::Graphics g(image);
        // Hover and press are passed in directly, so no mouse has to be simulated. The green
        // background colour has no red, so a plain fill would read as 0 and match no picture.
        lookAndFeel.drawButtonBackground(g, button, juce::Colours::green, over, down);
        // The button belongs to the fixture and outlives the look-and-feel, so it must not keep
        // pointing to it.
        button.setLookAndFeel(nullptr);
        const auto pixel = image.getPixelAt(0, 0);
        return {pixel.getAlpha() == 0 ? none : (int)pixel.getRed(), (int)pixel.getAlpha()};
    }

    // Declared before the button so that JUCE is still initialised when the button is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    zeltest::SpriteArchiveFixture archive;
    juce::TextButton button;
};

TEST_F(SwitchLaFTest, StatePicturesFallBackFromPressedToOverToNormal)
{
    add("down", down);
    add("up", up);
    add("down_over", downOver);
    add("up-pressed", upPressed);
    kp::box::Box box(archive.write());
    kp::box::SwitchLaF kind3(box, 3, -1);

    struct Case
    {
        bool on, enabled, over, down;
        Picture picture;
    };
    // With kind 3, on uses the down pictures and off the up ones. On has no pressed picture, so a
    // press falls back to the hover one. Off has no hover picture, so hovering falls back to the
    // plain one. Names may use an underscore or a hyphen.
    const Case cases[] = {
        {true, true, false, false, down},   {true, true, true, false, downOver},
        {true, true, true, true, downOver}, {false, true, false, false, up},
        {false, true, true, false, up},     {false, true, false, true, upPressed},
    };

    for (const auto& c : cases)
    {
        const auto drawn = draw(kind3, c.on, c.enabled, c.over, c.down);
        EXPECT_EQ(drawn.picture, c.picture) << c.on << c.over << c.down;
        EXPECT_EQ(drawn.alpha, 255);
    }

    // Without disabled pictures the normal one is drawn half opaque.
    const auto disabledOn = draw(kind3, true, false, true, true);
    EXPECT_NEAR(disabledOn.picture, down, 1); // unpremultiplied at alpha 128
    EXPECT_NEAR(disabledOn.alpha, 128, 1);

    // Kind 2 is the mirror of kind 3: on uses the up pictures and off the down ones.
    kp::box::SwitchLaF kind2(box, 2, -1);
    EXPECT_EQ(draw(kind2, true, true, false, false).picture, up);
    EXPECT_EQ(draw(kind2, false, true, true, false).picture, downOver);
}

TEST_F(SwitchLaFTest, MidAndDisabledPicturesServeBothStates)
{
    add("up", up);
    add("down", down);
    add("mid", mid);
    add("disabled", disabled);
    add("up_disabled", upDisabled);
    kp::box::Box box(archive.write());
    kp::box::SwitchLaF lookAndFeel(box, 2, -1);

    EXPECT_EQ(draw(lookAndFeel, true, true, false, true).picture, mid);
    EXPECT_EQ(draw(lookAndFeel, false, true, false, true).picture, mid);

    // On has its own disabled picture, which wins over the shared one. Off has none and takes the
    // shared one. Neither is dimmed, as dimming only replaces a missing disabled picture.
    const auto disabledOn = draw(lookAndFeel, true, false, false, false);
    EXPECT_EQ(disabledOn.picture, upDisabled);
    EXPECT_EQ(disabledOn.alpha, 255);
    EXPECT_EQ(draw(lookAndFeel, false, false, false, false).picture, disabled);
}

TEST_F(SwitchLaFTest, UnknownKindsAndEmptyBoxesDrawNothingAndHitEverywhere)
{
    add("on", up);
    kp::box::Box box(archive.write());
    kp::box::Box empty{juce::File()};

    // Kinds 8 and -1 are tried on a box that does hold a picture, kind 0 on a box without a file.
    for (auto* lookAndFeel :
         {new kp::box::SwitchLaF(box, 8, -1), new kp::box::SwitchLaF(box, -1, -1),
          new kp::box::SwitchLaF(empty, 0, -1)})
    {
        // Takes over the raw pointer, so each object is freed at the end of its turn.
        const std::unique_ptr<kp::box::SwitchLaF> owned(lookAndFeel);
        EXPECT_EQ(draw(*lookAndFeel, true, true, false, false).picture, none);
        EXPECT_TRUE(lookAndFeel->hitTest(button, 100, 100));
    }
}
} // namespace
