/*
 * Replaces Xlib's process-wide error handler with one that discards the error.
 */
#include "XErrors.h"

#include <X11/Xlib.h>

namespace zeltest
{
namespace
{
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void ignoreXErrors()
{
    XSetErrorHandler(ignoreError);
}
} // namespace zeltest
