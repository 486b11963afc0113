/*
 * Keeps two coordinate fields, a map pin and a place search on one position, and gives it to the
 * shared sunrise calculator when the user accepts. A search result, a press on the map and a
 * located position write both fields and then call updateLocationPinAnimated, which reads the
 * fields and moves the pin; a drag runs the other way, from pin to fields. Typing moves the pin
 * and searches after a pause, through two timers on the shared clock. OK and Cancel meet in
 * endSheet, which runs once.
 */
#include "LocationPicker/TXLocationSheetController.h"

#include "ui_TXLocationSheet.h"

#include "Foundation/QVCalendar.h"
#include "Foundation/QVDate.h"
#include "Foundation/QVLocalization.h"
#include "Location/TXGazetteer.h"
#include "Location/TXLocalSearch.h"
#include "Location/TXLocationService.h"
#include "LocationPicker/TXLocationSheetControllerDelegate.h"
#include "Menus/TXAccessibleNames.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {

const QString kDegreeSign = QStringLiteral("°");

} // namespace

TXLocationSheetController::TXLocationSheetController(QWidget *parentWindow)
    : _latitudeFormatter(-90.0, 90.0)
    , _longitudeFormatter(-180.0, 180.0)
    , _parentWindow(parentWindow)
    , _window(new QDialog(parentWindow))
    , _ui(std::make_unique<Ui::TXLocationSheet>())
{
    _ui->setupUi(_window);
    TXNameControlsAfterLabels(_window);
    connect(_ui->searchResultsList, &QListWidget::currentRowChanged, this,
            [this](int row) { _searchResultChosen(row); });
    // The search field's clear button is Qt's own, and nameless.
    for (QToolButton *clear : _ui->searchField->findChildren<QToolButton *>())
        clear->setAccessibleName(QVLocalizedString("Clear search"));
    // Last, because it fills and connects the widgets that setupUi has made.
    windowDidLoad();
}

TXLocationSheetController::~TXLocationSheetController()
{
    // Both timers' callbacks capture this, so neither may be left pending.
    invalidateUpdateTimer();
    if (_searchTimer)
        QVClock::shared().cancel(_searchTimer);
    // The service holds this object as its delegate and may have an alert on the sheet, so it goes
    // while both still exist.
    _locationManager.reset();
    if (_searchAlert)
        delete _searchAlert.data();
    // The map points at the pin; let it go first.
    delete _window.data();
}

TXMapView *TXLocationSheetController::mapView() const { return _ui->mapView; }
QLineEdit *TXLocationSheetController::latitudeField() const { return _ui->latitudeField; }
QLineEdit *TXLocationSheetController::longitudeField() const { return _ui->longitudeField; }
QLineEdit *TXLocationSheetController::searchField() const { return _ui->searchField; }
QListWidget *TXLocationSheetController::searchResultsList() const { return _ui->searchResultsList; }
// The location service also asks for this, to place its alerts on the sheet.
QWidget *TXLocationSheetController::window() const { return _window.data(); }

void TXLocationSheetController::windowDidLoad()
{
    const TXSunriseSunsetCalculator &calculator = TXSunriseSunsetCalculator::sharedCalculator();
    // The suffixes come before the first setFieldValue, whose text is made by these formatters.
    _latitudeFormatter.setPositiveSuffix(kDegreeSign);
    _latitudeFormatter.setNegativeSuffix(kDegreeSign);
    _longitudeFormatter.setPositiveSuffix(kDegreeSign);
    _longitudeFormatter.setNegativeSuffix(kDegreeSign);
    setFieldValue(_ui->latitudeField, calculator.latitude());
    setFieldValue(_ui->longitudeField, calculator.longitude());

    TXMapView *map = _ui->mapView;
    map->setPinTintColor(TXMapView::purplePinColor());
    map->setAnimatesDrop(true);
    map->setPinDraggable(true);
    map->setPlaces(&TXGazetteer::shared().places());
    // The map opens on the stored position, 12 degrees high and 12 wide.
    map->setRegion({{calculator.latitude(), calculator.longitude()}, 12.0, 12.0}, false);

    // textEdited reports the user's typing but not setText, so values written by setFieldValue do
    // not start the timers.
    for (QLineEdit *field : {_ui->latitudeField, _ui->longitudeField, _ui->searchField}) {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
    }
    // The commit comes first: it settles text and number on the same value, so the pin follows an
    // accepted value whether or not the field still has the focus.
    connect(_ui->latitudeField, &QLineEdit::editingFinished, this, [this] {
        commitField(_ui->latitudeField);
        changedLatitude();
    });
    connect(_ui->longitudeField, &QLineEdit::editingFinished, this, [this] {
        commitField(_ui->longitudeField);
        changedLongitude();
    });
    connect(map, &TXMapView::pressedOnMap, this, &TXLocationSheetController::movePinOnMap);
    connect(map, &TXMapView::annotationDragStateChanged, this, &TXLocationSheetController::annotationDragStateChanged);
    connect(_ui->currentLocationButton, &QPushButton::clicked, this, &TXLocationSheetController::requestLocalizationServices);
    connect(_ui->okButton, &QPushButton::clicked, this, &TXLocationSheetController::dismissOK);
    connect(_ui->cancelButton, &QPushButton::clicked, this, &TXLocationSheetController::dismissCancel);
    // Escape and the window's close button.
    connect(_window.data(), &QDialog::rejected, this, &TXLocationSheetController::dismissCancel);

    _ui->okButton->setText(QVLocalizedString("OK"));
    _ui->cancelButton->setText(QVLocalizedString("Cancel"));
    // The first call makes the pin. It needs the fields filled, as it takes its position from
    // them.
    updateLocationPinAnimated(false);
}

void TXLocationSheetController::beginSheet()
{
    _window->setWindowModality(_parentWindow ? Qt::WindowModal : Qt::NonModal);
    // Returns at once; the outcome arrives later through dismissOK or dismissCancel.
    _window->open();
    _ui->searchField->setFocus(Qt::OtherFocusReason);
}

const TXDegreesFormatter &TXLocationSheetController::formatterOf(const QLineEdit *field) const
{
    // Any field other than the latitude counts as longitude, so the search field must not be
    // passed here or to the methods that read and write values.
    return field == _ui->latitudeField ? _latitudeFormatter : _longitudeFormatter;
}

double TXLocationSheetController::fieldValue(const QLineEdit *field) const
{
    // While the user types, the text counts; otherwise the value it last took.
    if (field->hasFocus())
        return formatterOf(field).numberFromString(field->text()).value_or(0.0);
    return field == _ui->latitudeField ? _latitudeValue : _longitudeValue;
}

// Stores the number beside its text, so that a field without the focus gives back the value as
// set, not as shortened for display.
void TXLocationSheetController::setFieldValue(QLineEdit *field, double value)
{
    (field == _ui->latitudeField ? _latitudeValue : _longitudeValue) = value;
    field->setText(formatterOf(field).stringFromNumber(value));
}

void TXLocationSheetController::commitField(QLineEdit *field)
{
    // With a latitude of 48.5, typing 95 brings 48.5 back, since the range ends at 90. Accepted
    // text is rewritten as well, which puts back a degree sign the user deleted.
    const std::optional<double> value = formatterOf(field).numberFromString(field->text());
    // What the formatter refuses does not become the field's value.
    setFieldValue(field, value.value_or(field == _ui->latitudeField ? _latitudeValue : _longitudeValue));
}

TXCoordinate TXLocationSheetController::currentCoordinateInTextFields() const
{
    // At most one field has the focus, so this can join the text being typed in one with the
    // stored number of the other. Focused text that is no number in range counts as 0.
    return {fieldValue(_ui->latitudeField), fieldValue(_ui->longitudeField)};
}

QString TXLocationSheetController::currentSearchString() const
{
    return _ui->searchField->text();
}

void TXLocationSheetController::invalidateUpdateTimer()
{
    if (_updateTimer)
        QVClock::shared().cancel(_updateTimer);
    _updateTimer = 0;
}

// Moves the pin to the fields' position and centres the map on it. True means that the pin was
// made or moved, false that it was already there; insertNewline uses the answer to decide whether
// Return is used up.
bool TXLocationSheetController::updateLocationPinAnimated(bool animated)
{
    // This call does what a waiting delayed update would do, so that one is dropped.
    invalidateUpdateTimer();
    const TXCoordinate c = currentCoordinateInTextFields();
    TXMapView *map = _ui->mapView;
    if (!_locationAnnotation) {
        _locationAnnotation = std::make_unique<TXPointAnnotation>();
        _locationAnnotation->coordinate = c;
        // The map gets a plain pointer; the annotation stays owned here and must outlive its place
        // on the map.
        map->addAnnotation(_locationAnnotation.get());
    } else if (_locationAnnotation->coordinate == c) {
        return false;
    }
    _locationAnnotation->coordinate = c;
    map->annotationCoordinateChanged();
    map->setCenterCoordinate(c, false);
    if (animated) {
        // Adding it again plays the drop.
        map->removeAnnotation(_locationAnnotation.get());
        map->addAnnotation(_locationAnnotation.get());
    }
    return true;
}

void TXLocationSheetController::delayedUpdateLocationPinAnimated()
{
    // Each keystroke starts the wait again, so the pin drops once after the last one and not at
    // every digit.
    invalidateUpdateTimer();
    _updateTimer = QVClock::shared().scheduleAfter(kDelayedUpdateInterval, [this] {
        // Cleared first, so that the update does not cancel a timer that has already fired.
        _updateTimer = 0;
        updateLocationPinAnimated(true);
    });
}

void TXLocationSheetController::changedLatitude()
{
    updateLocationPinAnimated(false);
}

void TXLocationSheetController::changedLongitude()
{
    updateLocationPinAnimated(false);
}

void TXLocationSheetController::controlTextDidChange(QLineEdit *field)
{
    // Typing in the search field starts this too; the coordinates are then unchanged, and the
    // update returns without touching the map.
    delayedUpdateLocationPinAnimated();
    if (field == _ui->searchField) {
        // The search field searches as the user types, once typing pauses.
        if (_searchTimer)
            QVClock::shared().cancel(_searchTimer);
        _searchTimer = QVClock::shared().scheduleAfter(kSearchDelay, [this] {
            _searchTimer = 0;
            // False keeps a failed search to the log, so that no alert interrupts the typing.
            search(false);
        });
    }
}

// Tells the event filter whether Return is used up. In the search field it always is. In a
// coordinate field it is when the pin moved; otherwise the key goes on to the field and the
// dialog.
bool TXLocationSheetController::insertNewline(QLineEdit *field)
{
    if (field == _ui->searchField) {
        if (_searchTimer)
            QVClock::shared().cancel(_searchTimer);
        _searchTimer = 0;
        const QString q = currentSearchString();
        // The text is compared exactly with the query whose result was last shown. Typing "Paris"
        // and pressing Return at once searches, and a second Return accepts; after a pause long
        // enough for the result to show, the first Return accepts.
        if (q.trimmed().isEmpty() || (_localSearch && _lastSearchStringValue && q == *_lastSearchStringValue))
            dismissOK();  // nothing to look for, or the result shows: accept it
        else
            search(true);
        return true;
    }
    return updateLocationPinAnimated(true);
}

bool TXLocationSheetController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter carries KeypadModifier, so that one is allowed. With Shift, Ctrl or
        // another modifier the key takes its usual way.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier)) {
            for (QLineEdit *field : {_ui->latitudeField, _ui->longitudeField, _ui->searchField}) {
                if (watched == field)
                    return insertNewline(field);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TXLocationSheetController::search(bool byReturn)
{
    const QString q = currentSearchString();
    if (q.trimmed().isEmpty())
        return;
    // The older search may still answer before it is deleted; the comparison at the top of the
    // callback then drops its answer.
    if (_localSearch)
        _localSearch->deleteLater();
    auto *localSearch = new TXLocalSearch({q, _ui->mapView->region()}, nullptr, this);
    _localSearch = localSearch;
    localSearch->start([this, localSearch, q, byReturn](const std::optional<std::vector<TXMapItem>> &response,
                                                         const QString &error) {
        if (localSearch != _localSearch)
            return;
        // A failed search leaves the fields, the pin and the listed results as they were.
        if (!response) {
            if (!error.isEmpty()) {
                qWarning("Place search error: %s", qPrintable(error));
                // The user asked outright by pressing Return, so the failure is shown on the sheet
                // as well.
                if (byReturn) {
                    if (_searchAlert)
                        delete _searchAlert.data();
                    auto *alert = new QMessageBox(QMessageBox::Warning, QVLocalizedString("Tenebrix Pro"), error,
                                                  QMessageBox::NoButton, _window.data());
                    alert->addButton(QVLocalizedString("OK"), QMessageBox::AcceptRole);
                    alert->setAttribute(Qt::WA_DeleteOnClose);
                    alert->setWindowModality(Qt::WindowModal);
                    _searchAlert = alert;
                    alert->open();
                }
            }
            return;
        }
        bool isLocal = false;
        const TXMapItem *chosen = chooseMapItem(*response, QVCalendar::timeZone(),
                                                QVQDateTimeFromDate(QVClock::shared().now()), &isLocal);
        if (!chosen)
            return;
        // The chosen item points into the response's own storage, so the difference is its row:
        // the third item gives 2.
        _showSearchResults(*response, static_cast<int>(chosen - response->data()));
        _showPlace(*chosen, isLocal);
        // The query as it was sent, not the field's present text, which may have changed since. It
        // is recorded only once a result shows, so Return after a failed new query searches again.
        _lastSearchStringValue = q;
    });
}

// Joins name, region and country, leaving out what is empty or repeated. The province goes before
// the state code, and a region equal to the name is dropped: Salzburg in the province of Salzburg
// becomes "Salzburg, Austria".
QString TXLocationSheetController::placeDescription(const TXPlace &place)
{
    QStringList parts{place.name};
    const QString region = place.province.isEmpty() ? place.state : place.province;
    if (!region.isEmpty() && region != place.name)
        parts.append(region);
    if (!place.country.isEmpty())
        parts.append(place.country);
    return parts.join(QStringLiteral(", "));
}

void TXLocationSheetController::_showPlace(const TXMapItem &item, bool isLocal)
{
    const TXCoordinate c{item.placemark.latitude, item.placemark.longitude};
    // Both fields are written before the pin moves; updating in between would send it to the new
    // latitude on the old longitude.
    setFieldValue(_ui->latitudeField, c.latitude);
    setFieldValue(_ui->longitudeField, c.longitude);
    updateLocationPinAnimated(true);
    // After the pin update, which only centres the map: this also sets the span, 2 degrees of
    // latitude for a place in the user's time zone and 20 for one elsewhere.
    _ui->mapView->setRegion({c, isLocal ? 2.0 : 20.0, 2.0}, false);
}

void TXLocationSheetController::_showSearchResults(const std::vector<TXMapItem> &items, int chosen)
{
    // One match is taken as it is; several are listed to choose from, the likeliest chosen.
    QListWidget *list = _ui->searchResultsList;
    // Clearing the list and setting its row would otherwise report row changes, and
    // _searchResultChosen would show a place in the middle of the refill.
    const QSignalBlocker quiet(list);
    list->clear();
    // Row n of the list is item n here, so the two must change together. A single match leaves
    // both empty and the list hidden.
    _searchResults = items.size() > 1 ? items : std::vector<TXMapItem>();
    for (const TXMapItem &item : _searchResults)
        list->addItem(placeDescription(item.placemark));
    list->setCurrentRow(_searchResults.empty() ? -1 : chosen);
    list->setVisible(!_searchResults.empty());
}

void TXLocationSheetController::_searchResultChosen(int row)
{
    // The list reports row -1 when nothing is current.
    if (row < 0 || row >= static_cast<int>(_searchResults.size()))
        return;
    const TXMapItem &item = _searchResults[static_cast<size_t>(row)];
    // Whether a place is local is judged anew for each row, because the search decided it only for
    // the item it chose.
    _showPlace(item, TXTimeZonesMatch(item.timeZone, QVCalendar::timeZone(), QVQDateTimeFromDate(QVClock::shared().now())));
}

// Returns a pointer into items, valid as long as that vector is unchanged, or null when it is
// empty. For a user in Chicago, Paris in France followed by Paris in Texas gives the second, with
// isLocal true; for a user in Tokyo neither zone matches, so the first is taken and isLocal is
// false. Since the gazetteer orders by match quality and then population, the first is also its
// best match.
const TXMapItem *TXLocationSheetController::chooseMapItem(const std::vector<TXMapItem> &items,
                                                         const QTimeZone &localZone, const QDateTime &now,
                                                         bool *isLocal)
{
    // Prefer a place in the user's own time zone, and there one without telephone number or web
    // address (a town rather than a business). The gazetteer has neither for any place, so with
    // its results the first two passes choose alike.
    *isLocal = true;
    for (const TXMapItem &item : items) {
        if (TXTimeZonesMatch(item.timeZone, localZone, now) && item.phoneNumber.isEmpty() && item.url.isEmpty())
            return &item;
    }
    for (const TXMapItem &item : items) {
        if (TXTimeZonesMatch(item.timeZone, localZone, now))
            return &item;
    }
    *isLocal = false;
    return items.empty() ? nullptr : &items.front();
}

void TXLocationSheetController::movePinOnMap(const QPointF &point)
{
    const TXCoordinate c = _ui->mapView->convertPointToCoordinate(point);
    setFieldValue(_ui->latitudeField, c.latitude);
    setFieldValue(_ui->longitudeField, c.longitude);
    updateLocationPinAnimated(true);
}

// The map has already moved the annotation, so its coordinate is copied into the fields when the
// drag ends. Other drag states are ignored, and no drop is played for a pin the user has just put
// down.
void TXLocationSheetController::annotationDragStateChanged(int newState, int)
{
    if (newState != TXMapView::DragEnding || !_locationAnnotation)
        return;
    setFieldValue(_ui->latitudeField, _locationAnnotation->coordinate.latitude);
    setFieldValue(_ui->longitudeField, _locationAnnotation->coordinate.longitude);
    updateLocationPinAnimated(false);
}

void TXLocationSheetController::requestLocalizationServices()
{
    // Made at the first click and kept, so that a further click restarts the request on the same
    // service. The answer comes later through setLatitude, or as the service's alert.
    if (!_locationManager) {
        _locationManager = std::make_unique<TXLocationService>();
        _locationManager->setDelegate(this);
    }
    _locationManager->requestLocalization();
}

// Called by the location service, possibly many seconds after the click; it replaces whatever the
// fields hold by then.
void TXLocationSheetController::setLatitude(double latitude, double longitude)
{
    setFieldValue(_ui->latitudeField, latitude);
    setFieldValue(_ui->longitudeField, longitude);
    updateLocationPinAnimated(true);
}

void TXLocationSheetController::dismissOK()
{
    if (_ended)
        return;
    invalidateUpdateTimer();
    // Read here because a coordinate field may still have the focus with text that was never
    // committed.
    const TXCoordinate c = currentCoordinateInTextFields();
    // Stored before endSheet, so the delegate already finds the new position in the calculator.
    TXSunriseSunsetCalculator::sharedCalculator().setLatitude(c.latitude, c.longitude, true);
    endSheet(true);
}

void TXLocationSheetController::dismissCancel()
{
    // Closing the dialog as rejected emits the signal that leads back here, so the second entry
    // must do nothing.
    if (_ended)
        return;
    invalidateUpdateTimer();
    endSheet(false);
}

void TXLocationSheetController::endSheet(bool stored)
{
    // Set before done(), which emits its signals during the call. The callers have already dropped
    // the pin timer; the search timer goes here, so that no search starts after the end.
    _ended = true;
    if (_searchTimer)
        QVClock::shared().cancel(_searchTimer);
    _searchTimer = 0;
    if (_window)
        _window->done(stored ? QDialog::Accepted : QDialog::Rejected);
    // Kept last, so that no member is used after the delegate has been told.
    if (_delegate)
        _delegate->locationSheetDidEnd(this);
}
