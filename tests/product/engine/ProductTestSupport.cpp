/*
 * Holds the fixture and the free helpers shared by the product tests: the user folder is created
 * on construction, start() then builds the resources over the temporary installation, and
 * createCore() asks the plug-in factory for a processor.
 */
#include "ProductTestSupport.h"

#include "framework/core/processor/PluginFactory.h"
#include "framework/core/setup/PluginSetup.h"

namespace producttest
{
ProductTest::ProductTest()
{
    kp::StuffRepository::setDisplayScale(1.0);
    getUserDataFolder().createDirectory();
}

ProductTest::~ProductTest()
{
    // The resources go while the message loop and the installation still exist.
    resources.reset();
}

bool ProductTest::start()
{
    resources = std::make_unique<Resources>(installation.getSettings());
    return resources->initialise();
}

std::unique_ptr<Core> ProductTest::createCore()
{
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    auto* core = dynamic_cast<Core*>(processor.get());

    if (core == nullptr)
        return nullptr;

    // Both pointers name one object, so ownership moves only after the cast has succeeded; when it
    // fails, the processor is still owned above and is deleted on return.
    processor.release();
    return std::unique_ptr<Core>(core);
}

float getNormalisedValue(kp::PluginCore& core, const juce::String& parameterId)
{
    return core.getSetup()->getParameterNormalisedValue(kp::ParameterAddress(parameterId));
}

juce::MemoryBlock getState(kp::PluginCore& core, int mode)
{
    juce::MemoryBlock state;
    core.getState(state, mode);
    return state;
}
} // namespace producttest
