/*
 * Turns the parameter's index into a frame number at each refresh and hands it to the sprite. An
 * inert carer, a missing setup or a sprite without frames leaves the sprite as it is.
 */
#include "framework/ui/binders/ParameterSpriteCarer.h"

#include "framework/core/setup/PluginSetup.h"
#include "framework/ui/sprites/AbstractSpriteComponent.h"

namespace kp
{
ParameterSpriteCarer::ParameterSpriteCarer(PluginCore& core, const ParameterAddress& address,
                                           AbstractSpriteComponent& spriteToCare)
    : SingleParameterWidgetCarer(core, address), sprite(spriteToCare)
{
}

void ParameterSpriteCarer::refreshWidget()
{
    auto* setup = getCore().getSetup();
    const auto numFrames = sprite.getNumFrames();

    if (isInert() || setup == nullptr || numFrames <= 0)
        return;

    // With 8 frames, index 10 is limited to frame 7, or to frame 0 when inverted; index 2 gives
    // frame 2, or 5 when inverted.
    const auto frame = juce::jlimit(0, numFrames - 1, setup->getParameterIndex(getAddress()));
    sprite.setFrame(inverted ? numFrames - 1 - frame : frame);
}
} // namespace kp
