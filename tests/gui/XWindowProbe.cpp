// Finds and closes top-level X windows for the Standalone smoke test.
//   x11-window-probe prepare                  defines the window-manager atoms that a bare X server
//                                             lacks (run it before the app, on a server started with
//                                             -noreset so that they outlive this program)
//   x11-window-probe wait <title> <seconds>   prints "<window id> <width>x<height>" once a viewable
//                                             window with that title exists; exit 1 on time-out
//   x11-window-probe close <window id>         asks the window to close, as a window manager's close
//                                             button does (WM_DELETE_WINDOW)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
bool hasTitle (Display* display, Window window, const std::string& title)
{
    // The title may be stored as UTF-8 rather than Latin-1; for an ASCII title the bytes are the same.
    XTextProperty name {};

    if (XGetWMName (display, window, &name) == 0 || name.value == nullptr)
        return false;

    const bool matches = title == std::string (reinterpret_cast<const char*> (name.value), name.nitems);
    XFree (name.value);
    return matches;
}

Window findViewable (Display* display, Window parent, const std::string& title, XWindowAttributes& attributes)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
        return 0;

    Window found = 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        if (hasTitle (display, children[i], title) && XGetWindowAttributes (display, children[i], &attributes) != 0
            && attributes.map_state == IsViewable)
            found = children[i];
        else
            found = findViewable (display, children[i], title, attributes);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

int waitForWindow (Display* display, const std::string& title, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);

    while (std::chrono::steady_clock::now() < deadline)
    {
        XWindowAttributes attributes {};

        if (const auto window = findViewable (display, DefaultRootWindow (display), title, attributes))
        {
            std::printf ("%lu %dx%d\n", (unsigned long) window, attributes.width, attributes.height);
            return 0;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    std::fprintf (stderr, "no viewable window titled \"%s\" after %g s\n", title.c_str(), seconds);
    return 1;
}

// The toolkit looks these up without creating them when it opens the display; without a window
// manager they do not exist, and then it cannot receive the close request.
int defineWindowManagerAtoms (Display* display)
{
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);

    XSync (display, False);
    return 0;
}

int closeWindow (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "cannot open the X display\n");
        return 2;
    }

    int result = 2;

    if (argc == 2 && std::strcmp (argv[1], "prepare") == 0)
        result = defineWindowManagerAtoms (display);
    else if (argc == 4 && std::strcmp (argv[1], "wait") == 0)
        result = waitForWindow (display, argv[2], std::atof (argv[3]));
    else if (argc == 3 && std::strcmp (argv[1], "close") == 0)
        result = closeWindow (display, (Window) std::strtoul (argv[2], nullptr, 10));
    else
        std::fprintf (stderr, "usage: x11-window-probe prepare | wait <title> <seconds> | close <window id>\n");

    XCloseDisplay (display);
    return result;
}
