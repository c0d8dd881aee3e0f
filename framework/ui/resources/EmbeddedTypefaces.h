#pragma once

#include <cstddef>

namespace kp
{
/** A typeface compiled into the program: a GZIP-compressed JUCE custom-typeface
    serialisation, readable with juce::CustomTypeface's stream constructor. */
struct EmbeddedTypeface
{
    const unsigned char* bytes;
    std::size_t size;
};

/** The dialog theme's typefaces, generated at build time from the installed free fonts under
    the names the interface looks up ("Myriad Pro Regular", "Myriad Pro Semibold",
    "Myriad Pro Bold"). */
namespace embeddedTypefaces
{
extern const EmbeddedTypeface regular;
extern const EmbeddedTypeface semibold;
extern const EmbeddedTypeface bold;
} // namespace embeddedTypefaces
} // namespace kp
