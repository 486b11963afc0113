#pragma once

#include "Foundation/QVDate.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>

// A bus of our own that the process uses as its system bus: DBUS_SYSTEM_BUS_ADDRESS points to it
// before anything opens the system bus. Started once per test program.
class PrivateSystemBus
{
public:
    static PrivateSystemBus &shared();
    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    ~PrivateSystemBus();

private:
    PrivateSystemBus();
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// GeoClue 2 as the system bus carries it, reduced to what a client uses: the manager's
// GetClient and AvailableAccuracyLevel, the client's Start, Stop, DesktopId,
// RequestedAccuracyLevel, DistanceThreshold and LocationUpdated, and location objects with
// Latitude, Longitude, Accuracy and Timestamp. It refuses Start before DesktopId is set, as
// GeoClue does. It lives on a connection of its own to the private system bus.
class GeoClueStandIn : public QDBusVirtualObject
{
    Q_OBJECT
public:
    GeoClueStandIn();
    ~GeoClueStandIn() override;

    // Takes and gives up the well-known name, i.e. GeoClue present or absent.
    bool appear();
    void disappear();

    // Behaviour.
    uint availableAccuracyLevel = 8;
    QString startErrorName;  // empty: Start succeeds
    QString startErrorMessage;

    // Sends LocationUpdated with a new location object stamped `timestamp`.
    void deliverLocation(double latitude, double longitude, QVDate timestamp);

    // What the client did.
    QString desktopId;
    uint requestedAccuracyLevel = 0;
    int distanceThreshold = -1;
    int starts = 0;
    int stops = 0;
    bool active = false;
    int locationReads = 0;

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

private:
    struct Location
    {
        double latitude, longitude, accuracy;
        quint64 seconds, microseconds;
    };
    QDBusConnection m_bus;
    bool m_registered = false;
    std::map<QString, Location> m_locations;
    QString m_currentLocation = QStringLiteral("/");
    int m_nextLocation = 1;
};
