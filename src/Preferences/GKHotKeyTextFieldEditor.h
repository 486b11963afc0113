#pragma once

#include "HotKeys/GKHotKey.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>

class GKHotKeyTextField;
class QKeyEvent;

// The one recorder shared by all hot-key fields: bound to the focused field, it takes every key
// event before the field does and turns it into a hot key.
class GKHotKeyTextFieldEditor : public QObject
{
    Q_OBJECT
public:
    static GKHotKeyTextFieldEditor *shared();

    // Binds to field (none: unbinds) and remembers its hot key to put back on Escape.
    void setHotKeyField(GKHotKeyTextField *field);
    GKHotKeyTextField *hotKeyField() const { return m_field; }

    // Answers whether the event was used up; false lets the field handle it (Tab).
    bool processHotkeyEvent(QKeyEvent *event);

    // The positional key code of a Qt key event: by its X key code where the platform reports
    // one, else by the Qt key as on a US keyboard.
    static std::optional<std::uint16_t> keyCodeForEvent(const QKeyEvent *event);
    // Modifier flags as key events report them (Meta, i.e. Super, is command).
    static std::uint64_t modifierFlagsForEvent(const QKeyEvent *event, std::uint16_t keyCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GKHotKeyTextFieldEditor();
    void _endEditing();
    // Global hot keys rest while a bound field's window has the keyboard.
    void _updateSuspension();

    QPointer<GKHotKeyTextField> m_field;
    std::shared_ptr<GKHotKey> _originalHotKey;
};
