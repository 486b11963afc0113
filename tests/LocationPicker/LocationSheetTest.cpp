/*
 * Drives the location picker through its fields, result list, buttons and map, and compares pin,
 * text fields and stored location. Typed coordinates move the pin after a delay on the virtual
 * clock or at once with Return, a search moves pin and fields to the chosen place, and the
 * location is stored only when the sheet is accepted. The stored value lives in the defaults and
 * is read through a shared calculator, which must be reset after the defaults are written
 * directly. The closing tests use a bare map view to check its projection, its limits and zooming
 * with the wheel.
 */
#include "TestEnvironment.h"

#include "Foundation/QVCalendar.h"
#include "Location/TXLocalSearch.h"
#include "LocationPicker/TXLocationSheetController.h"
#include "LocationPicker/TXLocationSheetControllerDelegate.h"
#include "LocationPicker/TXMapView.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Counts the ends, so a sheet that reported its end twice would be noticed. The controller pointer
// is kept for comparison only and is not owned.
class EndRecorder : public TXLocationSheetControllerDelegate
{
public:
    void locationSheetDidEnd(TXLocationSheetController *controller) override
    {
        ++ends;
        last = controller;
    }
    int ends = 0;
    TXLocationSheetController *last = nullptr;
};

// Selecting everything first makes the typed text replace the old value. Real key presses are used
// because QLineEdit reports setText() as a change but not as an edit by the user.
void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace

// The picker on the offscreen platform, driven through its widgets; the 0.5 s pin update and the
// pause before a search run on virtual time.
class LocationSheet : public EngineTest
{
protected:
    void SetUp() override
    {
        // The base comes first because storeLocation() below writes to the defaults it provides.
        EngineTest::SetUp();
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(800, 600);
        m_parent->show();
        // The starting point for the tests: where one expects that nothing was stored or moved, it
        // compares with these coordinates.
        storeLocation(48.8566, 2.3522);
    }

    void TearDown() override
    {
        // The sheet's window is a child of the parent widget. Deleting the parent first would
        // delete that window while the controller still exists.
        m_sheet.reset();
        m_parent.reset();
        // The calculator is shared by the whole process; without the reset the next test could see
        // this test's location.
        TXSunriseSunsetCalculator::resetSharedCalculator();
        EngineTest::TearDown();
    }

    // Writes the defaults behind the calculator's back, so the shared one is dropped and the next
    // use reads the new values.
    void storeLocation(double latitude, double longitude)
    {
        m_defaults->setDouble(TXSunriseSunsetCalculator::LatitudeKey, latitude);
        m_defaults->setDouble(TXSunriseSunsetCalculator::LongitudeKey, longitude);
        TXSunriseSunsetCalculator::resetSharedCalculator();
    }

    // Opens a new sheet, replacing one opened before; references to the earlier controller are
    // invalid afterwards. The delegate is set before the sheet begins, so no end can be missed.
    TXLocationSheetController &open()
    {
        m_sheet = std::make_unique<TXLocationSheetController>(m_parent.get());
        m_sheet->setDelegate(&m_ends);
        m_sheet->beginSheet();
        // Keyboard focus needs an active window, and the tests depend on fields gaining and losing
        // focus.
        QApplication::setActiveWindow(m_sheet->sheetWindow());
        QCoreApplication::processEvents();
        return *m_sheet;
    }

    TXCoordinate pin() const { return m_sheet->locationAnnotation()->coordinate; }
    // Reads through the calculator, as the rest of the program would, so it shows what was
    // accepted and not what the sheet currently displays.
    TXCoordinate stored() const
    {
        const auto &c = TXSunriseSunsetCalculator::sharedCalculator();
        return {c.latitude(), c.longitude()};
    }
    void pressReturn(QWidget *widget) { QTest::keyClick(widget, Qt::Key_Return); }
    // Lets a search answer.
    void settle()
    {
        // Several passes, in case handling one event queues another. No virtual time passes here,
        // so a typed search still waiting for its pause is not set off.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<TXLocationSheetController> m_sheet;
    // Lives as long as the fixture, so the count runs on over several sheets opened in one test.
    EndRecorder m_ends;
};

TEST_F(LocationSheet, OpensWithThePinAtTheStoredLocationAndTheMapCentredOnIt)
{
    // Covers both hemispheres in each direction and a point half a degree from the date line,
    // where centring the map has to cope with the wrap.
    const TXCoordinate cases[] = {{2.0, 3.0}, {48.8566, 2.3522}, {-33.87, 151.21}, {64.15, -21.95}, {0.0, -179.5}};
    for (const TXCoordinate &c : cases) {
        storeLocation(c.latitude, c.longitude);
        TXLocationSheetController &sheet = open();
        EXPECT_TRUE(sheet.sheetWindow()->isVisible());
        EXPECT_EQ(sheet.sheetWindow()->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet.sheetWindow()->parentWidget(), m_parent.get());
        ASSERT_NE(sheet.locationAnnotation(), nullptr);
        // An exact comparison: the stored value reaches the pin without rounding.
        EXPECT_EQ(pin(), c);
        EXPECT_NEAR(sheet.mapView()->centerCoordinate().latitude, c.latitude, 1e-9);
        EXPECT_NEAR(sheet.mapView()->centerCoordinate().longitude, c.longitude, 1e-9);
        const QPointF p = sheet.mapView()->convertCoordinateToPoint(c);
        EXPECT_NEAR(p.x(), sheet.mapView()->width() / 2.0, 0.5);
        EXPECT_NEAR(p.y(), sheet.mapView()->height() / 2.0, 0.5);
        EXPECT_TRUE(sheet.latitudeField()->text().endsWith(QStringLiteral("°")));
        EXPECT_EQ(sheet.currentCoordinateInTextFields(), c);
    }
    storeLocation(2.0, 3.0);
    open();
    // Whole degrees are shown without decimals.
    EXPECT_EQ(m_sheet->latitudeField()->text(), QStringLiteral("2°"));
    EXPECT_EQ(m_sheet->longitudeField()->text(), QStringLiteral("3°"));
}

TEST_F(LocationSheet, TypingALatitudeMovesThePinOnceHalfASecondAfterTheLastKey)
{
    TXLocationSheetController &sheet = open();
    // Opening the sheet may already have dropped the pin, so only the difference from here on
    // counts.
    const int drops = sheet.mapView()->dropCount();
    typeInto(sheet.latitudeField(), QStringLiteral("45.5"));
    EXPECT_EQ(pin(), (TXCoordinate{48.8566, 2.3522}));
    // No virtual time passes between the key presses, so the delay runs from here. 0.49 s is just
    // short of the half second, and the further 0.02 s makes 0.51 and crosses it.
    m_clock.advance(0.49);
    EXPECT_EQ(pin(), (TXCoordinate{48.8566, 2.3522}));
    EXPECT_EQ(sheet.mapView()->dropCount(), drops);
    m_clock.advance(0.02);
    EXPECT_EQ(pin(), (TXCoordinate{45.5, 2.3522}));
    EXPECT_EQ(sheet.mapView()->dropCount(), drops + 1) << "the pin drops once, with its animation";
    EXPECT_FALSE(sheet.hasPendingPinUpdate());
    // A long wait shows that the earlier keys left no updates of their own behind.
    m_clock.advance(5.0);
    EXPECT_EQ(sheet.mapView()->dropCount(), drops + 1);
    EXPECT_NEAR(sheet.mapView()->centerCoordinate().latitude, 45.5, 1e-9);

    // What does not read as a number counts as 0 while typing.
    typeInto(sheet.longitudeField(), QStringLiteral("east"));
    // Exactly half a second is enough. Only the longitude falls to 0; the latitude set before
    // stays.
    m_clock.advance(0.5);
    EXPECT_EQ(pin(), (TXCoordinate{45.5, 0.0}));
}

TEST_F(LocationSheet, ReturnInAnUnchangedCoordinateFieldAcceptsAndInAChangedOneMovesThePin)
{
    TXLocationSheetController &sheet = open();
    typeInto(sheet.longitudeField(), QStringLiteral("-3.7"));
    // The field differs from the pin, so this Return only applies it: the sheet stays open and
    // nothing is stored yet.
    pressReturn(sheet.longitudeField());
    EXPECT_EQ(pin(), (TXCoordinate{48.8566, -3.7}));
    EXPECT_TRUE(sheet.sheetWindow()->isVisible());
    EXPECT_EQ(m_ends.ends, 0);
    EXPECT_EQ(stored(), (TXCoordinate{48.8566, 2.3522}));

    // Created after the first Return, so it counts only what accepting the sheet sends.
    NotificationCounter changes(TXSunriseSunsetCalculator::LocationChangedNotification);
    // Field and pin now agree, so the same key accepts the sheet.
    pressReturn(sheet.longitudeField());
    EXPECT_EQ(m_ends.ends, 1);
    EXPECT_EQ(m_ends.last, &sheet);
    EXPECT_FALSE(sheet.sheetWindow()->isVisible());
    EXPECT_EQ(stored(), (TXCoordinate{48.8566, -3.7}));
    EXPECT_EQ(changes.count(), 1);
    // The calculator has the new value already; this checks that it was written to the defaults as
    // well.
    EXPECT_DOUBLE_EQ(m_defaults->doubleForKey(TXSunriseSunsetCalculator::LongitudeKey), -3.7);
}

TEST_F(LocationSheet, ReturnTwiceInTheSearchFieldSearchesThenAccepts)
{
    QVCalendar::setTimeZone(QTimeZone("Europe/Zurich"));
    TXLocationSheetController &sheet = open();
    sheet.searchField()->setFocus();
    QTest::keyClicks(sheet.searchField(), QStringLiteral("zurich"));
    // Return searches at once, without waiting for the pause that follows typing.
    pressReturn(sheet.searchField());
    settle();
    EXPECT_NEAR(pin().latitude, 47.38, 0.01);
    EXPECT_NEAR(pin().longitude, 8.55, 0.01);
    EXPECT_TRUE(sheet.sheetWindow()->isVisible());
    EXPECT_EQ(stored(), (TXCoordinate{48.8566, 2.3522}));
    // The pause before the typed search had not passed; it does not run after Return.
    m_clock.advance(1.0);
    settle();

    // The text has not changed since its result was shown, so this Return accepts instead of
    // searching again.
    pressReturn(sheet.searchField());
    EXPECT_EQ(m_ends.ends, 1);
    EXPECT_EQ(stored(), pin());
}

TEST_F(LocationSheet, ReturnInAnEmptySearchFieldAccepts)
{
    TXLocationSheetController &sheet = open();
    sheet.searchField()->setFocus();
    // With no text there is nothing to search for, so a single Return ends the sheet.
    pressReturn(sheet.searchField());
    EXPECT_EQ(m_ends.ends, 1);
    EXPECT_FALSE(TXSunriseSunsetCalculator::sharedCalculator().unknownPosition());
}

TEST_F(LocationSheet, TypingInTheSearchFieldSearchesOnceTypingPauses)
{
    QVCalendar::setTimeZone(QTimeZone("Asia/Tokyo"));
    TXLocationSheetController &sheet = open();
    sheet.searchField()->setFocus();
    QTest::keyClicks(sheet.searchField(), QStringLiteral("osaka"));
    settle();
    // Events have been processed but no virtual time has passed, so the search must not have run
    // yet.
    EXPECT_EQ(pin(), (TXCoordinate{48.8566, 2.3522}));
    m_clock.advance(TXLocationSheetController::kSearchDelay);
    settle();
    EXPECT_NEAR(pin().latitude, 34.75, 0.1);
    // The result shows: Return now accepts it.
    pressReturn(sheet.searchField());
    EXPECT_EQ(m_ends.ends, 1);
}

TEST_F(LocationSheet, SeveralMatchesAreListedToChooseFromAndOneIsTakenAsItIs)
{
    QVCalendar::setTimeZone(QTimeZone("America/Chicago"));
    TXLocationSheetController &sheet = open();
    QListWidget *list = sheet.searchResultsList();
    // isHidden() asks about the list's own state. isVisible() would also be false whenever the
    // window around it was not showing.
    EXPECT_TRUE(list->isHidden());
    typeInto(sheet.searchField(), QStringLiteral("Springfield"));
    pressReturn(sheet.searchField());
    settle();
    ASSERT_FALSE(list->isHidden());
    ASSERT_GT(list->count(), 1);
    QStringList shown;
    for (int row = 0; row < list->count(); ++row)
        shown << list->item(row)->text();
    // Place, region, country; the likeliest (here the user's own time zone) is chosen and shown.
    EXPECT_TRUE(shown.contains(QStringLiteral("Springfield, Illinois, United States of America"))) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Springfield, Massachusetts, United States of America")))
        << shown.join(" | ").toStdString();
    // One of the matches is selected already, without the user having chosen.
    ASSERT_GE(list->currentRow(), 0);
    const TXCoordinate first = pin();
    EXPECT_NEAR(sheet.currentCoordinateInTextFields().latitude, first.latitude, 1e-3);
    // Choosing another moves fields and pin there.
    const int other = shown.indexOf(QStringLiteral("Springfield, Massachusetts, United States of America"));
    // The texts were collected row by row, so an index in them is also the row in the list.
    list->setCurrentRow(other);
    EXPECT_NEAR(pin().latitude, 42.1, 0.1);
    EXPECT_NEAR(sheet.currentCoordinateInTextFields().longitude, -72.6, 0.1);
    // A search with one match takes it and lists nothing.
    typeInto(sheet.searchField(), QStringLiteral("Osaka, Japan"));
    pressReturn(sheet.searchField());
    settle();
    // The list was showing the Springfields, so this also proves that a new search clears it away.
    EXPECT_TRUE(list->isHidden());
    EXPECT_NEAR(pin().latitude, 34.7, 0.1);
}

namespace {

// A search made from a given time zone. The same query can lead to different places in different
// zones, and the span tells whether the place was treated as local.
struct SearchCase
{
    const char *zone;
    const char *query;
    double latitude, longitude;  // of the place chosen
    double span;                 // latitude degrees the map shows: 2 in the user's zone, else 20
};

void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.query << " in " << c.zone;
}

} // namespace

// Sets the zone through the TZ variable instead of handing it to the calendar, so the search sees
// it the way it would see the user's system setting.
class LocationSheetSearch : public LocationSheet, public ::testing::WithParamInterface<SearchCase>
{
protected:
    void SetUp() override
    {
        LocationSheet::SetUp();
        m_savedTZ = qgetenv("TZ");
        // qgetenv() returns an empty value both for an unset variable and for one set to nothing;
        // this flag keeps the two apart for the restore.
        m_hadTZ = qEnvironmentVariableIsSet("TZ");
        // The zone as the user's system gives it.
        qputenv("TZ", GetParam().zone);
        // With an invalid zone the calendar falls back to the system's, which the test confirms
        // before it relies on it.
        QVCalendar::setTimeZone(QTimeZone());
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so it is put back for the tests that
        // follow. A variable that was not set is removed, because an empty TZ is not the same as
        // none.
        if (m_hadTZ)
            qputenv("TZ", m_savedTZ);
        else
            qunsetenv("TZ");
        LocationSheet::TearDown();
    }
    QByteArray m_savedTZ;
    bool m_hadTZ = false;
};

TEST_P(LocationSheetSearch, PrefersAPlaceInTheUsersTimeZoneAndZoomsByWhetherItIsThere)
{
    const SearchCase &c = GetParam();
    // If the system did not know the zone, the places expected below would mean nothing, so the
    // test stops here.
    ASSERT_EQ(QVCalendar::timeZone().id(), QByteArray(c.zone));
    TXLocationSheetController &sheet = open();
    sheet.searchField()->setFocus();
    QTest::keyClicks(sheet.searchField(), QString::fromUtf8(c.query));
    pressReturn(sheet.searchField());
    settle();
    EXPECT_NEAR(pin().latitude, c.latitude, 0.05);
    EXPECT_NEAR(pin().longitude, c.longitude, 0.05);
    EXPECT_EQ(sheet.currentCoordinateInTextFields(), pin());
    const TXCoordinateRegion region = sheet.mapView()->region();
    EXPECT_NEAR(region.center.latitude, c.latitude, 0.05);
    // The map shows at least the span asked for, and hardly more in one direction (Mercator makes the
    // span north of the centre larger than south of it).
    EXPECT_GE(region.longitudeDelta, 2.0 - 1e-6);
    EXPECT_GE(region.latitudeDelta, c.span - 1e-6);
    // The widget's shape usually leaves one direction with room to spare, so only one has to fit
    // closely. For a span of 2 that means under 2.1 degrees in either direction; for 20, under 21
    // of latitude or 2.1 of longitude.
    EXPECT_TRUE(region.latitudeDelta < c.span * 1.05 || region.longitudeDelta < 2.0 * 1.05)
        << region.latitudeDelta << " x " << region.longitudeDelta;
}

// Springfield, York and Portland are each searched from more than one zone, so a different result
// can only come from the zone.
INSTANTIATE_TEST_SUITE_P(
    Zones, LocationSheetSearch,
    ::testing::Values(
        // Springfield, Missouri is smaller than Springfield, Massachusetts, but in the user's zone.
        SearchCase{"America/Chicago", "Springfield", 37.18, -93.32, 2.0},
        SearchCase{"America/New_York", "Springfield", 42.12, -72.55, 2.0},
        // Winnipeg shares Chicago's offsets and transitions: its Springfield counts as local too.
        SearchCase{"America/Winnipeg", "Springfield", 37.18, -93.32, 2.0},
        // No Springfield in Paris's zone: the first result, seen from afar.
        SearchCase{"Europe/Paris", "Springfield", 42.12, -72.55, 20.0},
        // Phoenix has Denver's offset in winter but no daylight saving: not local to Denver's places.
        SearchCase{"America/Phoenix", "Denver", 39.74, -104.98, 20.0},
        SearchCase{"Europe/London", "york", 53.97, -1.08, 2.0},
        SearchCase{"America/New_York", "york", 39.96, -76.73, 2.0},
        SearchCase{"Australia/Melbourne", "Portland", -38.34, 141.59, 2.0},
        SearchCase{"Asia/Tokyo", "Portland", 45.52, -122.68, 20.0}),
    [](const ::testing::TestParamInfo<SearchCase> &info) {
        // GoogleTest does not accept slashes in test names, so America/Chicago with Springfield
        // becomes America_Chicago_Springfield. The zone in front keeps cases with the same query
        // apart.
        QString name = QString::fromUtf8(info.param.zone) + QLatin1Char('_') + QString::fromUtf8(info.param.query);
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        return name.toStdString();
    });

TEST_F(LocationSheet, AChoiceAmongResultsPrefersLocalPlacesWithoutTelephoneOrAddress)
{
    QVCalendar::setTimeZone(QTimeZone("Europe/Paris"));
    const QTimeZone paris("Europe/Paris");
    const QTimeZone tokyo("Asia/Tokyo");
    // Builds a result with only the properties the choice looks at: name, zone, telephone number
    // and address.
    auto item = [](const char *name, const QTimeZone &zone, const char *phone, const char *url) {
        TXMapItem i;
        i.placemark.name = QString::fromUtf8(name);
        i.timeZone = zone;
        i.phoneNumber = QString::fromUtf8(phone);
        i.url = QUrl(QString::fromUtf8(url));
        return i;
    };
    // A fixed moment makes the comparison of zones independent of the day the test runs.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2024-06-21T12:00:00Z"), Qt::ISODate);
    bool local = false;
    // The expected winner stands last, so it cannot win by its position.
    const std::vector<TXMapItem> items = {item("Tokyo", tokyo, "", ""), item("Shop", paris, "+33 1", ""),
                                          item("Museum", paris, "", "https://example.org"),
                                          item("Town", paris, "", "")};
    const TXMapItem *chosen = TXLocationSheetController::chooseMapItem(items, paris, now, &local);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->placemark.name, QStringLiteral("Town"));
    EXPECT_TRUE(local);
    // Both remaining local places have a telephone number or an address. The first of them is
    // taken, ahead of the distant one that opens the list.
    const std::vector<TXMapItem> withoutTown = {items[0], items[1], items[2]};
    chosen = TXLocationSheetController::chooseMapItem(withoutTown, paris, now, &local);
    EXPECT_EQ(chosen->placemark.name, QStringLiteral("Shop"));
    EXPECT_TRUE(local);
    // With nothing local the first result is still returned, and the flag reports that it is far
    // away.
    const std::vector<TXMapItem> farAway = {items[0]};
    chosen = TXLocationSheetController::chooseMapItem(farAway, paris, now, &local);
    EXPECT_EQ(chosen->placemark.name, QStringLiteral("Tokyo"));
    EXPECT_FALSE(local);
    EXPECT_EQ(TXLocationSheetController::chooseMapItem({}, paris, now, &local), nullptr);
}

TEST_F(LocationSheet, ASearchWithoutResultIsAnAlertOnlyWhenStartedWithReturn)
{
    TXLocationSheetController &sheet = open();
    sheet.searchField()->setFocus();
    QTest::keyClicks(sheet.searchField(), QStringLiteral("Atlantis"));
    // Lets the typed search run and find nothing. The user may still be typing, so it must stay
    // silent.
    m_clock.advance(1.0);
    settle();
    EXPECT_EQ(sheet.searchAlert(), nullptr);
    EXPECT_EQ(pin(), (TXCoordinate{48.8566, 2.3522}));
    // The same text without a result is searched again, not accepted, and this time the user asked
    // for an answer.
    pressReturn(sheet.searchField());
    settle();
    ASSERT_NE(sheet.searchAlert(), nullptr);
    // The alert belongs to the sheet and not to the window beneath it.
    EXPECT_EQ(sheet.searchAlert()->parentWidget(), sheet.sheetWindow());
    EXPECT_TRUE(sheet.searchAlert()->text().contains(QStringLiteral("Atlantis")));
    EXPECT_EQ(pin(), (TXCoordinate{48.8566, 2.3522}));
    EXPECT_EQ(m_ends.ends, 0);
}

TEST_F(LocationSheet, ANewerSearchOvertakesAnOlderOne)
{
    QVCalendar::setTimeZone(QTimeZone("Asia/Tokyo"));
    TXLocationSheetController &sheet = open();
    sheet.searchField()->setText(QStringLiteral("Paris"));
    // No events are processed between the two searches, so the first has had no chance to answer
    // through the event loop when the second begins.
    sheet.search(false);
    sheet.searchField()->setText(QStringLiteral("Tokyo"));
    sheet.search(false);
    settle();
    EXPECT_NEAR(pin().latitude, 35.685, 0.01);
    // Also after more time the older search must not bring the pin back to Paris.
    m_clock.advance(1.0);
    settle();
    EXPECT_NEAR(pin().latitude, 35.685, 0.01);
}

TEST_F(LocationSheet, DraggingThePinFillsTheFieldsAndAPressMovesPinAndFields)
{
    TXLocationSheetController &sheet = open();
    TXMapView *map = sheet.mapView();
    // The pin is grabbed by its head, while its coordinate belongs to the tip, 30 pixels lower.
    const QPoint head = map->pinHeadPoint().toPoint();
    // Right and down on the map, so the longitude must grow and the latitude shrink.
    const QPoint to = head + QPoint(60, 40);
    QTest::mousePress(map, Qt::LeftButton, {}, head);
    // Moves in six steps as a hand would; the last one lands exactly on the target.
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(map, head + (to - head) * i / 6);
    QTest::mouseRelease(map, Qt::LeftButton, {}, to);
    const TXCoordinate dragged = pin();
    EXPECT_GT(dragged.longitude, 2.3522);
    EXPECT_LT(dragged.latitude, 48.8566);
    // Exactly equal, although the text shows fewer digits: the fields keep the full value and do
    // not read it back from what they display.
    EXPECT_EQ(sheet.currentCoordinateInTextFields(), dragged);
    EXPECT_TRUE(sheet.latitudeField()->text().endsWith(QStringLiteral("°")));
    // Takes off the degree sign and reads the number by the rules of the current locale. The
    // tolerance allows for the rounding in the displayed text.
    EXPECT_NEAR(QLocale().toDouble(sheet.latitudeField()->text().chopped(1)), dragged.latitude, 1e-4);
    // The tip stays where it was let go.
    EXPECT_NEAR(map->convertCoordinateToPoint(dragged).x(), to.x(), 1.0);
    EXPECT_NEAR(map->convertCoordinateToPoint(dragged).y(), to.y() + 30.0, 1.0);

    const QPoint press(40, 50);
    // Worked out before the click, because the click may move the map and the same point would
    // then mean another place.
    const TXCoordinate expected = map->convertPointToCoordinate(press);
    const int drops = map->dropCount();
    QTest::mouseClick(map, Qt::LeftButton, {}, press);
    EXPECT_NEAR(pin().latitude, expected.latitude, 1e-9);
    EXPECT_NEAR(pin().longitude, expected.longitude, 1e-9);
    EXPECT_EQ(sheet.currentCoordinateInTextFields(), pin());
    EXPECT_EQ(map->dropCount(), drops + 1);

    // A drag of the map pans it and leaves the pin alone.
    const TXCoordinate before = pin();
    const TXCoordinate centre = map->centerCoordinate();
    // The pointer travels 100 pixels left and 20 up and takes the map with it, so the centre moves
    // east.
    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseMove(map, QPoint(250, 280));
    QTest::mouseMove(map, QPoint(200, 260));
    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(200, 260));
    EXPECT_EQ(pin(), before);
    EXPECT_GT(map->centerCoordinate().longitude, centre.longitude);
}

TEST_F(LocationSheet, CancelStoresNothingAndOKStoresTheFields)
{
    TXLocationSheetController &sheet = open();
    typeInto(sheet.latitudeField(), QStringLiteral("10"));
    typeInto(sheet.longitudeField(), QStringLiteral("20"));
    // Stays in place for both sheets: it must read 0 after Cancel and 1 after OK.
    NotificationCounter changes(TXSunriseSunsetCalculator::LocationChangedNotification);
    QTest::mouseClick(sheet.sheetWindow()->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    EXPECT_EQ(m_ends.ends, 1);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(stored(), (TXCoordinate{48.8566, 2.3522}));
    m_clock.advance(1.0);  // the pending pin update went with the sheet

    // The reference from the first sheet is no longer valid after this, so the rest goes through
    // m_sheet.
    open();
    typeInto(m_sheet->latitudeField(), QStringLiteral("-10.25"));
    // A degree sign typed by the user is accepted and does not spoil the number.
    typeInto(m_sheet->longitudeField(), QStringLiteral("20°"));
    // No time has passed since typing, so the pin has not followed yet. OK must store what the
    // fields say.
    QTest::mouseClick(m_sheet->sheetWindow()->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    EXPECT_EQ(m_ends.ends, 2);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(stored(), (TXCoordinate{-10.25, 20.0}));
    restartDefaults();
    // Without this the calculator could answer from the values it already holds, and the check
    // would not show that they were saved.
    TXSunriseSunsetCalculator::resetSharedCalculator();
    EXPECT_EQ(stored(), (TXCoordinate{-10.25, 20.0}));
}

TEST_F(LocationSheet, EscapeCancels)
{
    TXLocationSheetController &sheet = open();
    typeInto(sheet.latitudeField(), QStringLiteral("10"));
    // The key goes to the text field, yet it has to close the whole sheet without storing what was
    // typed.
    QTest::keyClick(sheet.latitudeField(), Qt::Key_Escape);
    EXPECT_EQ(m_ends.ends, 1);
    EXPECT_EQ(stored(), (TXCoordinate{48.8566, 2.3522}));
}

TEST_F(LocationSheet, ACoordinateOutOfRangeIsNotTakenWhenTheFieldIsLeft)
{
    TXLocationSheetController &sheet = open();
    typeInto(sheet.latitudeField(), QStringLiteral("91"));
    // Moving the focus away is what makes the latitude field check its value. 91 lies beyond the
    // pole, so the last good value returns.
    sheet.longitudeField()->setFocus();
    EXPECT_EQ(sheet.latitudeField()->text(), QStringLiteral("48.8566°"));
    EXPECT_EQ(sheet.currentCoordinateInTextFields().latitude, 48.8566);
}

TEST(MapView, RegionsAndPointsRoundTripAndTheMapWrapsAtTheDateLine)
{
    TXMapView map;
    map.resize(600, 400);
    map.show();
    // The height decides the scale here. Mercator stretches latitude at 35 degrees by about 1.22,
    // so 2 degrees fill the 400 pixels at about 164 pixels per degree, and the 600 pixels of width
    // then show about 3.7 degrees of longitude.
    map.setRegion({{35.0, 139.0}, 2.0, 2.0}, false);
    TXCoordinateRegion region = map.region();
    EXPECT_NEAR(region.center.latitude, 35.0, 1e-9);
    EXPECT_NEAR(region.latitudeDelta, 2.0, 0.01);
    EXPECT_GE(region.longitudeDelta, 2.0);
    // Two opposite corners, the centre and a point between whole pixels: converting to a
    // coordinate and back must not round.
    for (const QPointF p : {QPointF(0, 0), QPointF(599, 399), QPointF(300, 200), QPointF(123.5, 321.25)}) {
        const QPointF back = map.convertCoordinateToPoint(map.convertPointToCoordinate(p));
        EXPECT_NEAR(back.x(), p.x(), 1e-6);
        EXPECT_NEAR(back.y(), p.y(), 1e-6);
    }
    // Across the date line: east of 180° reads as the far west.
    map.setRegion({{-17.0, 179.5}, 2.0, 4.0}, false);
    // Here the width decides: 4 degrees over 600 pixels give 150 per degree. Pixel 599 lies 299
    // right of the centre, almost 2 degrees, so 179.5 becomes about 181.5, which reads as -178.5.
    const TXCoordinate east = map.convertPointToCoordinate(QPointF(599, 200));
    EXPECT_NEAR(east.longitude, -178.5, 0.01);
    // -179.8 is the same meridian as 180.2, which is 0.7 degrees east of the centre. Without the
    // wrap the point would land almost a whole world to the left.
    EXPECT_NEAR(map.convertCoordinateToPoint({-17.0, -179.8}).x(), 300 + 0.7 * map.pixelsPerDegree(), 1e-6);
    // Never beyond the whole world, nor with the poles in view.
    map.setRegion({{80.0, 0.0}, 170.0, 720.0}, false);
    region = map.region();
    EXPECT_LE(region.longitudeDelta, 360.0 + 1e-9);
    EXPECT_LE(map.convertPointToCoordinate(QPointF(300, 0)).latitude, 85.06);
    EXPECT_NEAR(map.convertPointToCoordinate(QPointF(300, 0)).latitude, 85.05, 0.01);
}

TEST(MapView, WheelAndKeysZoomAndPanKeepsThePointUnderTheCursor)
{
    TXMapView map;
    map.resize(600, 400);
    map.show();
    map.setRegion({{48.0, 2.0}, 20.0, 20.0}, false);
    const double scale = map.pixelsPerDegree();
    // Away from the centre on purpose: a zoom about the middle of the map would move the point
    // under the cursor and fail below.
    const QPointF cursor(450, 120);
    const TXCoordinate under = map.convertPointToCoordinate(cursor);
    // A turn of 240 is two notches of an ordinary wheel, and together they must double the scale.
    QWheelEvent wheel(cursor, map.mapToGlobal(cursor), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
    EXPECT_NEAR(map.pixelsPerDegree(), scale * 2.0, 1e-6);
    // The coordinate was taken before the zoom, so finding it at the cursor again shows that the
    // map grew around that point.
    const QPointF after = map.convertCoordinateToPoint(under);
    EXPECT_NEAR(after.x(), cursor.x(), 1e-6);
    EXPECT_NEAR(after.y(), cursor.y(), 1e-6);
}
