#pragma once

#include "Foundation/QVPlistValue.h"
#include "Preferences/QVWebStoreUpdateManager.h"
#include "Preferences/TXPreferencesWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QMenu;
class QMessageBox;
class TXEffectCellView;
class TXEffectDocumentController;
class TXEffectEditorController;
class TXEffectGroup;
class TXEffectListController;
class TXEffectListMenuManager;
class TXGlobalOptionsController;
class TXHotKeyPreferencesController;
class TXLocationService;
class TXLocationSheetController;
class TXSunLocationController;
namespace Ui {
class TenebrixPreferencePanel;
}

// Runs the preferences window: the effect list, the editing area of the chosen effect and the
// global options. Every control writes straight into the edited effect or the settings, and the
// window follows the notifications those changes cause; there is no apply step. Main thread only.
//
// This controller loads the window, wires its parts to each other and to the notifications,
// builds the menu bar and decides whether the window may close. Its parts do the rest: the effect
// list (TXEffectListController), the editor of the chosen effect (TXEffectEditorController, with
// TXEffectScheduleController), the global options (TXGlobalOptionsController), effect documents
// (TXEffectDocumentController) and the location for the sun schedules (TXSunLocationController).
// The operations below are the window's as the application and the menus see them.
class TXPreferencesController : public QObject
{
    Q_OBJECT
public:
    // What the window asks of the application.
    struct Shell
    {
        std::function<void()> toggleGlobalEffect;
        std::function<void()> quit;
        // A desktop notification, for news while the window is not shown.
        std::function<void(const QString &summary, const QString &body)> notify;
    };

    explicit TXPreferencesController(Shell shell = {}, QObject *parent = nullptr);
    ~TXPreferencesController() override;

    // The window is made on first use.
    bool isWindowLoaded() const { return _window != nullptr; }
    TXPreferencesWindow *window();
    void showWindow();
    bool windowShouldClose();
    Ui::TenebrixPreferencePanel *ui() const { return _ui.get(); }

    // The window's parts: the list, the editor and the options exist once the window is loaded.
    TXEffectListController *effectList() const { return _effectList.get(); }
    TXEffectEditorController *effectEditor() const { return _effectEditor.get(); }
    TXGlobalOptionsController *globalOptions() const { return _globalOptions.get(); }
    TXEffectDocumentController *effectDocuments() const { return _documents.get(); }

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
    TXUpdatePreferencesController *updatePreferences() const;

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
    // A transform switched by hand asks again before the window closes with none anywhere.
    void setNoEffectComfirmed(bool confirmed) { _noEffectComfirmed = confirmed; }
    std::shared_ptr<TXEffectGroup> editedGroup() const { return _editedGroup; }

    // Refreshing.
    void updateUserDefaults();
    void updateForEffectGroup(const std::shared_ptr<TXEffectGroup> &group);
    void effectGroupDidChange();
    void prepareTimerControlForActivation(bool activation);
    bool validateMenuItem(QAction *item);

    // For the parts: an effect just added to the library becomes the edited one (its row is
    // chosen where the window is loaded); an effect switched on by hand also switches effects on.
    void showAddedEffect(const std::shared_ptr<TXEffectGroup> &group);
    void switchEffectGroupOn(const std::shared_ptr<TXEffectGroup> &group);
    // A warning on the window, window-modal (application-modal before it was loaded).
    void showAlert(const QString &message, const QString &informative);
    // News the user did not ask for: on the window while it is shown, else as a notification.
    void tellUser(const QString &summary, const QString &body);

    // Where the sun schedules are computed for: asked of the location service once, unasked,
    // when an effect follows the sun and the position is only guessed; the picker on request.
    void requestLocationIfNeeded();
    void requestLocalizationServices();
    void chooseLocation();
    TXLocationService *locationService() const;
    TXLocationSheetController *locationSheet() const;

    // The window's menu bar: what the application's main menu holds.
    QAction *activateItem() const { return _activateItem; }
    void setActivateItemTitle(bool active);

private:
    void windowDidLoad();
    void _buildMenus();
    // The parts that need the window, which these load first.
    TXEffectListController &_list();
    TXEffectEditorController &_editor();
    TXGlobalOptionsController &_options();

    Shell _shell;
    std::unique_ptr<Ui::TenebrixPreferencePanel> _ui;
    QPointer<TXPreferencesWindow> _window;
    std::unique_ptr<TXEffectListController> _effectList;
    std::unique_ptr<TXEffectEditorController> _effectEditor;
    std::unique_ptr<TXGlobalOptionsController> _globalOptions;
    std::unique_ptr<TXEffectDocumentController> _documents;
    std::unique_ptr<TXSunLocationController> _location;
    std::unique_ptr<TXEffectListMenuManager> _mainMenuEffectList;
    std::shared_ptr<TXEffectGroup> _editedGroup;
    bool _noEffectComfirmed = true;
    QPointer<QMessageBox> _alert;

    QAction *_activateItem = nullptr;
    QAction *_effectListSeparator = nullptr;
    QList<QAction *> _listActions;  // the effect-list operations of the menu bar
    QMenu *_effectsMenu = nullptr;
};
