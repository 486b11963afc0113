/*
 * Tells whether the desktop composites its windows, asking the X server under X11 and assuming yes
 * elsewhere.
 */
#include "Preferences/TXWindowSystem.h"

#include <QByteArray>
#include <QGuiApplication>

#include <X11/Xlib.h>

bool TXWindowSystemHasCompositing()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return true;  // Wayland composites always; offscreen and others draw what they are told
    Display *display = x11->display();
    // A compositing manager owns a selection named after its screen, _NET_WM_CM_S0 for screen 0;
    // no owner means no compositing.
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom atom = XInternAtom(display, selection.constData(), False);
    return XGetSelectionOwner(display, atom) != 0;
}
