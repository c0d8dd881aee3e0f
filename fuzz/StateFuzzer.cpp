// A state blob from a host, the undo history or a stored preset: decoded and loaded into the
// product's setup, whose state must then encode and decode again.
#include "FuzzSupport.h"

#include "framework/presets/BinaryXml.h"
#include "product/engine/Catalog.h"
#include "product/engine/Setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::startJuce();
    static const Catalog catalog;
    static Setup setup(catalog);

    const auto xml = kp::BinaryXml::decode(juce::MemoryBlock(data, size));

    if (xml == nullptr)
        return 0;

    for (const auto mode : {0, 1})
    {
        setup.loadFromXml(*xml, mode);
        const std::unique_ptr<juce::XmlElement> saved(setup.createXml());
        zelfuzz::require(saved != nullptr);
        zelfuzz::require(kp::BinaryXml::decode(kp::BinaryXml::encode(*saved)) != nullptr);
    }

    return 0;
}
