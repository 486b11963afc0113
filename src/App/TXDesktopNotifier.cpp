/*
 * Sends texts to the desktop's notification service over D-Bus along two separate paths, both
 * asynchronous. post() asks for the server's capabilities each time, goes on to _notify(), and
 * ends in a message box when the bus is missing or either call fails. postOverlay() gathers the
 * calls of one event-loop pass, and _sendOverlay() and _notifyOverlay() then keep at most one
 * request waiting and one on its way. Replies drive this second path: a successful one brings the
 * id that the next notification replaces, and lets the waiting request go.
 */
#include "App/TXDesktopNotifier.h"

#include "Menus/TXImage.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMessageBox>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
}

TXDesktopNotifier::TXDesktopNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
}

void TXDesktopNotifier::post(const QString &summary, const QString &body)
{
    if (!m_bus.isConnected()) {
        _showWindow(summary, body);
        return;
    }
    // Servers that read markup in the body would take a path's "&" or "<" for it.
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    // The notifier is both the watcher's parent and the connection's context, so an answer that
    // arrives after its destruction runs nothing.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, summary, body](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        // The typed reply also counts as an error when the answer is not a string list, so the
        // window covers that case too.
        const QDBusPendingReply<QStringList> capabilities = *call;
        if (capabilities.isError()) {
            qWarning("org.freedesktop.Notifications error: %s", qPrintable(capabilities.error().message()));
            _showWindow(summary, body);
            return;
        }
        _notify(summary, body, capabilities.value().contains(QStringLiteral("body-markup")));
    });
}

void TXDesktopNotifier::_notify(const QString &summary, const QString &body, bool bodyMarkup)
{
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("org.tenebrix.Tenebrix.Pro")}};
    // The 0 replaces no earlier notification, and the -1 leaves the expiry to the server. Escaping
    // for a server that reads no markup would show the entities as text.
    notify << QStringLiteral("Tenebrix Pro") << 0u << QStringLiteral("org.tenebrix.Tenebrix.Pro") << summary
           << (bodyMarkup ? body.toHtmlEscaped() : body) << QStringList() << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, summary, body](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError()) {
            qWarning("org.freedesktop.Notifications.Notify error: %s", qPrintable(reply.error().message()));
            _showWindow(summary, body);
        }
    });
}

void TXDesktopNotifier::_showWindow(const QString &summary, const QString &body)
{
    // The window has no parent, so WA_DeleteOnClose is what frees it.
    auto *window = new QMessageBox(QMessageBox::Information, summary, summary + QStringLiteral("\n\n") + body,
                                   QMessageBox::Ok);
    // With the default automatic format, text that looks like HTML would be rendered as such.
    window->setTextFormat(Qt::PlainText);
    window->setWindowIcon(TXApplicationIcon());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    window->show();
}

void TXDesktopNotifier::postOverlay(const QString &title, const QString &message, std::optional<double> value)
{
    if (!m_bus.isConnected())
        return;
    // The request can be gone while collecting is still on: a capabilities reply may send it
    // before the timer fires. Equal messages are kept once and the first level given wins: A
    // without a level, A with 0.4 and B with 0.7 become the lines A and B with 0.4.
    if (m_overlayCollecting && m_overlayRequest && m_overlayRequest->title == title) {
        if (!m_overlayRequest->messages.contains(message))
            m_overlayRequest->messages.append(message);
        if (!m_overlayRequest->value)
            m_overlayRequest->value = value;
        return;
    }
    // Another title, or a new pass, discards whatever was not sent yet, so the latest call wins:
    // titles X, X, Y in one pass leave only Y.
    m_overlayRequest = OverlayRequest{title, {message}, value};
    if (m_overlayCollecting)
        return;
    m_overlayCollecting = true;
    // The zero timer fires once control is back in the event loop, after the calls made in the
    // same go. If a send is under way then, its reply handler picks the request up.
    QTimer::singleShot(0, this, [this] {
        m_overlayCollecting = false;
        if (!m_overlaySending)
            _sendOverlay();
    });
}

void TXDesktopNotifier::_sendOverlay()
{
    if (!m_overlayRequest)
        return;
    m_overlaySending = true;
    // This tests whether the capability is known, not whether it is true. The answer is kept after
    // the first success, so later overlays skip the question.
    if (m_bodyMarkup) {
        _notifyOverlay();
        return;
    }
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> capabilities = *call;
        if (!capabilities.isError()) {
            m_bodyMarkup = capabilities.value().contains(QStringLiteral("body-markup"));
            _notifyOverlay();
            return;
        }
        if (!std::exchange(m_overlayFailureLogged, true))
            qWarning("org.freedesktop.Notifications error: %s", qPrintable(capabilities.error().message()));
        // m_bodyMarkup stays unset here, so the next overlay asks the service again, though only
        // the first failure is logged.
        m_overlaySending = false;
        m_overlayRequest.reset();
    });
}

void TXDesktopNotifier::_notifyOverlay()
{
    // Needs a request to be present: _sendOverlay() checked for one, and while m_overlaySending is
    // set postOverlay() can replace it but not clear it. Taking it out leaves room for calls that
    // come in before the reply.
    const OverlayRequest request = *std::exchange(m_overlayRequest, std::nullopt);
    QString summary = request.title;
    QString body = request.messages.join(QLatin1Char('\n'));
    // With no effect to name, the message is the headline.
    if (summary.isEmpty())
        summary = std::exchange(body, QString());
    QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("org.tenebrix.Tenebrix.Pro")},
                      {QStringLiteral("transient"), true}};
    // The hint is a whole percentage: 0.426 becomes 43, and 1.2 is clamped to 100.
    if (request.value)
        hints.insert(QStringLiteral("value"), static_cast<int>(std::lround(std::clamp(*request.value, 0.0, 1.0) * 100)));
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    notify << QStringLiteral("Tenebrix Pro") << m_overlayId << QStringLiteral("org.tenebrix.Tenebrix.Pro") << summary
           << (m_bodyMarkup.value_or(false) ? body.toHtmlEscaped() : body) << QStringList() << hints
           << OverlayTimeout;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError()) {
            if (!std::exchange(m_overlayFailureLogged, true))
                qWarning("org.freedesktop.Notifications.Notify error: %s", qPrintable(reply.error().message()));
            // An id of 0 makes the next overlay a new notification instead of replacing one that
            // may not exist.
            m_overlayId = 0;
        } else {
            m_overlayId = reply.value();
        }
        // Must be cleared before _sendOverlay() can start the next round. While calls are still
        // being gathered, the pending timer does the sending instead.
        m_overlaySending = false;
        // What came in meanwhile replaces the notification just shown.
        if (!m_overlayCollecting)
            _sendOverlay();
    });
}
