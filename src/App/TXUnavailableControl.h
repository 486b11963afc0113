#pragma once

#include <QDBusVirtualObject>
#include <QString>

// What answers the control interface while the program cannot serve: it has found that this
// session lets it change no display and is saying so before it ends. Every call gets an error
// whose text is the reason, so that tenebrixctl and scripts tell the user the same thing the
// message does, never a bare bus error. It answers on the bus's own thread, so it is heard while
// the main thread waits on the message.
class TXUnavailableControl : public QDBusVirtualObject
{
public:
    static constexpr const char *ErrorName = "org.tenebrix.Tenebrix.Error.CannotChangeDisplays";

    explicit TXUnavailableControl(const QString &reason);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    const QString m_reason;
};
