/*
 * Supplies the position that sunrise and sunset are computed from, acting as delegate to both the
 * location service and the picker sheet. Either one reports through setLatitude(), which hands the
 * position to the shared calculator. Service and sheet are created on demand: the service is kept
 * for reuse, while the sheet is dropped when it ends.
 */
#include "Preferences/TXSunLocationController.h"

#include "Effects/TXEffectGroup.h"
#include "Location/TXLocationService.h"
#include "LocationPicker/TXLocationSheetController.h"
#include "Preferences/TXPreferencesController.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

TXSunLocationController::TXSunLocationController(TXPreferencesController &owner)
    : _owner(owner)
{
}

TXSunLocationController::~TXSunLocationController()
{
    // Deleted directly, not through DeleteLater, so the sheet cannot outlive its delegate while
    // waiting for an event loop.
    delete _locationSheet.release();
    _locationManager.reset();
}

void TXSunLocationController::DeleteLater::operator()(QObject *object) const
{
    // The sheet ends from inside its own button's signal.
    object->deleteLater();
}

void TXSunLocationController::requestLocationIfNeeded(const TXEffectGroup *editedGroup)
{
    if (_didRequestLocationImplicityOnce || !TXSunriseSunsetCalculator::sharedCalculator().unknownPosition()
        || !editedGroup)
        return;
    const auto followsSun = [](TXTimerKind kind) { return kind == TXTimerKindSunrise || kind == TXTimerKindSunset; };
    if (!followsSun(editedGroup->activationTimerKind()) && !followsSun(editedGroup->deactivationTimerKind()))
        return;
    // Set only when a request really goes out. A group on fixed times leaves it false, so a later
    // group with a sunset timer still asks, and after that no group does.
    _didRequestLocationImplicityOnce = true;
    requestLocalizationServices();
}

void TXSunLocationController::requestLocalizationServices()
{
    if (!_locationManager) {
        _locationManager = std::make_unique<TXLocationService>();
        // The delegate is set before the request so that the answer has somewhere to go.
        _locationManager->setDelegate(this);
    }
    _locationManager->requestLocalization();
}

void TXSunLocationController::chooseLocation()
{
    // The old sheet's deletion is deferred, so it is hidden now to keep two from showing together.
    if (_locationSheet)
        _locationSheet->sheetWindow()->hide();
    _locationSheet.reset(new TXLocationSheetController(_owner.window()));
    _locationSheet->setDelegate(this);
    _locationSheet->beginSheet();
}

QWidget *TXSunLocationController::window() const
{
    return _owner.window();
}

void TXSunLocationController::setLatitude(double latitude, double longitude)
{
    // The window is not refreshed here; its controller observes the calculator's location
    // notification.
    TXSunriseSunsetCalculator::sharedCalculator().setLatitude(latitude, longitude, true);
}

void TXSunLocationController::openLocationPicker()
{
    _owner.chooseLocation();
}

void TXSunLocationController::locationSheetDidEnd(TXLocationSheetController *sheet)
{
    // A replaced sheet that ends late must not take the newer one with it.
    if (_locationSheet.get() == sheet)
        _locationSheet.reset();
}
