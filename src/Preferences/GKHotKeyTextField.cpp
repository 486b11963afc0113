#include "Preferences/GKHotKeyTextField.h"

#include "HotKeys/GKHotKeyCenter.h"
#include "HotKeys/GKStringForKeyCode.h"
#include "Preferences/GKHotKeyTextFieldEditor.h"

#include <QFocusEvent>
#include <QtGlobal>

GKHotKeyTextField::GKHotKeyTextField(QWidget *parent)
    : QLineEdit(parent)
{
    // Keys are recorded, never typed: no caret, no input method, no completion, no paste.
    setReadOnly(true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
    // Recording still works, for sessions that have hot keys; here the field says what works.
    m_hint = GKHotKeyCenter::sharedHotKeyCenter()->bindingHint();
    if (!m_hint.isEmpty()) {
        setPlaceholderText(m_hint);
        setToolTip(m_hint);
    }
}

void GKHotKeyTextField::setHotKey(std::shared_ptr<GKHotKey> hotKey)
{
    m_hotKey = std::move(hotKey);
    // A combination the system refused does nothing: it shows as not set, and says why. The
    // field keeps it, so that nothing stored is lost when the focus passes through.
    const QString refusal =
        m_hotKey ? GKHotKeyCenter::sharedHotKeyCenter()->refusalReason(m_hotKey->keyCode(), m_hotKey->modifierFlags())
                 : QString();
    QLineEdit::setText(m_hotKey && refusal.isEmpty()
                           ? GKStringForKeyCode(m_hotKey->keyCode(), m_hotKey->modifierFlags())
                           : QString());
    const QString hint = refusal.isEmpty() ? m_hint : refusal;
    setPlaceholderText(hint);
    setToolTip(hint);
}

void GKHotKeyTextField::setStringValue(const QString &text)
{
    qWarning("-[GKHotKeyTextField setStringValue:] is not what you want. Use -[GKHotKeyTextField setHotKey:] instead.");
    QLineEdit::setText(text);
}

QString GKHotKeyTextField::stringValue() const
{
    qWarning("-[GKHotKeyTextField stringValue] is not what you want. Use -[GKHotKeyTextField hotKey] instead.");
    return QLineEdit::text();
}

void GKHotKeyTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    GKHotKeyTextFieldEditor::shared()->setHotKeyField(this);
}

void GKHotKeyTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A popup or another window taking the focus for a moment is not the end of recording.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (GKHotKeyTextFieldEditor::shared()->hotKeyField() == this)
        GKHotKeyTextFieldEditor::shared()->setHotKeyField(nullptr);
    emit editingEnded();
}
