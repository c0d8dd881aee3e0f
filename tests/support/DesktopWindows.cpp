#include "DesktopWindows.h"

#include <dlfcn.h>

namespace zeltest
{
namespace
{
// Xlib's types, without its headers (JUCE loads the library at run time as well).
using ErrorHandler = int (*)(void* display, void* event);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

int ignoreError(void*, void*)
{
    return 0;
}
} // namespace

void tolerateXErrors()
{
    static const bool installed = []
    {
        auto* library = dlopen("libX11.so.6", RTLD_LAZY);

        if (library == nullptr)
            return false;

        auto setHandler = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler"));

        if (setHandler == nullptr)
            return false;

        setHandler(ignoreError);
        return true;
    }();

    (void)installed;
}
} // namespace zeltest
