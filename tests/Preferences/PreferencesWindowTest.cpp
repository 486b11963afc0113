/*
 * Operates the preferences window and its sheets through their real widgets and checks the
 * effects, the stored settings and the gamma tables of two simulated displays. A click or key goes
 * through the controller to the edited effect group or the settings, from there through the screen
 * manager to the simulated server, and by notification back into the rows and controls. Time is
 * virtual, so fades and delays move only when a test advances the clock. Most tests switch an
 * effect on before open(), because the window chooses the first active effect for editing when it
 * loads. Shared objects are replaced or reset around each test, and the controller goes before
 * them.
 */
#include "TestEnvironment.h"

#include "ui_TenebrixPreferencePanel.h"
#include "ui_TXHotKeyPreferences.h"

#include "Effects/TXEffectDocument.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVCalendar.h"
#include "Foundation/QVLocalization.h"
#include "HotKeys/GKHotKey.h"
#include "HotKeys/GKHotKeyCenter.h"
#include "HotKeys/GKSimulatedHotKeyGrabber.h"
#include "LocationPicker/TXLocationSheetController.h"
#include "LoginItem/TXLoginItem.h"
#include "Platform/Simulated/TXSimulatedDisplayServer.h"
#include "Preferences/GKHotKeyTextField.h"
#include "Preferences/TXCurvePreview.h"
#include "Preferences/TXEffectCellView.h"
#include "Preferences/TXEffectDocumentController.h"
#include "Preferences/TXEffectListController.h"
#include "Preferences/TXHotKeyPreferencesController.h"
#include "Preferences/QVWebStoreUpdateManager.h"
#include "Preferences/TXPreferencesController.h"
#include "ProfileManager/TXProfileManager.h"
#include "ProfileManagerDoubles.h"
#include "Screens/TXScreenManager.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QSlider>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

constexpr TXDisplayID A = 11;
constexpr TXDisplayID B = 22;
constexpr std::uint16_t kKeyD = 2;

} // namespace

// The preferences window on the offscreen platform, driven through its real widgets, over two
// simulated displays and virtual time.
class PreferencesWindow : public EngineTest
{
protected:
    // The display server is in place before the shared library and screen manager are reset, so
    // neither can pick up displays from an earlier test. Each test starts with the global effect
    // switch on and colour profiles off.
    void SetUp() override
    {
        EngineTest::SetUp();
        m_server.addDisplay({A, QStringLiteral("A"), 256});
        m_server.addDisplay({B, QStringLiteral("B"), 256});
        TXDisplayServer::setShared(&m_server);
        TXEffectManager::resetSharedEffectManager();
        TXScreenManager::resetSharedScreenManager();
        m_profileManager = std::make_unique<TXProfileManager>(std::make_unique<AcceptingApplicator>(),
                                                              std::make_unique<InlineQueue>(), [](double) {});
        TXProfileManager::setShared(m_profileManager.get());
        m_defaults->setBool("ApplyToColorProfile", false);
        m_defaults->setBool("EffectActive", true);
        screens().setScreenManagementEnabled(true);
    }

    void TearDown() override
    {
        // The controller goes first, because its window and sheets work with the shared objects
        // taken down below. The profile manager itself is destroyed with the fixture, by which
        // time the shared pointer no longer refers to it.
        m_controller.reset();
        TXScreenManager::resetSharedScreenManager();
        TXEffectManager::resetSharedEffectManager();
        TXProfileManager::setShared(nullptr);
        TXDisplayServer::setShared(nullptr);
        EngineTest::TearDown();
    }

    TXEffectManager &library() { return TXEffectManager::sharedEffectManager(); }
    TXScreenManager &screens() { return TXScreenManager::sharedScreenManager(); }
    // Returns a shared reference, so a caller that keeps it can still inspect the effect after it
    // has left the library. at() throws for a position that does not exist.
    std::shared_ptr<TXEffectGroup> group(size_t i) { return library().groups().at(i); }

    // Opens the window as the application does.
    void open()
    {
        // The new controller is built before the assignment destroys an old one. A test that opens
        // the window repeatedly therefore resets m_controller itself first, so that two windows
        // never exist together.
        m_controller = std::make_unique<TXPreferencesController>();
        m_controller->showWindow();
        // The offscreen platform has no window manager to activate the window, and without an
        // active window the focus checks and key handling would not work.
        QApplication::setActiveWindow(m_controller->window());
        QApplication::processEvents();
    }
    Ui::TenebrixPreferencePanel &ui() { return *m_controller->ui(); }

    // On the indicator: a check box stretched by its layout takes clicks on its box and text only.
    static void clickBox(QAbstractButton *box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    void clickRow(int row)
    {
        QListWidget *list = ui().effectsTableView;
        // visualItemRect() is in viewport coordinates, so the click has to go to the viewport and
        // not to the list. The row must exist.
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Lets fades run out.
    void settle() { m_clock.advance(5.0); }

    QVGammaTable expected(const TXEffectGroup &group)
    {
        // Applies the effect to the straight ramp from 0 to 1 and clamps the result. This equals a
        // display's table only if its base table is that ramp and no fade is running.
        QVGammaTable table = QVGammaTable::identity(256);
        group.applyEffectOnGammaCurve(&table);
        QVGammaTableClamp(&table);
        return table;
    }

    QString writeFile(const QString &name, const QByteArray &contents)
    {
        // The QFile closes and flushes when it goes out of scope on return, so the caller can read
        // the file at once. It lies in the test's own directory.
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    TXSimulatedDisplayServer m_server;
    std::unique_ptr<TXProfileManager> m_profileManager;
    std::unique_ptr<TXPreferencesController> m_controller;
};

// --- Loading and the list -----------------------------------------------------------------------

TEST_F(PreferencesWindow, OpeningWhileEffectsAreOffEditsNothing)
{
    // The effect is activated while the global switch is off, so having been activated is not
    // enough to get an effect chosen: index -1, no editing columns, and the message in their
    // place.
    m_defaults->setBool("EffectActive", false);
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    EXPECT_EQ(m_controller->clickedOrSelectedIndex(), -1);
    EXPECT_EQ(m_controller->editedGroup(), nullptr);
    // isHidden() reports the widget's own flag, whereas isVisible() would also depend on every
    // parent being shown.
    EXPECT_TRUE(ui().effectEditingColumn1->isHidden());
    EXPECT_TRUE(ui().effectEditingColumn2->isHidden());
    EXPECT_FALSE(ui().noEffectMessageLabel->isHidden());
    EXPECT_FALSE(ui().removeEffectButton->isEnabled());
    EXPECT_FALSE(ui().saveEffectButton->isEnabled());
}

TEST_F(PreferencesWindow, OpeningWithTwoEffectsOnEditsTheFirstOfThem)
{
    library().addNewGroup()->setName("Second");
    library().addNewGroup()->setName("Third");
    // Each effect gets a display of its own, so switching one on does not take the other's place.
    // They are activated in the order 2, 1, yet row 1 is chosen: the position in the list decides,
    // not which came on first.
    group(1)->setAffectedScreenIDs({A});
    group(2)->setAffectedScreenIDs({B});
    screens().activateEffectGroup(group(2), TXTransitionNone, m_clock.now());
    screens().activateEffectGroup(group(1), TXTransitionNone, m_clock.now());
    open();
    EXPECT_EQ(m_controller->rowCount(), 3);
    EXPECT_EQ(m_controller->clickedOrSelectedIndex(), 1);
    EXPECT_EQ(m_controller->editedGroup(), group(1));
    EXPECT_FALSE(ui().effectEditingColumn1->isHidden());
    EXPECT_TRUE(ui().noEffectMessageLabel->isHidden());
    // Loading selects without switching anything.
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group(0)), 0);
}

TEST_F(PreferencesWindow, WithOneEffectRemovalIsRefusedEverywhere)
{
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    ASSERT_EQ(m_controller->editedGroup(), group(0));
    EXPECT_FALSE(ui().removeEffectButton->isEnabled());
    QMenu *menu = m_controller->contextMenuForRow(0);
    for (QAction *item : menu->actions()) {
        // Menu items are recognised by the command name in their data, which stays the same when
        // the visible text is translated or given an Alt letter.
        if (item->data().toString() == QLatin1String("Remove Effect")) {
            EXPECT_FALSE(item->isEnabled());
        }
    }
    // contextMenuForRow() hands the menu to its caller, so the test has to delete it.
    delete menu;
    ui().effectsTableView->setFocus();
    // The keyboard must not get round the disabled button: the library has to keep its last
    // effect.
    QTest::keyClick(ui().effectsTableView, Qt::Key_Delete);
    EXPECT_EQ(library().groups().size(), 1u);
}

TEST_F(PreferencesWindow, ClickingARowSwitchesItsEffectOnAndTheGlobalSwitch)
{
    library().addNewGroup()->setName("Second");
    // Inversion is easy to follow at entry 0 of the table, where the plain ramp has 0 and the
    // inverted one 1. Without a transform the effect would be on and the display would look the
    // same.
    group(1)->invertEffect()->setSelected(true);
    m_defaults->setBool("EffectActive", false);
    open();
    clickRow(1);
    EXPECT_EQ(m_controller->editedGroup(), group(1));
    EXPECT_TRUE(m_defaults->boolForKey("EffectActive"));
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group(1)), 1);
    // With the manual fade: half-way there after half the duration.
    m_clock.advance(group(1)->manualTransitionDuration() / 2);
    // Read at half the fade, where entry 0 should be near 0.5. The bounds 0.2 and 0.8 leave room
    // for the shape of the fade but rule out both a jump straight to 1 and a fade that has not
    // begun.
    const QVGammaTable shown = m_server.shownTable(A);
    EXPECT_GT(shown.redTable[0], 0.2f);
    EXPECT_LT(shown.redTable[0], 0.8f);
    settle();
    EXPECT_NEAR(m_server.shownTable(A).redTable[0], 1.0f, 1e-3);
}

TEST_F(PreferencesWindow, AddingAndDuplicatingGiveARowInEditingThatIsOn)
{
    open();
    group(0)->setName("Night");
    // A new effect goes to the end of the list, is chosen, switched on, and has its name open for
    // editing, all from one click.
    QTest::mouseClick(ui().addEffectButton, Qt::LeftButton);
    ASSERT_EQ(m_controller->rowCount(), 2);
    EXPECT_EQ(group(1)->name(), "New Effect");
    EXPECT_EQ(m_controller->clickedOrSelectedIndex(), 1);
    EXPECT_TRUE(m_controller->rowView(1)->isEditingName());
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group(1)), 1);

    // Typing names it; Return ends renaming, and the keyboard is back on the list.
    QTest::keyClicks(m_controller->rowView(1)->nameField(), "Reading");
    // The name becomes exactly "Reading" although "New Effect" stood there, so the old name has to
    // be selected when editing begins; otherwise the typed letters would be added to it.
    QTest::keyClick(m_controller->rowView(1)->nameField(), Qt::Key_Return);
    EXPECT_EQ(group(1)->name(), "Reading");
    EXPECT_FALSE(m_controller->rowView(1)->isEditingName());
    EXPECT_TRUE(ui().effectsTableView->hasFocus());

    clickRow(0);
    QTest::mouseClick(ui().duplicateEffectButton, Qt::LeftButton);
    ASSERT_EQ(library().groups().size(), 3u);
    // The copy goes directly behind its source and not to the end: Night stays 0, the copy is 1
    // and Reading moves from 1 to 2. The row views must have moved with the groups.
    EXPECT_EQ(group(1)->name(), "Night copy");
    EXPECT_EQ(m_controller->rowView(1)->effectGroup(), group(1));
    EXPECT_EQ(m_controller->rowView(2)->effectGroup()->name(), "Reading");
    EXPECT_EQ(m_controller->clickedOrSelectedIndex(), 1);
    EXPECT_TRUE(m_controller->rowView(1)->isEditingName());
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group(1)), 1);
    QTest::keyClick(m_controller->rowView(1)->nameField(), Qt::Key_Escape);
    // Escape ends the renaming only. The copy stays in the library under the name it was given.
    EXPECT_EQ(group(1)->name(), "Night copy");
}

TEST_F(PreferencesWindow, DeleteRemovesTheChosenEffectAndFadesItOut)
{
    library().addNewGroup()->setName("Second");
    group(1)->invertEffect()->setSelected(true);
    open();
    clickRow(1);
    settle();
    ASSERT_NEAR(m_server.shownTable(A).redTable[0], 1.0f, 1e-3);
    // Holding a reference keeps the removed effect alive, so that its state can still be asked for
    // after the library has let it go.
    const std::shared_ptr<TXEffectGroup> removed = group(1);
    // Measured while an effect is being edited, for comparison with the empty state at the end.
    const int minimumWidth = m_controller->window()->minimumSizeHint().width();
    // Asked first: Cancel (the default, and Escape) keeps it; Remove removes it.
    const auto answer = [this](QMessageBox::ButtonRole role) {
        QMessageBox *question = m_controller->effectList()->removalQuestion();
        ASSERT_TRUE(question);
        EXPECT_TRUE(question->text().contains(QStringLiteral("Second")));
        EXPECT_EQ(question->buttonRole(question->defaultButton()), QMessageBox::RejectRole);
        // The button is picked by its role, so the test does not rely on a label or on the order
        // of the buttons, which differs between desktop styles.
        for (QAbstractButton *button : question->buttons())
            if (question->buttonRole(button) == role)
                button->click();
        QApplication::processEvents();
    };
    ui().effectsTableView->setFocus();
    QTest::keyClick(ui().effectsTableView, Qt::Key_Delete);
    answer(QMessageBox::RejectRole);
    EXPECT_EQ(library().groups().size(), 2u);
    // The question took the activation with it, so the window is made active again before the next
    // key.
    QApplication::setActiveWindow(m_controller->window());
    QTest::keyClick(ui().effectsTableView, Qt::Key_Delete);
    answer(QMessageBox::DestructiveRole);
    EXPECT_EQ(library().groups().size(), 1u);
    EXPECT_EQ(m_controller->rowCount(), 1);
    EXPECT_EQ(screens().combinedStateForEffectGroup(*removed), 0);
    settle();
    // Entry 0 is back at 0 only after the clock has run on. The effect counts as off at once,
    // while the display fades back over time.
    EXPECT_NEAR(m_server.shownTable(A).redTable[0], 0.0f, 1e-3);
    // With nothing chosen the window needs no more room than before.
    QApplication::processEvents();

    EXPECT_LE(m_controller->window()->minimumSizeHint().width(), minimumWidth);
}

TEST_F(PreferencesWindow, MixedStateOffersBothSwitchItems)
{
    // Switched on while its set was A alone and then widened to A and B, the effect is on at one
    // of two displays, which gives the mixed state -1.
    group(0)->setAffectedScreenIDs({A});
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    group(0)->setAffectedScreenIDs({A, B});
    ASSERT_EQ(screens().combinedStateForEffectGroup(*group(0)), -1);
    open();
    auto visible = [this] {
        QStringList shown;
        // The menu is built anew for each call, so visible() shows the state at that moment and
        // can be used before and after the click.
        QMenu *menu = m_controller->contextMenuForRow(0);
        for (QAction *item : menu->actions())
            if (item->isVisible() && item->data().toString().startsWith(QLatin1String("Switch")))
                shown.append(item->data().toString());
        delete menu;
        return shown;
    };
    EXPECT_EQ(visible(), QStringList({"Switch Effect On", "Switch Effect Off"}));
    // And the row's check box shows the mix; a click switches the effect on everywhere.
    TXEffectCellView *row = m_controller->rowView(0);
    EXPECT_EQ(row->activationButton()->checkState(), Qt::PartiallyChecked);
    // A click on the partly checked box completes the effect instead of clearing it, so only
    // "Switch Effect Off" is left afterwards. The row's box is updated through the same row
    // object, without reopening the window.
    QTest::mouseClick(row->activationButton(), Qt::LeftButton);
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group(0)), 1);
    EXPECT_EQ(row->activationButton()->checkState(), Qt::Checked);
    EXPECT_EQ(visible(), QStringList({"Switch Effect Off"}));
}

// --- Editing --------------------------------------------------------------------------------------

TEST_F(PreferencesWindow, DraggingTheDimSliderReachesTheDisplaysAtEachStep)
{
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    QSlider *slider = ui().dimLevel;
    slider->setFocus();
    // Keyboard steps move it as a drag does: one value change after another.
    for (int step = 1; step <= 10; ++step) {
        // One Page Up moves the slider 10 of its 80 percent, so step 3 gives a level of -0.3.
        // Steps 9 and 10 stay at the end of the slider, -0.8, which is what std::max allows for.
        QTest::keyClick(slider, Qt::Key_PageUp);
        const float level = -0.1f * static_cast<float>(step);
        ASSERT_NEAR(group(0)->dimEffect()->level(), std::max(level, -0.8f), 1e-4) << step;
        // No fade for a slider: the display shows the new level at once.
        ASSERT_NEAR(m_server.shownTable(A).redTable[255], expected(*group(0)).redTable[255], 1e-4) << step;
    }
    // Moving the slider off 0 has also switched the dimming on, without a click on its check box.
    // At -0.8 the brightest entry is 1 - 0.8 = 0.2.
    EXPECT_TRUE(group(0)->dimEffect()->isSelected());
    EXPECT_TRUE(ui().dimCheckbox->isChecked());
    EXPECT_NEAR(m_server.shownTable(A).redTable[255], 0.2f, 1e-4);
    // Back to 0 switches the transform off, and the curve preview follows.
    slider->setValue(0);
    // Level 0 and "not selected" go together: the flag, the check box and the preview all return
    // to the undimmed state from this single value change.
    EXPECT_FALSE(group(0)->dimEffect()->isSelected());
    EXPECT_FALSE(ui().dimCheckbox->isChecked());
    EXPECT_NEAR(ui().curvePreview->table().redTable[255], 1.0f, 1e-6);
}

TEST_F(PreferencesWindow, TransformControlsWriteTheEditedEffect)
{
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    TXEffectGroup &g = *group(0);
    clickBox(ui().invertScreen);
    clickBox(ui().hideStripes);
    clickBox(ui().hdtvLuminance);
    EXPECT_TRUE(g.invertEffect()->isSelected());
    EXPECT_TRUE(g.overexposureEffect()->isSelected());
    EXPECT_TRUE(g.hdtvLuminanceEffect()->isSelected());
    // The controls hold whole numbers in the user's units while the effect stores its own: 50
    // percent becomes a vividness of 0.5, and -120 degrees stays -120. Raising the vividness also
    // switches the tint on.
    ui().colorFilterVividness->setValue(50);  // percent
    ui().colorFilterHue->setValue(-120);      // degrees
    EXPECT_TRUE(g.colorFilterEffect()->isSelected());
    EXPECT_FLOAT_EQ(g.colorFilterEffect()->vividness(), 0.5f);
    EXPECT_FLOAT_EQ(g.colorFilterEffect()->hue(), -120.0f);
    // The tint check box switches the flag alone; the vividness stays stored.
    clickBox(ui().colorFilterCheckbox);
    EXPECT_FALSE(g.colorFilterEffect()->isSelected());
    // Asked of the effect's stored values, so that a later click on the box can bring back the
    // same tint rather than start from 0.
    EXPECT_DOUBLE_EQ(g.floatForKey("ColorFilterVividness"), 0.5f);
    clickBox(ui().clearEffectsOnOtherScreensCheckbox);
    EXPECT_TRUE(g.clearEffectOnOtherScreens());
    settle();
    // Display B counts as affected as well, since the group's set of screens is empty. Its table
    // matches only once settle() has let the running fades end.
    EXPECT_NEAR(m_server.shownTable(B).redTable[10], expected(g).redTable[10], 1e-4);
    // The curve preview is the effect on the display's base table.
    EXPECT_EQ(ui().curvePreview->table().greenTable[200], expected(g).greenTable[200]);
}

TEST_F(PreferencesWindow, TypingADurationStoresItAtOnceWithoutRewritingTheField)
{
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    QDoubleSpinBox *field = ui().manualActionDurationField;
    // Typed keys go into the spin box's inner line edit, so the test drives that and not the spin
    // box itself.
    QLineEdit *text = field->findChild<QLineEdit *>();
    field->setFocus();
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Backspace);
    // An emptied field counts as a duration of 0 and is stored straight away, without waiting for
    // Return or for the focus to leave.
    EXPECT_EQ(group(0)->manualTransitionDuration(), 0.0);
    // The unit may still stand in the field after the digits are gone, so the cursor goes to the
    // front before the 3 is typed.
    QTest::keyClick(text, Qt::Key_Home);
    QTest::keyClicks(text, "3");
    EXPECT_EQ(group(0)->manualTransitionDuration(), 3.0);
    // Not rewritten as "3.0 s" while typing.
    EXPECT_TRUE(text->text() == QLatin1String("3") || text->text() == QLatin1String("3 s")) << text->text().toStdString();
    QTest::keyClick(text, Qt::Key_Up);
    // One step is half a second, and it starts from the typed 3, so the spin box must have taken
    // over the typed value.
    EXPECT_NEAR(group(0)->manualTransitionDuration(), 3.5, 1e-6);
    ui().timerActionDurationField->setValue(12);
    EXPECT_EQ(group(0)->timerTransitionDuration(), 12.0);
}

TEST_F(PreferencesWindow, FixedTimeShowsTheStoredHourInEveryTimeZone)
{
    for (const char *zone : {"Europe/Paris", "America/Los_Angeles", "Asia/Kolkata"}) {
        QVCalendar::setTimeZone(QTimeZone(zone));
        // Drops the stored effects, so that each zone starts from a new library with its default
        // times instead of the 21:15 set in the round before.
        m_defaults->removeObject("TXEffectGroups");
        TXEffectManager::resetSharedEffectManager();
        screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
        open();
        QComboBox *kind = ui().activationTimerKindPopUpButton;
        EXPECT_TRUE(ui().activationTimePicker->isHidden()) << zone;
        kind->setCurrentIndex(kind->findData(int(TXTimerKindTime)));
        // Setting the index from code does not emit activated(), which Qt keeps for a choice by
        // the user, so the test emits it to reach the controller.
        emit kind->activated(kind->currentIndex());
        EXPECT_EQ(group(0)->activationTimerKind(), TXTimerKindTime) << zone;
        EXPECT_FALSE(ui().activationTimePicker->isHidden()) << zone;
        // The schedule is a time of day without a zone, so 22:00 has to appear as 22:00
        // everywhere. A detour through a fixed instant would shift it, and in Kolkata by a half
        // hour as well.
        EXPECT_EQ(ui().activationTimePicker->time(), QTime(22, 0)) << zone;
        ui().activationTimePicker->setTime(QTime(21, 15));
        EXPECT_EQ(group(0)->activationTime(), (TXTimeOfDay{21, 15})) << zone;
        // The row shows the new schedule at once.
        EXPECT_TRUE(m_controller->rowView(0)->activationDescriptionLabel()->text().contains(QStringLiteral("\u2014")));
        // Closes this round's window before the library under it is reset for the next zone.
        m_controller.reset();
    }
    // Hands back a default-constructed zone, so that the last zone of the loop does not carry over
    // into later tests.
    QVCalendar::setTimeZone(QTimeZone());
}

TEST_F(PreferencesWindow, SunScheduleShowsTheNextSunEventAndDisablesThePicker)
{
    TXSunriseSunsetCalculator::sharedCalculator().setLatitude(48.85, 2.35, false);
    QVCalendar::setTimeZone(QTimeZone("Europe/Paris"));
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    QComboBox *kind = ui().deactivationTimerKindPopUpButton;
    kind->setCurrentIndex(kind->findData(int(TXTimerKindSunrise)));
    emit kind->activated(kind->currentIndex());
    EXPECT_EQ(group(0)->deactivationTimerKind(), TXTimerKindSunrise);
    // The time follows from the sun and the location, so the picker only displays it and must not
    // accept input.
    EXPECT_FALSE(ui().deactivationTimePicker->isEnabled());
    const QVOptionalDate sunrise = group(0)->upcommingDeactivationDateAfterDate(m_clock.now());
    ASSERT_TRUE(sunrise);
    // The date is an instant and has to be put into the calendar's zone before its hour can be
    // compared with what the picker shows.
    EXPECT_EQ(ui().deactivationTimePicker->time().hour(),
              QVQDateTimeFromDate(*sunrise).toTimeZone(QTimeZone("Europe/Paris")).time().hour());
    // Built with the same locale as the label, three decimals each, so the check also holds where
    // a comma is the decimal separator: 48.85 becomes 48.850 or 48,850.
    EXPECT_EQ(ui().locationLabel->text(), QLocale().toString(48.85, 'f', 3) + QStringLiteral("° ")
                                              + QLocale().toString(2.35, 'f', 3) + QStringLiteral("°"));
    QVCalendar::setTimeZone(QTimeZone());
}

TEST_F(PreferencesWindow, WithoutALocationSunSchedulesAskForOne)
{
    // The whole test rests on there being no location yet; one left over from elsewhere would give
    // real times and make the later checks meaningless.
    ASSERT_TRUE(TXSunriseSunsetCalculator::sharedCalculator().unknownPosition());
    group(0)->setActivationTimerKind(TXTimerKindSunset);
    group(0)->setDeactivationTimerKind(TXTimerKindTime);
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    EXPECT_EQ(ui().activationTimePicker->text(), QStringLiteral("Choose a location…"));
    const QString row = m_controller->rowView(0)->activationDescriptionLabel()->text();
    // The request for a location appears in the row too, since only the activation depends on the
    // sun. The fixed deactivation time next to it has to keep its normal text.
    EXPECT_TRUE(row.contains(QStringLiteral("Choose a location…"))) << row.toStdString();
    // A fixed time needs no place.
    EXPECT_NE(ui().deactivationTimePicker->text(), QStringLiteral("Choose a location…"));
    // Once there is one, the sun's time shows, in the row too.
    TXSunriseSunsetCalculator::sharedCalculator().setLatitude(48.85, 2.35, true);
    // Only the calculator was changed, with the window already open, so both the picker and the
    // row have to follow its announcement by themselves.
    EXPECT_NE(ui().activationTimePicker->text(), QStringLiteral("Choose a location…"));
    EXPECT_FALSE(m_controller->rowView(0)->activationDescriptionLabel()->text().contains(QStringLiteral("location")));
    // The calculator is shared by the whole program, so the location set here is dropped again.
    TXSunriseSunsetCalculator::resetSharedCalculator();
}

TEST_F(PreferencesWindow, RowsTellScreenReadersNameLinesAndStateAndTakeTypeAheadAndSpace)
{
    group(0)->setName(QStringLiteral("Night Reading"));
    group(0)->invertEffect()->setSelected(true);
    library().addNewGroup()->setName(QStringLiteral("Day"));
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    QListWidget *list = ui().effectsTableView;
    struct Row
    {
        const char *name;
        const char *lines;
        Qt::CheckState state;
    };
    // The description joins the row's three lines with "; ", in the order transforms, activation,
    // screens. A screen reader thus gets what the row draws with separate labels.
    const Row rows[] = {{"Night Reading", "Invert; No Hot Key; All Screens", Qt::Checked},
                        {"Day", "No Effect; No Hot Key; All Screens", Qt::Unchecked}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(rows[i].name);
        QListWidgetItem *item = list->item(i);
        EXPECT_EQ(item->text(), QString::fromUtf8(rows[i].name));
        EXPECT_EQ(item->data(Qt::AccessibleDescriptionRole).toString(), QString::fromUtf8(rows[i].lines));
        EXPECT_EQ(item->checkState(), rows[i].state);
        EXPECT_TRUE(item->flags() & Qt::ItemIsUserCheckable);
        // As a screen reader sees it through Qt's accessibility: a checkable list item.
        QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(list)->child(i);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(rows[i].name));
        EXPECT_TRUE(cell->state().checkable);
        EXPECT_EQ(bool(cell->state().checked), rows[i].state == Qt::Checked);
    }
    // A screen reader's toggle switches the effect as the row's box does, and the row follows.
    list->item(1)->setCheckState(Qt::Checked);
    // The toggle was made on the list item and not on the row's own box, so this shows the way
    // from item to screen manager and back to the row's widget.
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group(1)), 1);
    EXPECT_TRUE(m_controller->rowView(1)->activationButton()->isChecked());
    // Type-ahead chooses by name; Space switches the chosen row.
    list->setFocus();
    QTest::keyClicks(list, QStringLiteral("ni"));
    EXPECT_EQ(m_controller->clickedOrSelectedIndex(), 0);
    // Read instead of assumed, because switching on the other effect, which covers the same
    // screens, may have changed this one. The checks after Space only ask that the state changes
    // and that the list item agrees: 1 leads to unchecked, anything else to checked.
    const int before = screens().combinedStateForEffectGroup(*group(0));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_NE(screens().combinedStateForEffectGroup(*group(0)), before);
    EXPECT_EQ(list->item(0)->checkState(), before == 1 ? Qt::Unchecked : Qt::Checked);
    // A renamed effect is found by its new name.
    group(1)->setName(QStringLiteral("Evening"));
    // Type-ahead searches the item's text, which the row widget covers, so a rename has to reach
    // both.
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Evening"));
}

TEST_F(PreferencesWindow, ControlsAreNamedAfterWhatTheyShowAndCountInTheUsersUnits)
{
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    // These are the names a screen reader speaks. Labels and buttons carry Alt markers in their
    // text, so the comparison also shows that no "&" gets into a name.
    const std::pair<QWidget *, const char *> named[] = {
        {ui().hotKeyField, "Hot key"},
        {ui().removeHotKeyButton, "Clear"},
        {ui().manualActionDurationField, "Fade by hand"},
        {ui().timerActionDurationField, "Fade by schedule"},
        {ui().affectedScreens, "Screens"},
        {ui().hotKeysButton, "Hot Keys…"},
        {ui().automaticUpdatesButton, "Updates…"},
        {ui().chooseLocationButton, "Choose Location…"},
        {ui().invertScreen, "Invert colors"},
        {ui().colorFilterHue, "Hue"},
    };
    for (const auto &[control, name] : named) {
        SCOPED_TRACE(name);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(name));
    }
    // Qt names a combo box by its value on Linux, as GTK does, and gives its label as a relation.
    for (const auto &[box, label] : {std::pair{ui().activationTimerKindPopUpButton, ui().activationLabel},
                                     std::pair{ui().deactivationTimerKindPopUpButton, ui().deactivationLabel}}) {
        // The relation comes from the label's buddy setting in the form, so a label that loses its
        // partner fails here. Exactly one is expected, leading to the label beside the box.
        const auto relations = QAccessible::queryAccessibleInterface(box)->relations(QAccessible::Label);
        ASSERT_EQ(relations.size(), 1);
        EXPECT_EQ(relations.first().first->object(), label);
    }
    // What the name no longer says is the description.
    EXPECT_EQ(ui().hotKeysButton->accessibleDescription(), QStringLiteral("Adjustment hot keys"));
    // Sliders count as they read: percent dimmer, percent vivid, degrees of hue.
    struct Slider
    {
        QSlider *slider;
        int minimum, maximum;
    };
    for (const Slider &s : {Slider{ui().dimLevel, 0, 80}, Slider{ui().colorFilterVividness, 0, 100},
                            Slider{ui().colorFilterHue, -180, 180}}) {
        EXPECT_EQ(s.slider->minimum(), s.minimum) << s.slider->objectName().toStdString();
        EXPECT_EQ(s.slider->maximum(), s.maximum) << s.slider->objectName().toStdString();
        // The values rise from left to right. A dim level is stored as a negative number, so the
        // slider must turn the sign round itself and not be drawn mirrored.
        EXPECT_FALSE(s.slider->invertedAppearance());
    }
    group(0)->dimEffect()->setLevel(-0.5f);
    group(0)->colorFilterEffect()->setHue(-120.0f);
    QAccessibleValueInterface *dim = QAccessible::queryAccessibleInterface(ui().dimLevel)->valueInterface();
    ASSERT_TRUE(dim);
    // The level was set on the effect, not on the slider: -0.5 has to arrive as 50 percent dimmer
    // through the change notification.
    EXPECT_EQ(dim->currentValue().toInt(), 50);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(ui().colorFilterHue)->valueInterface()->currentValue().toInt(), -120);
    // The three sliders start at one edge.
    const auto left = [this](QWidget *w) { return w->mapTo(m_controller->window(), QPoint(0, 0)).x(); };
    EXPECT_EQ(left(ui().dimLevel), left(ui().colorFilterVividness));
    EXPECT_EQ(left(ui().dimLevel), left(ui().colorFilterHue));
}

TEST_F(PreferencesWindow, AProfileServiceThatRefusesIsSaidBesideTheOption)
{
    struct RefusingApplicator : AcceptingApplicator
    {
        bool refuse = true;
        void applyProfileAtURL(const std::optional<QUrl> &, TXDisplayID, ReplyHandler reply, ErrorHandler) override
        {
            // Answers at once and reports the refusal as a plain "no" through the reply, leaving
            // the error handler unused. The flag can be changed between sends.
            reply(!refuse);
        }
    };
    auto applicator = std::make_unique<RefusingApplicator>();
    // The manager takes ownership of the applicator, so this raw pointer is kept to change its
    // answer later. It stays valid as long as m_profileManager holds that manager.
    RefusingApplicator *service = applicator.get();
    m_profileManager = std::make_unique<TXProfileManager>(std::move(applicator), std::make_unique<InlineQueue>(),
                                                          [](double) {});
    // Follows the assignment directly, because until then the shared pointer still names the
    // manager that the assignment has just destroyed.
    TXProfileManager::setShared(m_profileManager.get());
    m_defaults->setBool("ApplyToColorProfile", true);
    open();
    QLabel *problem = ui().applyToColorProfileProblem;
    EXPECT_TRUE(problem->isHidden());
    const auto send = [this] {
        // A profile is only queued by setProfileURL(); applyPendingProfiles() is what sends it to
        // the service. With the inline queue the reply has arrived by the time send() returns.
        m_profileManager->setApplyEnabled(true);
        m_profileManager->setProfileURL(QUrl::fromLocalFile(m_dir.path() + "/p.icc"), A);
        m_profileManager->applyPendingProfiles();
    };
    send();
    EXPECT_FALSE(problem->isHidden());
    EXPECT_TRUE(problem->text().contains(QStringLiteral("refused"))) << problem->text().toStdString();
    // Only while the option is on.
    clickBox(ui().applyToColorProfile);
    EXPECT_TRUE(problem->isHidden());
    m_defaults->setBool("ApplyToColorProfile", true);
    // The option went off and on again without another send, so the refusal has to be remembered
    // while the message is hidden.
    EXPECT_FALSE(problem->isHidden());
    // A service that says yes again clears it.
    service->refuse = false;
    send();
    EXPECT_TRUE(problem->isHidden());
}

TEST_F(PreferencesWindow, HotKeyFieldRecordsAndClears)
{
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    EXPECT_TRUE(ui().removeHotKeyButton->isHidden());
    GKHotKeyTextField *field = ui().hotKeyField;
    // The focus alone starts recording, so no click on the field is needed before the key.
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(group(0)->hotKey());
    EXPECT_EQ(group(0)->hotKey()->keyCode(), kKeyD);
    // Compares only the two modifiers pressed, so that any further flag in the recorded value
    // would not matter here.
    EXPECT_EQ(group(0)->hotKey()->modifierFlags() & (GKControlKeyMask | GKAlternateKeyMask),
              GKControlKeyMask | GKAlternateKeyMask);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(ui().removeHotKeyButton->isHidden());
    // The row and the field have to name the key in the same words, and the row must already show
    // it without being reopened.
    EXPECT_EQ(m_controller->rowView(0)->activationDescriptionLabel()->text(), field->text());
    QTest::mouseClick(ui().removeHotKeyButton, Qt::LeftButton);
    EXPECT_FALSE(group(0)->hotKey());
    EXPECT_TRUE(ui().removeHotKeyButton->isHidden());
}

TEST_F(PreferencesWindow, AKeyThatAlreadyDoesSomethingIsNamedAndNotTaken)
{
    group(0)->setName(QStringLiteral("Night Reading"));
    group(0)->setHotKey(GKHotKey::hotKeyWithKeyCode(kKeyD, GKControlKeyMask | GKAlternateKeyMask));
    const std::shared_ptr<TXEffectGroup> second = library().addNewGroup();
    second->setName(QStringLiteral("Day"));
    m_defaults->setInteger("TXDimDarkerHotKeyCode", 3);  // F
    // The setting's name is spelled this way in the stored settings. Both the code and the
    // modifiers have to be stored under their exact names for the adjustment to count as taken.
    m_defaults->setInteger("TXDimDarkerHotKeyModififers", qint64(GKControlKeyMask));
    screens().activateEffectGroup(second, TXTransitionNone, m_clock.now());
    open();
    ASSERT_EQ(m_controller->editedGroup(), second);
    GKHotKeyTextField *field = ui().hotKeyField;
    QLabel *message = ui().hotKeyMessageLabel;
    EXPECT_TRUE(message->isHidden());
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *said;  // empty: taken
    };
    // The cases build on each other: the first two are refused and leave the effect without a key,
    // the third takes Ctrl+G, and the fourth records the same key again, which must not be
    // reported as a conflict with itself.
    const Case cases[] = {
        {Qt::Key_D, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+D already switches Night Reading."},
        {Qt::Key_F, Qt::ControlModifier, "Ctrl+F is already the hot key for “Dim darker”."},
        {Qt::Key_G, Qt::ControlModifier, ""},
        {Qt::Key_G, Qt::ControlModifier, ""},  // its own key again is no conflict
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(message->isHidden(), !*c.said);
        if (*c.said) {
            EXPECT_EQ(message->text().toStdString(), c.said);
            EXPECT_FALSE(second->hotKey() && second->hotKey()->keyCode() != 5);  // unchanged: none or G
        } else {
            ASSERT_TRUE(second->hotKey());
            EXPECT_EQ(second->hotKey()->keyCode(), 5);  // G
        }
        // After a refusal the field goes back to the effect's own key, or to nothing, instead of
        // showing the combination that was not taken.
        EXPECT_EQ(field->text(), second->hotKey() ? QStringLiteral("Ctrl+G") : QString());
    }
    EXPECT_EQ(group(0)->hotKey()->keyCode(), kKeyD);

    // The sheet names what its keys already do, effects and other adjustments alike.
    QTest::mouseClick(ui().hotKeysButton, Qt::LeftButton);
    TXHotKeyPreferencesController *sheet = m_controller->hotKeyPreferences();
    ASSERT_TRUE(sheet);
    QApplication::setActiveWindow(sheet);
    // Row 0 of the sheet is "Dim darker" and row 1 is its counterpart for brighter, as the setting
    // names in the checks show.
    GKHotKeyTextField *brighter = sheet->field(1);
    brighter->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(brighter, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(sheet->messageLabel()->text(), QStringLiteral("Ctrl+G already switches Day."));
    // A refused key must not be stored even for a moment that lasts; the setting has to be absent,
    // not merely reset to a value.
    EXPECT_FALSE(m_defaults->hasStoredValue("TXDimBrighterHotKeyCode"));
    EXPECT_TRUE(brighter->text().isEmpty());
    brighter->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(brighter, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(sheet->messageLabel()->text(), QStringLiteral("Ctrl+F is already the hot key for “Dim darker”."));
    sheet->field(0)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(sheet->field(0), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Shift+F shares only its letter with Ctrl+F, so it is free. Taking it also clears the
    // message that the previous field left behind.
    EXPECT_TRUE(sheet->messageLabel()->isHidden());
    EXPECT_EQ(sheet->field(0)->text(), QStringLiteral("Ctrl+Shift+F"));
}

TEST_F(PreferencesWindow, WhileAKeyIsRecordedNoHotKeyActs)
{
    GKHotKeyCenter *center = GKHotKeyCenter::sharedHotKeyCenter();
    auto grabber = std::make_unique<GKSimulatedHotKeyGrabber>();
    // The centre takes over the grabber, so the test keeps a raw pointer for pressing keys. It is
    // valid until setGrabber() replaces the grabber at the end.
    GKSimulatedHotKeyGrabber *keys = grabber.get();
    center->setGrabber(std::move(grabber));
    int toggles = 0;
    ASSERT_TRUE(center->registerHotKey(kKeyD, GKControlKeyMask, [&](const GKHotKeyEvent &) { ++toggles; }));
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    ASSERT_EQ(m_controller->editedGroup(), group(0));

    ui().hotKeyField->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(center->isSuspended());
    // The key is let go of, so it reaches the field, and stays let go of for keys registered meanwhile.
    EXPECT_FALSE(keys->press(kKeyD, GKControlKeyMask));
    // Registering succeeds during the pause, but the key is not grabbed until the pause is over.
    // Grabbing it at once would take a key away from the field that is recording.
    EXPECT_TRUE(center->registerHotKey(kKeyD, GKAlternateKeyMask, [&](const GKHotKeyEvent &) { ++toggles; }));
    EXPECT_FALSE(keys->isGrabbed(kKeyD, GKAlternateKeyMask));
    QTest::keyClick(ui().hotKeyField, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    // Recording Ctrl+Alt+H ended the pause, and both hot keys are grabbed now: the one from before
    // and the one registered in between.
    EXPECT_FALSE(center->isSuspended());
    EXPECT_TRUE(keys->isGrabbed(kKeyD, GKControlKeyMask));
    EXPECT_TRUE(keys->isGrabbed(kKeyD, GKAlternateKeyMask));
    EXPECT_TRUE(keys->press(kKeyD, GKControlKeyMask));
    keys->release(kKeyD, GKControlKeyMask);
    // One call in all: the press during the pause did not count, the one after it did.
    EXPECT_EQ(toggles, 1);

    // Another program's window taking the keyboard ends the pause; coming back resumes it.
    ui().hotKeyField->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(center->isSuspended());
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    // The platform has no window manager to hand over the activation, so the change of window is
    // made explicitly in both directions.
    QApplication::setActiveWindow(&elsewhere);
    QApplication::processEvents();
    EXPECT_FALSE(center->isSuspended());
    m_controller->window()->activateWindow();
    QApplication::setActiveWindow(m_controller->window());
    QApplication::processEvents();
    ui().hotKeyField->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(center->isSuspended());
    m_controller.reset();  // the field goes with its window
    // The field is destroyed while it is still recording. Without an end to the pause at that
    // point, no hot key would act for the rest of the program's life.
    EXPECT_FALSE(center->isSuspended());
    // The centre outlives this test and its handlers refer to the local counter, so they have to
    // be removed before the function returns. A new grabber then replaces the one used here.
    center->unregisterAllHotKeys();
    center->setGrabber(std::make_unique<GKSimulatedHotKeyGrabber>());
}

namespace {

// The letter after a single "&" of a text, lower-cased; none without one.
QChar altLetter(const QString &text)
{
    // Stops one short of the end, so a lone "&" as the last character gives no letter. A doubled
    // "&" is skipped as a pair: in "A && &B" the first two count as text and the result is "b".
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return {};
}

// Each Alt letter of a window leads to one place: among its buttons, check boxes, labels with a
// partner and menu titles; and within each of its menus, among the menu's items.
void expectUniqueAltLetters(QWidget *window, const QString &what)
{
    ASSERT_TRUE(window) << what.toStdString();
    auto check = [&](const std::vector<std::pair<QString, QString>> &texts, const QString &scope) {
        // Gathers the owners of each letter, so that a clash is reported with all the texts
        // involved and not just as a count. Texts without a marker take no part.
        std::map<QChar, QStringList> owners;
        for (const auto &[text, owner] : texts)
            if (const QChar letter = altLetter(text); !letter.isNull())
                owners[letter] << owner + QStringLiteral(" \"") + text + QLatin1Char('"');
        for (const auto &[letter, list] : owners)
            EXPECT_EQ(list.size(), 1) << scope.toStdString() << ": Alt+" << QString(letter).toStdString() << " on "
                                      << list.join(QStringLiteral(", ")).toStdString();
    };
    std::vector<std::pair<QString, QString>> texts;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        texts.emplace_back(button->text(), button->objectName());
    // A label without a buddy is left out, because its Alt letter leads nowhere and cannot compete
    // with another.
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy())
            texts.emplace_back(label->text(), label->objectName());
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        for (QAction *title : main->menuBar()->actions())
            texts.emplace_back(title->text(), QStringLiteral("menu"));
    }
    check(texts, what);
    // Each menu is checked by itself, since its letters only count while it is open. The same
    // letter may thus appear in two menus or in a menu and the window.
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        std::vector<std::pair<QString, QString>> items;
        for (QAction *item : menu->actions())
            items.emplace_back(item->text(), QStringLiteral("item"));
        check(items, what + QStringLiteral(", menu ") + menu->title());
    }
}

} // namespace

TEST_F(PreferencesWindow, EveryWindowHasEachAltLetterOnce)
{
    open();
    expectUniqueAltLetters(m_controller->window(), QStringLiteral("preferences"));
    QMenu *context = m_controller->contextMenuForRow(0);
    expectUniqueAltLetters(context, QStringLiteral("row menu"));
    delete context;
    m_controller->setupHotKeys();
    expectUniqueAltLetters(m_controller->hotKeyPreferences(), QStringLiteral("hot keys"));
    // Each sheet is dismissed before the next one is opened, so that no more than one is attached
    // to the window at a time.
    m_controller->hotKeyPreferences()->doneDismiss();
    m_controller->setupAutomaticUpdates();
    ASSERT_TRUE(m_controller->updatePreferences());
    expectUniqueAltLetters(m_controller->updatePreferences()->window(), QStringLiteral("updates"));
    m_controller->updatePreferences()->doneDismiss();
    m_controller->chooseLocation();
    ASSERT_TRUE(m_controller->locationSheet());
    expectUniqueAltLetters(m_controller->locationSheet()->window(), QStringLiteral("location"));
}

TEST_F(PreferencesWindow, ScreensMenuChoosesTheAffectedDisplays)
{
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    QMenu *menu = ui().affectedScreens->menu();
    EXPECT_EQ(ui().affectedScreens->text(), "All Screens");
    QAction *second = nullptr;
    // The display's ID is kept in the item's data. An item whose data is no number gives 0 here,
    // which is not B, so entries such as "All Screens" are passed over.
    for (QAction *item : menu->actions())
        if (item->data().toUInt() == B)
            second = item;
    ASSERT_TRUE(second);
    second->trigger();
    EXPECT_EQ(group(0)->affectedScreenIDs(), std::vector<std::uint32_t>{B});
    // B has the ID 22 but is the second display, so the button and the row both read "Screen 2".
    EXPECT_EQ(ui().affectedScreens->text(), "Screen 2");
    EXPECT_EQ(m_controller->rowView(0)->screensDescriptionLabel()->text(), "Screen 2");
}

// --- Global options ---------------------------------------------------------------------------------

TEST_F(PreferencesWindow, GlobalOptionsWriteTheSettings)
{
    open();
    const std::pair<QCheckBox *, const char *> boxes[] = {
        {ui().activateAtLaunch, "ActivateAtLaunch"},
        {ui().continuouslyApply, "ContinuouslyApply"},
        {ui().deactivateForScreenSaver, "TXDeactivateForScreenSaver"},
        {ui().effectIsActiveCheckbox, "EffectActive"},
        {ui().showHotKeyOverlay, "TXShowHotKeyOverlay"},
    };
    for (const auto &[box, key] : boxes) {
        // Works from the value found instead of assuming a default: the click has to flip the
        // setting, and writing it back has to flip the box. Each setting thus ends as it began and
        // does not disturb the next.
        const bool before = m_defaults->boolForKey(key);
        EXPECT_EQ(box->isChecked(), before) << key;
        clickBox(box);
        EXPECT_EQ(m_defaults->boolForKey(key), !before) << key;
        // And back from the settings.
        m_defaults->setBool(key, before);
        EXPECT_EQ(box->isChecked(), before) << key;
    }
    clickBox(ui().showInMenuBarButton);
    // Two boxes share one setting: 1 means the menu bar, 0 the dock. Choosing one has to clear the
    // other.
    EXPECT_EQ(m_defaults->integerForKey("ShowStatusItem"), 1);
    clickBox(ui().showInDockButton);
    EXPECT_EQ(m_defaults->integerForKey("ShowStatusItem"), 0);
    EXPECT_TRUE(m_controller->window()->isVisible());
    // 7 belongs to neither box, so both have to be unchecked instead of one being picked as a
    // fallback.
    m_defaults->setInteger("ShowStatusItem", 7);
    EXPECT_FALSE(ui().showInDockButton->isChecked());
    EXPECT_FALSE(ui().showInMenuBarButton->isChecked());
}

// The check box shows what the autostart folder holds; the test program is no installed one, so
// switching on also says where launch at login works best.
TEST_F(PreferencesWindow, OpenAtLoginWritesTheAutostartEntryAndShowsWhatItHolds)
{
    const QString launcher = writeFile(QStringLiteral("tenebrix-launcher"), "#!/bin/sh\n");
    // The launcher has to be executable to pass for a program; a file just written normally is
    // not.
    QFile::setPermissions(launcher, QFile::permissions(launcher) | QFileDevice::ExeOwner);
    TXLoginItemSetLauncherPathForTesting(launcher);
    struct Restore
    {
        // Written as a destructor so that the path is reset and the entry removed even when a
        // failed ASSERT leaves the test early.
        ~Restore()
        {
            TXLoginItemSetLauncherPathForTesting({});
            QFile::remove(TXLoginItemUserEntryPath());
        }
    } restore;
    open();
    EXPECT_FALSE(ui().openAtLoginCheckbox->isChecked());

    clickBox(ui().openAtLoginCheckbox);
    EXPECT_TRUE(QFile::exists(TXLoginItemUserEntryPath()));
    EXPECT_TRUE(ui().openAtLoginCheckbox->isChecked());
    ASSERT_TRUE(m_controller->alert());
    EXPECT_TRUE(m_controller->alert()->isVisible());
    EXPECT_EQ(m_controller->alert()->text(),
              QVLocalizedString("Launch at login is more reliable when Tenebrix Pro is located in the Applications folder."));
    // The message is looked up by a key that speaks of an Applications folder, so the text shown
    // must be the one put in its place and not the key itself.
    EXPECT_FALSE(m_controller->alert()->text().contains(QStringLiteral("Applications folder")));
    m_controller->alert()->close();
    QApplication::processEvents();

    clickBox(ui().openAtLoginCheckbox);
    EXPECT_FALSE(QFile::exists(TXLoginItemUserEntryPath()));
    EXPECT_FALSE(ui().openAtLoginCheckbox->isChecked());
    // The alert may be gone altogether or only closed, and either will do, hence the check for
    // null before asking whether it is visible.
    EXPECT_FALSE(m_controller->alert() && m_controller->alert()->isVisible()) << "switching off says nothing";

    // A change the autostart folder refuses leaves the box as it was, and says why: it went
    // only to the log before.
    TXLoginItemSetLauncherPathForTesting(m_dir.path() + QStringLiteral("/nowhere/tenebrix-launcher"));
    // The launcher path lies in a directory that does not exist, so switching on must fail. The
    // click has already checked the box by then, and the controller has to take that back.
    clickBox(ui().openAtLoginCheckbox);
    EXPECT_FALSE(ui().openAtLoginCheckbox->isChecked());
    EXPECT_FALSE(QFile::exists(TXLoginItemUserEntryPath()));
    ASSERT_TRUE(m_controller->alert());
    EXPECT_TRUE(m_controller->alert()->isVisible());
    EXPECT_EQ(m_controller->alert()->text(), QStringLiteral("Tenebrix Pro could not change whether it opens at login."));
    EXPECT_FALSE(m_controller->alert()->informativeText().isEmpty());
    m_controller->alert()->close();
    QApplication::processEvents();

    // Switched on elsewhere (tenebrixctl login on): the next refresh shows it.
    ASSERT_TRUE(TXLoginItemSetEnabled(true, launcher));
    // The entry was written behind the window's back, and changing an unrelated setting is what
    // causes the refresh. The setting itself plays no part in the check.
    m_defaults->setBool("ContinuouslyApply", !m_defaults->boolForKey("ContinuouslyApply"));
    EXPECT_TRUE(ui().openAtLoginCheckbox->isChecked());
}

TEST_F(PreferencesWindow, TheUpdatesButtonOpensTheUpdateSheetOnce)
{
    open();
    ASSERT_TRUE(ui().automaticUpdatesButton->isVisible());
    ui().automaticUpdatesButton->click();
    ASSERT_TRUE(m_controller->updatePreferences());
    QDialog *sheet = m_controller->updatePreferences()->window();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), m_controller->window());
    ui().automaticUpdatesButton->click();
    // The second click must find the open sheet instead of stacking another over it.
    EXPECT_EQ(m_controller->updatePreferences()->window(), sheet) << "one sheet at a time";
    m_controller->updatePreferences()->doneDismiss();
    QApplication::processEvents();
    // processEvents() does not carry out pending deleteLater() calls at this level, so the sheet's
    // deletion is pushed through before checking that the controller has forgotten it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_controller->updatePreferences());
}

TEST_F(PreferencesWindow, ColorProfileCheckboxRestsForTwoAndAHalfSeconds)
{
    open();
    clickBox(ui().applyToColorProfile);
    EXPECT_TRUE(m_defaults->boolForKey("ApplyToColorProfile"));
    EXPECT_FALSE(ui().applyToColorProfile->isEnabled());
    EXPECT_TRUE(ui().applyToColorProfileProgress->isVisible());
    // 2.4 seconds is just short of the pause, and 0.2 more makes 2.6, just past it. Together the
    // two steps pin the length down to between these values.
    m_clock.advance(2.4);
    EXPECT_FALSE(ui().applyToColorProfile->isEnabled());
    m_clock.advance(0.2);
    EXPECT_TRUE(ui().applyToColorProfile->isEnabled());
    EXPECT_FALSE(ui().applyToColorProfileProgress->isVisible());
}

// A Wayland session: the displays have no profiles a program can set.
class NoProfileDisplayServer : public TXSimulatedDisplayServer
{
public:
    bool supportsColorProfiles() const override { return false; }
};

TEST_F(PreferencesWindow, WithoutSettableProfilesTheColorProfileOptionSaysWhyAndWritesNothing)
{
    // A local server replaces the fixture's for this test. It is destroyed on return, which is why
    // the controller is closed and the shared server put back at the end.
    NoProfileDisplayServer server;
    TXDisplayServer::setShared(&server);
    m_defaults->setBool("ApplyToColorProfile", true);
    open();
    EXPECT_FALSE(ui().applyToColorProfile->isEnabled());
    // The stored choice is true and the box is unchecked all the same: it shows what can take
    // effect here, not what is stored. The setting must survive that, as checked below.
    EXPECT_FALSE(ui().applyToColorProfile->isChecked());
    EXPECT_TRUE(ui().applyToColorProfileExplanation->text().contains(QStringLiteral("gamma tables only")))
        << ui().applyToColorProfileExplanation->text().toStdString();
    // Other settings changing leave it as it is, and the stored choice is kept for other sessions.
    m_defaults->setBool("ContinuouslyApply", !m_defaults->boolForKey("ContinuouslyApply"));
    EXPECT_FALSE(ui().applyToColorProfile->isEnabled());
    EXPECT_FALSE(ui().applyToColorProfile->isChecked());
    EXPECT_TRUE(m_defaults->boolForKey("ApplyToColorProfile"));
    m_controller.reset();
    TXDisplayServer::setShared(&m_server);
}

TEST_F(PreferencesWindow, ClosingWithNoTransformAnywhereAsksOnce)
{
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    group(0)->invertEffect()->setSelected(true);
    open();
    clickBox(ui().invertScreen);
    // Makes sure that the click took away the only transform in the library, since that is the
    // condition under which closing asks.
    ASSERT_FALSE(library().hasGroupWithEffectSelected());
    auto answer = [this](const char *button) {
        QMessageBox *alert = m_controller->alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(), "No effect has been chosen.");
        // Both buttons are found by their exact label, so a changed label would click nothing and
        // make the visibility checks fail.
        for (QAbstractButton *b : alert->buttons())
            if (b->text() == QLatin1String(button))
                QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    };
    m_controller->window()->close();
    // The close was held back: the window stays while the question is open, and also after Cancel.
    EXPECT_TRUE(m_controller->window()->isVisible());
    answer("Cancel");
    EXPECT_TRUE(m_controller->window()->isVisible());
    m_controller->window()->close();
    answer("Close anyway");
    EXPECT_FALSE(m_controller->window()->isVisible());
    m_controller->showWindow();
    m_controller->window()->close();
    // After "Close anyway" the question must not come again when the window is shown and closed
    // once more, although there is still no transform.
    EXPECT_FALSE(m_controller->alert() && m_controller->alert()->isVisible());
    EXPECT_FALSE(m_controller->window()->isVisible());
}

// --- Rows -----------------------------------------------------------------------------------------

TEST_F(PreferencesWindow, RowLinesSayWhatWhenAndWhere)
{
    struct Case
    {
        const char *name;
        std::function<void(TXEffectGroup &)> setUp;
        QString transforms, activation, screens;
    };
    const QString time2200 = QLocale().toString(QTime(22, 0), TXEffectCellView::shortTimeFormat());
    // Rows show hours and minutes only. A format with seconds would give "22:00:00", which
    // contains "00:00", while "22:00" and "10:00 PM" do not.
    EXPECT_FALSE(time2200.contains(QStringLiteral("00:00"))) << time2200.toStdString();
    const std::vector<Case> cases = {
        {"nothing", [](TXEffectGroup &) {}, "No Effect", "No Hot Key", "All Screens"},
        {"invert and tint",
         [](TXEffectGroup &g) {
             g.colorFilterEffect()->setVividness(0.5f);
             g.invertEffect()->setSelected(true);
         },
         "Invert, Tint", "No Hot Key", "All Screens"},
        {"hot key only",
         [](TXEffectGroup &g) { g.setHotKey(GKHotKey::hotKeyWithKeyCode(kKeyD, GKControlKeyMask)); }, "No Effect",
         "Ctrl+D", "All Screens"},
        {"fixed activation",
         [](TXEffectGroup &g) { g.setActivationTimerKind(TXTimerKindTime); }, "No Effect",
         "No Hot Key  " + time2200 + "  \u2014", "All Screens"},
        {"all screens never clear others",
         [](TXEffectGroup &g) { g.setClearEffectOnOtherScreens(true); }, "No Effect", "No Hot Key", "All Screens"},
        {"one screen clears others",
         [](TXEffectGroup &g) {
             g.setAffectedScreenIDs({B});
             g.setClearEffectOnOtherScreens(true);
         },
         "No Effect", "No Hot Key", "Screen 2, Clear Others"},
    };
    QVCalendar::setTimeZone(QTimeZone("UTC"));
    for (const Case &c : cases) {
        // The group belongs to no library and the row to no window: a row can be filled from any
        // effect, so each case starts from untouched defaults.
        auto g = std::make_shared<TXEffectGroup>();
        c.setUp(*g);
        TXEffectCellView row;
        row.setEffectGroup(g);
        EXPECT_EQ(row.effectDescriptionLabel()->text(), c.transforms) << c.name;
        // The hot key part and the schedule are joined by two spaces, and a dash stands where the
        // missing end time would be. "Clear Others" appears only with a limited set of screens,
        // because with all screens there are no others.
        EXPECT_EQ(row.activationDescriptionLabel()->text(), c.activation) << c.name;
        EXPECT_EQ(row.screensDescriptionLabel()->text(), c.screens) << c.name;
    }
    QVCalendar::setTimeZone(QTimeZone());
}

TEST_F(PreferencesWindow, RenamingToNothingOrTheSameKeepsTheName)
{
    auto g = std::make_shared<TXEffectGroup>();
    g->setName("Evening");
    TXEffectCellView row;
    row.setEffectGroup(g);
    row.show();
    // Counts the change notifications of this one effect, so the test can tell that nothing was
    // written, not merely that the name looks the same afterwards.
    NotificationCounter changes(TXEffectGroupDidChangeNotification, g.get());
    row.editEffectName();
    row.nameField()->clear();
    QTest::keyClick(row.nameField(), Qt::Key_Return);
    EXPECT_EQ(g->name(), "Evening");
    EXPECT_EQ(row.nameField()->text(), "Evening");
    row.editEffectName();
    QTest::keyClick(row.nameField(), Qt::Key_Return);
    // Neither the emptied name nor the unchanged one may announce a change, since every
    // announcement makes the lists and menus rebuild.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(row.nameField()->isReadOnly());
    // A renamed effect renames its row from the notification.
    g->setName("Night");
    EXPECT_EQ(row.nameField()->text(), "Night");
}

// --- Hot-key sheet -----------------------------------------------------------------------------------

TEST_F(PreferencesWindow, HotKeySheetStoresClearsAndFollowsTheSettings)
{
    open();
    QTest::mouseClick(ui().hotKeysButton, Qt::LeftButton);
    TXHotKeyPreferencesController *sheet = m_controller->hotKeyPreferences();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    for (int row = 0; row < TXHotKeyPreferencesController::RowCount; ++row) {
        // No field may have the focus when the sheet opens, because the focus alone starts
        // recording and the next key typed would become a hot key.
        EXPECT_FALSE(sheet->field(row)->hasFocus());
        EXPECT_TRUE(sheet->clearButton(row)->isHidden());
    }
    QApplication::setActiveWindow(sheet);
    // Recording the dim-darker key stores both settings.
    GKHotKeyTextField *darker = sheet->field(0);
    darker->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(darker, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    // The code and the modifiers are two separate settings that only make sense together, so both
    // are checked after recording and after clearing.
    EXPECT_EQ(m_defaults->integerForKey("TXDimDarkerHotKeyCode"), kKeyD);
    EXPECT_EQ(m_defaults->integerForKey("TXDimDarkerHotKeyModififers") & (GKControlKeyMask | GKAlternateKeyMask),
              qint64(GKControlKeyMask | GKAlternateKeyMask));
    EXPECT_FALSE(sheet->clearButton(0)->isHidden());
    // Escape while recording puts the stored one back.
    const QString recorded = darker->text();
    darker->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(darker, Qt::Key_Escape);
    EXPECT_EQ(m_defaults->integerForKey("TXDimDarkerHotKeyCode"), kKeyD);
    EXPECT_EQ(darker->text(), recorded);
    EXPECT_FALSE(darker->hasFocus());
    // Set elsewhere: the sheet follows.
    m_defaults->setInteger("TXCycleActiveEffectsHotKeyCode", 3);
    m_defaults->setInteger("TXCycleActiveEffectsHotKeyModififers", qint64(GKCommandKeyMask));
    // Only the settings were written here, so row 9 must have read them again by itself, and its
    // clear button has to appear with the text.
    EXPECT_FALSE(sheet->field(9)->text().isEmpty());
    EXPECT_FALSE(sheet->clearButton(9)->isHidden());
    // Clearing removes both settings.
    QTest::mouseClick(sheet->clearButton(0), Qt::LeftButton);
    // Clearing has to remove the settings rather than store 0, because 0 is a valid key code, the
    // one for A.
    EXPECT_FALSE(m_defaults->hasStoredValue("TXDimDarkerHotKeyCode"));
    EXPECT_FALSE(m_defaults->hasStoredValue("TXDimDarkerHotKeyModififers"));
    EXPECT_TRUE(sheet->clearButton(0)->isHidden());
    EXPECT_TRUE(sheet->field(0)->text().isEmpty());
    QTest::mouseClick(sheet->ui()->buttonBox->buttons().first(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(m_controller->hotKeyPreferences() && m_controller->hotKeyPreferences()->isVisible());
}

// --- Effect documents -----------------------------------------------------------------------------

TEST_F(PreferencesWindow, SavedAndReopenedEffectComesBackAsANewEffectThatIsOn)
{
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    TXEffectGroup &g = *group(0);
    g.setName("Reading");
    g.dimEffect()->setLevel(-0.3f);
    g.invertEffect()->setSelected(true);
    g.setActivationTimerKind(TXTimerKindSunset);
    // A value the program has no use for. It has to pass through saving and opening unchanged, so
    // that settings it does not know are not lost.
    g.setObject(QVPlistValue("kept"), "SomeFutureKey");
    open();
    QTest::mouseClick(ui().saveEffectButton, Qt::LeftButton);
    QFileDialog *panel = m_controller->openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    const QString path = m_dir.path() + "/Reading.tenebrixeffect";
    panel->selectFile(path);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object
    // system. The direct connection runs it before the next line, which expects the file to exist.
    QMetaObject::invokeMethod(panel, "accept", Qt::DirectConnection);
    ASSERT_TRUE(QFile::exists(path));
    const std::optional<QVPlistDictionary> saved = TXEffectDocument::readFromFile(path, nullptr);
    ASSERT_TRUE(saved);
    // Every value is written out, those never set as the effect reads them.
    const QVPlistDictionary stored = g.dictionary();
    // Compares in one direction only: all that the effect stores must be in the file, but the file
    // may hold more, such as the default hue of 30 that was never set.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_EQ(saved->value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_FLOAT_EQ(saved->value("ColorFilterHue").toReal(), 30.0);
    EXPECT_EQ(saved->value("TXTimerDeactivationKind"), QVPlistValue(qint64(0)));

    // The copies are the same effect under free names.
    const auto sameEffect = [](const TXEffectGroup &a, const TXEffectGroup &b) {
        // Both sides are written out in full and then relieved of the identifier and the name, the
        // two values that have to differ between a copy and its source.
        QVPlistDictionary left = TXEffectDocument::dictionaryForEffect(a);
        QVPlistDictionary right = TXEffectDocument::dictionaryForEffect(b);
        for (const char *key : {"TXEffectIdentifier", "TXEffectName"}) {
            left.remove(key);
            right.remove(key);
        }
        return left == right;
    };
    const char *const names[] = {"Reading 2", "Reading 3"};
    for (size_t i : {1u, 2u}) {
        ASSERT_TRUE(m_controller->openEffectFile(path));
        // Opening the same file twice gives two effects, not one replaced: "Reading" is taken, so
        // the first becomes "Reading 2" and the second "Reading 3", each with an identifier of its
        // own.
        ASSERT_EQ(library().groups().size(), i + 1);
        TXEffectGroup &copy = *group(i);
        EXPECT_EQ(copy.name(), names[i - 1]);
        EXPECT_NE(copy.identifier(), g.identifier());
        EXPECT_TRUE(sameEffect(copy, g));
        EXPECT_FLOAT_EQ(copy.dimEffect()->level(), -0.3f);
        EXPECT_TRUE(copy.invertEffect()->isSelected());
        EXPECT_EQ(copy.activationTimerKind(), TXTimerKindSunset);
        EXPECT_EQ(copy.objectForKey("SomeFutureKey"), QVPlistValue("kept"));
        EXPECT_FLOAT_EQ(copy.colorFilterEffect()->hue(), 30.0f);
        EXPECT_EQ(screens().combinedStateForEffectGroup(copy), 1);
    }
    EXPECT_NE(group(1)->identifier(), group(2)->identifier());
    EXPECT_EQ(m_controller->editedGroup(), group(2));
    EXPECT_EQ(m_controller->clickedOrSelectedIndex(), 2);
    // The save panel and the open panel start where the document went.
    m_controller->restoreEffect();
    ASSERT_TRUE(m_controller->openPanel());
    // Compared as absolute paths, since the panel and the test directory may write the same place
    // differently.
    EXPECT_EQ(m_controller->openPanel()->directory().absolutePath(), QDir(m_dir.path()).absolutePath());
    m_controller->openPanel()->reject();
}

TEST_F(PreferencesWindow, AnOpenedEffectGetsAFreeNameAndKeepsItsHotKeyOnlyWhenUnused)
{
    struct Case
    {
        const char *name;
        const char *taken;          // names already in the library
        const char *expected;
    };
    // A trailing number counts on instead of getting a second one: "Night Reading 2" becomes
    // "Night Reading 3". A name that is only a number has nothing in front of it to count from, so
    // "2" becomes "2 2". An unused name stays as it is.
    const Case cases[] = {
        {"Night Reading", "Night Reading", "Night Reading 2"},
        {"Night Reading", "Night Reading|Night Reading 2", "Night Reading 3"},
        {"Night Reading 2", "Night Reading 2", "Night Reading 3"},
        {"Evening", "Night Reading", "Evening"},
        {"2", "2", "2 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_defaults->removeObject("TXEffectGroups");
        TXEffectManager::resetSharedEffectManager();
        const QStringList taken = QString::fromUtf8(c.taken).split('|');
        // The reset library already has one effect, so the first taken name goes to that one and
        // only the others need new groups.
        group(0)->setName(taken.first());
        for (const QString &name : taken.mid(1))
            library().addNewGroup()->setName(name);
        EXPECT_EQ(TXEffectDocumentController::freeEffectName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected));
    }

    m_defaults->removeObject("TXEffectGroups");
    TXEffectManager::resetSharedEffectManager();
    group(0)->setName("Night Reading");
    group(0)->setHotKey(GKHotKey::hotKeyWithKeyCode(kKeyD, GKControlKeyMask | GKAlternateKeyMask));
    open();
    QVPlistDictionary document{{"TXEffectName", "Night Reading"}, {"UseHotKey", true}, {"HotKeyCode", kKeyD},
                               {"HotKeyModifiers", qint64(GKControlKeyMask | GKAlternateKeyMask)}};
    std::shared_ptr<TXEffectGroup> added = m_controller->openEffectData(QVPlistValue(document).toXMLPlistData());
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name(), "Night Reading 2");
    // The clash costs the effect its hot key but not its place in the library: it is added without
    // one, and the alert says which effect holds the key.
    EXPECT_FALSE(added->hotKey());
    ASSERT_TRUE(m_controller->alert());
    EXPECT_TRUE(m_controller->alert()->informativeText().contains("Ctrl+Alt+D already switches Night Reading."))
        << m_controller->alert()->informativeText().toStdString();
    m_controller->alert()->close();
    // A key nobody uses comes along.
    document.insert("HotKeyCode", qint64(5));
    // The same document with key 5 instead of the taken one keeps its hot key. The name counts on
    // to 3, because the first import already holds 2.
    added = m_controller->openEffectData(QVPlistValue(document).toXMLPlistData());
    ASSERT_TRUE(added && added->hotKey());
    EXPECT_EQ(added->name(), "Night Reading 3");
    EXPECT_EQ(added->hotKey()->keyCode(), 5);
}

TEST_F(PreferencesWindow, ImportedLevelsDecideTheFlagsThroughTheControls)
{
    // The flags contradict the levels on purpose of the check: dimming is off with a level of
    // -0.5, the tint is on with a vividness of 0, and the inversion is the number 1 instead of a
    // boolean.
    QVPlistDictionary document{{"TXSaveFormat", 2},          {"TXEffectIdentifier", "x"}, {"TXEffectName", "Doc"},
                               {"DimLevel", -0.5},           {"Dim", false},              {"ColorFilter", true},
                               {"ColorFilterVividness", 0.0}, {"InvertScreen", 1}};
    const QString path = writeFile("doc.tenebrixeffect", QVPlistValue(document).toXMLPlistData());
    // Before the window was ever loaded the document's values stay as they are.
    m_controller = std::make_unique<TXPreferencesController>();
    ASSERT_TRUE(m_controller->openEffectFile(path));
    EXPECT_FALSE(m_controller->isWindowLoaded());
    // Without a window no control has touched the values, so the flag from the document stands
    // although the level would call for dimming.
    EXPECT_FALSE(group(1)->dimEffect()->isSelected());
    EXPECT_FLOAT_EQ(group(1)->colorFilterEffect()->hue(), 30.0f);
    EXPECT_EQ(screens().combinedStateForEffectGroup(*group(1)), 1);
    EXPECT_EQ(m_controller->editedGroup(), group(1));

    m_controller->showWindow();
    ASSERT_TRUE(m_controller->openEffectFile(path));
    TXEffectGroup &imported = *group(2);
    // Once the window is loaded, its controls set the flags from the levels: -0.5 switches dimming
    // on, and a vividness of 0 switches the tint off. The same file therefore gives a different
    // result than before the window was loaded.
    EXPECT_TRUE(imported.dimEffect()->isSelected());
    EXPECT_FLOAT_EQ(imported.dimEffect()->level(), -0.5f);
    EXPECT_FALSE(imported.colorFilterEffect()->isSelected());
    // What the document lacks reads as the effect's default.
    EXPECT_FLOAT_EQ(imported.colorFilterEffect()->hue(), 30.0f);
    // Only a real boolean true checks a box.
    EXPECT_FALSE(imported.invertEffect()->isSelected());
}

TEST_F(PreferencesWindow, WhatIsNoEffectDocumentAddsNothing)
{
    open();
    // The second entry is a well-formed property list whose top level is an array, so being
    // readable is not enough. The last is just over the size limit and holds only blanks.
    const std::vector<std::pair<const char *, QByteArray>> files = {
        {"text", "just some words\n"},
        {"array", QVPlistValue(QVPlistArray{1, 2}).toXMLPlistData()},
        {"empty", QByteArray()},
        {"huge", QByteArray(TXEffectDocument::MaxSize + 10, ' ')},
    };
    for (const auto &[name, contents] : files) {
        const QString path = writeFile(QString::fromLatin1(name) + ".tenebrixeffect", contents);
        QString error;
        EXPECT_FALSE(m_controller->openEffectFile(path, &error)) << name;
        EXPECT_TRUE(error.contains("not an effect document")) << name << " " << error.toStdString();
        // The same bytes go in once as a file and once as data, so neither way in may skip the
        // checks.
        EXPECT_FALSE(m_controller->openEffectData(contents, &error)) << name;
    }
    EXPECT_FALSE(m_controller->openEffectFile(m_dir.path() + "/missing.tenebrixeffect"));
    EXPECT_EQ(library().groups().size(), 1u);
    EXPECT_EQ(m_controller->rowCount(), 1);
}

TEST_F(PreferencesWindow, OutOfRangeDocumentValuesAreBoundedOnTheWayIn)
{
    open();
    QVPlistDictionary document{{"TXEffectName", "Wild"},
                               {"DimLevel", -7.0},
                               {"ColorFilterVividness", 9.0},
                               {"ColorFilterHue", 540.0},
                               {"TXManualTransitionDuration", 0.5}};
    const std::shared_ptr<TXEffectGroup> added =
        m_controller->openEffectData(QVPlistValue(document).toXMLPlistData(), nullptr);
    ASSERT_TRUE(added);
    // Each value is brought to the nearest end of its range: -7 to -0.8, and a vividness of 9 to
    // 1.
    EXPECT_FLOAT_EQ(added->dimEffect()->level(), -0.8f);
    EXPECT_FLOAT_EQ(added->colorFilterEffect()->vividness(), 1.0f);
    // 540 degrees may come out as 180 or -180, which are the same hue, so only the size is
    // checked.
    EXPECT_FLOAT_EQ(std::abs(added->colorFilterEffect()->hue()), 180.0f);
    settle();
    // Looks at what reaches the display after the fade: a single infinite or undefined entry would
    // show that an extreme value got through the computation.
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_TRUE(std::isfinite(m_server.shownTable(A).redTable[i]));
}

TEST_F(PreferencesWindow, SavingWhereNothingCanBeWrittenSaysSo)
{
    screens().activateEffectGroup(group(0), TXTransitionNone, m_clock.now());
    open();
    m_controller->saveEffect();
    QFileDialog *panel = m_controller->openPanel();
    ASSERT_TRUE(panel);
    // Nobody, not even root, makes files there.
    panel->selectFile("/proc/x.tenebrixeffect");
    // Called directly with an accepted result, so the controller's own handling of the failed
    // write is tested and not the checks the file dialog makes before it closes.
    m_controller->savePanelDidEnd(panel, QDialog::Accepted);
    ASSERT_TRUE(m_controller->alert());
    EXPECT_EQ(m_controller->alert()->text(), "Saving failed");
    EXPECT_EQ(m_controller->alert()->informativeText(), "Could not save settings at this location.");
}
