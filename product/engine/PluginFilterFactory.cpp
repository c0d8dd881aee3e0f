/*
 * Makes the product's Core, marks its construction complete and only then returns the processor
 * that receives the host's callbacks.
 */
#include "framework/core/processor/PluginFactory.h"
#include "product/engine/Core.h"

juce::AudioProcessor* createPluginFilter()
{
    auto* core = new Core();
    core->markConstructionComplete();
    return core->getProcessorForCallbacks();
}
