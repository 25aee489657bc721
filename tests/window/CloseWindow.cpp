// Kept apart from the tests: X11's headers define words (None, Status, Bool) that the
// game's own headers use.
#include "window/CloseWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The top-level window the process `pid` put on the display, or 0.
Window windowOf(Display* d, Window w, long pid) {
    Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    if (pidAtom != None) {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            bool mine = count == 1 && static_cast<long>(*reinterpret_cast<unsigned long*>(data)) == pid;
            XFree(data);
            if (mine) return w;
        }
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i) found = windowOf(d, children[i], pid);
        if (children) XFree(children);
    }
    return found;
}

// What a window manager sends when the player clicks the window's close button.
}  // namespace

bool closeWindowOf(long pid) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window w = windowOf(d, DefaultRootWindow(d), pid);
    if (w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    return w != 0;
}
