#pragma once

#include "Location/TXLocationFix.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QDBusMessage;
class QDBusServiceWatcher;

// The location source: a GeoClue 2 client on the system bus. Calls are asynchronous, because
// GeoClue answers Start only once its agent has asked the user. Results arrive through the two
// callbacks on the thread that made the manager.
class TXGeoClueLocationManager : public QObject
{
    Q_OBJECT
public:
    static const QString ServiceName;    // "org.freedesktop.GeoClue2"
    static const QString DesktopId;      // "org.tenebrix.Tenebrix.Pro", the name the agent shows
    // GeoClue's accuracy levels (GClueAccuracyLevel).
    enum AccuracyLevel : uint { AccuracyNone = 0, AccuracyCountry = 1, AccuracyCity = 4,
                                AccuracyNeighborhood = 5, AccuracyStreet = 6, AccuracyExact = 8 };

    explicit TXGeoClueLocationManager(QDBusConnection bus = QDBusConnection::systemBus(),
                                      QObject *parent = nullptr);
    ~TXGeoClueLocationManager() override;

    std::function<void(const std::vector<TXLocationFix> &)> didUpdateLocations;
    std::function<void(TXLocationError)> didFail;

    void setDesiredAccuracy(AccuracyLevel level) { m_accuracy = level; }
    void setDistanceFilter(uint metres) { m_distanceThreshold = metres; }

    // Asks for a client and starts it; fixes follow until stopUpdatingLocation.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return m_updating; }

    static TXLocationError errorKind(const QString &dbusErrorName);

private slots:
    void locationUpdated(const QDBusObjectPath &oldLocation, const QDBusObjectPath &newLocation);
    void serviceUnregistered();

private:
    using Reply = std::function<void(const QDBusMessage &)>;
    // Sends a call and hands its answer to `next` unless it is an error or the request it belongs
    // to has ended meanwhile; an error ends the request through didFail.
    void call(const QDBusMessage &message, Reply next);
    void setClientProperty(const QString &name, const QVariant &value, std::function<void()> next);
    void fail(TXLocationError error);
    void disconnectClientSignal();

    QDBusConnection m_bus;
    AccuracyLevel m_accuracy = AccuracyCity;
    uint m_distanceThreshold = 0;
    QString m_clientPath;
    bool m_signalConnected = false;
    bool m_updating = false;
    quint64 m_request = 0;  // the request that answers belong to; a new start or a stop ends it
    QDBusServiceWatcher *m_watcher = nullptr;
};
