// Drives the standalone program's window on an X display without a window manager (Xvfb):
//   orvo_close_window intern               creates the window-manager atoms, which JUCE only looks
//                                          up when they already exist
//   orvo_close_window wait PID SECONDS [N] waits until a window of that process is shown (or
//                                          exactly N of its windows, menus included)
//   orvo_close_window close PID            asks each shown window of that process to close, as a
//                                          window manager's close button does (WM_DELETE_WINDOW)
//   orvo_close_window grab PID FILE        writes what the first shown window of that process
//                                          shows as a binary PPM image
//   orvo_close_window hide PID             unmaps the shown windows of that process and prints
//                                          their identifiers
//   orvo_close_window show WINDOW...       maps those windows again
//   orvo_close_window size PID             prints the width and height of the first shown window
//   orvo_close_window focus PID            gives the keyboard focus to the first shown window of
//                                          that process, as a window manager does when it maps
//   orvo_close_window key KEY              presses and releases a key (an X key name such as
//                                          space, Escape, Up or Return) through the X server
//   orvo_close_window click PID X Y        clicks the left button at X, Y of the first shown
//                                          window of that process, through the X server

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// A window can go away between listing the windows and asking about it (the program opens and
// closes short-lived windows while it starts), and Xlib's default handler would end this tool on
// that. The call then just fails, so the window counts as not shown.
int ignoreVanishedWindows (Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;

    char text[256] {};
    XGetErrorText (display, error->error_code, text, sizeof (text));
    std::fprintf (stderr, "orvo_close_window: X error %s (request %d)\n", text, (int) error->request_code);
    std::exit (1);
}

long windowPid (Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;

    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = (long) *reinterpret_cast<unsigned long*> (data);

        XFree (data);
    }

    return pid;
}

std::vector<Window> shownWindowsOf (Display* display, long pid)
{
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};

        if (windowPid (display, children[i], pidAtom) == pid
            && XGetWindowAttributes (display, children[i], &attributes) != 0
            && attributes.map_state == IsViewable)
            found.push_back (children[i]);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

int usage()
{
    std::fprintf (stderr, "usage: orvo_close_window intern | wait PID SECONDS [N] | close PID | grab PID FILE | hide PID | show WINDOW... | size PID | focus PID | key KEY | click PID X Y\n");
    return 2;
}

// The channel of a pixel value under one of the visual's colour masks, scaled to 8 bits.
unsigned char channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;

    const auto maximum = mask >> shift;
    return (unsigned char) (((pixel & mask) >> shift) * 255 / maximum);
}

int grabWindow (Display* display, Window window, const char* path)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return 1;

    auto* image = XGetImage (display, window, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 1;

    auto* file = std::fopen (path, "wb");
    if (file == nullptr)
    {
        XDestroyImage (image);
        return 1;
    }

    std::fprintf (file, "P6\n%d %d\n255\n", attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            const unsigned char rgb[] = { channel (pixel, image->red_mask), channel (pixel, image->green_mask), channel (pixel, image->blue_mask) };
            std::fwrite (rgb, 1, 3, file);
        }

    std::fclose (file);
    XDestroyImage (image);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "orvo_close_window: cannot open the display\n");
        return 1;
    }

    XSetErrorHandler (ignoreVanishedWindows);

    int result = 0;
    const auto command = std::strcmp (argv[1], "intern") == 0 ? 'i' : std::strcmp (argv[1], "wait") == 0 ? 'w'
                                                                  : std::strcmp (argv[1], "close") == 0  ? 'c'
                                                                  : std::strcmp (argv[1], "grab") == 0   ? 'g'
                                                                  : std::strcmp (argv[1], "hide") == 0   ? 'h'
                                                                  : std::strcmp (argv[1], "show") == 0   ? 's'
                                                                  : std::strcmp (argv[1], "size") == 0   ? 'z'
                                                                  : std::strcmp (argv[1], "focus") == 0  ? 'f'
                                                                  : std::strcmp (argv[1], "key") == 0    ? 'k'
                                                                  : std::strcmp (argv[1], "click") == 0  ? 'm'
                                                                                                         : '?';

    if (command == 'i')
    {
        for (const auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "_NET_WM_PID" })
            XInternAtom (display, name, False);

        XSync (display, False);
    }
    else if (command == 'w' && (argc == 4 || argc == 5))
    {
        const auto pid = std::atol (argv[2]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (std::atoi (argv[3]));
        const auto wanted = argc == 5 ? (size_t) std::atoi (argv[4]) : 0;

        while (wanted == 0 ? shownWindowsOf (display, pid).empty() : shownWindowsOf (display, pid).size() != wanted)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                std::fprintf (stderr, "orvo_close_window: not the windows awaited of process %ld\n", pid);
                result = 1;
                break;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
    }
    else if (command == 'c' && argc == 3)
    {
        const auto windows = shownWindowsOf (display, std::atol (argv[2]));
        const auto protocols = XInternAtom (display, "WM_PROTOCOLS", False);
        const auto deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);

        for (const auto window : windows)
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long) deleteWindow;
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent (display, window, False, NoEventMask, &event);
        }

        XSync (display, False);
        result = windows.empty() ? 1 : 0;
    }
    else if (command == 'g' && argc == 4)
    {
        const auto windows = shownWindowsOf (display, std::atol (argv[2]));
        result = windows.empty() ? 1 : grabWindow (display, windows.front(), argv[3]);
    }
    else if (command == 'h' && argc == 3)
    {
        const auto windows = shownWindowsOf (display, std::atol (argv[2]));

        for (const auto window : windows)
        {
            XUnmapWindow (display, window);
            std::printf ("%lu\n", (unsigned long) window);
        }

        XSync (display, False);
        result = windows.empty() ? 1 : 0;
    }
    else if (command == 's' && argc >= 3)
    {
        for (int i = 2; i < argc; ++i)
            XMapWindow (display, (Window) std::strtoul (argv[i], nullptr, 10));

        XSync (display, False);
    }
    else if (command == 'z' && argc == 3)
    {
        const auto windows = shownWindowsOf (display, std::atol (argv[2]));
        XWindowAttributes attributes {};
        result = 1;

        if (! windows.empty() && XGetWindowAttributes (display, windows.front(), &attributes) != 0)
        {
            std::printf ("%d %d\n", attributes.width, attributes.height);
            result = 0;
        }
    }
    else if (command == 'f' && argc == 3)
    {
        const auto windows = shownWindowsOf (display, std::atol (argv[2]));
        result = windows.empty() ? 1 : 0;

        if (! windows.empty())
        {
            XSetInputFocus (display, windows.front(), RevertToPointerRoot, CurrentTime);
            XSync (display, False);
        }
    }
    else if (command == 'k' && argc == 3)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        const auto keycode = XKeysymToKeycode (display, XStringToKeysym (argv[2]));

        if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) || keycode == 0)
        {
            std::fprintf (stderr, "orvo_close_window: cannot press %s (no XTest, or no such key)\n", argv[2]);
            result = 1;
        }
        else
        {
            XTestFakeKeyEvent (display, keycode, True, CurrentTime);
            XTestFakeKeyEvent (display, keycode, False, CurrentTime);
            XSync (display, False);
        }
    }
    else if (command == 'm' && argc == 5)
    {
        const auto windows = shownWindowsOf (display, std::atol (argv[2]));
        int x = 0, y = 0;
        Window child = 0;

        if (windows.empty()
            || ! XTranslateCoordinates (display, windows.front(), DefaultRootWindow (display), std::atoi (argv[3]), std::atoi (argv[4]), &x, &y, &child))
        {
            result = 1;
        }
        else
        {
            XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
            XSync (display, False);
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            XSync (display, False);
        }
    }
    else
    {
        result = usage();
    }

    XCloseDisplay (display);
    return result;
}
