/*
 * Runs the preferences window and passes its operations on to parts that do the work: the effect
 * list, the effect editor, the global options, the effect documents and the sun location. The
 * window and the first three parts are built on first use by windowDidLoad, while documents and
 * location exist from the start. The effect being edited is held here, and its changes are
 * observed and sent on to both list and editor. Settings, location and effect state changes arrive
 * as notifications and refresh the matching part. Calls that need the window build it, while plain
 * queries answer with an empty result until it exists.
 */
#include "Preferences/TXPreferencesController.h"

#include "ui_TenebrixPreferencePanel.h"

#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Foundation/QVUserDefaults.h"
#include "Menus/TXAccessibleNames.h"
#include "Menus/TXAppModeControl.h"
#include "Menus/TXEffectListMenuManager.h"
#include "Menus/TXImage.h"
#include "Preferences/QVAboutBoxController.h"
#include "Preferences/TXEffectDocumentController.h"
#include "Preferences/TXEffectEditorController.h"
#include "Preferences/TXEffectListController.h"
#include "Preferences/TXEffectScheduleController.h"
#include "Preferences/TXGlobalOptionsController.h"
#include "Preferences/TXPreferencesShared.h"
#include "Preferences/TXSunLocationController.h"
#include "Screens/TXScreenManager.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {

using TXPreferencesShared::defaults;
using TXPreferencesShared::kEffectActive;
using TXPreferencesShared::screenManager;

} // namespace

// Documents and location need no widgets, so effects can be opened and a location requested before
// any window is built. The other parts take the window's Ui and have to wait for windowDidLoad.
TXPreferencesController::TXPreferencesController(Shell shell, QObject *parent)
    : QObject(parent)
    , _shell(std::move(shell))
    , _documents(std::make_unique<TXEffectDocumentController>(*this))
    , _location(std::make_unique<TXSunLocationController>(*this))
{
}

TXPreferencesController::~TXPreferencesController()
{
    _location.reset();
    // Observers go before the list and the editor do: effectGroupDidChange uses both without a
    // null check once _ui is set, so a notification arriving in between would reach a part that is
    // already gone.
    QVNotificationCenter::defaultCenter().removeObserver(this);
    _globalOptions.reset();
    _documents.reset();
    _effectEditor.reset();
    _effectList.reset();
    _mainMenuEffectList.reset();
    // The window goes last because the parts work on its widgets and menus. Deleting null is
    // harmless if it was never built.
    delete _window.data();
}

// --- Loading -------------------------------------------------------------------------------------

TXPreferencesWindow *TXPreferencesController::window()
{
    // windowDidLoad sets _window first, so a call to window() made during loading returns the
    // unfinished window and does not start loading again.
    if (!_window)
        windowDidLoad();
    return _window;
}

void TXPreferencesController::windowDidLoad()
{
    _window = new TXPreferencesWindow(this);
    // Closing only hides the window. The parts keep references to its widgets, and showWindow
    // shows the same window again later.
    _window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *panel = new QWidget(_window);
    _ui = std::make_unique<Ui::TenebrixPreferencePanel>();
    _ui->setupUi(panel);
    TXNameControlsAfterLabels(panel);
    _window->setCentralWidget(panel);
    // The desktop adds the program's name: "Preferences — Tenebrix Pro".
    _window->setWindowTitle(QVLocalizedString("Preferences"));
    _window->setWindowIcon(TXApplicationIcon());
    _window->resize(panel->size());
    // The menus are built before the parts, which works because their actions capture this and
    // look up a part only when triggered.
    _buildMenus();

    // While this is true windowShouldClose does not ask about a missing effect, so a window that
    // was merely opened closes without a question.
    _noEffectComfirmed = true;
    // The list last: its rows and selection reach the editor.
    _effectEditor = std::make_unique<TXEffectEditorController>(*this, *_ui);
    _globalOptions = std::make_unique<TXGlobalOptionsController>(*this, *_ui);
    _effectList = std::make_unique<TXEffectListController>(*this, *_ui);
    // The document buttons sit under the list.
    connect(_ui->saveEffectButton, &QToolButton::clicked, this, [this] { saveEffect(); });
    connect(_ui->restoreEffectButton, &QToolButton::clicked, this, [this] { restoreEffect(); });

    // Needs all three parts in place, as choosing an effect refreshes both list and editor.
    _effectList->chooseInitialEffect();
    updateUserDefaults();

    QVNotificationCenter &center = QVNotificationCenter::defaultCenter();
    // Observers are added after the first fill, when the parts their handlers use exist.
    center.addObserver(this, QVUserDefaults::DidChangeNotification, nullptr,
                       [this](const QVNotification &) { updateUserDefaults(); });
    // A new location refreshes the list and the editor in the same way as a change to the edited
    // effect.
    center.addObserver(this, TXSunriseSunsetCalculator::LocationChangedNotification, nullptr,
                       [this](const QVNotification &) { effectGroupDidChange(); });
    // The menu bar's effect list and the activate item follow the effects' states.
    center.addObserver(this, TXScreenManagerEffectStateDidChange, nullptr, [this](const QVNotification &) {
        setActivateItemTitle(screenManager().screenManagementEnabled());
    });
    // The notification only tells of later changes, so the title is set once for the state at
    // loading.
    setActivateItemTitle(screenManager().screenManagementEnabled());
}

void TXPreferencesController::_buildMenus()
{
    QMenuBar *bar = _window->menuBar();
    QMenu *application = bar->addMenu(QVLocalizedString("&Tenebrix Pro"));
    application->addAction(QVLocalizedString("&About Tenebrix Pro"), this, [] {
        TXAppModeShowWindow(QVShowAboutBox()->window());
    });
    application->addAction(QVLocalizedString("&Hot Keys…"), this, [this] { setupHotKeys(); });
    // The update settings are the window's Updates… button; the menu checks at once.
    application->addAction(QVCheckForUpdatesMenuItem(application));
    application->addSeparator();
    application->addAction(QVLocalizedString("&Close Window"), _window, &QWidget::close)
        ->setShortcut(QKeySequence::Close);
    QAction *quit = application->addAction(QVLocalizedString("&Quit"), this, [this] {
        // The shell's callbacks are optional, and calling an empty std::function would throw, so
        // each is tested before use.
        if (_shell.quit)
            _shell.quit();
    });
    quit->setShortcut(QKeySequence::Quit);

    _effectsMenu = bar->addMenu(QVLocalizedString("&Effects"));
    _activateItem = _effectsMenu->addAction(QVLocalizedString("&Activate Tenebrix"), this, [this] {
        if (_shell.toggleGlobalEffect)
            _shell.toggleGlobalEffect();
    });
    // This first separator is handed to the effect list manager at the end of the method as its
    // place in the menu. The second one divides that place from the commands below.
    _effectListSeparator = _effectsMenu->addSeparator();
    _effectsMenu->addSeparator();
    // The text carries the Alt letter; the data names the operation for validateMenuItem.
    auto add = [this](const char *text, const QKeySequence &key, void (TXPreferencesController::*action)()) {
        QAction *item = _effectsMenu->addAction(QVLocalizedString(text), this, [this, action] { (this->*action)(); });
        item->setShortcut(key);
        // The data holds the untranslated text without its Alt mark, so "D&uplicate Effect"
        // becomes "Duplicate Effect" in every language. Rewording an English text here therefore
        // also changes the name that validateMenuItem gets to see.
        item->setData(QString::fromUtf8(text).remove(QLatin1Char('&')));
        _listActions.append(item);
        return item;
    };
    // QT_TRANSLATE_NOOP returns its text unchanged and only marks it for the translation tools,
    // which could not find it in the QVLocalizedString(text) call inside add.
    add(QT_TRANSLATE_NOOP("Localizable", "&New Effect"), QKeySequence::New, &TXPreferencesController::addEffect);
    add(QT_TRANSLATE_NOOP("Localizable", "D&uplicate Effect"), QKeySequence(Qt::CTRL | Qt::Key_D), &TXPreferencesController::duplicateEffect);
    add(QT_TRANSLATE_NOOP("Localizable", "&Rename Effect"), QKeySequence(), &TXPreferencesController::renameEffect);
    add(QT_TRANSLATE_NOOP("Localizable", "Re&move Effect"), QKeySequence(), &TXPreferencesController::removeEffect);
    _effectsMenu->addSeparator();
    add(QT_TRANSLATE_NOOP("Localizable", "&Save Effect…"), QKeySequence::Save, &TXPreferencesController::saveEffect);
    add(QT_TRANSLATE_NOOP("Localizable", "&Open Effect…"), QKeySequence::Open, &TXPreferencesController::restoreEffect);
    _effectsMenu->addSeparator();
    add(QT_TRANSLATE_NOOP("Localizable", "S&witch Effect On"), QKeySequence(), &TXPreferencesController::activateSelectedEffectGroup);
    add(QT_TRANSLATE_NOOP("Localizable", "Switch Effect O&ff"), QKeySequence(), &TXPreferencesController::deactivateSelectedEffectGroup);
    // Validates just before the menu appears, so the items fit the selection of that moment. The
    // activate item is not in _listActions; setActivateItemTitle keeps it up to date.
    connect(_effectsMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction *item : std::as_const(_listActions))
            validateMenuItem(item);
    });
    // Created once the menu is complete, since it is given both the menu and the separator.
    _mainMenuEffectList = std::make_unique<TXEffectListMenuManager>(_effectsMenu, _effectListSeparator, 0);
}

void TXPreferencesController::setActivateItemTitle(bool active)
{
    // The title names what a click will do, not the present state: an active Tenebrix shows
    // "Deactivate". Without a menu there is nothing to retitle.
    if (_activateItem)
        _activateItem->setText(active ? QVLocalizedString("&Deactivate Tenebrix") : QVLocalizedString("&Activate Tenebrix"));
}

// --- Showing and closing -------------------------------------------------------------------------

void TXPreferencesController::showWindow()
{
    // The first call builds the window here, so _ui can be used below without a check.
    TXPreferencesWindow *shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
    // No field starts in editing.
    if (QWidget *focus = shown->focusWidget())
        focus->clearFocus();
    // The effect list takes the focus, so the keyboard starts on the rows and not in a text field.
    _ui->effectsTableView->setFocus(Qt::OtherFocusReason);
}

// Decides whether the window may close. With no effect selected and the question not yet
// confirmed, it puts up an alert and answers false at once; "Close anyway" then sets the flag and
// closes the window again, and that second pass gets through.
bool TXPreferencesController::windowShouldClose()
{
    // Settings are written out on each attempt to close, even one that is then held back by the
    // alert.
    defaults().synchronize();
    if (!_noEffectComfirmed && !TXEffectManager::sharedEffectManager().hasGroupWithEffectSelected()) {
        // A second attempt while an alert is still showing is refused without stacking another
        // one. showAlert uses the same member, so its alerts count too.
        if (_alert && _alert->isVisible())
            return false;
        auto *alert = new QMessageBox(QMessageBox::Warning, QVLocalizedString("Tenebrix Pro"),
                                      QVLocalizedString("No effect has been chosen."), QMessageBox::NoButton, _window);
        alert->setInformativeText(QVLocalizedString(
            "You should check at least one box in the preference panel relating to the screen effect, or "
            "Tenebrix Pro will have no visible effect on your screen."));
        QPushButton *cancel = alert->addButton(QVLocalizedString("Cancel"), QMessageBox::RejectRole);
        QPushButton *closeAnyway = alert->addButton(QVLocalizedString("Close anyway"), QMessageBox::AcceptRole);
        // Cancel is both the default and the escape button, so neither Return nor Escape closes
        // the window by accident.
        alert->setDefaultButton(cancel);
        alert->setEscapeButton(cancel);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        connect(alert, &QMessageBox::finished, this, [this, alert, closeAnyway] {
            if (alert->clickedButton() == closeAnyway) {
                // The flag must be set before the window closes again, or the same question would
                // come back.
                _noEffectComfirmed = true;
                // The close is queued, so it runs from the event loop after the alert has finished
                // its own handling and not from inside its finished signal.
                if (_window)
                    QMetaObject::invokeMethod(_window, [window = _window] { window->close(); }, Qt::QueuedConnection);
            }
        });
        _alert = alert;
        // open() returns at once, so the user's answer is not known yet and this attempt has to be
        // refused.
        alert->open();
        return false;
    }
    // Taking the focus away lets a field that is still being edited end its edit before the window
    // goes.
    if (_window && _window->focusWidget())
        _window->focusWidget()->clearFocus();
    return true;
}

void TXPreferencesController::showAlert(const QString &message, const QString &informative)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, QVLocalizedString("Tenebrix Pro"), message, QMessageBox::NoButton,
                                  _window);
    alert->setInformativeText(informative);
    alert->addButton(QVLocalizedString("OK"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // With a window the alert blocks only that window. Without one it has no parent to block, so
    // it is modal for the whole application.
    alert->setWindowModality(_window ? Qt::WindowModal : Qt::ApplicationModal);
    _alert = alert;
    alert->open();
}

void TXPreferencesController::tellUser(const QString &summary, const QString &body)
{
    // An alert is used when the user has the window in view, and also when the shell offers no
    // notifier, so the message is not lost. Otherwise the shell shows it, and no alert pops up
    // without its window.
    if ((_window && _window->isVisible()) || !_shell.notify)
        showAlert(summary, body);
    else
        _shell.notify(summary, body);
}

QMessageBox *TXPreferencesController::alert() const
{
    return _alert;
}

// --- The edited effect ---------------------------------------------------------------------------

void TXPreferencesController::updateForEffectGroup(const std::shared_ptr<TXEffectGroup> &group)
{
    QVNotificationCenter &center = QVNotificationCenter::defaultCenter();
    // The old effect's observer is removed before the pointer is replaced, because the pointer is
    // needed to name it. Passing the same effect again also ends with a single observer, not two.
    if (_editedGroup)
        center.removeObserver(this, TXEffectGroupDidChangeNotification, _editedGroup.get());
    _editedGroup = group;
    // Runs for a null group too, so the list and the editor can show that nothing is being edited.
    effectGroupDidChange();
    if (_editedGroup) {
        center.addObserver(this, TXEffectGroupDidChangeNotification, _editedGroup.get(),
                           [this](const QVNotification &) { effectGroupDidChange(); });
    }
    // Comes last, because the request is made for the effect now held in _editedGroup.
    requestLocationIfNeeded();
}

void TXPreferencesController::effectGroupDidChange()
{
    // Before the window is loaded there is nothing to refresh. As _ui is set earlier than the list
    // and the editor, this must not be called until windowDidLoad has created both.
    if (!_ui)
        return;
    _effectList->effectGroupDidChange();
    _effectEditor->effectGroupDidChange();
}

void TXPreferencesController::showAddedEffect(const std::shared_ptr<TXEffectGroup> &group)
{
    // Without a list there is no row to show, so the effect is only remembered as the edited one.
    if (_effectList)
        _effectList->showAddedEffect(group);
    else
        _editedGroup = group;
}

void TXPreferencesController::switchEffectGroupOn(const std::shared_ptr<TXEffectGroup> &group)
{
    // A null group activates nothing, but the global switch below is still turned on.
    if (group)
        screenManager().activateEffectGroup(group, TXTransitionManual, QVClock::shared().now());
    // Written only when it is off, so switching on an effect while Tenebrix is active does not
    // touch this setting.
    if (!defaults().boolForKey(kEffectActive))
        defaults().setBool(kEffectActive, true);
}

void TXPreferencesController::activateSelectedEffectGroup()
{
    switchEffectGroupOn(clickedOrSelectedEffectGroup());
}

void TXPreferencesController::deactivateSelectedEffectGroup()
{
    // Switches off this one effect and leaves the global setting as it is, unlike
    // switchEffectGroupOn, which may change both.
    if (const std::shared_ptr<TXEffectGroup> group = clickedOrSelectedEffectGroup())
        screenManager().deactivateEffectGroup(group, TXTransitionManual, QVClock::shared().now());
}

// --- The parts' operations -----------------------------------------------------------------------

TXEffectListController &TXPreferencesController::_list()
{
    // Called for its side effect: it builds the window and the parts if needed, which makes the
    // dereference below valid. _editor() and _options() rely on the same step, so none of the
    // three may be used while windowDidLoad is still creating the parts.
    window();
    return *_effectList;
}

TXEffectEditorController &TXPreferencesController::_editor()
{
    window();
    return *_effectEditor;
}

TXGlobalOptionsController &TXPreferencesController::_options()
{
    window();
    return *_globalOptions;
}

// These go through _options(), so calling one before the window exists builds it first.
void TXPreferencesController::changeEffectIsActive() { _options().changeEffectIsActive(); }
void TXPreferencesController::changeActivateAtLaunch() { _options().changeActivateAtLaunch(); }
void TXPreferencesController::changeContinouslyApply() { _options().changeContinouslyApply(); }
void TXPreferencesController::changeDeactivateForScreenSaver() { _options().changeDeactivateForScreenSaver(); }
void TXPreferencesController::changeApplyToColorProfile() { _options().changeApplyToColorProfile(); }
void TXPreferencesController::doneApplyingColorProfile() { _options().doneApplyingColorProfile(); }
void TXPreferencesController::changeShowStatusItem(QObject *sender) { _options().changeShowStatusItem(sender); }
void TXPreferencesController::openAtLoginDidChange() { _options().openAtLoginDidChange(); }
void TXPreferencesController::setupHotKeys() { _options().setupHotKeys(); }
void TXPreferencesController::setupAutomaticUpdates() { _options().setupAutomaticUpdates(); }

TXHotKeyPreferencesController *TXPreferencesController::hotKeyPreferences() const
{
    // A query must not build the window, so it tests the part itself and answers null when there
    // is none. The same holds for updatePreferences().
    return _globalOptions ? _globalOptions->hotKeyPreferences() : nullptr;
}

TXUpdatePreferencesController *TXPreferencesController::updatePreferences() const
{
    return _globalOptions ? _globalOptions->updatePreferences() : nullptr;
}

void TXPreferencesController::updateUserDefaults()
{
    // Tested directly and not fetched with _options(), which would build a window just to refresh
    // it.
    if (_globalOptions)
        _globalOptions->updateUserDefaults();
}

void TXPreferencesController::changeInvert() { _editor().changeInvert(); }
void TXPreferencesController::changeHideStripes() { _editor().changeHideStripes(); }
void TXPreferencesController::changeHDTVLuminance() { _editor().changeHDTVLuminance(); }
void TXPreferencesController::changeDim() { _editor().changeDim(); }
void TXPreferencesController::changeColorFilter() { _editor().changeColorFilter(); }
void TXPreferencesController::changeDimLevel() { _editor().changeDimLevel(); }
void TXPreferencesController::changeColorFilterHue() { _editor().changeColorFilterHue(); }
void TXPreferencesController::changeColorFilterVividness() { _editor().changeColorFilterVividness(); }
void TXPreferencesController::changeClearEffectOnOtherScreens() { _editor().changeClearEffectOnOtherScreens(); }
void TXPreferencesController::changeHotKey() { _editor().changeHotKey(); }
void TXPreferencesController::removeHotKey() { _editor().removeHotKey(); }
// The timer operations belong to the schedule part that the editor owns, so they take one step
// more than the effect settings above.
void TXPreferencesController::changeActivationTime() { _editor().schedule().changeActivationTime(); }
void TXPreferencesController::changeDeactivationTime() { _editor().schedule().changeDeactivationTime(); }
void TXPreferencesController::changeActivationTimerKind() { _editor().schedule().changeActivationTimerKind(); }
void TXPreferencesController::changeDeactivationTimerKind() { _editor().schedule().changeDeactivationTimerKind(); }
void TXPreferencesController::changeManualActionDuration(double seconds)
{
    _editor().schedule().changeManualActionDuration(seconds);
}
void TXPreferencesController::changeTimerActionDuration(double seconds)
{
    _editor().schedule().changeTimerActionDuration(seconds);
}
void TXPreferencesController::prepareTimerControlForActivation(bool activation)
{
    _editor().schedule().prepareTimerControlForActivation(activation);
}

// Adding an effect needs no existing row, so this builds the window if it has to, while the three
// operations after it do nothing without one.
void TXPreferencesController::addEffect() { _list().addEffect(); }

// Without the window there is no row to work on.
void TXPreferencesController::duplicateEffect()
{
    if (_effectList)
        _effectList->duplicateEffect();
}

void TXPreferencesController::removeEffect()
{
    if (_effectList)
        _effectList->removeEffect();
}

void TXPreferencesController::renameEffect()
{
    if (_effectList)
        _effectList->renameEffect();
}

QMenu *TXPreferencesController::contextMenuForRow(int row) { return _list().contextMenuForRow(row); }
bool TXPreferencesController::validateMenuItem(QAction *item) { return _list().validateMenuItem(item); }

int TXPreferencesController::clickedOrSelectedIndex() const
{
    // -1 stands for no row. The queries below follow suit with null or 0 while there is no list,
    // so callers have to expect these values before the window is built.
    return _effectList ? _effectList->clickedOrSelectedIndex() : -1;
}

std::shared_ptr<TXEffectGroup> TXPreferencesController::clickedOrSelectedEffectGroup() const
{
    return _effectList ? _effectList->clickedOrSelectedEffectGroup() : nullptr;
}

TXEffectCellView *TXPreferencesController::rowView(int row) const
{
    return _effectList ? _effectList->rowView(row) : nullptr;
}

int TXPreferencesController::rowCount() const
{
    return _effectList ? _effectList->rowCount() : 0;
}

void TXPreferencesController::addEffectWithDictionary(const QVPlistDictionary &dictionary)
{
    // The document operations use a part made in the constructor, so an effect can be added or
    // opened from a file without building the window here.
    _documents->addEffectWithDictionary(dictionary);
}
void TXPreferencesController::saveEffect() { _documents->saveEffect(); }
void TXPreferencesController::savePanelDidEnd(QFileDialog *panel, int returnCode)
{
    _documents->savePanelDidEnd(panel, returnCode);
}
void TXPreferencesController::restoreEffect() { _documents->restoreEffect(); }
void TXPreferencesController::openPanelDidEnd(QFileDialog *panel, int returnCode)
{
    _documents->openPanelDidEnd(panel, returnCode);
}
bool TXPreferencesController::openEffectFile(const QString &path, QString *error)
{
    return _documents->openEffectFile(path, error);
}
std::shared_ptr<TXEffectGroup> TXPreferencesController::openEffectData(const QByteArray &data, QString *error)
{
    return _documents->openEffectData(data, error);
}
QFileDialog *TXPreferencesController::openPanel() const
{
    return _documents->openPanel();
}

// Passes null when no effect is being edited, so the location part has to accept that.
void TXPreferencesController::requestLocationIfNeeded() { _location->requestLocationIfNeeded(_editedGroup.get()); }
void TXPreferencesController::requestLocalizationServices() { _location->requestLocalizationServices(); }
void TXPreferencesController::chooseLocation() { _location->chooseLocation(); }
TXLocationService *TXPreferencesController::locationService() const { return _location->locationService(); }
TXLocationSheetController *TXPreferencesController::locationSheet() const { return _location->locationSheet(); }
