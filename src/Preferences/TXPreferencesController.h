#pragma once

#include "Foundation/QVClock.h"
#include "Foundation/QVPlistValue.h"
#include "Preferences/QVWebStoreUpdateManager.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFileDialog;
class QMenu;
class QMessageBox;
class TXEffectCellView;
class TXEffectGroup;
class TXEffectListMenuManager;
class TXHotKeyPreferencesController;
class TXLocationService;
class TXLocationSheetController;
class TXPreferencesController;
class TXScreenOptionMenuManager;
namespace Ui {
class TenebrixPreferencePanel;
}

// The preferences window: asks its controller before it closes.
class TXPreferencesWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit TXPreferencesWindow(TXPreferencesController *controller);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TXPreferencesController *_controller;
};

// Runs the preferences window: the effect list, the editing area of the chosen effect and the
// global options. Every control writes straight into the edited effect or the settings, and the
// window follows the notifications those changes cause; there is no apply step. Main thread only.
class TXPreferencesController : public QObject
{
    Q_OBJECT
public:
    // What the window asks of the application.
    struct Shell
    {
        std::function<void()> toggleGlobalEffect;
        std::function<void()> quit;
    };

    explicit TXPreferencesController(Shell shell = {}, QObject *parent = nullptr);
    ~TXPreferencesController() override;

    // The window is made on first use.
    bool isWindowLoaded() const { return _window != nullptr; }
    TXPreferencesWindow *window();
    void showWindow();
    bool windowShouldClose();
    Ui::TenebrixPreferencePanel *ui() const { return _ui.get(); }

    // Global options.
    void changeEffectIsActive();
    void changeActivateAtLaunch();
    void changeContinouslyApply();
    void changeDeactivateForScreenSaver();
    void changeApplyToColorProfile();
    void doneApplyingColorProfile();
    void changeShowStatusItem(QObject *sender);
    void openAtLoginDidChange();
    void setupHotKeys();
    TXHotKeyPreferencesController *hotKeyPreferences() const;
    void setupAutomaticUpdates();
    TXUpdatePreferencesController *updatePreferences() const { return _updateSheet; }

    // The edited effect.
    void changeInvert();
    void changeHideStripes();
    void changeHDTVLuminance();
    void changeDim();
    void changeColorFilter();
    void changeDimLevel();
    void changeColorFilterHue();
    void changeColorFilterVividness();
    void changeClearEffectOnOtherScreens();
    void changeHotKey();
    void removeHotKey();
    void changeActivationTime();
    void changeDeactivationTime();
    void changeActivationTimerKind();
    void changeDeactivationTimerKind();
    void changeManualActionDuration(double seconds);
    void changeTimerActionDuration(double seconds);

    // The effect list.
    void addEffect();
    void duplicateEffect();
    void removeEffect();
    void renameEffect();
    void activateSelectedEffectGroup();
    void deactivateSelectedEffectGroup();
    void addEffectWithDictionary(const QVPlistDictionary &dictionary);
    int clickedOrSelectedIndex() const;
    std::shared_ptr<TXEffectGroup> clickedOrSelectedEffectGroup() const;
    TXEffectCellView *rowView(int row) const;
    int rowCount() const;
    // The context menu of a row (-1: none), as it would open there.
    QMenu *contextMenuForRow(int row);

    // Effect documents.
    void saveEffect();
    void savePanelDidEnd(QFileDialog *panel, int returnCode);
    void restoreEffect();
    void openPanelDidEnd(QFileDialog *panel, int returnCode);
    // Imports the document; false, with the reason, when it is not an effect document.
    bool openEffectFile(const QString &path, QString *error = nullptr);
    // The same from a document's contents; the new effect, or none with the reason.
    std::shared_ptr<TXEffectGroup> openEffectData(const QByteArray &data, QString *error = nullptr);
    QFileDialog *openPanel() const;
    QMessageBox *alert() const;

    bool noEffectComfirmed() const { return _noEffectComfirmed; }
    std::shared_ptr<TXEffectGroup> editedGroup() const { return _editedGroup; }

    // Refreshing.
    void updateUserDefaults();
    void updateForEffectGroup(const std::shared_ptr<TXEffectGroup> &group);
    void effectGroupDidChange();
    void prepareTimerControlForActivation(bool activation);
    bool validateMenuItem(QAction *item);

    // Where the sun schedules are computed for: asked of the location service once, unasked,
    // when an effect follows the sun and the position is only guessed; the picker on request.
    void requestLocationIfNeeded();
    void requestLocalizationServices();
    void chooseLocation();
    TXLocationService *locationService() const { return _locationManager.get(); }
    TXLocationSheetController *locationSheet() const { return _locationSheet.get(); }

    // The window's menu bar: what the application's main menu holds.
    QAction *activateItem() const { return _activateItem; }
    QAction *preferenceMenuItem() const { return _preferenceMenuItem; }
    void setActivateItemTitle(bool active);

private:
    void windowDidLoad();
    void _buildMenus();
    void _insertRow(int row, const std::shared_ptr<TXEffectGroup> &group);
    void _selectRow(int row);
    void tableViewSelectionDidChange();
    void _setTransformSelected(int which, bool selected);
    void _durationTextEdited(bool manual, const QString &text);
    void _showAlert(const QString &message, const QString &informative);
    void _fillContextMenu(QMenu *menu);
    std::shared_ptr<TXEffectGroup> _importDictionary(const QVPlistDictionary &dictionary);

    Shell _shell;
    std::unique_ptr<Ui::TenebrixPreferencePanel> _ui;
    QPointer<TXPreferencesWindow> _window;
    std::unique_ptr<TXScreenOptionMenuManager> _screensMenuManager;
    std::unique_ptr<TXEffectListMenuManager> _mainMenuEffectList;
    std::shared_ptr<TXEffectGroup> _editedGroup;
    bool _noEffectComfirmed = true;
    std::optional<bool> _statusImageActive;
    qint64 _statusImagePalette = 0;
    bool _selecting = false;
    int _clickedRow = -1;
    QVClock::TimerId _colorProfileTimer = 0;
    QPointer<TXHotKeyPreferencesController> _hotKeySheet;
    QPointer<TXUpdatePreferencesController> _updateSheet;
    QPointer<QFileDialog> _panel;
    QPointer<QMessageBox> _alert;
    std::shared_ptr<TXEffectGroup> _groupToSave;
    class LocationDelegate;
    std::unique_ptr<LocationDelegate> _locationDelegate;
    std::unique_ptr<TXLocationService> _locationManager;
    struct DeleteLater
    {
        void operator()(QObject *object) const;
    };
    std::unique_ptr<TXLocationSheetController, DeleteLater> _locationSheet;
    bool _didRequestLocationImplicityOnce = false;

    QAction *_activateItem = nullptr;
    QAction *_effectListSeparator = nullptr;
    QAction *_preferenceMenuItem = nullptr;
    QList<QAction *> _listActions;  // the effect-list operations of the menu bar
    QMenu *_effectsMenu = nullptr;
};
