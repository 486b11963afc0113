#pragma once

#include <functional>

struct _XDisplay;

// Xlib's I/O error handler is process-wide, and the default one ends the process when an X
// connection breaks. A connection watched here survives that instead: its owner is told once,
// from inside the failing Xlib call, and must stop using the connection (closing it included).
// Connections nobody watches keep the handler that was there before.
namespace TXX11Connection {
void watch(_XDisplay *display, std::function<void()> lost);
// Xlib's error handler is process-wide too: errors on a connection watched here go to `failed`
// (from inside Xlib, which must not be called from there) instead of ending the process.
struct RequestError
{
    unsigned long serial;
    int majorCode;
    int minorCode;
    int errorCode;
};
void watchErrors(_XDisplay *display, std::function<void(const RequestError &)> failed);
// Ends both watches.
void unwatch(_XDisplay *display);
// True when the server has closed its end, found without Xlib: once Xlib itself runs into a
// closed connection and the program carries on, its memory is no longer sound, so a connection
// is looked at this way before it is closed.
bool serverHungUp(_XDisplay *display);
} // namespace TXX11Connection
