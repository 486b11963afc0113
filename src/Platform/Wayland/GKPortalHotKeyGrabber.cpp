/*
 * Holds the wanted hot keys in a map and mirrors that map into the desktop portal through a chain
 * of asynchronous D-Bus steps. A change of the map queues one rebind, which closes the old session
 * and asks for a new one; the answer brings the session handle, and only then are the shortcuts
 * bound. Each request is known by its object path, so an answer is matched to its step there.
 * Activated and Deactivated signals carry a shortcut id, which is turned back into the hot key ids
 * that share it. The chain needs a running Qt event loop.
 */
#include "Platform/Wayland/GKPortalHotKeyGrabber.h"

#include "HotKeys/GKKeyCodeMap.h"
#include "HotKeys/GKStringForKeyCode.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMetaObject>
#include <QtDebug>

#include <cctype>

namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

QString service()
{
    return QString::fromLatin1(GKPortalHotKeyGrabber::Service);
}

QString objectPath()
{
    return QString::fromLatin1(GKPortalHotKeyGrabber::ObjectPath);
}

QString interface()
{
    return QString::fromLatin1(GKPortalHotKeyGrabber::Interface);
}

} // namespace

// Must write the fields in the order in which operator>> reads them, inside one structure: Qt
// derives the D-Bus signature of the type from this operator when it is registered.
QDBusArgument &operator<<(QDBusArgument &argument, const GKPortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, GKPortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The static initialiser runs once per process, on the first call. The constructor calls this
// before it connects any signal or sends a shortcut list.
void GKPortalRegisterTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<GKPortalShortcut>();
        qDBusRegisterMetaType<QList<GKPortalShortcut>>();
        // Signals are connected by the slots' signatures, which name these types: known by name
        // only once registered.
        qRegisterMetaType<QDBusObjectPath>("QDBusObjectPath");
        qRegisterMetaType<QDBusMessage>("QDBusMessage");
        return true;
    }();
    (void)registered;
}

// Reads the interface's "version" property and looks only at the kind of reply: a portal without
// GlobalShortcuts answers with an error, and so does no portal at all. The number itself is not
// used. The caller is blocked for up to 3000 ms.
bool GKPortalHotKeyGrabber::isOffered(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(service(), objectPath(),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << interface() << QStringLiteral("version");
    const QDBusMessage reply = QDBusConnection(bus).call(ask, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

GKPortalHotKeyGrabber::GKPortalHotKeyGrabber(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    GKPortalRegisterTypes();
    // If Activated cannot be connected, Deactivated is not tried. A failure is only logged:
    // registering and binding go on as usual, but no press arrives.
    const bool listening =
        m_bus.connect(service(), objectPath(), interface(), QStringLiteral("Activated"), this,
                      SLOT(shortcutActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)))
        && m_bus.connect(service(), objectPath(), interface(), QStringLiteral("Deactivated"), this,
                         SLOT(shortcutDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    if (!listening)
        qWarning("org.freedesktop.portal.GlobalShortcuts: cannot listen for its signals; hot keys stay silent");
}

GKPortalHotKeyGrabber::~GKPortalHotKeyGrabber()
{
    // Closing the session ends its shortcuts in the desktop. Nobody is left to take an answer, so
    // none is waited for.
    if (!m_session.isEmpty()) {
        m_bus.call(QDBusMessage::createMethodCall(service(), m_session, kSessionInterface, QStringLiteral("Close")),
                   QDBus::NoBlock);
    }
}

QString GKPortalHotKeyGrabber::shortcutID(std::uint16_t keyCode, std::uint64_t modifierFlags)
{
    // Flags outside these four modifiers are masked off, so that they cannot give one combination
    // two ids. The key code is written in decimal and the flags in hexadecimal: key code 2 with
    // relevant bits 0x140000 gives "hotkey-2-140000".
    const std::uint64_t relevant =
        modifierFlags & (GKShiftKeyMask | GKControlKeyMask | GKAlternateKeyMask | GKCommandKeyMask);
    return QStringLiteral("hotkey-%1-%2").arg(keyCode).arg(relevant, 0, 16);
}

QString GKPortalHotKeyGrabber::preferredTrigger(std::uint16_t keyCode, std::uint64_t modifierFlags)
{
    QString key;
    const auto evdev = GKEvdevCodeForKeyCode(keyCode);
    // Only a single letter or digit is taken as its own name; other keys fall through to the evdev
    // codes below. The cast matters because std::isalnum is undefined for a negative char.
    if (const char *character = GKUSCharacterForKeyCode(keyCode);
        character && std::isalnum(static_cast<unsigned char>(character[0])) && character[1] == 0) {
        key = QString::fromLatin1(character);
    } else if (evdev && *evdev >= 59 && *evdev <= 68) {
        // The function keys lie in three separate evdev ranges, each with its own offset: 59 to 68
        // give F1 to F10, 87 and 88 give F11 and F12, 183 to 194 give F13 to F24.
        key = QStringLiteral("F%1").arg(*evdev - 58);
    } else if (evdev && (*evdev == 87 || *evdev == 88)) {
        key = QStringLiteral("F%1").arg(*evdev - 76);
    } else if (evdev && *evdev >= 183 && *evdev <= 194) {
        key = QStringLiteral("F%1").arg(*evdev - 170);
    } else if (evdev && *evdev == 1) {
        key = QStringLiteral("Escape");
    } else if (evdev && *evdev == 57) {
        key = QStringLiteral("space");
    } else {
        return {};
    }
    // The modifiers come in a fixed order with the key last, whatever the order of the flag bits:
    // Control and Shift with evdev code 63 give "CTRL+SHIFT+F5".
    QStringList parts;
    if (modifierFlags & GKControlKeyMask)
        parts << QStringLiteral("CTRL");
    if (modifierFlags & GKAlternateKeyMask)
        parts << QStringLiteral("ALT");
    if (modifierFlags & GKShiftKeyMask)
        parts << QStringLiteral("SHIFT");
    if (modifierFlags & GKCommandKeyMask)
        parts << QStringLiteral("LOGO");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

bool GKPortalHotKeyGrabber::registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, std::uint32_t hotKeyID)
{
    // An id that is already registered takes the new combination in place of its old one.
    m_hotKeys[hotKeyID] = {keyCode, modifierFlags};
    rebindLater();
    // The desktop answers later and may let the user pick other keys: asking is all that can be
    // granted here.
    return true;
}

void GKPortalHotKeyGrabber::unregisterHotKey(std::uint32_t hotKeyID)
{
    // An unknown id erases nothing and so does not cost the user a new binding.
    if (m_hotKeys.erase(hotKeyID))
        rebindLater();
}

void GKPortalHotKeyGrabber::rebindLater()
{
    // The hot keys are registered one by one: one binding for the whole set.
    if (m_rebindQueued)
        return;
    m_rebindQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before rebind() runs, so that a change made from then on queues another one.
            // As "this" is the context object, Qt drops the queued call if the grabber is
            // destroyed first.
            m_rebindQueued = false;
            rebind();
        },
        Qt::QueuedConnection);
}

// Works out the path the answer will come from, records which step it belongs to, and returns the
// token the caller must send as "handle_token". With the unique name ":1.42" and token "tenebrix3"
// the path ends in "request/1_42/tenebrix3". The token counter is never reset, so a late answer to
// an old request cannot match a new one.
QString GKPortalHotKeyGrabber::expectRequest(Step step)
{
    // The portal names the request object after our unique name and a token of ours; listening
    // before asking means no answer can be missed.
    const QString token = QStringLiteral("tenebrix%1").arg(m_nextToken++);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_requests[path] = step;
    m_bus.connect(service(), path, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(requestAnswered(uint, QVariantMap, QDBusMessage)));
    return token;
}

// Starts over rather than editing the session: pending requests are forgotten, the session is
// closed, and a new one is asked for. With no hot keys left it stops after the clean-up, and no
// session exists until one is registered again.
void GKPortalHotKeyGrabber::rebind()
{
    // Part of the session token below, so that each session of this object asks for a different
    // handle from the one just closed.
    ++m_generation;
    for (const auto &[path, step] : m_requests)
        m_bus.disconnect(service(), path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(requestAnswered(uint, QVariantMap, QDBusMessage)));
    m_requests.clear();
    if (!m_session.isEmpty()) {
        m_bus.call(QDBusMessage::createMethodCall(service(), m_session, kSessionInterface, QStringLiteral("Close")),
                   QDBus::NoBlock);
        m_session.clear();
    }
    if (m_hotKeys.empty())
        return;
    const QString token = expectRequest(Step::CreateSession);
    QDBusMessage create = QDBusMessage::createMethodCall(service(), objectPath(), interface(), QStringLiteral("CreateSession"));
    create << QVariantMap{{QStringLiteral("handle_token"), token},
                          {QStringLiteral("session_handle_token"), QStringLiteral("tenebrix_session%1").arg(m_generation)}};
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(create), this);
    // This sees only whether the call itself failed, for example because no portal runs. The
    // session handle comes later, in the Response signal that requestAnswered() takes.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (call->isError())
            qWarning("org.freedesktop.portal.GlobalShortcuts.CreateSession error: %s",
                     qPrintable(call->error().message()));
    });
}

void GKPortalHotKeyGrabber::requestAnswered(uint response, const QVariantMap &results, const QDBusMessage &message)
{
    const auto it = m_requests.find(message.path());
    // Not a request of the current binding: rebind() has already dropped it.
    if (it == m_requests.end())
        return;
    const Step step = it->second;
    // A request answers once, so its entry and its signal connection go together, whether the
    // answer is good or bad.
    m_requests.erase(it);
    m_bus.disconnect(service(), message.path(), kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(requestAnswered(uint, QVariantMap, QDBusMessage)));
    if (response != 0) {
        // 1: the user said no; 2: the desktop could not.
        qWarning("org.freedesktop.portal.GlobalShortcuts %s: refused (%u); hot keys stay unbound",
                 step == Step::CreateSession ? "CreateSession" : "BindShortcuts", response);
        return;
    }
    // A successful BindShortcuts answer needs nothing more: from then on the portal's signals do
    // the work.
    if (step == Step::CreateSession) {
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // A string by the documentation; an object path from some portals.
        m_session = handle.userType() == qMetaTypeId<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                                         : handle.toString();
        if (!m_session.isEmpty())
            bindShortcuts();
    }
}

// Sends the whole map as one list, and needs m_session to be set. Hot keys with the same
// combination have the same shortcut id, so the first one stands for all of them here and
// deliverShortcut() spreads the press to each.
void GKPortalHotKeyGrabber::bindShortcuts()
{
    QList<GKPortalShortcut> shortcuts;
    QStringList seen;
    for (const auto &[hotKeyID, combination] : m_hotKeys) {
        const QString id = shortcutID(combination.keyCode, combination.modifierFlags);
        if (seen.contains(id))
            continue;
        seen << id;
        GKPortalShortcut shortcut{id, {}};
        shortcut.properties.insert(
            QStringLiteral("description"),
            QStringLiteral("Tenebrix Pro: %1").arg(GKStringForKeyCode(combination.keyCode, combination.modifierFlags)));
        const QString trigger = preferredTrigger(combination.keyCode, combination.modifierFlags);
        // Without a preferred trigger the shortcut is still offered, and the user can choose its
        // keys in the desktop.
        if (!trigger.isEmpty())
            shortcut.properties.insert(QStringLiteral("preferred_trigger"), trigger);
        shortcuts << shortcut;
    }
    const QString token = expectRequest(Step::BindShortcuts);
    QDBusMessage bind = QDBusMessage::createMethodCall(service(), objectPath(), interface(), QStringLiteral("BindShortcuts"));
    // The session must be wrapped as an object path: a plain QString would be sent as a D-Bus
    // string, and the call's signature would not match.
    bind << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(bind), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (call->isError())
            qWarning("org.freedesktop.portal.GlobalShortcuts.BindShortcuts error: %s",
                     qPrintable(call->error().message()));
    });
}

void GKPortalHotKeyGrabber::deliverShortcut(const QDBusObjectPath &session, const QString &shortcut,
                                            qulonglong timestamp, bool pressed)
{
    // Signals for another session, or for one closed by a rebind in the meantime, are not ours to
    // deliver.
    if (m_session.isEmpty() || session.path() != m_session)
        return;
    // The ids are collected first and each is looked up again before its delivery, because a
    // handler may register or unregister hot keys and so change the map during the loop.
    std::vector<std::uint32_t> ids;
    for (const auto &[hotKeyID, combination] : m_hotKeys)
        if (shortcutID(combination.keyCode, combination.modifierFlags) == shortcut)
            ids.push_back(hotKeyID);
    for (std::uint32_t hotKeyID : ids) {
        const auto it = m_hotKeys.find(hotKeyID);
        if (it == m_hotKeys.end())
            continue;
        GKHotKeyEvent event;
        event.pressed = pressed;
        // The portal's milliseconds become seconds: 2500 gives 2.5.
        event.timestamp = static_cast<double>(timestamp) / 1000.0;
        event.keyCode = it->second.keyCode;
        event.modifierFlags = it->second.modifierFlags;
        deliver(hotKeyID, event);
    }
}

void GKPortalHotKeyGrabber::shortcutActivated(const QDBusObjectPath &session, const QString &shortcut,
                                              qulonglong timestamp, const QVariantMap &)
{
    deliverShortcut(session, shortcut, timestamp, true);
}

void GKPortalHotKeyGrabber::shortcutDeactivated(const QDBusObjectPath &session, const QString &shortcut,
                                                qulonglong timestamp, const QVariantMap &)
{
    deliverShortcut(session, shortcut, timestamp, false);
}
