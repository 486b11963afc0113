#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

// GNOME's Night Light (the settings daemon's colour plugin), which writes the same gamma tables
// as we do. It is looked for at start, active or switched on and waiting for the evening, and
// heard of later when the plugin says it became active. Once it is found, a warning for people is
// kept and announced, once.
class TXGnomeNightLight : public QObject
{
    Q_OBJECT
public:
    TXGnomeNightLight(const QDBusConnection &bus, QObject *parent);

    // Asks the colour plugin whether it is active now, else gsettings whether it is switched on.
    void check();
    // Empty until Night Light is found on.
    QString warning() const { return m_warning; }

signals:
    void found(const QString &warning);

private slots:
    void colorPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void foundOn();

    QDBusConnection m_bus;
    QString m_warning;
};
