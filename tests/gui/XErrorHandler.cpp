// Lets the tests open windows on a bare X server (Xvfb alone has no window manager): some window
// properties refer to atoms that only a window manager defines, and Xlib's default error handler
// would end the process on the first such error. The toolkit installs a tolerant handler only in
// stand-alone applications, so the test program installs one itself, before the toolkit starts.
// (Kept apart from the toolkit's headers, whose names clash with X11's.)
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

const bool handlerInstalled = [] {
    XInitThreads();
    XSetErrorHandler (ignoreXError);
    return true;
}();
} // namespace
