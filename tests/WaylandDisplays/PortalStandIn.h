/*
 * Answers the GlobalShortcuts calls of a grabber over D-Bus and keeps a record of what was asked.
 * CreateSession and BindShortcuts return a request path at once and send the Response signal for
 * that path later, from the event loop of the object's thread. A session is a child object
 * exported at its own path, and its Close() puts that path into the same record. The test reads
 * the record and sends key signals from its own thread, so a mutex guards the record.
 */
#pragma once

// A stand-in for the desktop portal's GlobalShortcuts on the test session bus.
#include "Platform/Wayland/GKPortalHotKeyGrabber.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>

#include <functional>
#include <mutex>

// Lives in a thread of its own: the grabber asks some things with blocking calls, as it would
// ask the real portal.
class SessionStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    // Set before the object is exported, since Close() may be called as soon as it is on the bus.
    std::function<void()> closed;
public slots:
    void Close()
    {
        if (closed)
            closed();
    }
};

// QDBusContext gives the slots message(), which names the caller and holds good only during a call
// from the bus.
class PortalStandIn : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    explicit PortalStandIn(QDBusConnection bus) : m_bus(bus) {}

    uint version() const { return 1; }

    // What the portal was asked, read from the test's thread.
    struct Record
    {
        int sessionsCreated = 0;
        QStringList closedSessions;
        QString session;
        QList<GKPortalShortcut> bound;
    };
    // Returns a copy made under the lock, so the caller can look at it at leisure while calls go
    // on.
    Record record() const
    {
        std::lock_guard lock(m_mutex);
        return m_record;
    }

    // Sent from the test's thread: QDBusConnection may send from any thread.
    void activate(const QString &session, const QString &shortcut, bool pressed)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                         pressed ? QStringLiteral("Activated") : QStringLiteral("Deactivated"));
        // Session and shortcut go out as given, without a look at the record, so a test can also
        // send signals for a closed or foreign session.
        signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcut << qulonglong(1234) << QVariantMap();
        m_bus.send(signal);
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options)
    {
        // Worked out now and not in the queued answer, because senderPart() needs the message of
        // the call in progress.
        const QString request = requestPath(options);
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                 .arg(senderPart(), options.value(QStringLiteral("session_handle_token")).toString());
        auto *session = new SessionStandIn;
        // The parent frees the session: Close() only notes the path and leaves the object alive.
        session->setParent(this);
        session->closed = [this, path] {
            std::lock_guard lock(m_mutex);
            m_record.closedSessions << path;
        };
        m_bus.registerObject(path, session, QDBusConnection::ExportAllSlots);
        {
            std::lock_guard lock(m_mutex);
            ++m_record.sessionsCreated;
        }
        answerLater(request, 0, {{QStringLiteral("session_handle"), path}});
        return QDBusObjectPath(request);
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath &sessionHandle, const QList<GKPortalShortcut> &shortcuts,
                                  const QString &, const QVariantMap &options)
    {
        const QString request = requestPath(options);
        {
            std::lock_guard lock(m_mutex);
            // Each call replaces the last one's list, so bound is the newest set and not a sum
            // over all sessions.
            m_record.session = sessionHandle.path();
            m_record.bound = shortcuts;
        }
        answerLater(request, 0, {});
        return QDBusObjectPath(request);
    }

private:
    QString senderPart()
    {
        // A bus name such as :1.42 becomes 1_42: the colon is cut off, and the dot, which an
        // object path may not contain, turns into an underscore.
        QString sender = message().service().mid(1);
        return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    }

    // Made of the caller's own name and token, so the caller can work out the same path and listen
    // there before the call returns.
    QString requestPath(const QVariantMap &options)
    {
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(senderPart(), options.value(QStringLiteral("handle_token")).toString());
    }

    // The answer comes as a signal after the reply, as the real portal sends it.
    void answerLater(const QString &request, uint response, const QVariantMap &results)
    {
        // Queued, so it runs only after the slot has returned. The lambda holds copies, as the
        // call's arguments are gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, request, response, results] {
                QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                                 QStringLiteral("Response"));
                signal << response << results;
                m_bus.send(signal);
            },
            Qt::QueuedConnection);
    }

    QDBusConnection m_bus;
    mutable std::mutex m_mutex;
    Record m_record;
};

