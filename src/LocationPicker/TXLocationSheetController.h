#pragma once

#include "Foundation/QVClock.h"
#include "Location/TXDegreesFormatter.h"
#include "Location/TXLocalSearch.h"
#include "Location/TXLocalizationManagerDelegate.h"
#include "LocationPicker/TXMapView.h"

#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <vector>

#include <memory>
#include <optional>

class QLineEdit;
class QListWidget;
class TXLocalSearch;
struct TXMapItem;
class TXLocationService;
class TXLocationSheetControllerDelegate;
namespace Ui {
class TXLocationSheet;
}

// The location picker: a map with one draggable pin, latitude and longitude fields, a place
// search and a button for the current position, kept in agreement whichever the user changes.
// OK stores the fields' coordinate as the permanent location for sunrise and sunset; Cancel
// stores nothing. Runs as a sheet (window-modal) on its parent window, or as a dialog of its own.
class TXLocationSheetController : public QObject, public TXLocalizationManagerDelegate
{
    Q_OBJECT
public:
    explicit TXLocationSheetController(QWidget *parentWindow = nullptr);
    ~TXLocationSheetController() override;

    // Shows the sheet on the parent window (or alone without one).
    void beginSheet();

    TXLocationSheetControllerDelegate *delegate() const { return _delegate; }
    void setDelegate(TXLocationSheetControllerDelegate *delegate) { _delegate = delegate; }

    QDialog *sheetWindow() const { return _window; }
    TXMapView *mapView() const;
    QLineEdit *latitudeField() const;
    QLineEdit *longitudeField() const;
    QLineEdit *searchField() const;
    const TXPointAnnotation *locationAnnotation() const { return _locationAnnotation.get(); }
    TXLocationService *locationService() const { return _locationManager.get(); }
    QMessageBox *searchAlert() const { return _searchAlert; }
    bool hasPendingPinUpdate() const { return _updateTimer != 0; }

    TXCoordinate currentCoordinateInTextFields() const;
    QString currentSearchString() const;
    bool updateLocationPinAnimated(bool animated);
    void delayedUpdateLocationPinAnimated();
    void changedLatitude();
    void changedLongitude();
    void controlTextDidChange(QLineEdit *field);
    // Return in one of the fields; true when handled here, false to leave it to the window.
    bool insertNewline(QLineEdit *field);
    // `byReturn`: started with Return in the search field, so an error is shown, not only logged.
    void search(bool byReturn);
    void movePinOnMap(const QPointF &point);
    void annotationDragStateChanged(int newState, int oldState);
    void requestLocalizationServices();
    void dismissOK();
    void dismissCancel();

    // Location service delegate.
    QWidget *window() const override;
    void setLatitude(double latitude, double longitude) override;

    // The result a search shows: the first in the local time zone without telephone number or
    // web address, else the first in the local time zone, else the first; `isLocal` says whether
    // it came from the local zone.
    static const TXMapItem *chooseMapItem(const std::vector<TXMapItem> &items, const QTimeZone &localZone,
                                          const QDateTime &now, bool *isLocal);

    // A search result as the list of several shows it: "Springfield, Illinois, United States of America".
    static QString placeDescription(const TXPlace &place);
    // The list of the last search's matches when there were several; hidden otherwise.
    QListWidget *searchResultsList() const;

    static constexpr double kDelayedUpdateInterval = 0.5;
    static constexpr double kSearchDelay = 0.4;  // typing pauses this long before the search runs

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    double fieldValue(const QLineEdit *field) const;
    void setFieldValue(QLineEdit *field, double value);
    void commitField(QLineEdit *field);
    const TXDegreesFormatter &formatterOf(const QLineEdit *field) const;
    void invalidateUpdateTimer();
    void endSheet(bool stored);
    void _showPlace(const TXMapItem &item, bool isLocal);
    void _showSearchResults(const std::vector<TXMapItem> &items, int chosen);
    void _searchResultChosen(int row);

    std::unique_ptr<TXPointAnnotation> _locationAnnotation;
    QPointer<TXLocalSearch> _localSearch;
    QVClock::TimerId _updateTimer = 0;
    QVClock::TimerId _searchTimer = 0;
    std::optional<QString> _lastSearchStringValue;
    std::vector<TXMapItem> _searchResults;  // listed to choose from; empty unless several
    std::unique_ptr<TXLocationService> _locationManager;
    TXDegreesFormatter _latitudeFormatter;
    TXDegreesFormatter _longitudeFormatter;
    TXLocationSheetControllerDelegate *_delegate = nullptr;

    QPointer<QWidget> _parentWindow;
    QPointer<QDialog> _window;  // a child of the parent window, which may go first
    std::unique_ptr<Ui::TXLocationSheet> _ui;
    double _latitudeValue = 0.0;
    double _longitudeValue = 0.0;
    QPointer<QMessageBox> _searchAlert;
    bool _ended = false;
};
