#pragma once

#include "Foundation/QVDate.h"
#include "Location/TXLocationFix.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

#include <QMessageBox>
class TXGeoClueLocationManager;
class TXLocalizationManagerDelegate;

// Finds the user's position once per request, for the sunrise and sunset schedule: fixes stamped
// before the request are ignored, the first fresh one ends the request and goes to the delegate.
// Without one within TimeLimit seconds the request fails.
// When the location source is off, refuses us or fails, the user gets an alert on the delegate's
// window, with "Choose Location…" where the delegate can open the map picker.
class TXLocationService : public QObject
{
    Q_OBJECT
public:
    // `bus` is where GeoClue is looked for; the system bus unless a test gives another.
    static constexpr double TimeLimit = 30.0;

    explicit TXLocationService(QObject *parent = nullptr);
    TXLocationService(QDBusConnection bus, QObject *parent = nullptr);
    ~TXLocationService() override;

    void requestLocalization();
    void handleFoundLocation(const TXLocationFix &location);
    void showDisabledLocationServicesAlert();
    void showLocationServicesAlertWithMessageText(const QString &messageText, const QString &informativeText);

    // The location source's reports.
    void locationManagerDidUpdateLocations(const std::vector<TXLocationFix> &locations);
    void locationManagerDidFailWithError(TXLocationError error);

    TXLocalizationManagerDelegate *delegate() const { return _delegate; }
    void setDelegate(TXLocalizationManagerDelegate *delegate) { _delegate = delegate; }

    // The alert on screen, if any (for tests and for closing it with the owner).
    QMessageBox *alert() const { return _alert; }
    bool isUpdating() const;

private:
    QDBusConnection _bus;
    std::unique_ptr<TXGeoClueLocationManager> _locationManager;
    void _endTimeLimit();

    QVDate _locationRequestDate = 0.0;
    // A request that no fresh fix ends in time (GeoClue waiting on a source, or on an agent that
    // never answers) ends as a failure rather than waiting forever.
    std::uint64_t _timeLimit = 0;
    TXLocalizationManagerDelegate *_delegate = nullptr;
    QPointer<QMessageBox> _alert;
};
