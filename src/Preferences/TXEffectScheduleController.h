#pragma once

#include <QObject>

class QString;
class TXEffectGroup;
class TXPreferencesController;
namespace Ui {
class TenebrixPreferencePanel;
}

// The schedule part of the effect editor: when the edited effect switches on and off (not at
// all, at a time, at sunrise or sunset), where the sun is reckoned from, and how long its fades
// take by hand and by schedule. Owned by the effect editor.
class TXEffectScheduleController : public QObject
{
public:
    TXEffectScheduleController(TXPreferencesController &owner, Ui::TenebrixPreferencePanel &ui);

    void changeActivationTime();
    void changeDeactivationTime();
    void changeActivationTimerKind();
    void changeDeactivationTimerKind();
    void changeManualActionDuration(double seconds);
    void changeTimerActionDuration(double seconds);

    void showEffectGroup(const TXEffectGroup &group);
    // A time of day for a time schedule; for a sun schedule, when the sun next decides.
    void prepareTimerControlForActivation(bool activation);

private:
    void _durationTextEdited(bool manual, const QString &text);

    TXPreferencesController &_owner;
    Ui::TenebrixPreferencePanel &_ui;
    bool _showing = false;  // the controls' own signals must not store back what is being shown
};
