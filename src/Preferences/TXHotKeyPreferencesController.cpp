/*
 * Edits ten hot keys that are stored in the user defaults as pairs of integers, a key code and
 * modifier flags under one base name. A table of rows ties each recorder field and its clear
 * button to that base name, so the control alone is enough to find the setting it changes. A
 * recorded combination is first checked against the effects' hot keys and the other adjustments,
 * then stored or put back. The fields are filled from the stored settings, so edits made here and
 * changes made elsewhere take the same path to the screen.
 */
#include "Preferences/TXHotKeyPreferencesController.h"

#include "ui_TXHotKeyPreferences.h"

#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Foundation/QVUserDefaults.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "HotKeys/GKHotKey.h"
#include "Menus/TXAccessibleNames.h"
#include "HotKeys/GKStringForKeyCode.h"
#include "Preferences/GKHotKeyTextField.h"

#include <QPushButton>

TXHotKeyPreferencesController::TXHotKeyPreferencesController(QWidget *parent)
    : QDialog(parent)
    , _ui(std::make_unique<Ui::TXHotKeyPreferences>())
{
    _ui->setupUi(this);
    TXNameControlsAfterLabels(this);
    setWindowTitle(QVLocalizedString("Hot Keys"));
    // The rows use the same base names, in the same order, as adjustments(). hotKeyUse compares
    // these names to leave out the row being edited, so a name changed in only one list would make
    // a key conflict with itself.
    _rows = {
        {_ui->dimDarkerHotKeyField, _ui->dimDarkerClearButton, QStringLiteral("TXDimDarkerHotKey")},
        {_ui->dimBrighterHotKeyField, _ui->dimBrighterClearButton, QStringLiteral("TXDimBrighterHotKey")},
        {_ui->tintLessVividHotKeyField, _ui->tintLessVividClearButton, QStringLiteral("TXTintLessVividHotKey")},
        {_ui->tintMoreVividHotKeyField, _ui->tintMoreVividClearButton, QStringLiteral("TXTintMoreVividHotKey")},
        {_ui->tintShiftLeftHotKeyField, _ui->tintShiftLeftClearButton, QStringLiteral("TXTintShiftLeftHotKey")},
        {_ui->tintShiftRightHotKeyField, _ui->tintShiftRightClearButton, QStringLiteral("TXTintShiftRightHotKey")},
        {_ui->toggleInvertHotKeyField, _ui->toggleInvertClearButton, QStringLiteral("TXToggleInvertHotKey")},
        {_ui->toggleOverexposureHotKeyField, _ui->toggleOverexposureClearButton,
         QStringLiteral("TXToggleOverexposureHotKey")},
        {_ui->toggleHDTVLuminanceHotKeyField, _ui->toggleHDTVLuminanceClearButton,
         QStringLiteral("TXToggleHDTVLuminanceHotKey")},
        {_ui->cycleActiveEffectsHotKeyField, _ui->cycleActiveEffectsClearButton,
         QStringLiteral("TXCycleActiveEffectsHotKey")},
    };
    for (const Row &row : _rows) {
        connect(row.field, &GKHotKeyTextField::editingEnded, this, [this, field = row.field] { changeHotKey(field); });
        connect(row.clear, &QToolButton::clicked, this, [this, clear = row.clear] { removeHotKey(clear); });
    }
    // Qt gives a Close button the reject role, so its click arrives as rejected, although
    // doneDismiss ends the dialog with accept().
    connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, [this] { doneDismiss(); });
    if (QPushButton *close = _ui->buttonBox->button(QDialogButtonBox::Close)) {
        close->setText(QVLocalizedString("Done"));
        close->setDefault(true);
    }
    _ui->messageLabel->hide();
    _updateForDefaults();
    QVNotificationCenter::defaultCenter().addObserver(this, QVUserDefaults::DidChangeNotification, nullptr,
                                                      [this](const QVNotification &) { _updateForDefaults(); });
    // No recorder starts listening when the sheet opens.
    setFocus(Qt::OtherFocusReason);
}

TXHotKeyPreferencesController::~TXHotKeyPreferencesController()
{
    // The registered lambda captures this, so it must be gone before the dialog is, or the next
    // settings change would call into a destroyed object.
    QVNotificationCenter::defaultCenter().removeObserver(this);
}

GKHotKeyTextField *TXHotKeyPreferencesController::field(int row) const
{
    // at() throws std::out_of_range for a bad row. A negative one is caught too, because -1
    // becomes a huge size_t.
    return _rows.at(static_cast<size_t>(row)).field;
}

QToolButton *TXHotKeyPreferencesController::clearButton(int row) const
{
    return _rows.at(static_cast<size_t>(row)).clear;
}

QString TXHotKeyPreferencesController::_hotKeyUserDefaultsKeyForControl(const QObject *control) const
{
    for (const Row &row : _rows) {
        if (row.field == control || row.clear == control)
            return row.baseName;
    }
    // changeHotKey and removeHotKey take the empty name as "not one of our controls" and do
    // nothing.
    return {};
}

std::shared_ptr<GKHotKey> TXHotKeyPreferencesController::hotKeyForDefaultKey(const QString &baseName)
{
    QVUserDefaults &defaults = QVUserDefaults::standardUserDefaults();
    // Only the low 16 bits count as the key code: a stored 0x1002C reads as 0x2C.
    const auto code = static_cast<std::uint16_t>(defaults.integerForKey(baseName + QStringLiteral("Code")) & 0xffff);
    const auto flags = static_cast<std::uint64_t>(defaults.integerForKey(baseName + QStringLiteral("Modififers")));
    // Both values must be zero to mean "no hot key". Code 0 with a modifier set is a real
    // combination, so testing the code alone would lose it.
    if (code == 0 && flags == 0)
        return nullptr;
    return GKHotKey::hotKeyWithKeyCode(code, flags);
}

void TXHotKeyPreferencesController::_setHotKey(const std::shared_ptr<GKHotKey> &hotKey, const QString &baseName)
{
    QVUserDefaults &defaults = QVUserDefaults::standardUserDefaults();
    // The same rule as in hotKeyForDefaultKey, applied after masking: a code of 0x10000 without
    // flags masks to 0 and is removed, not stored as a pair that would read back as nothing.
    if (hotKey && ((hotKey->keyCode() & 0xffff) != 0 || hotKey->modifierFlags() != 0)) {
        defaults.setInteger(baseName + QStringLiteral("Code"), hotKey->keyCode() & 0xffff);
        // The flags go through a signed 64-bit value and are cast back on reading, so all their
        // bits survive. The key suffixes must stay spelled as hotKeyForDefaultKey has them, or
        // saved hot keys are no longer found.
        defaults.setInteger(baseName + QStringLiteral("Modififers"), static_cast<qint64>(hotKey->modifierFlags()));
    } else {
        defaults.removeObject(baseName + QStringLiteral("Code"));
        defaults.removeObject(baseName + QStringLiteral("Modififers"));
    }
}

void TXHotKeyPreferencesController::_udpateHotKeyField(GKHotKeyTextField *field, QToolButton *removeButton,
                                                       const QString &baseName)
{
    const std::shared_ptr<GKHotKey> hotKey = hotKeyForDefaultKey(baseName);
    // The clear button follows the stored setting, even while the field is recording something
    // else.
    removeButton->setHidden(!hotKey);
    // A field recording now shows what is being typed.
    if (!field->hasFocus())
        field->setHotKey(hotKey);
}

void TXHotKeyPreferencesController::_updateForDefaults()
{
    for (const Row &row : _rows)
        _udpateHotKeyField(row.field, row.clear, row.baseName);
}

const std::array<TXHotKeyPreferencesController::Adjustment, TXHotKeyPreferencesController::RowCount> &
TXHotKeyPreferencesController::adjustments()
{
    static const std::array<Adjustment, RowCount> list = {{
        {"TXDimDarkerHotKey", "Dim darker"},
        {"TXDimBrighterHotKey", "Dim brighter"},
        {"TXTintLessVividHotKey", "Tint less vivid"},
        {"TXTintMoreVividHotKey", "Tint more vivid"},
        {"TXTintShiftLeftHotKey", "Shift the tint's hue left"},
        {"TXTintShiftRightHotKey", "Shift the tint's hue right"},
        {"TXToggleInvertHotKey", "Invert on or off"},
        {"TXToggleOverexposureHotKey", "Overexposure on or off"},
        {"TXToggleHDTVLuminanceHotKey", "HDTV luminance on or off"},
        {"TXCycleActiveEffectsHotKey", "Cycle through the active effects"},
    }};
    return list;
}

// Looks through the effects first and the adjustments second, and reports the first match only. A
// null exceptEffect leaves out no effect, which is what changeHotKey passes, since an adjustment
// may not share a key with any of them.
QString TXHotKeyPreferencesController::hotKeyUse(const GKHotKey &hotKey, const TXEffectGroup *exceptEffect,
                                                 const QString &exceptBaseName)
{
    constexpr std::uint64_t kModifiers = GKCommandKeyMask | GKAlternateKeyMask | GKControlKeyMask | GKShiftKeyMask;
    // Compares the low 16 bits of the code and the four modifiers, so two hot keys whose flags
    // differ in some other bit still count as the same.
    const auto sameKey = [&](const GKHotKey &other) {
        return (other.keyCode() & 0xffff) == (hotKey.keyCode() & 0xffff)
            && (other.modifierFlags() & kModifiers) == (hotKey.modifierFlags() & kModifiers);
    };
    const QString keys = GKStringForKeyCode(hotKey.keyCode() & 0xffff, hotKey.modifierFlags());
    for (const auto &group : TXEffectManager::sharedEffectManager().groups()) {
        if (group.get() == exceptEffect)
            continue;
        // Passing both texts in one arg() call replaces the two places in a single pass, so an
        // effect name that itself contains "%1" is left as it is.
        if (const std::shared_ptr<GKHotKey> other = group->hotKey(); other && sameKey(*other))
            return QVLocalizedString("%1 already switches %2.").arg(keys, group->name());
    }
    for (const Adjustment &adjustment : adjustments()) {
        if (QLatin1String(adjustment.baseName) == exceptBaseName)
            continue;
        // Reads the stored settings, not the fields, so a combination being recorded in another
        // row does not count until it is saved.
        if (const std::shared_ptr<GKHotKey> other = hotKeyForDefaultKey(QLatin1String(adjustment.baseName));
            other && sameKey(*other))
            return QVLocalizedString("%1 is already the hot key for “%2”.").arg(keys, QVLocalizedString(adjustment.title));
    }
    return {};
}

QLabel *TXHotKeyPreferencesController::messageLabel() const
{
    return _ui->messageLabel;
}

void TXHotKeyPreferencesController::changeHotKey(QObject *sender)
{
    const QString baseName = _hotKeyUserDefaultsKeyForControl(sender);
    auto *field = qobject_cast<GKHotKeyTextField *>(sender);
    // A clear button has a base name too, but fails the cast to a recorder field and is turned
    // away here.
    if (baseName.isEmpty() || !field)
        return;
    // A combination that already does something else is not taken: one key, one action.
    const QString use = field->hotKey() ? hotKeyUse(*field->hotKey(), nullptr, baseName) : QString();
    _ui->messageLabel->setText(use);
    _ui->messageLabel->setHidden(use.isEmpty());
    if (!use.isEmpty()) {
        // Puts the stored combination back, or empties the field if there was none, so the refused
        // one does not stay on show.
        field->setHotKey(hotKeyForDefaultKey(baseName));
        if (field->hasFocus())
            field->clearFocus();
        return;
    }
    // An empty field skips the conflict check above and arrives here as null, which removes the
    // setting. Focus is dropped before _updateForDefaults, because a field that still has focus is
    // not refreshed.
    _setHotKey(field->hotKey(), baseName);
    if (field->hasFocus())
        field->clearFocus();
    _updateForDefaults();
}

void TXHotKeyPreferencesController::removeHotKey(QObject *sender)
{
    const QString baseName = _hotKeyUserDefaultsKeyForControl(sender);
    if (baseName.isEmpty())
        return;
    _setHotKey(nullptr, baseName);
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
}

void TXHotKeyPreferencesController::doneDismiss()
{
    // A field still recording keeps what it has.
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    accept();
}
