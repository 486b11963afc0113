/*
 * Ties the global option controls to the user defaults. A click runs a change method that writes
 * one setting, while updateUserDefaults reads the settings back and sets the controls. The
 * handlers listen to clicked, which setChecked does not emit, so refreshing never writes back.
 * Launch at login is the exception to the stored settings: its state is asked from the login item
 * itself. The two sheets are made on demand and tracked by guarded pointers, which turn null once
 * a sheet is deleted.
 */
#include "Preferences/TXGlobalOptionsController.h"

#include "ui_TenebrixPreferencePanel.h"

#include "Displays/TXDisplayServer.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Foundation/QVUserDefaults.h"
#include "LoginItem/TXLoginItem.h"
#include "Menus/TXImage.h"
#include "Preferences/QVWebStoreUpdateManager.h"
#include "Preferences/TXHotKeyPreferencesController.h"
#include "Preferences/TXPreferencesController.h"
#include "Preferences/TXPreferencesShared.h"
#include "ProfileManager/TXProfileManager.h"

namespace {

// These strings name the stored values. A changed key would no longer find what was saved under
// the old one.
const QString kActivateAtLaunch = QStringLiteral("ActivateAtLaunch");
const QString kApplyToColorProfile = QStringLiteral("ApplyToColorProfile");
const QString kContinuouslyApply = QStringLiteral("ContinuouslyApply");
const QString kDeactivateForScreenSaver = QStringLiteral("TXDeactivateForScreenSaver");
const QString kShowStatusItem = QStringLiteral("ShowStatusItem");
const QString kShowHotKeyOverlay = QStringLiteral("TXShowHotKeyOverlay");

constexpr double kColorProfileSettleTime = 2.5;

using TXPreferencesShared::defaults;
using TXPreferencesShared::kEffectActive;

} // namespace

TXGlobalOptionsController::TXGlobalOptionsController(TXPreferencesController &owner, Ui::TenebrixPreferencePanel &ui)
    : _owner(owner)
    , _ui(ui)
{
    // A range of 0 to 1 is an ordinary, idle bar; the busy look comes from the range 0 to 0 set in
    // changeApplyToColorProfile.
    _ui.applyToColorProfileProgress->setRange(0, 1);
    _ui.applyToColorProfileProgress->setValue(0);
    _ui.applyToColorProfileProgress->setVisible(false);

    connect(_ui.effectIsActiveCheckbox, &QCheckBox::clicked, this, [this] { changeEffectIsActive(); });
    connect(_ui.activateAtLaunch, &QCheckBox::clicked, this, [this] { changeActivateAtLaunch(); });
    connect(_ui.continuouslyApply, &QCheckBox::clicked, this, [this] { changeContinouslyApply(); });
    connect(_ui.deactivateForScreenSaver, &QCheckBox::clicked, this, [this] { changeDeactivateForScreenSaver(); });
    connect(_ui.applyToColorProfile, &QCheckBox::clicked, this, [this] { changeApplyToColorProfile(); });
    connect(_ui.showInDockButton, &QRadioButton::clicked, this, [this] { changeShowStatusItem(_ui.showInDockButton); });
    connect(_ui.showInMenuBarButton, &QRadioButton::clicked, this,
            [this] { changeShowStatusItem(_ui.showInMenuBarButton); });
    connect(_ui.hotKeysButton, &QPushButton::clicked, this, [this] { setupHotKeys(); });
    connect(_ui.openAtLoginCheckbox, &QCheckBox::clicked, this, [this] { openAtLoginDidChange(); });
    connect(_ui.automaticUpdatesButton, &QPushButton::clicked, this, [this] { setupAutomaticUpdates(); });
    _ui.automaticUpdatesButton->setVisible(true);
    // The presence buttons' texts speak of another desktop in their keys; the string table words them.
    _ui.showInDockButton->setText(QVLocalizedString("Show in Dock"));
    _ui.showInMenuBarButton->setText(QVLocalizedString("Show in menu bar"));
    // The overlay option has no change method: the new state arrives with the signal and is stored
    // right here.
    connect(_ui.showHotKeyOverlay, &QCheckBox::clicked, this,
            [](bool checked) { defaults().setBool(kShowHotKeyOverlay, checked); });
    // Beside the option: why the displays' profiles do not follow it.
    QVNotificationCenter::defaultCenter().addObserver(this, TXProfileManager::ServiceProblemDidChangeNotification,
                                                      nullptr, [this](const QVNotification &) { updateUserDefaults(); });
}

TXGlobalOptionsController::~TXGlobalOptionsController()
{
    // The observer and the pending timer both hold this object in their callbacks and would call
    // into it after its end. The Qt connections need no such care, since they end with the object.
    QVNotificationCenter::defaultCenter().removeObserver(this);
    if (_colorProfileTimer)
        QVClock::shared().cancel(_colorProfileTimer);
}

// --- Settings ------------------------------------------------------------------------------------

void TXGlobalOptionsController::changeEffectIsActive()
{
    // The box has already taken its new state when clicked is emitted, so isChecked gives the
    // value to store. The handlers below rely on the same order.
    defaults().setBool(kEffectActive, _ui.effectIsActiveCheckbox->isChecked());
}

void TXGlobalOptionsController::changeActivateAtLaunch()
{
    defaults().setBool(kActivateAtLaunch, _ui.activateAtLaunch->isChecked());
}

void TXGlobalOptionsController::changeContinouslyApply()
{
    defaults().setBool(kContinuouslyApply, _ui.continuouslyApply->isChecked());
}

void TXGlobalOptionsController::changeDeactivateForScreenSaver()
{
    defaults().setBool(kDeactivateForScreenSaver, _ui.deactivateForScreenSaver->isChecked());
}

// Stores the option, then locks the box and shows a busy bar until the timer calls
// doneApplyingColorProfile. The wait is a fixed time; nothing here asks whether the profiles have
// really been applied.
void TXGlobalOptionsController::changeApplyToColorProfile()
{
    defaults().setBool(kApplyToColorProfile, _ui.applyToColorProfile->isChecked());
    // Profiles take a moment to settle through the service; one change at a time.
    _ui.applyToColorProfile->setEnabled(false);
    // Equal ends make a QProgressBar show activity without a measure.
    _ui.applyToColorProfileProgress->setRange(0, 0);
    _ui.applyToColorProfileProgress->setVisible(true);
    // A second call while a timer runs starts the wait afresh, so one timer at most is pending and
    // the box is not released early by the older one.
    if (_colorProfileTimer)
        QVClock::shared().cancel(_colorProfileTimer);
    _colorProfileTimer = QVClock::shared().scheduleAfter(kColorProfileSettleTime, [this] {
        // Zero means no timer is pending. It is set first, so that neither the destructor nor a
        // later change cancels a timer that has already fired.
        _colorProfileTimer = 0;
        doneApplyingColorProfile();
    });
}

void TXGlobalOptionsController::doneApplyingColorProfile()
{
    _ui.applyToColorProfile->setEnabled(true);
    _ui.applyToColorProfileProgress->setRange(0, 1);
    _ui.applyToColorProfileProgress->setVisible(false);
}

void TXGlobalOptionsController::changeShowStatusItem(QObject *sender)
{
    // The stored number is 0 for the first button and 1 for the second, the same values
    // updateUserDefaults compares with. A sender that is neither stores nothing, but the window
    // still comes to the front.
    if (sender == _ui.showInDockButton)
        defaults().setInteger(kShowStatusItem, 0);
    else if (sender == _ui.showInMenuBarButton)
        defaults().setInteger(kShowStatusItem, 1);
    _owner.window()->raise();
    _owner.window()->activateWindow();
}

void TXGlobalOptionsController::openAtLoginDidChange()
{
    // The wish is read before the box is reset below. If switching on fails and no login item
    // exists, the box falls back to unchecked; setChecked emits no clicked, so this method is not
    // entered again.
    const bool enabled = _ui.openAtLoginCheckbox->isChecked();
    QString error;
    const bool changed = TXLoginItemSetEnabled(enabled, TXLoginItemLauncherPath(), &error);
    // What the autostart folder holds now, whether or not the change went through.
    _ui.openAtLoginCheckbox->setChecked(TXLoginItemIsEnabled());
    if (!changed) {
        // A failure comes first and carries the error text. The advice about the folder is given
        // just for a successful switching on, not for switching off.
        _owner.showAlert(QVLocalizedString("Tenebrix Pro could not change whether it opens at login."), error);
    } else if (enabled && !TXAppIsInApplicationsFolder()) {
        _owner.showAlert(
            QVLocalizedString("Launch at login is more reliable when Tenebrix Pro is located in the Applications "
                              "folder."),
            QVLocalizedString("If the app is not launching at next login, try moving it to the Applications folder."));
    }
}

// --- Sheets --------------------------------------------------------------------------------------

void TXGlobalOptionsController::setupAutomaticUpdates()
{
    TXPreferencesWindow *parent = _owner.window();
    // A sheet that is still there is brought forward instead of opening a second one.
    if (_updateSheet) {
        _updateSheet->window()->raise();
        return;
    }
    // A new sheet for each opening, kept until it ends.
    auto *sheet = new TXUpdatePreferencesController(parent);
    _updateSheet = sheet;
    // The controller is not the dialog itself, so closing the dialog would not delete it. Deleting
    // it on finished makes _updateSheet null, and the next click builds a new sheet. deleteLater
    // waits until the signal has been dealt with.
    connect(sheet->window(), &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->window()->open();
}

TXUpdatePreferencesController *TXGlobalOptionsController::updatePreferences() const
{
    // Null while no sheet exists.
    return _updateSheet;
}

void TXGlobalOptionsController::setupHotKeys()
{
    TXPreferencesWindow *parent = _owner.window();
    if (_hotKeySheet) {
        _hotKeySheet->raise();
        return;
    }
    auto *sheet = new TXHotKeyPreferencesController(parent);
    // This sheet is its own widget, so closing it deletes it and clears _hotKeySheet by itself.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    _hotKeySheet = sheet;
    sheet->open();
}

TXHotKeyPreferencesController *TXGlobalOptionsController::hotKeyPreferences() const
{
    return _hotKeySheet;
}

// --- Refreshing ----------------------------------------------------------------------------------

void TXGlobalOptionsController::updateUserDefaults()
{
    const bool active = defaults().boolForKey(kEffectActive);
    // Every settings change comes here, a dragged slider's too: draw the image only when it changes.
    const QPalette palette = _owner.window()->palette();
    // The optional starts empty and an empty one differs from both true and false, so the first
    // call draws the image. Later a change of the active state or of the palette's cache key, as
    // after a switch of colours, draws it again.
    if (_statusImageActive != active || _statusImagePalette != palette.cacheKey()) {
        _statusImageActive = active;
        _statusImagePalette = palette.cacheKey();
        const QIcon image = TXImageNamed(
            active ? QStringLiteral("TXStatusActiveTemplate") : QStringLiteral("TXStatusTemplate"), palette);
        _ui.effectIsActiveImage->setPixmap(image.pixmap(QSize(20, 20)));
    }
    _ui.effectIsActiveImage->setAccessibleName(active ? QVLocalizedString("Effects are on")
                                                      : QVLocalizedString("Effects are off"));
    _ui.effectIsActiveCheckbox->setChecked(active);
    _ui.continuouslyApply->setChecked(defaults().boolForKey(kContinuouslyApply));
    _ui.activateAtLaunch->setChecked(defaults().boolForKey(kActivateAtLaunch));
    // Without a display server object the profiles count as settable, and the option stays usable.
    const TXDisplayServer *server = TXDisplayServer::shared();
    const bool profilesSettable = !server || server->supportsColorProfiles();
    // Where profiles cannot be set the box reads as off, but the stored setting is left as it was.
    _ui.applyToColorProfile->setChecked(profilesSettable && defaults().boolForKey(kApplyToColorProfile));
    // Only ever switched off here: on, it may be resting after a click.
    if (!profilesSettable) {
        _ui.applyToColorProfile->setEnabled(false);
        _ui.applyToColorProfileExplanation->setText(QVLocalizedString(
            "This desktop has no display profiles that programs can set: the effect reaches the displays through "
            "their gamma tables only."));
    }
    // The box was set just above, so it already tells whether the option is on and can work.
    // Otherwise the problem stays empty and its label is hidden.
    const QString problem = profilesSettable && _ui.applyToColorProfile->isChecked()
        ? TXProfileManager::sharedProfileManager().serviceProblem()
        : QString();
    _ui.applyToColorProfileProblem->setText(problem);
    _ui.applyToColorProfileProblem->setHidden(problem.isEmpty());
    _ui.deactivateForScreenSaver->setChecked(defaults().boolForKey(kDeactivateForScreenSaver));
    _ui.showHotKeyOverlay->setChecked(defaults().boolForKey(kShowHotKeyOverlay));
    // Asked from the login item and not from the defaults, so a change made elsewhere shows at the
    // next refresh.
    _ui.openAtLoginCheckbox->setChecked(TXLoginItemIsEnabled());
    const qint64 presence = defaults().integerForKey(kShowStatusItem);
    // Radio buttons in one group refuse to be all off; neither is on for an unknown value.
    for (QRadioButton *button : {_ui.showInDockButton, _ui.showInMenuBarButton})
        button->setAutoExclusive(false);
    // A stored 0 checks the first button and 1 the second; a 2 checks neither, which works because
    // exclusivity is off for the moment. It is switched on again below so that a click on one
    // button releases the other.
    _ui.showInDockButton->setChecked(presence == 0);
    _ui.showInMenuBarButton->setChecked(presence == 1);
    for (QRadioButton *button : {_ui.showInDockButton, _ui.showInMenuBarButton})
        button->setAutoExclusive(true);
}
