#include "dsp/core/EffectRegistry.h"

#include <gtest/gtest.h>

#include <memory>

// Ids beside and between the model types' ids; the models' own tests cover their types.
TEST(EffectRegistry, UnknownTypesGiveNoModelNoTableAndTheOffValue)
{
    for (int type : {400, 0, -1, 328, 330, 403, 416, 417, 420})
    {
        std::unique_ptr<TEffect> model(EffectRegistry::create(type));
        EXPECT_EQ(model, nullptr) << type;
        EXPECT_EQ(EffectRegistry::parameterTable(type), nullptr) << type;
        EXPECT_EQ(EffectRegistry::normalisedToValue(type, 0, 0.5f), -1000.0f) << type;
        EXPECT_EQ(EffectRegistry::valueToNormalised(type, 0, 0.5f), -1000.0f) << type;
    }
}
