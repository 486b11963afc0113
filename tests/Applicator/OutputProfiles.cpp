/*
 * Reads and deletes ICC profile properties by asking the X server directly over Xlib and RandR.
 * Each function opens its own connection to $DISPLAY and closes it before returning, so no state
 * is kept between calls and each call sees what the server holds then. Results are deep copies,
 * because the buffers Xlib hands out are freed at once.
 */
#include "OutputProfiles.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

std::multiset<QByteArray> outputProfiles()
{
    std::multiset<QByteArray> profiles;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return profiles;
    // True looks the atom up without creating it. None means no client has named it yet, so no
    // output can have it and the loop is skipped.
    const Atom atom = XInternAtom(display, "_ICC_PROFILE", True);
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    for (int i = 0; atom != None && resources && i < resources->noutput; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // The length is in 32-bit units: 4 * 1024 * 1024 / 4 = 1048576 units, so up to 4 MiB are
        // read. A missing property still returns Success, but with type None.
        if (XRRGetOutputProperty(display, resources->outputs[i], atom, 0, 4 * 1024 * 1024 / 4, False, False,
                                 AnyPropertyType, &type, &format, &count, &after, &data)
                == Success
            && type != None) {
            profiles.insert(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count)));
        }
        if (data)
            XFree(data);
    }
    if (resources)
        XRRFreeScreenResources(resources);
    XCloseDisplay(display);
    return profiles;
}

bool clearOutputProfiles()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom atom = XInternAtom(display, "_ICC_PROFILE", False);
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    for (int i = 0; resources && i < resources->noutput; ++i) {
        // Deleting a property the output does not have is an X error.
        int count = 0;
        Atom *properties = XRRListOutputProperties(display, resources->outputs[i], &count);
        for (int p = 0; p < count; ++p) {
            if (properties[p] == atom)
                XRRDeleteOutputProperty(display, resources->outputs[i], atom);
        }
        if (properties)
            XFree(properties);
    }
    if (resources)
        XRRFreeScreenResources(resources);
    // Waits until the server has handled the deletions, so a read over another connection
    // afterwards no longer finds the property.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}


std::optional<QByteArray> rootProfile(const char *atomName)
{
    std::optional<QByteArray> profile;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return profile;
    const Atom atom = XInternAtom(display, atomName, True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (atom != None
        && XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 4 * 1024 * 1024 / 4, False,
                              AnyPropertyType, &type, &format, &count, &after, &data)
               == Success
        && type != None)
        profile = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return profile;
}
