/*
 * Loads a set of pictures for each toggle state at construction, filling gaps from related
 * pictures, and picks one per paint without asking the box again. These copies share pixel data
 * with the archive; as members they are destroyed before the base destructor runs, so they no
 * longer count as users when it releases frames.
 */
#include "framework/ui/sprites/SwitchLaF.h"

namespace kp::box
{
namespace
{
// Picture names of the toggled-on and toggled-off states, by kind.
constexpr std::pair<const char*, const char*> stateNames[] = {
    {"on", "off"},     {"off", "on"},     {"up", "down"}, {"down", "up"},
    {"left", "right"}, {"right", "left"}, {"in", "out"},  {"out", "in"}};
} // namespace

SwitchLaF::SwitchLaF(Box& boxToDraw, int kind, int releaseDelaySeconds)
    : StationaryWidgetLookAndFeelBase(boxToDraw, releaseDelaySeconds)
{
    // An unknown kind leaves both sets with null images, for which drawAt does nothing.
    if (!juce::isPositiveAndBelow(kind, (int)std::size(stateNames)))
        return;

    onPictures = loadStatePictures(stateNames[kind].first);
    offPictures = loadStatePictures(stateNames[kind].second);
}

// Candidate order is priority: the first name with a non-null picture wins, and a null picture is
// returned if none has one.
SpriteImage SwitchLaF::findPicture(std::initializer_list<juce::String> candidates)
{
    for (const auto& name : candidates)
        if (const auto& picture = box.getImage(name); !picture.image.isNull())
            return picture;

    return {};
}

SwitchLaF::StatePictures SwitchLaF::loadStatePictures(const juce::String& name)
{
    StatePictures pictures;
    pictures.normal = box.getImage(name);
    pictures.over = findPicture({name + "_over", name + "-over"});

    if (pictures.over.image.isNull())
        pictures.over = pictures.normal;

    // "mid" serves both toggle states and comes last, after the state's own names. If the archive
    // has just "on" and "on-over", pressed falls back to "on-over"; without that too, it would be
    // "on".
    pictures.pressed = findPicture({name + "_pressed", name + "-pressed", "mid"});

    if (pictures.pressed.image.isNull())
        pictures.pressed = pictures.over;

    // Gets no fallback, because a null picture here tells drawButtonBackground to dim the normal
    // one instead.
    pictures.disabled = findPicture({name + "_disabled", name + "-disabled", "disabled"});
    return pictures;
}

void SwitchLaF::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                     bool shouldDrawButtonAsHighlighted,
                                     bool shouldDrawButtonAsDown)
{
    const auto& pictures = button.getToggleState() ? onPictures : offPictures;
    const auto* picture = &pictures.normal;
    auto opacity = 1.0f;

    if (button.isEnabled())
    {
        if (shouldDrawButtonAsDown)
            picture = &pictures.pressed;
        else if (shouldDrawButtonAsHighlighted)
            picture = &pictures.over;
    }
    else if (!pictures.disabled.image.isNull())
    {
        picture = &pictures.disabled;
    }
    else
    {
        opacity = getOpacity(button);
    }

    juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(opacity);
    picture->drawAt(g, 0, 0);
}
} // namespace kp::box
