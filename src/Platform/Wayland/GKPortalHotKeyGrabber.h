#pragma once

#include "HotKeys/GKHotKeyGrabber.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <map>

// One entry of the portal's shortcut lists, a(sa{sv}) on the bus: an id and its properties
// ("description", "preferred_trigger", "trigger_description").
struct GKPortalShortcut
{
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(GKPortalShortcut)
QDBusArgument &operator<<(QDBusArgument &argument, const GKPortalShortcut &shortcut);
const QDBusArgument &operator>>(const QDBusArgument &argument, GKPortalShortcut &shortcut);
// Registers the D-Bus types above; safe to call more than once.
void GKPortalRegisterTypes();

// Global hot keys where the compositor grants none to programs directly (Wayland): the XDG
// desktop portal's GlobalShortcuts. The hot keys are bound as one session's shortcuts, each
// with its combination as the preferred trigger; the desktop may ask the user to confirm or
// choose other keys. Any change of the set binds a fresh session. Presses and releases come as
// the portal's Activated and Deactivated signals.
class GKPortalHotKeyGrabber : public QObject, public GKHotKeyGrabber
{
    Q_OBJECT
public:
    static constexpr const char *Service = "org.freedesktop.portal.Desktop";
    static constexpr const char *ObjectPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *Interface = "org.freedesktop.portal.GlobalShortcuts";

    // Whether the session's portal offers GlobalShortcuts (asks it, waiting a little).
    static bool isOffered(const QDBusConnection &bus);

    explicit GKPortalHotKeyGrabber(const QDBusConnection &bus, QObject *parent = nullptr);
    ~GKPortalHotKeyGrabber() override;

    bool registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, std::uint32_t hotKeyID) override;
    void unregisterHotKey(std::uint32_t hotKeyID) override;

    // The shortcut id of a combination: the same combination keeps its id, so that what the user
    // chose for it in the desktop's settings stays.
    static QString shortcutID(std::uint16_t keyCode, std::uint64_t modifierFlags);
    // The combination as the XDG shortcuts format writes it ("CTRL+ALT+d"); empty for a key it
    // cannot name.
    static QString preferredTrigger(std::uint16_t keyCode, std::uint64_t modifierFlags);

    // The session the shortcuts are bound to now; empty while none is.
    QString sessionHandle() const { return m_session; }

private slots:
    void requestAnswered(uint response, const QVariantMap &results, const QDBusMessage &message);
    void shortcutActivated(const QDBusObjectPath &session, const QString &shortcut, qulonglong timestamp,
                           const QVariantMap &options);
    void shortcutDeactivated(const QDBusObjectPath &session, const QString &shortcut, qulonglong timestamp,
                             const QVariantMap &options);

private:
    struct Combination
    {
        std::uint16_t keyCode;
        std::uint64_t modifierFlags;
    };
    enum class Step { CreateSession, BindShortcuts };

    void rebindLater();
    void rebind();
    QString expectRequest(Step step);
    void bindShortcuts();
    void deliverShortcut(const QDBusObjectPath &session, const QString &shortcut, qulonglong timestamp, bool pressed);

    QDBusConnection m_bus;
    std::map<std::uint32_t, Combination> m_hotKeys;
    bool m_rebindQueued = false;
    QString m_session;
    // Requests of the current binding, by object path; answers to older ones are dropped.
    std::map<QString, Step> m_requests;
    int m_generation = 0;
    int m_nextToken = 1;
};
