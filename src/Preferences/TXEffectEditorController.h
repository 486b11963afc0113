#pragma once

#include "Foundation/QVPlistValue.h"

#include <QObject>

#include <memory>

class TXEffectGroup;
class TXEffectScheduleController;
class TXPreferencesController;
class TXScreenOptionMenuManager;
namespace Ui {
class TenebrixPreferencePanel;
}

// The editing area of the preferences window: every control of the edited effect (its five
// transforms, its displays, its hot key, and through its schedule part when it switches and how
// it fades) and the curve preview. Controls write straight into the effect; the effect's change
// notification brings them back here. Made with the window, owned by its controller.
class TXEffectEditorController : public QObject
{
public:
    TXEffectEditorController(TXPreferencesController &owner, Ui::TenebrixPreferencePanel &ui);
    ~TXEffectEditorController() override;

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
    TXEffectScheduleController &schedule() const { return *_schedule; }

    // Shows the edited effect, or the hint to choose one.
    void effectGroupDidChange();
    // An imported document's transforms go through the controls into the edited effect, as a
    // user's change would: the controls' ranges and the transforms' setters decide what is kept.
    void takeDocumentValues(const QVPlistDictionary &dictionary);

private:
    void _setTransformSelected(int which, bool selected);
    // Why a recorded combination was not taken, under the field; empty hides it.
    void _showHotKeyMessage(const QString &message);

    TXPreferencesController &_owner;
    Ui::TenebrixPreferencePanel &_ui;
    std::unique_ptr<TXScreenOptionMenuManager> _screensMenuManager;
    std::unique_ptr<TXEffectScheduleController> _schedule;
    const TXEffectGroup *_hotKeyMessageGroup = nullptr;  // the effect the message is about
    bool _showing = false;  // the controls' own signals must not store back what is being shown
};
