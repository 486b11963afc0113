/*
 * Holds what one hot key runs and calls it for presses and releases. A hot key carries either
 * actions, which also receive the stored object, or a plain task, which gets the event alone.
 * Presses go to the pressed action and releases to the action or task.
 */
#include "HotKeys/GKHotKey.h"

#include <QStringList>

std::shared_ptr<GKHotKey> GKHotKey::hotKeyWithKeyCode(std::uint16_t keyCode, std::uint64_t modifierFlags, Task task)
{
    return std::make_shared<GKHotKey>(keyCode, modifierFlags, std::move(task));
}

GKHotKey::GKHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, Task task)
    : m_keyCode(keyCode)
    , m_modifierFlags(modifierFlags)
    , m_task(std::move(task))
{
}

void GKHotKey::setAction(Action action, QString actionName)
{
    m_action = std::move(action);
    m_actionString = std::move(actionName);
}

void GKHotKey::setPressedAction(Action action)
{
    m_pressedAction = std::move(action);
}

void GKHotKey::invokePressedWithEvent(const GKHotKeyEvent &event) const
{
    // Calling an empty std::function throws, so a missing pressed action is passed over.
    if (m_pressedAction)
        m_pressedAction(event, m_object);
}

void GKHotKey::invokeWithEvent(const GKHotKeyEvent &event) const
{
    // An action hides the task: with both set, the task does not run.
    if (m_action)
        m_action(event, m_object);
    else if (m_task)
        m_task(event);
}

QString GKHotKey::description() const
{
    QStringList modifiers;
    // Keypad and function flags are not printed, though m_modifierFlags may hold them.
    if (m_modifierFlags & GKControlKeyMask)
        modifiers << QStringLiteral("NSControlKeyMask");
    if (m_modifierFlags & GKCommandKeyMask)
        modifiers << QStringLiteral("NSCommandKeyMask");
    if (m_modifierFlags & GKShiftKeyMask)
        modifiers << QStringLiteral("NSShiftKeyMask");
    if (m_modifierFlags & GKAlternateKeyMask)
        modifiers << QStringLiteral("NSAlternateKeyMask");
    const auto address = [](const void *p) {
        return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(p), 0, 16);
    };
    const QString invokes = m_action ? QStringLiteral("[%1 %2]").arg(address(m_target), m_actionString)
                                     : QStringLiteral("(block)");
    // The last two texts go in with one arg call, so a "%" sequence in the action name is not
    // taken for a placeholder.
    return QStringLiteral("<GKHotKey: %1>\n\t(key: %2\n\tflags: %3\n\tinvokes: %4)")
        .arg(address(this))
        .arg(m_keyCode)
        .arg(modifiers.join(QStringLiteral(" | ")), invokes);
}
