#include "ProfileManager/TXDBusProfileApplicatorConnection.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

TXProfileApplicatorConnection::~TXProfileApplicatorConnection() = default;

TXDBusProfileApplicatorConnection::TXDBusProfileApplicatorConnection(QString serviceName)
    : m_serviceName(std::move(serviceName)), m_context(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("ProfileApplicatorReplies"));
    m_context->moveToThread(&m_thread);
}

TXDBusProfileApplicatorConnection::~TXDBusProfileApplicatorConnection()
{
    close();
}

void TXDBusProfileApplicatorConnection::close()
{
    std::lock_guard lock(m_closeMutex);
    // Stop the thread first: no handler may run once the owner is gone. Calls still in flight
    // are dropped with their watchers, while the bus connection they belong to is still there.
    m_thread.quit();
    m_thread.wait();
    m_context.reset();
}

void TXDBusProfileApplicatorConnection::resume()
{
    std::lock_guard lock(m_closeMutex);
    if (m_context && !m_thread.isRunning())
        m_thread.start();
}

void TXDBusProfileApplicatorConnection::suspend()
{
    // Replies to calls already sent must still arrive, so the thread keeps running; the bus
    // connection itself has nothing to pause.
}

QDBusMessage TXDBusProfileApplicatorConnection::requestMessage(const QString &serviceName,
                                                               const std::optional<QUrl> &url, TXDisplayID display)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        serviceName, QString::fromLatin1(TXProfileApplicatorProtocol::ObjectPath),
        QString::fromLatin1(TXProfileApplicatorProtocol::InterfaceName), QStringLiteral("applyProfileAtURL"));
    message << (url ? url->toString(QUrl::FullyEncoded) : QString()) << static_cast<uint>(display);
    return message;
}

void TXDBusProfileApplicatorConnection::applyProfileAtURL(const std::optional<QUrl> &url, TXDisplayID display,
                                                          ReplyHandler reply, ErrorHandler error)
{
    QDBusMessage message = requestMessage(m_serviceName, url, display);
    std::lock_guard lock(m_closeMutex);
    QObject *context = m_context.get();
    if (!context) {
        error(QStringLiteral("the program is ending"));
        return;
    }
    QMetaObject::invokeMethod(
        context,
        [context, message, reply = std::move(reply), error = std::move(error)] {
            QDBusConnection bus = QDBusConnection::sessionBus();
            if (!bus.isConnected()) {
                // lastError() may be an older, unrelated failure on the connection; it is not shown.
                error(QStringLiteral("no session bus"));
                return;
            }
            auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, CallTimeoutMilliseconds), context);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                             [reply, error](QDBusPendingCallWatcher *finished) {
                                 QDBusPendingReply<bool> answer = *finished;
                                 finished->deleteLater();
                                 if (answer.isError())
                                     error(answer.error().name() + QStringLiteral(": ") + answer.error().message());
                                 else
                                     reply(answer.value());
                             });
        },
        Qt::QueuedConnection);
}
