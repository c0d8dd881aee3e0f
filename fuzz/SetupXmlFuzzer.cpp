// The setup's XML as text (the form inside exchange files and the state file) through the
// guard into the product's setup.
#include "FuzzSupport.h"

#include "framework/presets/XmlTextGuard.h"
#include "product/engine/Catalog.h"
#include "product/engine/Setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::startJuce();
    static const Catalog catalog;
    static Setup setup(catalog);

    auto result = juce::Result::ok();
    const auto xml = kp::XmlTextGuard::parse(data, size, result);

    if (xml == nullptr)
        return 0;

    setup.loadFromXml(*xml, 0);
    const std::unique_ptr<juce::XmlElement> saved(setup.createXml());
    zelfuzz::require(saved != nullptr);
    zelfuzz::require(kp::XmlTextGuard::parse(saved->toString(), result) != nullptr);
    return 0;
}
