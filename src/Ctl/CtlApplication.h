#pragma once

#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>

// Talking to a running Tenebrix Pro over its control interface on the session bus.

// True when the application owns its bus name. False also when no session bus can be reached.
bool ctlApplicationIsRunning();

// Calls a method of the control interface and returns the reply. Throws std::runtime_error with a
// message for people when there is no session bus, the application is not running, or the call
// fails (the application's own error text is passed on).
QDBusMessage ctlCallApplication(const QString &method, const QList<QVariant> &arguments = {});
