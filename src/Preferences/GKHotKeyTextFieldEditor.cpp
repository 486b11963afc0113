#include "Preferences/GKHotKeyTextFieldEditor.h"

#include "HotKeys/GKHotKeyCenter.h"
#include "HotKeys/GKKeyCodeMap.h"
#include "Preferences/GKHotKeyTextField.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QWindow>

namespace {

// Modifier flags that make a key a combination (shift, control, option, command, function),
// and the same without shift.
constexpr std::uint64_t kAnyModifier = 0x9E0000;
constexpr std::uint64_t kNonShiftModifier = 0x9C0000;

constexpr std::uint16_t kReturn = 36;
constexpr std::uint16_t kTab = 48;
constexpr std::uint16_t kDelete = 51;
constexpr std::uint16_t kEscape = 53;
constexpr std::uint16_t kKeypadEnter = 76;
constexpr std::uint16_t kForwardDelete = 117;

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Meta: case Qt::Key_Alt: case Qt::Key_AltGr:
    case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock: case Qt::Key_Super_L:
    case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R: case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// Where the platform gives no X key code: the Qt key's place on a US keyboard.
const QHash<int, std::uint16_t> &usKeyCodes()
{
    static const QHash<int, std::uint16_t> codes = [] {
        QHash<int, std::uint16_t> map = {
            {Qt::Key_Return, 36}, {Qt::Key_Enter, 76}, {Qt::Key_Tab, 48}, {Qt::Key_Backtab, 48},
            {Qt::Key_Space, 49}, {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53}, {Qt::Key_Delete, 117},
            {Qt::Key_Insert, 114}, {Qt::Key_Help, 114}, {Qt::Key_Home, 115}, {Qt::Key_End, 119},
            {Qt::Key_PageUp, 116}, {Qt::Key_PageDown, 121}, {Qt::Key_Left, 123}, {Qt::Key_Right, 124},
            {Qt::Key_Down, 125}, {Qt::Key_Up, 126}, {Qt::Key_Menu, 110}, {Qt::Key_Clear, 71},
            {Qt::Key_VolumeUp, 72}, {Qt::Key_VolumeDown, 73}, {Qt::Key_VolumeMute, 74},
            {Qt::Key_F1, 122}, {Qt::Key_F2, 120}, {Qt::Key_F3, 99}, {Qt::Key_F4, 118}, {Qt::Key_F5, 96},
            {Qt::Key_F6, 97}, {Qt::Key_F7, 98}, {Qt::Key_F8, 100}, {Qt::Key_F9, 101}, {Qt::Key_F10, 109},
            {Qt::Key_F11, 103}, {Qt::Key_F12, 111}, {Qt::Key_F13, 105}, {Qt::Key_F14, 107},
            {Qt::Key_F15, 113}, {Qt::Key_F16, 106}, {Qt::Key_F17, 64}, {Qt::Key_F18, 79},
            {Qt::Key_F19, 80}, {Qt::Key_F20, 90},
            // Shifted characters of the US layout.
            {'!', 18}, {'@', 19}, {'#', 20}, {'$', 21}, {'%', 23}, {'^', 22}, {'&', 26}, {'*', 28},
            {'(', 25}, {')', 29}, {'_', 27}, {'+', 24}, {'{', 33}, {'}', 30}, {'|', 42}, {':', 41},
            {'"', 39}, {'<', 43}, {'>', 47}, {'?', 44}, {'~', 50},
        };
        // Unshifted characters: what each key types.
        for (std::uint16_t code = 0; code < 128; ++code) {
            if (code == 10 || (code >= 65 && code <= 95))
                continue;  // ISO and JIS extras; the keypad is told apart by the keypad modifier
            if (const char *us = GKUSCharacterForKeyCode(code); us && us[1] == '\0' && us[0] != ' ')
                map.insert(QChar(us[0]).toUpper().unicode(), code);
        }
        return map;
    }();
    return codes;
}

std::optional<std::uint16_t> keypadKeyCode(int key)
{
    switch (key) {
    case Qt::Key_0: return 82;
    case Qt::Key_1: return 83;
    case Qt::Key_2: return 84;
    case Qt::Key_3: return 85;
    case Qt::Key_4: return 86;
    case Qt::Key_5: return 87;
    case Qt::Key_6: return 88;
    case Qt::Key_7: return 89;
    case Qt::Key_8: return 91;
    case Qt::Key_9: return 92;
    case Qt::Key_Period: return 65;
    case Qt::Key_Asterisk: return 67;
    case Qt::Key_Plus: return 69;
    case Qt::Key_Slash: return 75;
    case Qt::Key_Enter: return 76;
    case Qt::Key_Minus: return 78;
    case Qt::Key_Equal: return 81;
    default: return std::nullopt;
    }
}

} // namespace

GKHotKeyTextFieldEditor *GKHotKeyTextFieldEditor::shared()
{
    static GKHotKeyTextFieldEditor *editor = new GKHotKeyTextFieldEditor;
    return editor;
}

void GKHotKeyTextFieldEditor::setHotKeyField(GKHotKeyTextField *field)
{
    if (m_field == field)
        return;
    if (m_field)
        m_field->removeEventFilter(this);
    m_field = field;
    _originalHotKey = field ? field->hotKey() : nullptr;
    if (m_field)
        m_field->installEventFilter(this);
    if (m_field)
        connect(m_field, &QObject::destroyed, this, &GKHotKeyTextFieldEditor::_updateSuspension, Qt::UniqueConnection);
    _updateSuspension();
}

GKHotKeyTextFieldEditor::GKHotKeyTextFieldEditor()
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &GKHotKeyTextFieldEditor::_updateSuspension);
    connect(qApp, &QApplication::focusChanged, this, &GKHotKeyTextFieldEditor::_updateSuspension);
}

void GKHotKeyTextFieldEditor::_updateSuspension()
{
    // A combination already in use must reach the field, not switch what it belongs to; in other
    // programs' windows meanwhile every hot key works.
    GKHotKeyCenter::sharedHotKeyCenter()->setSuspended(m_field && m_field->window()->isActiveWindow());
}

bool GKHotKeyTextFieldEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Keys go to the recorder, not to the window's shortcuts; Tab keeps moving the focus.
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Tab
            && static_cast<QKeyEvent *>(event)->key() != Qt::Key_Backtab)
            event->accept();
        return false;
    case QEvent::KeyPress:
        return processHotkeyEvent(static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

std::optional<std::uint16_t> GKHotKeyTextFieldEditor::keyCodeForEvent(const QKeyEvent *event)
{
    if (event->nativeScanCode() != 0) {
        if (const auto code = GKKeyCodeForXKeyCode(static_cast<int>(event->nativeScanCode())))
            return code;
    }
    if (event->modifiers() & Qt::KeypadModifier) {
        if (const auto code = keypadKeyCode(event->key()))
            return code;
    }
    const auto code = usKeyCodes().constFind(event->key());
    if (code != usKeyCodes().constEnd())
        return *code;
    return std::nullopt;
}

std::uint64_t GKHotKeyTextFieldEditor::modifierFlagsForEvent(const QKeyEvent *event, std::uint16_t keyCode)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= GKShiftKeyMask;
    if (modifiers & Qt::ControlModifier)
        flags |= GKControlKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= GKAlternateKeyMask;
    if (modifiers & Qt::MetaModifier)
        flags |= GKCommandKeyMask;
    if (GKKeyCodeIsNumericPadKey(keyCode))
        flags |= GKNumericPadKeyMask;
    if (GKKeyCodeIsFunctionKey(keyCode))
        flags |= GKFunctionKeyMask;
    return flags;
}

bool GKHotKeyTextFieldEditor::processHotkeyEvent(QKeyEvent *event)
{
    if (!m_field || event->type() != QEvent::KeyPress)
        return true;
    const auto keyCode = keyCodeForEvent(event);
    // A modifier going down is a change of modifiers, not a key.
    if (isModifierKey(event->key()) || (keyCode && GKKeyCodeIsModifierKey(*keyCode)))
        return true;
    const bool isTab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab || keyCode == kTab;
    if (!keyCode && !isTab)
        return true;  // a key with no place in the code space cannot be stored; keep recording
    const std::uint64_t flags = keyCode ? modifierFlagsForEvent(event, *keyCode) : 0;
    // The function flag makes function and arrow keys combinations on their own, but the keys
    // that end or clear recording answer only to modifiers the user holds (forward Delete carries
    // the flag by nature and must still clear).
    const std::uint64_t held = flags & ~std::uint64_t(GKFunctionKeyMask);
    const bool anyModifier = flags & kAnyModifier;
    const bool nonShiftModifier = held & kNonShiftModifier;

    if (!(held & kAnyModifier) && (keyCode == kReturn || keyCode == kKeypadEnter || keyCode == kEscape)) {
        if (keyCode == kEscape)
            m_field->setHotKey(_originalHotKey);
        _endEditing();
        return true;
    }
    if (isTab && !nonShiftModifier)
        return false;
    if ((keyCode == kForwardDelete || keyCode == kDelete) && !nonShiftModifier) {
        m_field->setHotKey(nullptr);
        _endEditing();
        return true;
    }
    if (anyModifier) {
        m_field->setHotKey(GKHotKey::hotKeyWithKeyCode(*keyCode, flags,
                                                       _originalHotKey ? _originalHotKey->task() : GKHotKey::Task()));
        _endEditing();
        return true;
    }
    return true;
}

void GKHotKeyTextFieldEditor::_endEditing()
{
    if (GKHotKeyTextField *field = m_field) {
        // Clearing the focus unbinds the field and tells its owner.
        field->clearFocus();
        if (m_field == field) {
            setHotKeyField(nullptr);
            emit field->editingEnded();
        }
    }
}
