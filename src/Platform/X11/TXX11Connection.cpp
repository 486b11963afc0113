#include "Platform/X11/TXX11Connection.h"

#include <X11/Xlib.h>

#include <poll.h>

#include <map>

namespace {

std::map<Display *, std::function<void()>> &watched()
{
    static std::map<Display *, std::function<void()>> map;
    return map;
}

XIOErrorHandler g_previousIOErrorHandler = nullptr;

std::map<Display *, std::function<void(const TXX11Connection::RequestError &)>> &errorWatched()
{
    static std::map<Display *, std::function<void(const TXX11Connection::RequestError &)>> map;
    return map;
}

XErrorHandler g_previousErrorHandler = nullptr;

int onXError(Display *display, XErrorEvent *event)
{
    auto it = errorWatched().find(display);
    if (it == errorWatched().end())
        return g_previousErrorHandler ? g_previousErrorHandler(display, event) : 0;
    if (it->second)
        it->second({event->serial, event->request_code, event->minor_code, event->error_code});
    return 0;
}

int onXIOError(Display *display)
{
    auto it = watched().find(display);
    if (it == watched().end())
        return g_previousIOErrorHandler ? g_previousIOErrorHandler(display) : 0;
    // Taken out first: the owner may unwatch, and Xlib may report the same loss again.
    std::function<void()> lost = std::move(it->second);
    it->second = nullptr;
    if (lost)
        lost();
    return 0;
}

// Xlib ends the process after the I/O error handler returns unless this per-connection handler
// returns instead.
void onXIOErrorExit(Display *, void *)
{
}

} // namespace

void TXX11Connection::watch(Display *display, std::function<void()> lost)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        g_previousIOErrorHandler = XSetIOErrorHandler(onXIOError);
    }
    watched()[display] = std::move(lost);
    XSetIOErrorExitHandler(display, onXIOErrorExit, nullptr);
}

void TXX11Connection::watchErrors(Display *display, std::function<void(const RequestError &)> failed)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        g_previousErrorHandler = XSetErrorHandler(onXError);
    }
    errorWatched()[display] = std::move(failed);
}

void TXX11Connection::unwatch(Display *display)
{
    watched().erase(display);
    errorWatched().erase(display);
}

bool TXX11Connection::serverHungUp(Display *display)
{
    pollfd connection{ConnectionNumber(display), POLLIN | POLLRDHUP, 0};
    if (poll(&connection, 1, 0) <= 0)
        return false;
    // Events the server sent before it went may still be unread: the hang-up shows all the same.
    return connection.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL);
}
