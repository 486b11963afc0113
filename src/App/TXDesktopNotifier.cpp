#include "App/TXDesktopNotifier.h"

#include "Menus/TXImage.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMessageBox>
#include <QVariantMap>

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
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, summary, body](QDBusPendingCallWatcher *call) {
        call->deleteLater();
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
    auto *window = new QMessageBox(QMessageBox::Information, summary, summary + QStringLiteral("\n\n") + body,
                                   QMessageBox::Ok);
    window->setTextFormat(Qt::PlainText);
    window->setWindowIcon(TXApplicationIcon());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    window->show();
}
