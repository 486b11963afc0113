#include "Preferences/TXPreferencesController.h"

#include "ui_TenebrixPreferencePanel.h"

#include "Displays/TXDisplayServer.h"
#include "Effects/TXEffectDocument.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVCalendar.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Foundation/QVUserDefaults.h"
#include "HotKeys/GKHotKey.h"
#include "Location/TXLocalizationManagerDelegate.h"
#include "Location/TXLocationService.h"
#include "Location/TXLocationSheetController.h"
#include "Location/TXLocationSheetControllerDelegate.h"
#include "LoginItem/TXLoginItem.h"
#include "Menus/TXAppModeControl.h"
#include "Menus/TXEffectListMenuManager.h"
#include "Menus/TXImage.h"
#include "Menus/TXScreenOptionMenuManager.h"
#include "Preferences/QVAboutBoxController.h"
#include "Preferences/QVWebStoreUpdateManager.h"
#include "Preferences/TXEffectCellView.h"
#include "Preferences/TXHotKeyPreferencesController.h"
#include "Screens/TXScreenManager.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimeZone>

#include <cmath>
#include <utility>

namespace {

const QString kEffectActive = QStringLiteral("EffectActive");
const QString kActivateAtLaunch = QStringLiteral("ActivateAtLaunch");
const QString kApplyToColorProfile = QStringLiteral("ApplyToColorProfile");
const QString kContinuouslyApply = QStringLiteral("ContinuouslyApply");
const QString kDeactivateForScreenSaver = QStringLiteral("TXDeactivateForScreenSaver");
const QString kShowStatusItem = QStringLiteral("ShowStatusItem");
const QString kShowHotKeyOverlay = QStringLiteral("TXShowHotKeyOverlay");

constexpr double kColorProfileSettleTime = 2.5;
// Slider positions per unit of the stored value.
constexpr double kLevelScale = 1000.0;
constexpr double kHueScale = 10.0;

enum Transform { Invert, Overexposure, HDTVLuminance, Dim, ColorFilter };

QVUserDefaults &defaults()
{
    return QVUserDefaults::standardUserDefaults();
}

TXEffectManager &library()
{
    return TXEffectManager::sharedEffectManager();
}

TXScreenManager &screenManager()
{
    return TXScreenManager::sharedScreenManager();
}

int sliderPosition(double value, double scale)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::lround(std::clamp(value, -1e6, 1e6) * scale));
}

// A stored number as a control takes it: 0 when absent, not a number or not finite.
float documentFloat(const QVPlistDictionary &dictionary, const QString &key)
{
    const QVPlistValue value = dictionary.value(key);
    if (!value.isNumber())
        return 0.0f;
    const double number = value.toReal();
    return std::isfinite(number) ? static_cast<float>(number) : 0.0f;
}

// Stored hours and minutes are kept as they come; the picker shows them as a time of day.
QTime timeOfDay(TXTimeOfDay time)
{
    const qint64 minutes = ((time.hour % 24) * 60 + time.minute % 1440) % 1440;
    return QTime(0, 0).addSecs(static_cast<int>((minutes + 1440) % 1440) * 60);
}

} // namespace

// --- Window ------------------------------------------------------------------------------------

TXPreferencesWindow::TXPreferencesWindow(TXPreferencesController *controller)
    : _controller(controller)
{
    setObjectName(QStringLiteral("TenebrixPreferenceWindow"));
}

void TXPreferencesWindow::closeEvent(QCloseEvent *event)
{
    if (_controller->windowShouldClose())
        event->accept();
    else
        event->ignore();
}

void TXPreferencesWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The desktop switching between light and dark: the status image follows its palette.
    if (event->type() == QEvent::PaletteChange)
        _controller->updateUserDefaults();
}

// --- Controller --------------------------------------------------------------------------------

TXPreferencesController::TXPreferencesController(Shell shell, QObject *parent)
    : QObject(parent)
    , _shell(std::move(shell))
{
}

// The preferences window as the location service's and the picker's delegate.
class TXPreferencesController::LocationDelegate : public TXLocalizationManagerDelegate,
                                                  public TXLocationSheetControllerDelegate
{
public:
    explicit LocationDelegate(TXPreferencesController *controller)
        : _controller(controller)
    {
    }
    QWidget *window() const override { return _controller->window(); }
    void setLatitude(double latitude, double longitude) override
    {
        TXSunriseSunsetCalculator::sharedCalculator().setLatitude(latitude, longitude, true);
    }
    bool canOpenLocationPicker() const override { return true; }
    void openLocationPicker() override { _controller->chooseLocation(); }
    void locationSheetDidEnd(TXLocationSheetController *sheet) override
    {
        if (_controller->_locationSheet.get() == sheet)
            _controller->_locationSheet.reset();
    }

private:
    TXPreferencesController *_controller;
};

void TXPreferencesController::DeleteLater::operator()(QObject *object) const
{
    // The sheet ends from inside its own button's signal.
    object->deleteLater();
}

TXPreferencesController::~TXPreferencesController()
{
    delete _locationSheet.release();
    _locationManager.reset();
    QVNotificationCenter::defaultCenter().removeObserver(this);
    if (_colorProfileTimer)
        QVClock::shared().cancel(_colorProfileTimer);
    _screensMenuManager.reset();
    _mainMenuEffectList.reset();
    delete _window.data();
}

TXHotKeyPreferencesController *TXPreferencesController::hotKeyPreferences() const
{
    return _hotKeySheet;
}

QFileDialog *TXPreferencesController::openPanel() const
{
    return _panel;
}

QMessageBox *TXPreferencesController::alert() const
{
    return _alert;
}

TXPreferencesWindow *TXPreferencesController::window()
{
    if (!_window)
        windowDidLoad();
    return _window;
}

void TXPreferencesController::windowDidLoad()
{
    _window = new TXPreferencesWindow(this);
    _window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *panel = new QWidget(_window);
    _ui = std::make_unique<Ui::TenebrixPreferencePanel>();
    _ui->setupUi(panel);
    _window->setCentralWidget(panel);
    _window->setWindowTitle(QVLocalizedString("Tenebrix Pro Preferences"));
    _window->setWindowIcon(TXApplicationIcon());
    _window->resize(panel->size());
    _buildMenus();

    _noEffectComfirmed = true;

    // Timer kinds carry their tags; the titles are ours.
    for (QComboBox *popUp : {_ui->activationTimerKindPopUpButton, _ui->deactivationTimerKindPopUpButton}) {
        popUp->addItem(QVLocalizedString("Not Scheduled"), int(TXTimerKindNone));
        popUp->addItem(QVLocalizedString("At a Time"), int(TXTimerKindTime));
        popUp->addItem(QVLocalizedString("At Sunrise"), int(TXTimerKindSunrise));
        popUp->addItem(QVLocalizedString("At Sunset"), int(TXTimerKindSunset));
    }
    for (QTimeEdit *picker : {_ui->activationTimePicker, _ui->deactivationTimePicker})
        picker->setDisplayFormat(TXEffectCellView::shortTimeFormat());
    _ui->applyToColorProfileProgress->setRange(0, 1);
    _ui->applyToColorProfileProgress->setValue(0);
    _ui->applyToColorProfileProgress->setVisible(false);

    // The effect list.
    QListWidget *list = _ui->effectsTableView;
    for (size_t i = 0; i < library().groups().size(); ++i)
        _insertRow(static_cast<int>(i), library().groups()[i]);
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { tableViewSelectionDidChange(); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { renameEffect(); });
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &position) {
        const int row = list->indexAt(position).row();
        if (row < 0)
            return;
        QMenu *menu = contextMenuForRow(row);
        menu->exec(list->viewport()->mapToGlobal(position));
        menu->deleteLater();
        _clickedRow = -1;
    });
    // Delete removes the chosen effect, under the same rule as the button.
    auto *remove = new QShortcut(QKeySequence::Delete, list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] {
        if (_ui->removeEffectButton->isEnabled())
            removeEffect();
    });
    auto *removeBackspace = new QShortcut(QKeySequence(Qt::Key_Backspace), list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(removeBackspace, &QShortcut::activated, remove, &QShortcut::activated);
    auto *rename = new QShortcut(QKeySequence(Qt::Key_F2), list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(rename, &QShortcut::activated, this, [this] {
        if (_ui->renameEffectButton->isEnabled())
            renameEffect();
    });

    connect(_ui->addEffectButton, &QToolButton::clicked, this, [this] { addEffect(); });
    connect(_ui->removeEffectButton, &QToolButton::clicked, this, [this] { removeEffect(); });
    connect(_ui->duplicateEffectButton, &QToolButton::clicked, this, [this] { duplicateEffect(); });
    connect(_ui->renameEffectButton, &QToolButton::clicked, this, [this] { renameEffect(); });
    connect(_ui->saveEffectButton, &QToolButton::clicked, this, [this] { saveEffect(); });
    connect(_ui->restoreEffectButton, &QToolButton::clicked, this, [this] { restoreEffect(); });

    // The edited effect.
    connect(_ui->invertScreen, &QCheckBox::clicked, this, [this] { changeInvert(); });
    connect(_ui->hideStripes, &QCheckBox::clicked, this, [this] { changeHideStripes(); });
    connect(_ui->hdtvLuminance, &QCheckBox::clicked, this, [this] { changeHDTVLuminance(); });
    connect(_ui->dimCheckbox, &QCheckBox::clicked, this, [this] { changeDim(); });
    connect(_ui->colorFilterCheckbox, &QCheckBox::clicked, this, [this] { changeColorFilter(); });
    connect(_ui->dimLevel, &QSlider::valueChanged, this, [this] { changeDimLevel(); });
    connect(_ui->colorFilterHue, &QSlider::valueChanged, this, [this] { changeColorFilterHue(); });
    connect(_ui->colorFilterVividness, &QSlider::valueChanged, this, [this] { changeColorFilterVividness(); });
    connect(_ui->clearEffectsOnOtherScreensCheckbox, &QCheckBox::clicked, this,
            [this] { changeClearEffectOnOtherScreens(); });
    connect(_ui->hotKeyField, &GKHotKeyTextField::editingEnded, this, [this] { changeHotKey(); });
    connect(_ui->removeHotKeyButton, &QToolButton::clicked, this, [this] { removeHotKey(); });
    connect(_ui->chooseLocationButton, &QPushButton::clicked, this, [this] { chooseLocation(); });
    connect(_ui->activationTimerKindPopUpButton, &QComboBox::activated, this, [this] { changeActivationTimerKind(); });
    connect(_ui->deactivationTimerKindPopUpButton, &QComboBox::activated, this,
            [this] { changeDeactivationTimerKind(); });
    connect(_ui->activationTimePicker, &QTimeEdit::timeChanged, this, [this] {
        if (!_selecting)
            changeActivationTime();
    });
    connect(_ui->deactivationTimePicker, &QTimeEdit::timeChanged, this, [this] {
        if (!_selecting)
            changeDeactivationTime();
    });
    for (QDoubleSpinBox *field : {_ui->manualActionDurationField, _ui->timerActionDurationField}) {
        // The formatter's suffix: a duration reads as the number, a space and "s".
        field->setSuffix(QStringLiteral(" s"));
        field->setKeyboardTracking(true);
        const bool manual = field == _ui->manualActionDurationField;
        connect(field, &QDoubleSpinBox::valueChanged, this, [this, manual](double value) {
            if (_selecting)
                return;
            if (manual)
                changeManualActionDuration(value);
            else
                changeTimerActionDuration(value);
        });
        connect(field->findChild<QLineEdit *>(), &QLineEdit::textEdited, this,
                [this, manual](const QString &text) { _durationTextEdited(manual, text); });
    }

    // The affected screens: the button's menu, whose first item stands for the button's title.
    auto *screensMenu = new QMenu(_ui->affectedScreens);
    QAction *titleItem = screensMenu->addAction(QString());
    titleItem->setVisible(false);
    connect(titleItem, &QAction::changed, _ui->affectedScreens,
            [button = _ui->affectedScreens, titleItem] { button->setText(titleItem->text()); });
    _ui->affectedScreens->setMenu(screensMenu);
    _screensMenuManager = std::make_unique<TXScreenOptionMenuManager>(screensMenu, titleItem, titleItem, true, false, 0);

    // Global options.
    connect(_ui->effectIsActiveCheckbox, &QCheckBox::clicked, this, [this] { changeEffectIsActive(); });
    connect(_ui->activateAtLaunch, &QCheckBox::clicked, this, [this] { changeActivateAtLaunch(); });
    connect(_ui->continuouslyApply, &QCheckBox::clicked, this, [this] { changeContinouslyApply(); });
    connect(_ui->deactivateForScreenSaver, &QCheckBox::clicked, this, [this] { changeDeactivateForScreenSaver(); });
    connect(_ui->applyToColorProfile, &QCheckBox::clicked, this, [this] { changeApplyToColorProfile(); });
    connect(_ui->showInDockButton, &QRadioButton::clicked, this, [this] { changeShowStatusItem(_ui->showInDockButton); });
    connect(_ui->showInMenuBarButton, &QRadioButton::clicked, this,
            [this] { changeShowStatusItem(_ui->showInMenuBarButton); });
    connect(_ui->hotKeysButton, &QPushButton::clicked, this, [this] { setupHotKeys(); });
    connect(_ui->openAtLoginCheckbox, &QCheckBox::clicked, this, [this] { openAtLoginDidChange(); });
    connect(_ui->automaticUpdatesButton, &QPushButton::clicked, this, [this] { setupAutomaticUpdates(); });
    _ui->automaticUpdatesButton->setVisible(true);
    // The presence buttons' texts speak of another desktop in their keys; the string table words them.
    _ui->showInDockButton->setText(QVLocalizedString("Show in Dock"));
    _ui->showInMenuBarButton->setText(QVLocalizedString("Show in menu bar"));
    connect(_ui->showHotKeyOverlay, &QCheckBox::clicked, this,
            [this](bool checked) { defaults().setBool(kShowHotKeyOverlay, checked); });

    // Initial selection: the first effect that is on, while effects are on at all.
    int selected = -1;
    if (defaults().boolForKey(kEffectActive)) {
        const auto &groups = library().groups();
        for (size_t i = 0; i < groups.size(); ++i) {
            if (screenManager().combinedStateForEffectGroup(*groups[i]) != 0) {
                selected = static_cast<int>(i);
                break;
            }
        }
    }
    _selectRow(selected);
    updateForEffectGroup(selected >= 0 ? library().groups()[static_cast<size_t>(selected)] : nullptr);
    updateUserDefaults();

    QVNotificationCenter &center = QVNotificationCenter::defaultCenter();
    center.addObserver(this, QVUserDefaults::DidChangeNotification, nullptr,
                       [this](const QVNotification &) { updateUserDefaults(); });
    center.addObserver(this, TXSunriseSunsetCalculator::LocationChangedNotification, nullptr,
                       [this](const QVNotification &) { effectGroupDidChange(); });
    // The menu bar's effect list and the activate item follow the effects' states.
    center.addObserver(this, TXScreenManagerEffectStateDidChange, nullptr, [this](const QVNotification &) {
        setActivateItemTitle(screenManager().screenManagementEnabled());
    });

    // The captions name the colours of the hue scale: they keep them in light and dark palettes.
    const std::pair<QLabel *, QColor> captions[] = {
        {_ui->redLabel, QColor(224, 48, 48)}, {_ui->greenLabel, QColor(40, 170, 70)}, {_ui->blueLabel, QColor(60, 110, 250)}};
    for (const auto &[label, color] : captions) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    setActivateItemTitle(screenManager().screenManagementEnabled());
}

void TXPreferencesController::_buildMenus()
{
    QMenuBar *bar = _window->menuBar();
    QMenu *application = bar->addMenu(QVLocalizedString("&Tenebrix Pro"));
    _preferenceMenuItem = application->addAction(QVLocalizedString("Preferences…"), this, [this] { showWindow(); });
    _preferenceMenuItem->setShortcut(QKeySequence::Preferences);
    application->addAction(QVCheckForUpdatesMenuItem(application));
    application->addAction(QVLocalizedString("Software Update…"), this, [this] { setupAutomaticUpdates(); });
    application->addAction(QVLocalizedString("About Tenebrix Pro"), this, [] {
        TXAppModeShowWindow(QVShowAboutBox()->window());
    });
    application->addAction(QVLocalizedString("Hot Keys…"), this, [this] { setupHotKeys(); });
    application->addSeparator();
    QAction *quit = application->addAction(QVLocalizedString("Quit Tenebrix Pro"), this, [this] {
        if (_shell.quit)
            _shell.quit();
    });
    quit->setShortcut(QKeySequence::Quit);

    _effectsMenu = bar->addMenu(QVLocalizedString("&Effects"));
    _activateItem = _effectsMenu->addAction(QVLocalizedString("Activate Tenebrix"), this, [this] {
        if (_shell.toggleGlobalEffect)
            _shell.toggleGlobalEffect();
    });
    _effectListSeparator = _effectsMenu->addSeparator();
    _effectsMenu->addSeparator();
    auto add = [this](const char *title, const QKeySequence &key, void (TXPreferencesController::*action)()) {
        QAction *item = _effectsMenu->addAction(QVLocalizedString(title), this, [this, action] { (this->*action)(); });
        item->setShortcut(key);
        item->setData(QString::fromLatin1(title));
        _listActions.append(item);
        return item;
    };
    add("New Effect", QKeySequence::New, &TXPreferencesController::addEffect);
    add("Duplicate Effect", QKeySequence(Qt::CTRL | Qt::Key_D), &TXPreferencesController::duplicateEffect);
    add("Rename Effect", QKeySequence(), &TXPreferencesController::renameEffect);
    add("Remove Effect", QKeySequence(), &TXPreferencesController::removeEffect);
    _effectsMenu->addSeparator();
    add("Save Effect…", QKeySequence::Save, &TXPreferencesController::saveEffect);
    add("Open Effect…", QKeySequence::Open, &TXPreferencesController::restoreEffect);
    _effectsMenu->addSeparator();
    add("Switch Effect On", QKeySequence(), &TXPreferencesController::activateSelectedEffectGroup);
    add("Switch Effect Off", QKeySequence(), &TXPreferencesController::deactivateSelectedEffectGroup);
    connect(_effectsMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction *item : std::as_const(_listActions))
            validateMenuItem(item);
    });
    _mainMenuEffectList = std::make_unique<TXEffectListMenuManager>(_effectsMenu, _effectListSeparator, 0);

    QMenu *windowMenu = bar->addMenu(QVLocalizedString("&Window"));
    windowMenu->addAction(QVLocalizedString("Close"), _window, &QWidget::close)->setShortcut(QKeySequence::Close);
}

void TXPreferencesController::setActivateItemTitle(bool active)
{
    if (_activateItem)
        _activateItem->setText(active ? QVLocalizedString("Deactivate Tenebrix") : QVLocalizedString("Activate Tenebrix"));
}

void TXPreferencesController::showWindow()
{
    TXPreferencesWindow *shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
    // No field starts in editing.
    if (QWidget *focus = shown->focusWidget())
        focus->clearFocus();
    _ui->effectsTableView->setFocus(Qt::OtherFocusReason);
}

bool TXPreferencesController::windowShouldClose()
{
    defaults().synchronize();
    if (!_noEffectComfirmed && !library().hasGroupWithEffectSelected()) {
        if (_alert && _alert->isVisible())
            return false;
        auto *alert = new QMessageBox(QMessageBox::Warning, QVLocalizedString("Tenebrix Pro"),
                                      QVLocalizedString("No effect has been chosen."), QMessageBox::NoButton, _window);
        alert->setInformativeText(QVLocalizedString(
            "You should check at least one box in the preference panel relating to the screen effect, or "
            "Tenebrix Pro will have no visible effect on your screen."));
        QPushButton *cancel = alert->addButton(QVLocalizedString("Cancel"), QMessageBox::RejectRole);
        QPushButton *closeAnyway = alert->addButton(QVLocalizedString("Close anyway"), QMessageBox::AcceptRole);
        alert->setDefaultButton(cancel);
        alert->setEscapeButton(cancel);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        connect(alert, &QMessageBox::finished, this, [this, alert, closeAnyway] {
            if (alert->clickedButton() == closeAnyway) {
                _noEffectComfirmed = true;
                if (_window)
                    QMetaObject::invokeMethod(_window, [window = _window] { window->close(); }, Qt::QueuedConnection);
            }
        });
        _alert = alert;
        alert->open();
        return false;
    }
    if (_window && _window->focusWidget())
        _window->focusWidget()->clearFocus();
    return true;
}

// --- Global options ----------------------------------------------------------------------------

void TXPreferencesController::changeEffectIsActive()
{
    defaults().setBool(kEffectActive, _ui->effectIsActiveCheckbox->isChecked());
}

void TXPreferencesController::changeActivateAtLaunch()
{
    defaults().setBool(kActivateAtLaunch, _ui->activateAtLaunch->isChecked());
}

void TXPreferencesController::changeContinouslyApply()
{
    defaults().setBool(kContinuouslyApply, _ui->continuouslyApply->isChecked());
}

void TXPreferencesController::changeDeactivateForScreenSaver()
{
    defaults().setBool(kDeactivateForScreenSaver, _ui->deactivateForScreenSaver->isChecked());
}

void TXPreferencesController::changeApplyToColorProfile()
{
    defaults().setBool(kApplyToColorProfile, _ui->applyToColorProfile->isChecked());
    // Profiles take a moment to settle through the service; one change at a time.
    _ui->applyToColorProfile->setEnabled(false);
    _ui->applyToColorProfileProgress->setRange(0, 0);
    _ui->applyToColorProfileProgress->setVisible(true);
    if (_colorProfileTimer)
        QVClock::shared().cancel(_colorProfileTimer);
    _colorProfileTimer = QVClock::shared().scheduleAfter(kColorProfileSettleTime, [this] {
        _colorProfileTimer = 0;
        doneApplyingColorProfile();
    });
}

void TXPreferencesController::doneApplyingColorProfile()
{
    _ui->applyToColorProfile->setEnabled(true);
    _ui->applyToColorProfileProgress->setRange(0, 1);
    _ui->applyToColorProfileProgress->setVisible(false);
}

void TXPreferencesController::changeShowStatusItem(QObject *sender)
{
    if (sender == _ui->showInDockButton)
        defaults().setInteger(kShowStatusItem, 0);
    else if (sender == _ui->showInMenuBarButton)
        defaults().setInteger(kShowStatusItem, 1);
    _window->raise();
    _window->activateWindow();
}

void TXPreferencesController::openAtLoginDidChange()
{
    const bool enabled = _ui->openAtLoginCheckbox->isChecked();
    TXLoginItemSetEnabled(enabled);
    // What the autostart folder holds now, whether or not the change went through.
    _ui->openAtLoginCheckbox->setChecked(TXLoginItemIsEnabled());
    if (enabled && !TXAppIsInApplicationsFolder()) {
        _showAlert(QVLocalizedString("Launch at login is more reliable when Tenebrix Pro is located in the Applications "
                                     "folder."),
                   QVLocalizedString("If the app is not launching at next login, try moving it to the Applications "
                                     "folder."));
    }
}

void TXPreferencesController::setupAutomaticUpdates()
{
    TXPreferencesWindow *parent = window();
    if (_updateSheet) {
        _updateSheet->window()->raise();
        return;
    }
    // A new sheet for each opening, kept until it ends.
    auto *sheet = new TXUpdatePreferencesController(parent);
    _updateSheet = sheet;
    connect(sheet->window(), &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->window()->open();
}

void TXPreferencesController::setupHotKeys()
{
    TXPreferencesWindow *parent = window();
    if (_hotKeySheet) {
        _hotKeySheet->raise();
        return;
    }
    auto *sheet = new TXHotKeyPreferencesController(parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    _hotKeySheet = sheet;
    sheet->open();
}

// --- The edited effect -------------------------------------------------------------------------

void TXPreferencesController::_setTransformSelected(int which, bool selected)
{
    if (!_editedGroup)
        return;
    TXEffect *effects[] = {_editedGroup->invertEffect(), _editedGroup->overexposureEffect(),
                           _editedGroup->hdtvLuminanceEffect(), _editedGroup->dimEffect(),
                           _editedGroup->colorFilterEffect()};
    effects[which]->setSelected(selected);
    _noEffectComfirmed = false;
}

void TXPreferencesController::changeInvert() { _setTransformSelected(Invert, _ui->invertScreen->isChecked()); }
void TXPreferencesController::changeHideStripes() { _setTransformSelected(Overexposure, _ui->hideStripes->isChecked()); }
void TXPreferencesController::changeHDTVLuminance()
{
    _setTransformSelected(HDTVLuminance, _ui->hdtvLuminance->isChecked());
}
void TXPreferencesController::changeDim() { _setTransformSelected(Dim, _ui->dimCheckbox->isChecked()); }
void TXPreferencesController::changeColorFilter()
{
    _setTransformSelected(ColorFilter, _ui->colorFilterCheckbox->isChecked());
}

void TXPreferencesController::changeDimLevel()
{
    if (_editedGroup && !_selecting)
        _editedGroup->dimEffect()->setLevel(static_cast<float>(_ui->dimLevel->value() / kLevelScale));
}

void TXPreferencesController::changeColorFilterHue()
{
    if (_editedGroup && !_selecting)
        _editedGroup->colorFilterEffect()->setHue(static_cast<float>(_ui->colorFilterHue->value() / kHueScale));
}

void TXPreferencesController::changeColorFilterVividness()
{
    if (_editedGroup && !_selecting)
        _editedGroup->colorFilterEffect()->setVividness(
            static_cast<float>(_ui->colorFilterVividness->value() / kLevelScale));
}

void TXPreferencesController::changeClearEffectOnOtherScreens()
{
    if (_editedGroup)
        _editedGroup->setClearEffectOnOtherScreens(_ui->clearEffectsOnOtherScreensCheckbox->isChecked());
}

void TXPreferencesController::changeHotKey()
{
    if (!_editedGroup)
        return;
    _editedGroup->setHotKey(_ui->hotKeyField->hotKey());
    if (_ui->hotKeyField->hasFocus())
        _ui->hotKeyField->clearFocus();
}

void TXPreferencesController::removeHotKey()
{
    if (_editedGroup)
        _editedGroup->setHotKey(nullptr);
}

void TXPreferencesController::changeActivationTime()
{
    if (!_editedGroup || _editedGroup->activationTimerKind() != TXTimerKindTime)
        return;
    const QTime time = _ui->activationTimePicker->time();
    _editedGroup->setActivationTime({time.hour(), time.minute()});
}

void TXPreferencesController::changeDeactivationTime()
{
    if (!_editedGroup || _editedGroup->deactivationTimerKind() != TXTimerKindTime)
        return;
    const QTime time = _ui->deactivationTimePicker->time();
    _editedGroup->setDeactivationTime({time.hour(), time.minute()});
}

void TXPreferencesController::changeActivationTimerKind()
{
    if (!_editedGroup)
        return;
    const auto kind = static_cast<TXTimerKind>(_ui->activationTimerKindPopUpButton->currentData().toInt());
    _editedGroup->setActivationTimerKind(kind);
    if (kind == TXTimerKindSunrise || kind == TXTimerKindSunset)
        requestLocationIfNeeded();
}

void TXPreferencesController::changeDeactivationTimerKind()
{
    if (!_editedGroup)
        return;
    const auto kind = static_cast<TXTimerKind>(_ui->deactivationTimerKindPopUpButton->currentData().toInt());
    _editedGroup->setDeactivationTimerKind(kind);
    if (kind == TXTimerKindSunrise || kind == TXTimerKindSunset)
        requestLocationIfNeeded();
}

void TXPreferencesController::changeManualActionDuration(double seconds)
{
    if (_editedGroup)
        _editedGroup->setManualTransitionDuration(seconds);
}

void TXPreferencesController::changeTimerActionDuration(double seconds)
{
    if (_editedGroup)
        _editedGroup->setTimerTransitionDuration(seconds);
}

void TXPreferencesController::_durationTextEdited(bool manual, const QString &text)
{
    // What is typed counts at once; text that is no number counts as 0.
    QString number = text.trimmed();
    if (number.endsWith(QLatin1Char('s')))
        number.chop(1);
    bool ok = false;
    const double value = QLocale().toDouble(number.trimmed(), &ok);
    const double seconds = ok && std::isfinite(value) ? value : 0.0;
    if (manual)
        changeManualActionDuration(seconds);
    else
        changeTimerActionDuration(seconds);
}

// --- The effect list ---------------------------------------------------------------------------

void TXPreferencesController::_insertRow(int row, const std::shared_ptr<TXEffectGroup> &group)
{
    QListWidget *list = _ui->effectsTableView;
    auto *item = new QListWidgetItem;
    list->insertItem(row, item);
    auto *view = new TXEffectCellView;
    view->setEffectGroup(group);
    item->setSizeHint(view->sizeHint());
    list->setItemWidget(item, view);
}

int TXPreferencesController::rowCount() const
{
    return _ui ? _ui->effectsTableView->count() : 0;
}

TXEffectCellView *TXPreferencesController::rowView(int row) const
{
    if (!_ui || row < 0 || row >= _ui->effectsTableView->count())
        return nullptr;
    return qobject_cast<TXEffectCellView *>(_ui->effectsTableView->itemWidget(_ui->effectsTableView->item(row)));
}

void TXPreferencesController::_selectRow(int row)
{
    QListWidget *list = _ui->effectsTableView;
    _selecting = true;
    list->clearSelection();
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        list->scrollToItem(list->item(row));
    }
    _selecting = false;
}

int TXPreferencesController::clickedOrSelectedIndex() const
{
    if (_clickedRow >= 0)
        return _clickedRow;
    if (!_ui)
        return -1;
    const QList<QListWidgetItem *> selected = _ui->effectsTableView->selectedItems();
    return selected.isEmpty() ? -1 : _ui->effectsTableView->row(selected.first());
}

std::shared_ptr<TXEffectGroup> TXPreferencesController::clickedOrSelectedEffectGroup() const
{
    const int index = clickedOrSelectedIndex();
    const auto &groups = library().groups();
    if (index < 0 || index >= static_cast<int>(groups.size()))
        return nullptr;
    return groups[static_cast<size_t>(index)];
}

void TXPreferencesController::tableViewSelectionDidChange()
{
    if (_selecting)
        return;
    const std::shared_ptr<TXEffectGroup> group = clickedOrSelectedEffectGroup();
    updateForEffectGroup(group);
    if (group && _window && _window->isVisible())
        activateSelectedEffectGroup();
}

void TXPreferencesController::addEffect()
{
    window();
    const int row = static_cast<int>(library().groups().size());
    const std::shared_ptr<TXEffectGroup> group = library().addNewGroup();
    _insertRow(row, group);
    _selectRow(row);
    updateForEffectGroup(group);
    renameEffect();
    activateSelectedEffectGroup();
}

void TXPreferencesController::duplicateEffect()
{
    const int index = clickedOrSelectedIndex();
    if (index < 0)
        return;
    const std::shared_ptr<TXEffectGroup> copy = library().duplicateGroupAtIndex(index);
    _clickedRow = -1;
    _insertRow(index + 1, copy);
    _selectRow(index + 1);
    updateForEffectGroup(copy);
    renameEffect();
    activateSelectedEffectGroup();
}

void TXPreferencesController::removeEffect()
{
    const int index = clickedOrSelectedIndex();
    if (index < 0 || library().groups().size() < 2)
        return;
    const std::shared_ptr<TXEffectGroup> removed = library().removeGroupAtIndex(index);
    _clickedRow = -1;
    // As a removed row takes its selection along: nothing is chosen and nothing switched on.
    _selecting = true;
    delete _ui->effectsTableView->takeItem(index);
    _ui->effectsTableView->clearSelection();
    _selecting = false;
    updateForEffectGroup(nullptr);
    if (removed)
        screenManager().deactivateEffectGroup(removed, TXTransitionManual, QVClock::shared().now());
    effectGroupDidChange();
}

void TXPreferencesController::renameEffect()
{
    if (TXEffectCellView *view = rowView(clickedOrSelectedIndex()))
        view->editEffectName();
}

void TXPreferencesController::activateSelectedEffectGroup()
{
    if (const std::shared_ptr<TXEffectGroup> group = clickedOrSelectedEffectGroup())
        screenManager().activateEffectGroup(group, TXTransitionManual, QVClock::shared().now());
    if (!defaults().boolForKey(kEffectActive))
        defaults().setBool(kEffectActive, true);
}

void TXPreferencesController::deactivateSelectedEffectGroup()
{
    if (const std::shared_ptr<TXEffectGroup> group = clickedOrSelectedEffectGroup())
        screenManager().deactivateEffectGroup(group, TXTransitionManual, QVClock::shared().now());
}

void TXPreferencesController::addEffectWithDictionary(const QVPlistDictionary &dictionary)
{
    const int row = static_cast<int>(library().groups().size());
    const std::shared_ptr<TXEffectGroup> group = library().addGroupWithDictionary(dictionary);
    if (_ui) {
        _insertRow(row, group);
        _selectRow(row);
        updateForEffectGroup(group);
    } else {
        _editedGroup = group;
    }
    screenManager().activateEffectGroup(group, TXTransitionManual, QVClock::shared().now());
    if (!defaults().boolForKey(kEffectActive))
        defaults().setBool(kEffectActive, true);
}

void TXPreferencesController::_fillContextMenu(QMenu *menu)
{
    auto add = [this, menu](const char *title, void (TXPreferencesController::*action)()) {
        QAction *item = menu->addAction(QVLocalizedString(title), this, [this, action] { (this->*action)(); });
        item->setData(QString::fromLatin1(title));
        validateMenuItem(item);
    };
    add("Switch Effect On", &TXPreferencesController::activateSelectedEffectGroup);
    add("Switch Effect Off", &TXPreferencesController::deactivateSelectedEffectGroup);
    menu->addSeparator();
    add("Rename Effect", &TXPreferencesController::renameEffect);
    add("Duplicate Effect", &TXPreferencesController::duplicateEffect);
    add("Remove Effect", &TXPreferencesController::removeEffect);
    menu->addSeparator();
    add("Save Effect…", &TXPreferencesController::saveEffect);
}

QMenu *TXPreferencesController::contextMenuForRow(int row)
{
    _clickedRow = row;
    auto *menu = new QMenu(_ui->effectsTableView);
    // The clicked row counts while the menu and the action it runs last.
    connect(menu, &QObject::destroyed, this, [this] { _clickedRow = -1; });
    _fillContextMenu(menu);
    return menu;
}

bool TXPreferencesController::validateMenuItem(QAction *item)
{
    const QString action = item->data().toString();
    const bool rowChosen = _editedGroup != nullptr || _clickedRow >= 0;
    const size_t count = library().groups().size();
    bool enabled = true;
    if (action == QLatin1String("Remove Effect")) {
        enabled = rowChosen && count > 1;
    } else if (action == QLatin1String("Rename Effect") || action == QLatin1String("Save Effect…")
               || action == QLatin1String("Duplicate Effect")) {
        enabled = rowChosen;
    } else if (action == QLatin1String("Switch Effect On") || action == QLatin1String("Switch Effect Off")) {
        const std::shared_ptr<TXEffectGroup> group = clickedOrSelectedEffectGroup();
        const int hiddenState = action == QLatin1String("Switch Effect On") ? 1 : 0;
        item->setVisible(group && screenManager().combinedStateForEffectGroup(*group) != hiddenState);
    }
    item->setEnabled(enabled);
    return enabled;
}

// --- Refreshing --------------------------------------------------------------------------------

void TXPreferencesController::updateUserDefaults()
{
    if (!_ui)
        return;
    const bool active = defaults().boolForKey(kEffectActive);
    // Every settings change comes here, a dragged slider's too: draw the image only when it changes.
    const QPalette palette = _window->palette();
    if (_statusImageActive != active || _statusImagePalette != palette.cacheKey()) {
        _statusImageActive = active;
        _statusImagePalette = palette.cacheKey();
        const QIcon image = TXImageNamed(
            active ? QStringLiteral("TXStatusActiveTemplate") : QStringLiteral("TXStatusTemplate"), palette);
        _ui->effectIsActiveImage->setPixmap(image.pixmap(QSize(20, 20)));
    }
    _ui->effectIsActiveImage->setAccessibleName(active ? QVLocalizedString("Effects are on")
                                                       : QVLocalizedString("Effects are off"));
    _ui->effectIsActiveCheckbox->setChecked(active);
    _ui->continuouslyApply->setChecked(defaults().boolForKey(kContinuouslyApply));
    _ui->activateAtLaunch->setChecked(defaults().boolForKey(kActivateAtLaunch));
    const TXDisplayServer *server = TXDisplayServer::shared();
    const bool profilesSettable = !server || server->supportsColorProfiles();
    _ui->applyToColorProfile->setChecked(profilesSettable && defaults().boolForKey(kApplyToColorProfile));
    // Only ever switched off here: on, it may be resting after a click.
    if (!profilesSettable) {
        _ui->applyToColorProfile->setEnabled(false);
        _ui->applyToColorProfileExplanation->setText(QVLocalizedString(
            "This desktop has no display profiles that programs can set: the effect reaches the displays through "
            "their gamma tables only."));
    }
    _ui->deactivateForScreenSaver->setChecked(defaults().boolForKey(kDeactivateForScreenSaver));
    _ui->showHotKeyOverlay->setChecked(defaults().boolForKey(kShowHotKeyOverlay));
    _ui->openAtLoginCheckbox->setChecked(TXLoginItemIsEnabled());
    const qint64 presence = defaults().integerForKey(kShowStatusItem);
    // Radio buttons in one group refuse to be all off; neither is on for an unknown value.
    for (QRadioButton *button : {_ui->showInDockButton, _ui->showInMenuBarButton})
        button->setAutoExclusive(false);
    _ui->showInDockButton->setChecked(presence == 0);
    _ui->showInMenuBarButton->setChecked(presence == 1);
    for (QRadioButton *button : {_ui->showInDockButton, _ui->showInMenuBarButton})
        button->setAutoExclusive(true);
}

void TXPreferencesController::updateForEffectGroup(const std::shared_ptr<TXEffectGroup> &group)
{
    QVNotificationCenter &center = QVNotificationCenter::defaultCenter();
    if (_editedGroup)
        center.removeObserver(this, TXEffectGroupDidChangeNotification, _editedGroup.get());
    _editedGroup = group;
    effectGroupDidChange();
    if (_editedGroup) {
        center.addObserver(this, TXEffectGroupDidChangeNotification, _editedGroup.get(),
                           [this](const QVNotification &) { effectGroupDidChange(); });
    }
    requestLocationIfNeeded();
}

void TXPreferencesController::requestLocationIfNeeded()
{
    if (_didRequestLocationImplicityOnce || !TXSunriseSunsetCalculator::sharedCalculator().unknownPosition()
        || !_editedGroup)
        return;
    const auto followsSun = [](TXTimerKind kind) { return kind == TXTimerKindSunrise || kind == TXTimerKindSunset; };
    if (!followsSun(_editedGroup->activationTimerKind()) && !followsSun(_editedGroup->deactivationTimerKind()))
        return;
    _didRequestLocationImplicityOnce = true;
    requestLocalizationServices();
}

void TXPreferencesController::requestLocalizationServices()
{
    if (!_locationManager) {
        if (!_locationDelegate)
            _locationDelegate = std::make_unique<LocationDelegate>(this);
        _locationManager = std::make_unique<TXLocationService>();
        _locationManager->setDelegate(_locationDelegate.get());
    }
    _locationManager->requestLocalization();
}

void TXPreferencesController::chooseLocation()
{
    if (!_locationDelegate)
        _locationDelegate = std::make_unique<LocationDelegate>(this);
    if (_locationSheet)
        _locationSheet->sheetWindow()->hide();
    _locationSheet.reset(new TXLocationSheetController(window()));
    _locationSheet->setDelegate(_locationDelegate.get());
    _locationSheet->beginSheet();
}

void TXPreferencesController::effectGroupDidChange()
{
    if (!_ui)
        return;
    const bool editing = _editedGroup != nullptr;
    const size_t count = library().groups().size();
    _ui->removeEffectButton->setEnabled(editing && count > 1);
    _ui->renameEffectButton->setEnabled(editing);
    _ui->duplicateEffectButton->setEnabled(editing);
    _ui->saveEffectButton->setEnabled(editing);
    _ui->noEffectMessageLabel->setHidden(editing);
    _ui->effectEditingColumn1->setHidden(!editing);
    _ui->effectEditingColumn2->setHidden(!editing);
    _ui->effectEditingColumnSeparator->setHidden(!editing);
    if (!editing)
        return;

    TXEffectGroup &group = *_editedGroup;
    _selecting = true;  // the controls' own signals must not store back what is being shown
    _ui->invertScreen->setChecked(group.invertEffect()->isSelected());
    _ui->hideStripes->setChecked(group.overexposureEffect()->isSelected());
    _ui->hdtvLuminance->setChecked(group.hdtvLuminanceEffect()->isSelected());
    _ui->dimCheckbox->setChecked(group.dimEffect()->isSelected());
    _ui->colorFilterCheckbox->setChecked(group.colorFilterEffect()->isSelected());
    // A slider being dragged keeps the position under the pointer.
    if (!_ui->colorFilterHue->isSliderDown())
        _ui->colorFilterHue->setValue(sliderPosition(group.colorFilterEffect()->hue(), kHueScale));
    if (!_ui->colorFilterVividness->isSliderDown())
        _ui->colorFilterVividness->setValue(sliderPosition(group.colorFilterEffect()->vividness(), kLevelScale));
    if (!_ui->dimLevel->isSliderDown())
        _ui->dimLevel->setValue(sliderPosition(group.dimEffect()->level(), kLevelScale));
    _ui->clearEffectsOnOtherScreensCheckbox->setChecked(group.clearEffectOnOtherScreens());
    prepareTimerControlForActivation(true);
    prepareTimerControlForActivation(false);

    TXSunriseSunsetCalculator &calculator = TXSunriseSunsetCalculator::sharedCalculator();
    if (calculator.unknownPosition()) {
        _ui->locationLabel->setText(QVLocalizedString("Unknown"));
    } else {
        const QLocale locale;
        _ui->locationLabel->setText(QStringLiteral("%1° %2°").arg(locale.toString(calculator.latitude(), 'f', 3),
                                                                   locale.toString(calculator.longitude(), 'f', 3)));
    }

    // A duration field being typed in is left alone.
    if (!_ui->manualActionDurationField->hasFocus())
        _ui->manualActionDurationField->setValue(group.manualTransitionDuration());
    if (!_ui->timerActionDurationField->hasFocus())
        _ui->timerActionDurationField->setValue(group.timerTransitionDuration());
    _selecting = false;

    const std::shared_ptr<GKHotKey> hotKey = group.hotKey();
    if (!_ui->hotKeyField->hasFocus())
        _ui->hotKeyField->setHotKey(hotKey);
    _ui->removeHotKeyButton->setHidden(!hotKey);
    _screensMenuManager->setEffectGroup(_editedGroup);
    _ui->curvePreview->showEffectGroup(_editedGroup.get());
}

void TXPreferencesController::prepareTimerControlForActivation(bool activation)
{
    TXEffectGroup &group = *_editedGroup;
    QComboBox *popUp = activation ? _ui->activationTimerKindPopUpButton : _ui->deactivationTimerKindPopUpButton;
    QTimeEdit *picker = activation ? _ui->activationTimePicker : _ui->deactivationTimePicker;
    const TXTimerKind kind = activation ? group.activationTimerKind() : group.deactivationTimerKind();
    const bool wasSelecting = _selecting;
    _selecting = true;
    popUp->setCurrentIndex(popUp->findData(int(kind)));
    picker->setVisible(kind != TXTimerKindNone);
    if (kind == TXTimerKindTime) {
        picker->setEnabled(true);
        picker->setSpecialValueText(QString());
        picker->setTime(timeOfDay(activation ? group.activationTime() : group.deactivationTime()));
    } else if (kind != TXTimerKindNone) {
        // The sun decides: the picker only tells when that is next.
        picker->setEnabled(false);
        const QVDate now = QVClock::shared().now();
        const QVOptionalDate date =
            activation ? group.upcommingActivationDateAfterDate(now) : group.upcommingDeactivationDateAfterDate(now);
        if (date) {
            picker->setSpecialValueText(QString());
            picker->setTime(QVQDateTimeFromDate(*date).toTimeZone(QVCalendar::timeZone()).time());
        } else {
            picker->setSpecialValueText(QStringLiteral("\u2014"));
            picker->setTime(picker->minimumTime());
        }
    }
    _selecting = wasSelecting;
}

// --- Effect documents --------------------------------------------------------------------------

void TXPreferencesController::_showAlert(const QString &message, const QString &informative)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, QVLocalizedString("Tenebrix Pro"), message, QMessageBox::NoButton,
                                  _window);
    alert->setInformativeText(informative);
    alert->addButton(QVLocalizedString("OK"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(_window ? Qt::WindowModal : Qt::ApplicationModal);
    _alert = alert;
    alert->open();
}

void TXPreferencesController::saveEffect()
{
    _groupToSave = clickedOrSelectedEffectGroup();
    if (!_groupToSave)
        return;
    auto *panel = new QFileDialog(window(), QVLocalizedString("Save Effect"));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(QVLocalizedString("Tenebrix effects (*.%1)").arg(QLatin1String(TXEffectDocument::Extension)));
    panel->setDefaultSuffix(QLatin1String(TXEffectDocument::Extension));
    panel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // A name cannot hold a slash on Linux.
    QString name = _groupToSave->name();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    panel->selectFile(name + QLatin1Char('.') + QLatin1String(TXEffectDocument::Extension));
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) { savePanelDidEnd(panel, result); });
    _panel = panel;
    panel->open();
}

void TXPreferencesController::savePanelDidEnd(QFileDialog *panel, int returnCode)
{
    const std::shared_ptr<TXEffectGroup> group = std::exchange(_groupToSave, nullptr);
    if (returnCode != QDialog::Accepted || !group || panel->selectedFiles().isEmpty())
        return;
    panel->close();
    QString error;
    if (!TXEffectDocument::writeToFile(panel->selectedFiles().first(), group->dictionary(), &error)) {
        qWarning("%s", qPrintable(error));
        _showAlert(QVLocalizedString("Saving failed"), QVLocalizedString("Could not save settings at this location."));
    }
}

void TXPreferencesController::restoreEffect()
{
    auto *panel = new QFileDialog(window(), QVLocalizedString("Open Effect"));
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilter(QVLocalizedString("Tenebrix effects (*.%1)").arg(QLatin1String(TXEffectDocument::Extension)));
    panel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) { openPanelDidEnd(panel, result); });
    _panel = panel;
    panel->open();
}

void TXPreferencesController::openPanelDidEnd(QFileDialog *panel, int returnCode)
{
    if (returnCode != QDialog::Accepted || panel->selectedFiles().isEmpty())
        return;
    panel->close();
    const QString path = panel->selectedFiles().first();
    QString error;
    if (!openEffectFile(path, &error))
        _showAlert(QVLocalizedString("The file is not an effect."), error);
}

bool TXPreferencesController::openEffectFile(const QString &path, QString *error)
{
    const std::optional<QVPlistDictionary> dictionary = TXEffectDocument::readFromFile(path, error);
    if (!dictionary)
        return false;
    _importDictionary(*dictionary);
    return true;
}

std::shared_ptr<TXEffectGroup> TXPreferencesController::openEffectData(const QByteArray &data, QString *error)
{
    QString why;
    const std::optional<QVPlistDictionary> dictionary = TXEffectDocument::readFromData(data, &why);
    if (!dictionary) {
        if (error)
            *error = QStringLiteral("not an effect document: %1").arg(why);
        return nullptr;
    }
    return _importDictionary(*dictionary);
}

std::shared_ptr<TXEffectGroup> TXPreferencesController::_importDictionary(const QVPlistDictionary &dictionary)
{
    addEffectWithDictionary(dictionary);
    const std::shared_ptr<TXEffectGroup> added = library().groups().back();
    if (!_ui)
        return added;
    // Six values go through the controls as a user's change would: the controls' ranges and the
    // transforms' setters decide what is kept.
    const std::pair<QCheckBox *, QString> boxes[] = {{_ui->invertScreen, QStringLiteral("InvertScreen")},
                                                     {_ui->hideStripes, QStringLiteral("Overexposure")},
                                                     {_ui->hdtvLuminance, QStringLiteral("HDTVLuminance")}};
    for (const auto &[box, key] : boxes) {
        const QVPlistValue value = dictionary.value(key);
        box->setChecked(value.type() == QVPlistValue::Type::Bool && value.toBool());
    }
    changeInvert();
    changeHideStripes();
    changeHDTVLuminance();
    _ui->colorFilterHue->setValue(sliderPosition(documentFloat(dictionary, QStringLiteral("ColorFilterHue")), kHueScale));
    changeColorFilterHue();
    _ui->colorFilterVividness->setValue(
        sliderPosition(documentFloat(dictionary, QStringLiteral("ColorFilterVividness")), kLevelScale));
    changeColorFilterVividness();
    _ui->dimLevel->setValue(sliderPosition(documentFloat(dictionary, QStringLiteral("DimLevel")), kLevelScale));
    changeDimLevel();
    return added;
}
