/*
 * Fills the timer pop-ups, time pickers, duration fields and location label from the edited
 * effect, and stores the user's changes back into it. The changes run through the change methods,
 * which fetch the edited group from the owner on the spot and do nothing without one. Showing runs
 * the other way, from showEffectGroup through prepareTimerControlForActivation. The flag _showing
 * joins the two directions: it is set while controls are being filled, so that their change
 * signals are not taken for user input.
 */
#include "Preferences/TXEffectScheduleController.h"

#include "ui_TenebrixPreferencePanel.h"

#include "Effects/TXEffectGroup.h"
#include "Foundation/QVCalendar.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVLocalization.h"
#include "Preferences/TXEffectCellView.h"
#include "Preferences/TXPreferencesController.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace {

// Stored hours and minutes are kept as they come; the picker shows them as a time of day.
QTime timeOfDay(TXTimeOfDay time)
{
    // Hours are reduced before the multiplication, so huge stored values cannot overflow. The sum
    // may still be negative, which the next line lifts into the day: hour 25 and minute -90 give
    // 60 - 90 = -30, then 1410 minutes, shown as 23:30.
    const qint64 minutes = ((time.hour % 24) * 60 + time.minute % 1440) % 1440;
    return QTime(0, 0).addSecs(static_cast<int>((minutes + 1440) % 1440) * 60);
}

bool followsSun(TXTimerKind kind)
{
    return kind == TXTimerKindSunrise || kind == TXTimerKindSunset;
}

} // namespace

TXEffectScheduleController::TXEffectScheduleController(TXPreferencesController &owner, Ui::TenebrixPreferencePanel &ui)
    : _owner(owner)
    , _ui(ui)
{
    // Timer kinds carry their tags; the titles are ours.
    for (QComboBox *popUp : {_ui.activationTimerKindPopUpButton, _ui.deactivationTimerKindPopUpButton}) {
        // The item data is what the change methods read back and what findData looks up when
        // showing, so the order and wording of the items are free to change.
        popUp->addItem(QVLocalizedString("Not Scheduled"), int(TXTimerKindNone));
        popUp->addItem(QVLocalizedString("At a Time"), int(TXTimerKindTime));
        popUp->addItem(QVLocalizedString("At Sunrise"), int(TXTimerKindSunrise));
        popUp->addItem(QVLocalizedString("At Sunset"), int(TXTimerKindSunset));
    }
    for (QTimeEdit *picker : {_ui.activationTimePicker, _ui.deactivationTimePicker})
        picker->setDisplayFormat(TXEffectCellView::shortTimeFormat());

    connect(_ui.chooseLocationButton, &QPushButton::clicked, this, [this] { _owner.chooseLocation(); });
    // Unlike the pickers' timeChanged, activated is emitted for a user's choice and not for
    // setCurrentIndex, so the pop-ups need no check of _showing.
    connect(_ui.activationTimerKindPopUpButton, &QComboBox::activated, this, [this] { changeActivationTimerKind(); });
    connect(_ui.deactivationTimerKindPopUpButton, &QComboBox::activated, this,
            [this] { changeDeactivationTimerKind(); });
    // setTime emits timeChanged as well. Without the check, filling the picker would write the
    // shown time into the group.
    connect(_ui.activationTimePicker, &QTimeEdit::timeChanged, this, [this] {
        if (!_showing)
            changeActivationTime();
    });
    connect(_ui.deactivationTimePicker, &QTimeEdit::timeChanged, this, [this] {
        if (!_showing)
            changeDeactivationTime();
    });
    for (QDoubleSpinBox *field : {_ui.manualActionDurationField, _ui.timerActionDurationField}) {
        // The formatter's suffix: a duration reads as the number, a space and "s".
        field->setSuffix(QStringLiteral(" s"));
        // With keyboard tracking, valueChanged comes while the user types, not just when the field
        // is left.
        field->setKeyboardTracking(true);
        const bool manual = field == _ui.manualActionDurationField;
        connect(field, &QDoubleSpinBox::valueChanged, this, [this, manual](double value) {
            if (_showing)
                return;
            if (manual)
                changeManualActionDuration(value);
            else
                changeTimerActionDuration(value);
        });
        // The spin box reports numbers it accepts; its inner line edit also reports text that is
        // not a number yet, such as an emptied field. textEdited is not emitted for text set by
        // the program, so this path needs no check of _showing.
        connect(field->findChild<QLineEdit *>(), &QLineEdit::textEdited, this,
                [this, manual](const QString &text) { _durationTextEdited(manual, text); });
    }
}

// --- When ----------------------------------------------------------------------------------------

void TXEffectScheduleController::changeActivationTime()
{
    // Under a sun schedule the picker holds a computed time, which must not replace the stored
    // one. The time is therefore taken over for a time schedule alone.
    TXEffectGroup *group = _owner.editedGroup().get();
    if (!group || group->activationTimerKind() != TXTimerKindTime)
        return;
    const QTime time = _ui.activationTimePicker->time();
    group->setActivationTime({time.hour(), time.minute()});
}

void TXEffectScheduleController::changeDeactivationTime()
{
    TXEffectGroup *group = _owner.editedGroup().get();
    if (!group || group->deactivationTimerKind() != TXTimerKindTime)
        return;
    const QTime time = _ui.deactivationTimePicker->time();
    group->setDeactivationTime({time.hour(), time.minute()});
}

void TXEffectScheduleController::changeActivationTimerKind()
{
    TXEffectGroup *group = _owner.editedGroup().get();
    if (!group)
        return;
    // The data is one of the four kinds added in the constructor. The kind is stored before the
    // owner is asked about the location, and the kinds that do not follow the sun never ask.
    const auto kind = static_cast<TXTimerKind>(_ui.activationTimerKindPopUpButton->currentData().toInt());
    group->setActivationTimerKind(kind);
    if (followsSun(kind))
        _owner.requestLocationIfNeeded();
}

void TXEffectScheduleController::changeDeactivationTimerKind()
{
    TXEffectGroup *group = _owner.editedGroup().get();
    if (!group)
        return;
    const auto kind = static_cast<TXTimerKind>(_ui.deactivationTimerKindPopUpButton->currentData().toInt());
    group->setDeactivationTimerKind(kind);
    if (followsSun(kind))
        _owner.requestLocationIfNeeded();
}

// --- Fades ---------------------------------------------------------------------------------------

void TXEffectScheduleController::changeManualActionDuration(double seconds)
{
    if (TXEffectGroup *group = _owner.editedGroup().get())
        group->setManualTransitionDuration(seconds);
}

void TXEffectScheduleController::changeTimerActionDuration(double seconds)
{
    if (TXEffectGroup *group = _owner.editedGroup().get())
        group->setTimerTransitionDuration(seconds);
}

void TXEffectScheduleController::_durationTextEdited(bool manual, const QString &text)
{
    // What is typed counts at once; text that is no number counts as 0.
    QString number = text.trimmed();
    // The line edit hands over the suffix too: "2.5 s" loses its s, then the space left before it,
    // and is read as 2.5. Text without the suffix works as well.
    if (number.endsWith(QLatin1Char('s')))
        number.chop(1);
    bool ok = false;
    // The default locale reads the number, so the decimal sign is the user's own. Words such as
    // "inf" or "nan" can parse successfully; the check for a finite value turns them into 0.
    const double value = QLocale().toDouble(number.trimmed(), &ok);
    const double seconds = ok && std::isfinite(value) ? value : 0.0;
    if (manual)
        changeManualActionDuration(seconds);
    else
        changeTimerActionDuration(seconds);
}

// --- Showing the effect --------------------------------------------------------------------------

void TXEffectScheduleController::showEffectGroup(const TXEffectGroup &group)
{
    // Stays set until the last field is filled, as setValue and setTime emit the signals a user's
    // change would. The timer controls read the owner's edited group while the durations come from
    // the argument, so both must be the same effect.
    _showing = true;
    prepareTimerControlForActivation(true);
    prepareTimerControlForActivation(false);

    TXSunriseSunsetCalculator &calculator = TXSunriseSunsetCalculator::sharedCalculator();
    if (calculator.unknownPosition()) {
        _ui.locationLabel->setText(QVLocalizedString("Unknown"));
    } else {
        const QLocale locale;
        _ui.locationLabel->setText(QStringLiteral("%1° %2°").arg(locale.toString(calculator.latitude(), 'f', 3),
                                                                  locale.toString(calculator.longitude(), 'f', 3)));
    }

    // A duration field being typed in is left alone.
    if (!_ui.manualActionDurationField->hasFocus())
        _ui.manualActionDurationField->setValue(group.manualTransitionDuration());
    if (!_ui.timerActionDurationField->hasFocus())
        _ui.timerActionDurationField->setValue(group.timerTransitionDuration());
    _showing = false;
}

// Needs an edited group, which is dereferenced without a check. Every path sets the pop-up; the
// picker is hidden for no schedule, editable for a time, and disabled for sunrise or sunset.
void TXEffectScheduleController::prepareTimerControlForActivation(bool activation)
{
    const TXEffectGroup &group = *_owner.editedGroup();
    QComboBox *popUp = activation ? _ui.activationTimerKindPopUpButton : _ui.deactivationTimerKindPopUpButton;
    QTimeEdit *picker = activation ? _ui.activationTimePicker : _ui.deactivationTimePicker;
    const TXTimerKind kind = activation ? group.activationTimerKind() : group.deactivationTimerKind();
    // The method also runs inside showEffectGroup. Restoring the earlier value instead of clearing
    // the flag keeps the guard up for the fields filled after it; the early return below has to
    // restore it too.
    const bool wasShowing = _showing;
    _showing = true;
    popUp->setCurrentIndex(popUp->findData(int(kind)));
    picker->setVisible(kind != TXTimerKindNone);
    if (kind == TXTimerKindTime) {
        picker->setEnabled(true);
        // Qt shows the special text in place of the value whenever the picker stands at its
        // minimum. Left over from a sun schedule, it would hide a time set to that minimum,
        // usually 00:00.
        picker->setSpecialValueText(QString());
        picker->setTime(timeOfDay(activation ? group.activationTime() : group.deactivationTime()));
    } else if (kind != TXTimerKindNone) {
        // The sun decides: the picker only tells when that is next.
        picker->setEnabled(false);
        const QVDate now = QVClock::shared().now();
        // Without a place the sun's times would be those of 0°, 0°: none is shown.
        if (TXSunriseSunsetCalculator::sharedCalculator().unknownPosition()) {
            picker->setSpecialValueText(QVLocalizedString("Choose a location…"));
            // The special text appears at the minimum alone, so the picker has to be moved there
            // for the hint to be seen.
            picker->setTime(picker->minimumTime());
            _showing = wasShowing;
            return;
        }
        const QVOptionalDate date =
            activation ? group.upcommingActivationDateAfterDate(now) : group.upcommingDeactivationDateAfterDate(now);
        if (date) {
            picker->setSpecialValueText(QString());
            // The date is a point in time; it is converted to the calendar's time zone before its
            // time of day is taken.
            picker->setTime(QVQDateTimeFromDate(*date).toTimeZone(QVCalendar::timeZone()).time());
        } else {
            // No coming date was found: a dash stands in for the time, again by way of the
            // minimum.
            picker->setSpecialValueText(QStringLiteral("\u2014"));
            picker->setTime(picker->minimumTime());
        }
    }
    _showing = wasShowing;
}
