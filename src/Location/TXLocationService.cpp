/*
 * Turns a request for the user's position into one outcome: coordinates for the delegate, or an
 * alert. A request starts the GeoClue source and a clock timer together; a fresh fix, a failure or
 * the timer, whichever comes first, ends both, and later fixes are dropped. The source is made at
 * the first request and kept for later ones. Alerts do not block: the user's answer comes back
 * through a signal.
 */
#include "Location/TXLocationService.h"

#include "Foundation/QVClock.h"
#include "Foundation/QVLocalization.h"
#include "Location/TXGeoClueLocationManager.h"
#include "Location/TXLocalizationManagerDelegate.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

TXLocationService::TXLocationService(QObject *parent)
    : TXLocationService(QDBusConnection::systemBus(), parent)
{
}

TXLocationService::TXLocationService(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , _bus(std::move(bus))
{
}

TXLocationService::~TXLocationService()
{
    // The timer's callback captures this, so it goes first. The alert hangs on the delegate's
    // window, not on the service, and could outlive it; the pointer is null once a closed alert
    // has deleted itself.
    _endTimeLimit();
    if (_alert)
        delete _alert.data();
}

bool TXLocationService::isUpdating() const
{
    return _locationManager && _locationManager->isUpdating();
}

void TXLocationService::requestLocalization()
{
    // GeoClue tells whether it may be used only in answer to a request, so the checks for
    // services being off or refused happen when its answers arrive.
    if (!_locationManager) {
        _locationManager = std::make_unique<TXGeoClueLocationManager>(_bus);
        _locationManager->setDistanceFilter(0);
        _locationManager->setDesiredAccuracy(TXGeoClueLocationManager::AccuracyCity);
        _locationManager->didUpdateLocations = [this](const std::vector<TXLocationFix> &locations) {
            locationManagerDidUpdateLocations(locations);
        };
        _locationManager->didFail = [this](TXLocationError error) { locationManagerDidFailWithError(error); };
    }
    // Taken before the source starts, so that a fix obtained during the start does not count as
    // old.
    _locationRequestDate = QVClock::shared().now();
    // A repeated request gets its own full limit. With one at 0 s and another at 20 s, the first
    // timer would otherwise fail the second after 10 s.
    _endTimeLimit();
    _timeLimit = QVClock::shared().scheduleAfter(TimeLimit, [this] {
        // The timer has fired; with the number at 0 the failure handler does not try to cancel it.
        _timeLimit = 0;
        locationManagerDidFailWithError(TXLocationError::Failed);
    });
    _locationManager->startUpdatingLocation();
}

void TXLocationService::_endTimeLimit()
{
    if (_timeLimit)
        QVClock::shared().cancel(_timeLimit);
    _timeLimit = 0;
}

void TXLocationService::locationManagerDidUpdateLocations(const std::vector<TXLocationFix> &locations)
{
    if (!isUpdating())
        return;
    // A fix stamped exactly at the request is fresh: for a request at 100.0, 99.9 is skipped and
    // 100.0 taken. If all are older, the request stays open until a later report or the time
    // limit.
    for (const TXLocationFix &location : locations) {
        // A fix from before the request is what the source had cached, not where we are now.
        if (location.timestamp < _locationRequestDate)
            continue;
        // The request is over before the delegate hears of the position, so the delegate can start
        // another from its callback.
        _locationManager->stopUpdatingLocation();
        _endTimeLimit();
        handleFoundLocation(location);
        return;
    }
}

void TXLocationService::locationManagerDidFailWithError(TXLocationError error)
{
    _endTimeLimit();
    if (_locationManager)
        _locationManager->stopUpdatingLocation();
    switch (error) {
    case TXLocationError::ServicesDisabled:
    case TXLocationError::Denied:
        showDisabledLocationServicesAlert();
        break;
    case TXLocationError::Failed:
        showLocationServicesAlertWithMessageText(
            QVLocalizedString("Cannot get your location for sunrise and sunset"),
            QVLocalizedString("The location service found no position. It may need a network connection; you can also set your location by hand."));
        break;
    }
}

void TXLocationService::handleFoundLocation(const TXLocationFix &location)
{
    if (_delegate)
        _delegate->setLatitude(location.latitude, location.longitude);
}

void TXLocationService::showDisabledLocationServicesAlert()
{
    showLocationServicesAlertWithMessageText(
        QVLocalizedString("Location services are off"),
        QVLocalizedString("Turn on location services in your desktop's privacy settings (GeoClue), or set your location by hand."));
}

void TXLocationService::showLocationServicesAlertWithMessageText(const QString &messageText,
                                                                 const QString &informativeText)
{
    // One alert at a time: a newer one replaces the one on screen.
    if (_alert)
        delete _alert.data();
    QWidget *window = _delegate ? _delegate->window() : nullptr;
    auto *alert = new QMessageBox(QMessageBox::Warning, QVLocalizedString("Tenebrix Pro"), messageText,
                                  QMessageBox::NoButton, window);
    alert->setInformativeText(informativeText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *ok = alert->addButton(QVLocalizedString("OK"), QMessageBox::AcceptRole);
    alert->setDefaultButton(ok);
    QPushButton *choose = nullptr;
    if (_delegate && _delegate->canOpenLocationPicker())
        choose = alert->addButton(QVLocalizedString("Choose Location…"), QMessageBox::ActionRole);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // With this as the context, the connection ends with the service. The queued call checks the
    // delegate again, because it may have been cleared in between.
    connect(alert, &QMessageBox::finished, this, [this, alert, choose] {
        // The picker opens once the alert has gone, so that it becomes the window's sheet.
        if (choose && alert->clickedButton() == choose && _delegate)
            QMetaObject::invokeMethod(this, [this] {
                if (_delegate)
                    _delegate->openLocationPicker();
            }, Qt::QueuedConnection);
    });
    _alert = alert;
    alert->open();
}
