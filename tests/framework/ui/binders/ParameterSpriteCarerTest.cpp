/*
 * Maps a parameter's index to a frame of a four-frame sprite, held within 0 to 3 and counted from
 * the last frame when inverted.
 */
#include "CarerTestCore.h"
#include "framework/ui/binders/ParameterSpriteCarer.h"
#include "framework/ui/sprites/AbstractSpriteComponent.h"

namespace
{
struct FourFrames : kp::AbstractSpriteComponent
{
    int getNumFrames() const override { return 4; }
};

using ParameterSpriteCarerTest = carertest::CarerTest;

TEST_F(ParameterSpriteCarerTest, TheFrameIsTheIndexLimitedToTheSpritesFrames)
{
    struct Case
    {
        int index;
        bool inverted;
        int frame;
    };
    // Index 7 is limited to the last frame, 3, which inverts to 3 - 3 = 0. Index 2 inverts to 3 -
    // 2 = 1.
    const Case cases[] = {{0, false, 0}, {2, false, 2}, {7, false, 3},
                          {0, true, 3},  {2, true, 1},  {7, true, 0}};

    for (const auto& c : cases)
    {
        FourFrames sprite;
        kp::ParameterSpriteCarer carer(*core, kp::ParameterAddress("frames"), sprite);
        carer.setInverted(c.inverted);
        core->setParameterIndex(kp::ParameterAddress("frames"), c.index, true, nullptr);
        EXPECT_EQ(sprite.getCurrentFrame(), c.frame) << c.index << (c.inverted ? " inverted" : "");
    }
}
} // namespace
