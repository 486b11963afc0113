/*
 * Reads, writes and deletes raw 8-bit X properties, on the root window or on a named RandR output.
 * Every call opens its own connection to the display named in the environment it is given and
 * closes it on return, so calls share no state. An output name is first turned into a RandR id
 * through the screen resources. A display that cannot be opened or an unknown output ends the call
 * early, with none from the reader and false from the writer.
 */
#include "X11Properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace e2e {

namespace {

// The length argument of the X property calls counts 32-bit units, hence the division by 4 below:
// 64 MiB is 67108864 bytes, or 16777216 units.
constexpr long kMaxBytes = 64L * 1024 * 1024;

struct Connection
{
    explicit Connection(const QProcessEnvironment &environment)
        : display(XOpenDisplay(environment.value(QStringLiteral("DISPLAY")).toLocal8Bit().constData()))
    {
    }
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
    Display *display;
};

RROutput findOutput(Display *display, const QString &name)
{
    RROutput found = 0;
    // Takes the configuration the server already has, without making it probe the outputs again.
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    for (int i = 0; resources && i < resources->noutput && !found; ++i) {
        XRROutputInfo *info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (info && QString::fromLocal8Bit(info->name, info->nameLen) == name)
            found = resources->outputs[i];
        if (info)
            XRRFreeOutputInfo(info);
    }
    if (resources)
        XRRFreeScreenResources(resources);
    return found;
}

} // namespace

std::optional<QByteArray> xProperty(const QString &output, const QString &property,
                                    const QProcessEnvironment &environment)
{
    Connection x(environment);
    if (!x.display)
        return std::nullopt;
    // With True the name is looked up without being created, so a property name the server has
    // never seen ends here as not set.
    const Atom atom = XInternAtom(x.display, property.toLatin1().constData(), True);
    if (atom == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    int status;
    if (output.isEmpty()) {
        status = XGetWindowProperty(x.display, DefaultRootWindow(x.display), atom, 0, kMaxBytes / 4, False,
                                    AnyPropertyType, &type, &format, &count, &after, &data);
    } else {
        const RROutput found = findOutput(x.display, output);
        if (!found)
            return std::nullopt;
        status = XRRGetOutputProperty(x.display, found, atom, 0, kMaxBytes / 4, False, False, AnyPropertyType, &type,
                                      &format, &count, &after, &data);
    }
    std::optional<QByteArray> bytes;
    // A missing property is also reported with Success, but with type None. One that is set with
    // no bytes gives an empty array, not none.
    if (status == Success && type != None && format == 8)
        bytes = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
    if (data)
        XFree(data);
    return bytes;
}

bool setXProperty(const QString &output, const QString &property, const std::optional<QByteArray> &bytes,
                  const QProcessEnvironment &environment)
{
    Connection x(environment);
    if (!x.display)
        return false;
    const Atom atom = XInternAtom(x.display, property.toLatin1().constData(), False);
    const auto *data = bytes ? reinterpret_cast<const unsigned char *>(bytes->constData()) : nullptr;
    const int length = bytes ? static_cast<int>(bytes->size()) : 0;
    if (output.isEmpty()) {
        const Window root = DefaultRootWindow(x.display);
        if (bytes)
            XChangeProperty(x.display, root, atom, XA_CARDINAL, 8, PropModeReplace, data, length);
        else
            XDeleteProperty(x.display, root, atom);
    } else {
        const RROutput found = findOutput(x.display, output);
        if (!found)
            return false;
        if (bytes) {
            XRRChangeOutputProperty(x.display, found, atom, XA_CARDINAL, 8, PropModeReplace, data, length);
        } else if (xProperty(output, property, environment)) {
            // Deleting a property the output does not have is an X error.
            XRRDeleteOutputProperty(x.display, found, atom);
        }
    }
    // Requests are buffered; this sends them and waits until the server has handled them, so a
    // later read on another connection sees the change.
    XSync(x.display, False);
    return true;
}

} // namespace e2e
