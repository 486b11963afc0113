#pragma once

#include <QString>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>

// Modifier flags as key events report them; the same values on every platform so that stored
// hot keys travel between machines.
enum GKModifierFlag : std::uint64_t {
    GKShiftKeyMask = 0x20000,
    GKControlKeyMask = 0x40000,
    GKAlternateKeyMask = 0x80000,  // Alt / Option
    GKCommandKeyMask = 0x100000,   // Super / Command
    // Set by the recorder on keypad keys and on function, arrow and navigation keys, as key events
    // report them; never part of a grab, but kept as recorded.
    GKNumericPadKeyMask = 0x200000,
    GKFunctionKeyMask = 0x800000,
};

struct GKHotKeyEvent
{
    bool pressed = false;     // false for a release
    bool isRepeat = false;    // auto-repeat of a held key
    double timestamp = 0;     // seconds, monotonic
    std::uint16_t keyCode = 0;        // the hot key's virtual key code
    std::uint64_t modifierFlags = 0;  // modifiers held when the event came
};

// One key combination: a virtual key code (positional, 0 = A, 53 = Escape, 122 = F1, ...) and
// modifier flags. Also the registration record of the hot-key centre.
class GKHotKey
{
public:
    using Action = std::function<void(const GKHotKeyEvent &, const std::any &object)>;
    using Task = std::function<void(const GKHotKeyEvent &)>;

    static std::shared_ptr<GKHotKey> hotKeyWithKeyCode(std::uint16_t keyCode, std::uint64_t modifierFlags,
                                                       Task task = {});

    GKHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, Task task = {});

    std::uint16_t keyCode() const { return m_keyCode; }
    std::uint64_t modifierFlags() const { return m_modifierFlags; }

    // The receiver's operations; an empty action is a target that does not answer it.
    const Action &action() const { return m_action; }
    const Action &pressedAction() const { return m_pressedAction; }
    const std::any &object() const { return m_object; }
    // Identity of the receiver, only compared (unregistering by target); never dereferenced.
    const void *target() const { return m_target; }
    void setTarget(const void *target) { m_target = target; }
    const Task &task() const { return m_task; }
    QString actionString() const { return m_actionString; }

    void setAction(Action action, QString actionName = {});
    void setPressedAction(Action action);
    void setObject(std::any object) { m_object = std::move(object); }

    // Called on press: the pressed action, if any.
    void invokePressedWithEvent(const GKHotKeyEvent &event) const;
    // Called on release: the action, else the task.
    void invokeWithEvent(const GKHotKeyEvent &event) const;

    // Equal when key code and modifier flags are; nothing else counts.
    bool operator==(const GKHotKey &other) const
    {
        return m_keyCode == other.m_keyCode && m_modifierFlags == other.m_modifierFlags;
    }
    std::size_t hash() const { return static_cast<std::size_t>(m_keyCode ^ m_modifierFlags); }

    QString description() const;

    // Set by the hot-key centre: hotKeyRef is non-zero exactly while registered; hotKeyID stays
    // the id of the last registration.
    std::uint32_t hotKeyID = 0;
    std::uintptr_t hotKeyRef = 0;

private:
    std::uint16_t m_keyCode;
    std::uint64_t m_modifierFlags;
    const void *m_target = nullptr;
    Action m_action;
    Action m_pressedAction;
    std::any m_object;
    Task m_task;
    QString m_actionString;
};
