#pragma once

#include "Foundation/QVClock.h"

#include <QObject>
#include <QPointer>

#include <optional>

class TXHotKeyPreferencesController;
class TXPreferencesController;
class TXUpdatePreferencesController;
namespace Ui {
class TenebrixPreferencePanel;
}

// The global options below the effects: effects on and off, activation at launch, continuous
// application, the screen saver, colour profiles, presence in the tray or the taskbar, launch at
// login, the hot-key overlay, and the sheets of the adjustment hot keys and of software updates.
// They write settings; every settings change comes back through updateUserDefaults. Made with
// the window, owned by its controller.
class TXGlobalOptionsController : public QObject
{
public:
    TXGlobalOptionsController(TXPreferencesController &owner, Ui::TenebrixPreferencePanel &ui);
    ~TXGlobalOptionsController() override;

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

    void updateUserDefaults();

private:
    TXPreferencesController &_owner;
    Ui::TenebrixPreferencePanel &_ui;
    std::optional<bool> _statusImageActive;
    qint64 _statusImagePalette = 0;
    QVClock::TimerId _colorProfileTimer = 0;
    QPointer<TXHotKeyPreferencesController> _hotKeySheet;
    QPointer<TXUpdatePreferencesController> _updateSheet;
};
