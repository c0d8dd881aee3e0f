#pragma once

#include "framework/ui/binders/SingleParameterWidgetCarer.h"

namespace kp
{
class AbstractSpriteComponent;

/** Shows a parameter's index as a sprite's frame (limited to the sprite's frames), optionally
    counting from the last frame. Message thread only. */
class ParameterSpriteCarer : public SingleParameterWidgetCarer
{
public:
    ParameterSpriteCarer(PluginCore& core, const ParameterAddress& address,
                         AbstractSpriteComponent& sprite);

    void setInverted(bool shouldInvert) noexcept { inverted = shouldInvert; }

    void refreshWidget() override;

private:
    AbstractSpriteComponent& sprite;
    bool inverted = false;
};
} // namespace kp
