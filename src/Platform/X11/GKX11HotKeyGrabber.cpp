#include "Platform/X11/GKX11HotKeyGrabber.h"

#include "HotKeys/GKKeyCodeMap.h"
#include "Platform/X11/TXX11Connection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QtGlobal>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Xlib has one error handler per process: it is ours only for the span of a grab, and errors of
// other connections go on to whoever had it before.
Display *g_grabDisplay = nullptr;
bool g_grabFailed = false;
XErrorHandler g_previousHandler = nullptr;

int grabErrorHandler(Display *display, XErrorEvent *error)
{
    if (display == g_grabDisplay) {
        g_grabFailed = true;
        return 0;
    }
    return g_previousHandler ? g_previousHandler(display, error) : 0;
}

unsigned int maskOfKeysym(Display *display, XModifierKeymap *map, KeySym keysym)
{
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0)
        return 0;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == code)
                return 1u << modifier;
        }
    }
    return 0;
}

} // namespace

GKX11HotKeyGrabber::GKX11HotKeyGrabber(const char *displayName, QObject *parent)
    : QObject(parent)
{
    m_display = XOpenDisplay(displayName);
    if (!m_display) {
        qWarning("XOpenDisplay error: cannot open display %s; global hot keys are off",
                 displayName ? displayName : qgetenv("DISPLAY").constData());
        return;
    }
    TXX11Connection::watch(m_display, [this] { _connectionLost(); });
    // A held key then reads as repeated presses with one release at the end, instead of a
    // release and press for every repeat.
    Bool supported = False;
    if (!XkbSetDetectableAutoRepeat(m_display, True, &supported) || !supported)
        qWarning("XkbSetDetectableAutoRepeat error: not supported; held hot keys repeat their release");
    XSelectInput(m_display, DefaultRootWindow(m_display), NoEventMask);
    // A new layout or modifier map can move Super and Alt to other modifier bits, and grabs are
    // made in those bits: hear of every change. (Core MappingNotify does not reach XKB clients
    // for a new keyboard.)
    int opcode = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (XkbQueryExtension(m_display, &opcode, &m_xkbEventBase, &errorBase, &major, &minor))
        XkbSelectEvents(m_display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                        XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    else
        m_xkbEventBase = -1;
    _readModifierMapping();

    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &GKX11HotKeyGrabber::processPendingEvents);
    // Xlib reads events into its own queue during round trips; drain it before the loop sleeps.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &GKX11HotKeyGrabber::processPendingEvents);
}

GKX11HotKeyGrabber::~GKX11HotKeyGrabber()
{
    if (!m_display)
        return;
    m_notifier.reset();
    // A server gone unnoticed is found out before Xlib runs into it.
    if (!m_lost && TXX11Connection::serverHungUp(m_display))
        m_lost = true;
    if (!m_lost) {
        const std::map<std::uint32_t, Grab> grabs = m_grabs;  // a lost connection empties m_grabs
        for (const auto &[id, grab] : grabs)
            _ungrab(grab);
    }
    TXX11Connection::unwatch(m_display);
    // A dead connection is left open: Xlib would try to talk to the server while closing it.
    if (m_lost)
        return;
    XCloseDisplay(m_display);
}

void GKX11HotKeyGrabber::_connectionLost()
{
    if (m_lost)
        return;
    m_lost = true;
    qWarning("X connection for hot keys lost (%s): global hot keys are off", DisplayString(m_display));
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_grabs.clear();
    m_down.clear();
}

void GKX11HotKeyGrabber::_readModifierMapping()
{
    XModifierKeymap *map = XGetModifierMapping(m_display);
    if (!map)
        return;
    m_superMask = maskOfKeysym(m_display, map, XK_Super_L);
    if (!m_superMask)
        m_superMask = Mod4Mask;
    m_altMask = maskOfKeysym(m_display, map, XK_Alt_L);
    if (!m_altMask)
        m_altMask = Mod1Mask;
    m_numLockMask = maskOfKeysym(m_display, map, XK_Num_Lock);
    m_scrollLockMask = maskOfKeysym(m_display, map, XK_Scroll_Lock);
    XFreeModifiermap(map);
}

std::vector<unsigned int> GKX11HotKeyGrabber::_lockVariants() const
{
    // Every combination of the lock modifiers, so that a lit Caps/Num/Scroll Lock does not
    // switch hot keys off.
    std::vector<unsigned int> locks{0};
    for (unsigned int lock : {static_cast<unsigned int>(LockMask), m_numLockMask, m_scrollLockMask}) {
        if (lock == 0 || lock == m_superMask || lock == m_altMask)
            continue;
        const std::size_t count = locks.size();
        for (std::size_t i = 0; i < count; ++i)
            if (!(locks[i] & lock))
                locks.push_back(locks[i] | lock);
    }
    return locks;
}

std::optional<GKX11HotKeyGrabber::Grab> GKX11HotKeyGrabber::_grabFor(std::uint16_t keyCode,
                                                                    std::uint64_t modifierFlags) const
{
    const auto xKeyCode = GKXKeyCodeForKeyCode(keyCode);
    if (!xKeyCode)
        return std::nullopt;
    unsigned int modifiers = 0;
    if (modifierFlags & GKCommandKeyMask)
        modifiers |= m_superMask;
    if (modifierFlags & GKAlternateKeyMask)
        modifiers |= m_altMask;
    if (modifierFlags & GKControlKeyMask)
        modifiers |= ControlMask;
    if (modifierFlags & GKShiftKeyMask)
        modifiers |= ShiftMask;
    return Grab{*xKeyCode, modifiers, keyCode, modifierFlags};
}

bool GKX11HotKeyGrabber::registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, std::uint32_t hotKeyID)
{
    if (!m_display || m_lost)
        return false;
    const std::optional<Grab> grab = _grabFor(keyCode, modifierFlags);
    if (!grab) {
        qWarning("XGrabKey error: key code %u has no key here", keyCode);
        return false;
    }
    // A second grab of the same keys by this connection would not fail in X, but both ids
    // cannot get the events.
    for (const auto &[id, held] : m_grabs)
        if (held.xKeyCode == grab->xKeyCode && held.xModifiers == grab->xModifiers)
            return false;
    if (!_grab(*grab))
        return false;
    // Taken to learn whether the server grants it; while suspended the key stays free.
    if (m_suspended) {
        _ungrab(*grab);
        XSync(m_display, False);
    }
    m_grabs[hotKeyID] = *grab;
    return true;
}

void GKX11HotKeyGrabber::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    if (!m_display || m_lost)
        return;
    if (suspended) {
        for (const auto &[id, grab] : m_grabs)
            _ungrab(grab);
        XSync(m_display, False);
        return;
    }
    // Another program may have taken a key meanwhile: that hot key no longer acts, as at
    // registration.
    for (auto it = m_grabs.begin(); it != m_grabs.end();)
        it = _grab(it->second) ? std::next(it) : (m_lost ? m_grabs.end() : m_grabs.erase(it));
}

bool GKX11HotKeyGrabber::_grab(const Grab &grab)
{
    XSync(m_display, False);
    g_grabDisplay = m_display;
    g_grabFailed = false;
    g_previousHandler = XSetErrorHandler(grabErrorHandler);
    for (int screen = 0; screen < ScreenCount(m_display); ++screen)
        for (unsigned int locks : _lockVariants())
            XGrabKey(m_display, grab.xKeyCode, grab.xModifiers | locks, RootWindow(m_display, screen), False,
                     GrabModeAsync, GrabModeAsync);
    XSync(m_display, False);
    XSetErrorHandler(g_previousHandler);
    g_grabDisplay = nullptr;
    if (m_lost)
        return false;
    if (g_grabFailed) {
        // Some variants may have been granted before the refusal; take them back.
        _ungrab(grab);
        XSync(m_display, False);
        qWarning("XGrabKey error: BadAccess, key code %u with modifiers 0x%llx is taken by another program",
                 grab.keyCode, static_cast<unsigned long long>(grab.modifierFlags));
        return false;
    }
    return true;
}

void GKX11HotKeyGrabber::_mappingChanged()
{
    ++m_mappingChanges;
    // Let go in the modifier bits the grabs were made in, then take every key again in the new ones.
    const std::map<std::uint32_t, Grab> previous = m_grabs;  // a lost connection empties m_grabs
    for (const auto &[id, grab] : previous)
        _ungrab(grab);
    if (m_lost)
        return;
    _readModifierMapping();
    for (auto it = m_grabs.begin(); it != m_grabs.end();) {
        const std::optional<Grab> grab = _grabFor(it->second.keyCode, it->second.modifierFlags);
        if (grab && m_suspended) {
            it->second = *grab;  // taken again when resumed
            ++it;
        } else if (grab && _grab(*grab)) {
            it->second = *grab;
            ++it;
        } else {
            it = m_lost ? m_grabs.end() : m_grabs.erase(it);
        }
    }
    // Keys held now keep their place in m_down: their release still ends what their press began.
}

void GKX11HotKeyGrabber::_ungrab(const Grab &grab)
{
    for (int screen = 0; screen < ScreenCount(m_display); ++screen)
        for (unsigned int locks : _lockVariants())
            XUngrabKey(m_display, grab.xKeyCode, grab.xModifiers | locks, RootWindow(m_display, screen));
}

void GKX11HotKeyGrabber::unregisterHotKey(std::uint32_t hotKeyID)
{
    const auto it = m_grabs.find(hotKeyID);
    if (it == m_grabs.end() || m_lost)
        return;
    _ungrab(it->second);
    // Round trip: once this returns, other programs can have the keys.
    XSync(m_display, False);
    m_grabs.erase(it);
}

std::uint64_t GKX11HotKeyGrabber::_flagsForState(unsigned int state) const
{
    std::uint64_t flags = 0;
    if (state & m_superMask)
        flags |= GKCommandKeyMask;
    if (state & m_altMask)
        flags |= GKAlternateKeyMask;
    if (state & ControlMask)
        flags |= GKControlKeyMask;
    if (state & ShiftMask)
        flags |= GKShiftKeyMask;
    return flags;
}

void GKX11HotKeyGrabber::processPendingEvents()
{
    if (!m_display || m_lost)
        return;
    bool mappingChanged = false;
    while (!m_lost && XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (m_lost)
            break;
        switch (event.type) {
        case KeyPress:
        case KeyRelease:
            _handleKey(event.type == KeyPress, event.xkey.keycode, event.xkey.state, event.xkey.time);
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(&event.xmapping);
            mappingChanged = true;
            break;
        default:
            if (m_xkbEventBase >= 0 && event.type == m_xkbEventBase) {
                const int kind = reinterpret_cast<const XkbAnyEvent *>(&event)->xkb_type;
                if (kind == XkbNewKeyboardNotify || kind == XkbMapNotify)
                    mappingChanged = true;
            }
            break;
        }
    }
    // One change comes as several events: re-grab once for all of them.
    if (mappingChanged && !m_lost)
        _mappingChanged();
}

void GKX11HotKeyGrabber::_handleKey(bool pressed, int xKeyCode, unsigned int state, unsigned long time)
{
    GKHotKeyEvent event;
    event.pressed = pressed;
    event.timestamp = time / 1000.0;
    event.modifierFlags = _flagsForState(state);
    event.keyCode = GKKeyCodeForXKeyCode(xKeyCode).value_or(0);

    std::uint32_t hotKeyID = 0;
    if (const auto down = m_down.find(xKeyCode); down != m_down.end()) {
        // The release goes to the grab the key went down in, whatever modifiers are left by then.
        hotKeyID = down->second;
        if (pressed)
            event.isRepeat = true;
        else
            m_down.erase(down);
    } else if (pressed) {
        const unsigned int modifiers = state & (m_superMask | m_altMask | ControlMask | ShiftMask);
        for (const auto &[id, grab] : m_grabs) {
            if (grab.xKeyCode == xKeyCode && grab.xModifiers == modifiers) {
                hotKeyID = id;
                break;
            }
        }
        if (hotKeyID == 0)
            return;  // another key typed while a grab holds the keyboard
        m_down[xKeyCode] = hotKeyID;
    } else {
        return;
    }
    deliver(hotKeyID, event);
}
