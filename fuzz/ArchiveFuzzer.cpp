// The deciphered interface archive: its directory checked, then every entry decoded into the
// resource store.
#include "FuzzSupport.h"

#include "framework/ui/resources/StuffRepository.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::startJuce();
    kp::StuffRepository::setDisplayScale(1.0);
    kp::StuffRepository store;
    store.addArchiveData(juce::MemoryBlock(data, size));
    return 0;
}
