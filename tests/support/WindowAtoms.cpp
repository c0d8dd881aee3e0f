#include "WindowAtoms.h"

#include "XErrors.h"

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>
#include <map>
#include <string>

namespace zeltest
{
namespace
{
// libX11 is loaded by hand, as JUCE itself does, so the tests need not link it.
using OpenDisplay = void* (*)(const char*);
using InternAtom = unsigned long (*)(void*, const char*, int);
using Sync = int (*)(void*, int);

bool internAtoms(const char* displayName)
{
    auto* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;

    const auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
    const auto internAtom = reinterpret_cast<InternAtom>(dlsym(library, "XInternAtom"));
    const auto sync = reinterpret_cast<Sync>(dlsym(library, "XSync"));
    if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr)
        return false;

    // Kept open: the server forgets its atoms when its last client leaves.
    auto* display = openDisplay(displayName);
    if (display == nullptr)
        return false;

    for (const auto* name :
         {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
          "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
          "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS"})
        internAtom(display, name, 0);

    sync(display, 0);
    return true;
}
} // namespace

bool prepareWindowAtoms()
{
    // Once per display: a test may move to a display of its own.
    static std::map<std::string, bool> preparedDisplays;
    const auto* displayName = std::getenv("DISPLAY");
    const std::string key = displayName != nullptr ? displayName : "";

    if (const auto found = preparedDisplays.find(key); found != preparedDisplays.end())
        return found->second;

    return preparedDisplays[key] = internAtoms(displayName);
}

// JUCE looks the atoms up once, when it first opens the display, which a test may do before
// it calls prepareWindowAtoms: every program that links this prepares the display it starts on,
// and ignores X errors as the program does.
[[maybe_unused]] static const bool preparedAtStart = (ignoreXErrors(), prepareWindowAtoms());
} // namespace zeltest
