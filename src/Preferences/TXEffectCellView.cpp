/*
 * Shows one effect group as a list row and passes clicks and renames on to the model. Changes come
 * in as notifications from the group, the screen manager and the sunrise calculator, and they all
 * end in effectStateDidChange, which rebuilds the whole row and emits rowDidChange. A click goes
 * to the screen manager first, and the row is then redrawn from the manager's state. Renaming is a
 * mode held in _editingName: editEffectName enters it, endEditingName leaves it, and refreshes
 * leave the name field alone in between. A group must be set before the row is refreshed.
 */
#include "Preferences/TXEffectCellView.h"

#include "ui_EffectCell.h"

#include "Effects/TXEffectGroup.h"
#include "Foundation/QVAssert.h"
#include "Foundation/QVCalendar.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "HotKeys/GKHotKey.h"
#include "HotKeys/GKStringForKeyCode.h"
#include "Screens/TXScreenManager.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>

namespace {

constexpr const char *kEffectCellViewAssertFile = "Preferences/TXEffectCellView";

// The order of the cases matters: no timer gives a dash, and a sun-based timer without a known
// place asks for one before any date is looked at. A date is then shown as a time of day in the
// calendar's time zone, such as "21:30". A sunset timer without a date, as can happen near the
// poles, reads "No Sunset".
QString scheduleText(TXTimerKind kind, QVOptionalDate date)
{
    if (kind == TXTimerKindNone)
        return QStringLiteral("\u2014");
    // Without a place the sun's times would be those of 0°, 0°.
    if (kind != TXTimerKindTime && TXSunriseSunsetCalculator::sharedCalculator().unknownPosition())
        return QVLocalizedString("Choose a location…");
    if (date)
        return QLocale().toString(QVQDateTimeFromDate(*date).toTimeZone(QVCalendar::timeZone()).time(),
                                  TXEffectCellView::shortTimeFormat());
    return kind == TXTimerKindSunrise ? QVLocalizedString("No Sunrise") : QVLocalizedString("No Sunset");
}

} // namespace

TXEffectCellView::TXEffectCellView(QWidget *parent)
    : QWidget(parent)
    , _ui(std::make_unique<Ui::EffectCell>())
{
    _ui->setupUi(this);
    QFont name = _ui->nameField->font();
    name.setBold(true);
    _ui->nameField->setFont(name);
    for (QLabel *label : {_ui->effectDescriptionLabel, _ui->activationDescriptionLabel, _ui->screensDescriptionLabel}) {
        QFont small = label->font();
        // A 10 point font becomes 9 point. The labels also let mouse clicks through, so that a
        // click on them reaches the list underneath.
        small.setPointSizeF(small.pointSizeF() * 0.9);
        label->setFont(small);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    _setNameEditable(false);
    _ui->nameField->installEventFilter(this);
    // The clicked signal comes only from the user. The toggled signal would also fire when
    // effectStateDidChange sets the box, and each refresh could switch the effect.
    connect(_ui->activationButton, &QCheckBox::clicked, this, [this] { activateEffect(); });
    connect(_ui->nameField, &QLineEdit::editingFinished, this, [this] {
        // The field reports the end of editing on Return and on loss of focus, and endEditingName
        // itself takes the focus away. The flag keeps that second report from doing anything.
        if (_editingName)
            endEditingName();
    });
    QVNotificationCenter::defaultCenter().addObserver(this, TXScreenManagerEffectStateDidChange, nullptr,
                                                      [this](const QVNotification &) {
                                                          // The row observes from its construction on,
                                                          // possibly before it has a group, and
                                                          // effectStateDidChange asserts that there is one.
                                                          if (_effectGroup)
                                                              effectStateDidChange();
                                                      });
    // The sun's times move with the place they are computed for.
    QVNotificationCenter::defaultCenter().addObserver(this, TXSunriseSunsetCalculator::LocationChangedNotification,
                                                      nullptr, [this](const QVNotification &) {
                                                          if (_effectGroup)
                                                              effectStateDidChange();
                                                      });
}

TXEffectCellView::~TXEffectCellView()
{
    // The observers' callbacks capture this and must not outlive the row.
    QVNotificationCenter::defaultCenter().removeObserver(this);
}

QCheckBox *TXEffectCellView::activationButton() const { return _ui->activationButton; }
QLineEdit *TXEffectCellView::nameField() const { return _ui->nameField; }
QLabel *TXEffectCellView::effectDescriptionLabel() const { return _ui->effectDescriptionLabel; }
QLabel *TXEffectCellView::activationDescriptionLabel() const { return _ui->activationDescriptionLabel; }
QLabel *TXEffectCellView::screensDescriptionLabel() const { return _ui->screensDescriptionLabel; }

void TXEffectCellView::setEffectGroup(const std::shared_ptr<TXEffectGroup> &group)
{
    QVNotificationCenter &center = QVNotificationCenter::defaultCenter();
    // The old observer is removed while _effectGroup still points to the old group, because that
    // pointer identifies the registration. Setting the same group again therefore leaves one
    // observer, not two.
    if (_effectGroup)
        center.removeObserver(this, TXEffectGroupDidChangeNotification, _effectGroup.get());
    _effectGroup = group;
    if (_effectGroup) {
        center.addObserver(this, TXEffectGroupDidChangeNotification, _effectGroup.get(),
                           [this](const QVNotification &) { effectStateDidChange(); });
    }
    effectStateDidChange();
}

void TXEffectCellView::activateEffect()
{
    if (!_effectGroup)
        return;
    // The check box must show the manager's answer, not the click.
    const std::shared_ptr<TXEffectGroup> group = _effectGroup;
    // The local shared pointer keeps the group alive through the call, even if a notification sent
    // during it gives the row another group.
    TXScreenManager::sharedScreenManager().toggleEffectGroup(group, TXTransitionManual, QVClock::shared().now());
    effectStateDidChange();
}

QString TXEffectCellView::effectDescription(const TXEffectGroup &group)
{
    // Only selected effects are named, in the group's own order and separated by the localized
    // comma; with none selected the text is "No Effect".
    QStringList parts;
    for (const TXEffect *effect : group.orderedEffects()) {
        if (effect->isSelected())
            parts.append(effect->localizedShortDescription());
    }
    return parts.isEmpty() ? QVLocalizedString("No Effect") : parts.join(QVLocalizedString(", "));
}

QString TXEffectCellView::activationDescription(const TXEffectGroup &group)
{
    QStringList parts;
    // Only the low 16 bits of the key code are passed on, so 0x10024 is looked up as 0x24. The
    // modifiers are passed separately.
    if (const std::shared_ptr<GKHotKey> hotKey = group.hotKey())
        parts.append(GKStringForKeyCode(hotKey->keyCode() & 0xffff, hotKey->modifierFlags()));
    else
        parts.append(QVLocalizedString("No Hot Key"));
    const TXTimerKind activation = group.activationTimerKind();
    const TXTimerKind deactivation = group.deactivationTimerKind();
    // The two times appear together or not at all, so their position tells which is which. With no
    // hot key, activation at 21:30 and no deactivation, the line reads "No Hot Key  21:30  —".
    if (activation != TXTimerKindNone || deactivation != TXTimerKindNone) {
        // One reading of the clock serves both dates, so they are the next ones after the same
        // moment.
        const QVDate now = QVClock::shared().now();
        parts.append(scheduleText(activation, activation == TXTimerKindNone
                                                  ? QVOptionalDate()
                                                  : group.upcommingActivationDateAfterDate(now)));
        parts.append(scheduleText(deactivation, deactivation == TXTimerKindNone
                                                    ? QVOptionalDate()
                                                    : group.upcommingDeactivationDateAfterDate(now)));
    }
    return parts.join(QStringLiteral("  "));
}

QString TXEffectCellView::shortTimeFormat()
{
    // Some locales' short format carries seconds, which a schedule never has.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Matches the separator with one or two "s" behind it: "HH:mm:ss" becomes "HH:mm" and "h:mm:ss
    // AP" becomes "h:mm AP". The expression is compiled once and reused.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    return format.trimmed();
}

QString TXEffectCellView::screensDescription(const TXEffectGroup &group)
{
    const std::vector<std::uint32_t> screens = group.affectedScreenIDs();
    // An empty list stands for all screens. There are then no others to clear, so that setting is
    // not mentioned.
    if (screens.empty())
        return QVLocalizedString("All Screens");
    QStringList parts{TXScreenSetDescription(screens)};
    if (group.clearEffectOnOtherScreens())
        parts.append(QVLocalizedString("Clear Others"));
    return parts.join(QVLocalizedString(", "));
}

void TXEffectCellView::effectStateDidChange()
{
    QV_ASSERT(_effectGroup, kEffectCellViewAssertFile);
    // A name being typed is left alone.
    if (!_editingName) {
        _ui->nameField->setText(_effectGroup->name());
        // Setting the text puts the cursor at its end; moving it back shows the beginning of a
        // name too long for the field.
        _ui->nameField->setCursorPosition(0);
    }
    const int state = TXScreenManager::sharedScreenManager().combinedStateForEffectGroup(*_effectGroup);
    // The third state is allowed only while the manager reports -1, a mixed state. With 0 or 1 the
    // box has two states, so a click cannot land on the partial one.
    _ui->activationButton->setTristate(state == -1);
    _ui->activationButton->setCheckState(state == 1 ? Qt::Checked : state == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
    _ui->activationButton->setAccessibleName(QVLocalizedString("Effect on: %@").replace(QStringLiteral("%@"),
                                                                                         _effectGroup->name()));
    _ui->effectDescriptionLabel->setText(effectDescription(*_effectGroup));
    _ui->activationDescriptionLabel->setText(activationDescription(*_effectGroup));
    _ui->screensDescriptionLabel->setText(screensDescription(*_effectGroup));
    // Sent last, so receivers see the finished row.
    emit rowDidChange();
}

void TXEffectCellView::_setNameEditable(bool editable)
{
    QLineEdit *field = _ui->nameField;
    field->setReadOnly(!editable);
    field->setFrame(editable);
    field->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    // Outside renaming the name is a caption: clicks go through to the list, which selects the row.
    field->setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
    field->setAutoFillBackground(editable);
    QPalette palette = field->palette();
    // The base brush is transparent for a caption, so the row's background shows through, and
    // comes from the application's palette while editing.
    palette.setBrush(QPalette::Base, editable ? QApplication::palette(field).base() : QBrush(Qt::transparent));
    field->setPalette(palette);
}

void TXEffectCellView::editEffectName()
{
    // Set first, so that a notification arriving from here on does not overwrite the text being
    // typed.
    _editingName = true;
    _setNameEditable(true);
    _ui->nameField->setFocus(Qt::OtherFocusReason);
    _ui->nameField->selectAll();
}

void TXEffectCellView::endEditingName()
{
    if (!_editingName)
        return;
    // Cleared before the name is set, so that the change notification from the group may refresh
    // the field again, and a further call returns early.
    _editingName = false;
    const QString text = _ui->nameField->text();
    // An empty or unchanged text is not stored; the field goes back to the current name instead.
    if (_effectGroup && !text.isEmpty() && text != _effectGroup->name())
        _effectGroup->setName(text);
    else if (_effectGroup)
        _ui->nameField->setText(_effectGroup->name());
    // Read before the field is made read-only and loses its focus. If the user ended the renaming
    // by clicking elsewhere, this is false and the focus stays where they put it.
    const bool hadFocus = _ui->nameField->hasFocus();
    _setNameEditable(false);
    _ui->nameField->clearFocus();
    // The keyboard goes back to the list, on this row.
    if (hadFocus)
        if (QWidget *list = parentWidget() ? parentWidget()->parentWidget() : nullptr)
            list->setFocus(Qt::OtherFocusReason);
}

bool TXEffectCellView::eventFilter(QObject *watched, QEvent *event)
{
    // Escape while renaming keeps the old name.
    if (watched == _ui->nameField && _editingName && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // With the old name back in the field, endEditingName finds nothing to store and only
        // leaves the editing mode.
        if (_effectGroup)
            _ui->nameField->setText(_effectGroup->name());
        endEditingName();
        // The key is used up here, so it does not travel on to a surrounding dialog, which would
        // close on Escape.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
