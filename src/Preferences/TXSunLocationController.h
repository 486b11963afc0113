#pragma once

#include "Location/TXLocalizationManagerDelegate.h"
#include "LocationPicker/TXLocationSheetControllerDelegate.h"

#include <memory>

class QObject;
class TXEffectGroup;
class TXLocationService;
class TXLocationSheetController;
class TXPreferencesController;

// Where the sun schedules of the preferences window are reckoned from: the location service is
// asked once, unasked, when the edited effect follows the sun and the position is only guessed;
// the map picker opens on request, as the window's sheet. Owned by the window's controller.
class TXSunLocationController : public TXLocalizationManagerDelegate, public TXLocationSheetControllerDelegate
{
public:
    explicit TXSunLocationController(TXPreferencesController &owner);
    ~TXSunLocationController() override;

    void requestLocationIfNeeded(const TXEffectGroup *editedGroup);
    void requestLocalizationServices();
    void chooseLocation();
    TXLocationService *locationService() const { return _locationManager.get(); }
    TXLocationSheetController *locationSheet() const { return _locationSheet.get(); }

    // The service's and the picker's delegate.
    QWidget *window() const override;
    void setLatitude(double latitude, double longitude) override;
    bool canOpenLocationPicker() const override { return true; }
    void openLocationPicker() override;
    void locationSheetDidEnd(TXLocationSheetController *sheet) override;

private:
    struct DeleteLater
    {
        void operator()(QObject *object) const;
    };

    TXPreferencesController &_owner;
    std::unique_ptr<TXLocationService> _locationManager;
    std::unique_ptr<TXLocationSheetController, DeleteLater> _locationSheet;
    bool _didRequestLocationImplicityOnce = false;
};
