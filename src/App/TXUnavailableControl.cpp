/*
 * Rejects method calls with one fixed error, whatever the method or arguments, and leaves other
 * messages unhandled.
 */
#include "App/TXUnavailableControl.h"

#include <QDBusConnection>
#include <QDBusMessage>

TXUnavailableControl::TXUnavailableControl(const QString &reason) : m_reason(reason) {}

QString TXUnavailableControl::introspect(const QString &) const
{
    return QStringLiteral("<interface name=\"org.tenebrix.Tenebrix.Control\"/>");
}

bool TXUnavailableControl::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    QDBusConnection(connection).send(message.createErrorReply(QString::fromLatin1(ErrorName), m_reason));
    // True tells Qt that the call has been answered, so it adds no error of its own.
    return true;
}
