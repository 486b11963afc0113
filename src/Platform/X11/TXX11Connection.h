#pragma once

#include <functional>

struct _XDisplay;

// Xlib's I/O error handler is process-wide, and the default one ends the process when an X
// connection breaks. A connection watched here survives that instead: its owner is told once,
// from inside the failing Xlib call, and must stop using the connection (closing it included).
// Connections nobody watches keep the handler that was there before.
namespace TXX11Connection {
void watch(_XDisplay *display, std::function<void()> lost);
void unwatch(_XDisplay *display);
} // namespace TXX11Connection
