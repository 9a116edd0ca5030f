#pragma once
#include <X11/Xlib.h>

namespace kelpo {

// X errors that are expected (a window that vanished between two requests,
// a key another program has grabbed): while one of these lives they are
// recorded instead of ending the program.
// One at a time: they are never nested.
class ErrorTrap {
public:
    explicit ErrorTrap(Display *dpy) : Dpy(dpy)
    {
        XSync(Dpy, False);
        Failed = false;
        Previous = XSetErrorHandler(&ErrorTrap::Handler);
    }
    ~ErrorTrap()
    {
        XSync(Dpy, False);
        XSetErrorHandler(Previous);
    }
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

    bool Ok()
    {
        XSync(Dpy, False);
        return !Failed;
    }

private:
    static int Handler(Display *, XErrorEvent *)
    {
        Failed = true;
        return 0;
    }
    static inline bool Failed = false;
    Display *Dpy;
    XErrorHandler Previous;
};


}  // namespace kelpo
