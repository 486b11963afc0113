/*
 * Feeds key events to a hot key field and checks what it records, keeps, clears or ignores, and
 * when recording ends. Giving the middle of three fields the focus attaches the shared editor to
 * it; from then on type() sends a press and a release to whichever widget has the focus. Tests
 * read the result from the field's hot key and text, from the focus and from the counters for
 * ended edits and invoked tasks. The neighbouring fields are there to receive the focus when Tab
 * moves it.
 */
#include "HotKeys/GKStringForKeyCode.h"
#include "Preferences/GKHotKeyTextField.h"
#include "Preferences/GKHotKeyTextFieldEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr std::uint16_t kD = 2;

struct Key
{
    int qtKey;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // A given X key code decides the key by its position, ahead of what it types: Qt::Key_Q with
    // code 24 is recorded as key code 12 and not by a lookup of Q. Only with 0 does the Qt key
    // count.
    quint32 xKeyCode = 0;  // 0: the platform reports none, as offscreen
};

// A window with three fields in a row; the middle one records.
class HotKeyTextFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears any keyboard layout translator set earlier, so that the expected key names do not
        // depend on it.
        GKSetKeyboardLayoutTranslator({});
        auto *layout = new QVBoxLayout(&m_window);
        for (auto *&field : m_fields) {
            field = new GKHotKeyTextField(&m_window);
            layout->addWidget(field);
        }
        // The task only counts its calls. It lets a test see that a newly recorded hot key still
        // carries the task the field had before.
        m_original = GKHotKey::hotKeyWithKeyCode(kD, GKCommandKeyMask, [this](const GKHotKeyEvent &) { ++m_tasks; });
        recorder()->setHotKey(m_original);
        QObject::connect(recorder(), &GKHotKeyTextField::editingEnded, [this] { ++m_ended; });
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        startRecording();
    }

    GKHotKeyTextField *recorder() const { return m_fields[1]; }

    void startRecording()
    {
        recorder()->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // An ASSERT in a helper returns from the helper only, so after a failure here the test
        // goes on without a recording field.
        ASSERT_TRUE(recorder()->hasFocus());
        ASSERT_EQ(GKHotKeyTextFieldEditor::shared()->hotKeyField(), recorder());
    }

    // Sends the key as the focused widget gets it; answers whether it was used up.
    bool type(const Key &key)
    {
        // Taken once, before the press: the press may end recording and move the focus, but the
        // release still goes to the widget that got the press. A focused widget must exist.
        QWidget *target = QApplication::focusWidget();
        // The X key code travels as the event's native scan code, the place where Qt's Linux
        // platforms report it.
        QKeyEvent press(QEvent::KeyPress, key.qtKey, key.modifiers, key.xKeyCode, 0, 0);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key.qtKey, key.modifiers, key.xKeyCode, 0, 0);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
        return press.isAccepted();
    }

    QWidget m_window;
    GKHotKeyTextField *m_fields[3] = {};
    std::shared_ptr<GKHotKey> m_original;
    int m_ended = 0;
    int m_tasks = 0;
};

TEST_F(HotKeyTextFieldTest, KeysRecordClearRestoreOrAreIgnored)
{
    // Keeps and Restores both leave the first hot key and end recording; Ignores leaves it too but
    // goes on recording. The focus, the counter and the editor tell them apart below.
    enum Outcome { Records, Keeps, Clears, Restores, Ignores };
    struct Case
    {
        const char *name;
        Key key;
        Outcome outcome;
        std::uint16_t keyCode = 0;
        std::uint64_t flags = 0;
        const char *text = "";
    };
    // The expected flags can hold more than the modifiers pressed: F5 alone gets the function
    // flag, and Up gets both the function and the keypad flag. Shift+1 arrives as an exclamation
    // mark and still has to be recorded as key 18, the 1 key.
    const Case cases[] = {
        {"shift-A", {Qt::Key_A, Qt::ShiftModifier}, Records, 0, GKShiftKeyMask, "Shift+A"},
        {"super-F5", {Qt::Key_F5, Qt::MetaModifier}, Records, 96, GKCommandKeyMask | GKFunctionKeyMask, "Super+F5"},
        {"F5 alone is a function key", {Qt::Key_F5}, Records, 96, GKFunctionKeyMask, "F5"},
        {"ctrl-alt-1", {Qt::Key_1, Qt::ControlModifier | Qt::AltModifier}, Records, 18,
         GKControlKeyMask | GKAlternateKeyMask, "Ctrl+Alt+1"},
        {"shift-1 types !", {Qt::Key_Exclam, Qt::ShiftModifier}, Records, 18, GKShiftKeyMask, "Shift+1"},
        {"keypad 5 with control", {Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier}, Records, 87,
         GKControlKeyMask | GKNumericPadKeyMask, "Ctrl+5"},
        {"by position: AZERTY's A key types Q", {Qt::Key_Q, Qt::MetaModifier, 24}, Records, 12, GKCommandKeyMask,
         "Super+Q"},
        {"by position: the key left of 1", {Qt::Key_twosuperior, Qt::ControlModifier, 49}, Records, 50,
         GKControlKeyMask, "Ctrl+`"},
        {"control-delete records", {Qt::Key_Backspace, Qt::ControlModifier}, Records, 51, GKControlKeyMask, "Ctrl+Backspace"},
        {"super-forward delete records", {Qt::Key_Delete, Qt::MetaModifier, 119}, Records, 117,
         GKCommandKeyMask | GKFunctionKeyMask, "Super+Delete"},
        {"arrow alone is a function key", {Qt::Key_Up, Qt::NoModifier, 111}, Records, 126,
         GKFunctionKeyMask | GKNumericPadKeyMask, "Up"},
        {"escape", {Qt::Key_Escape}, Restores},
        {"return", {Qt::Key_Return}, Keeps},
        {"keypad enter", {Qt::Key_Enter, Qt::KeypadModifier}, Keeps},
        {"delete", {Qt::Key_Backspace}, Clears},
        {"shift-delete", {Qt::Key_Backspace, Qt::ShiftModifier}, Clears},
        {"forward delete", {Qt::Key_Delete, Qt::NoModifier, 119}, Clears},
        {"A alone", {Qt::Key_A}, Ignores},
        {"space alone", {Qt::Key_Space}, Ignores},
        {"a modifier going down", {Qt::Key_Shift, Qt::ShiftModifier, 50}, Ignores},
        {"super going down", {Qt::Key_Super_L, Qt::MetaModifier, 133}, Ignores},
        {"a key with no place (Print)", {Qt::Key_Print, Qt::ControlModifier, 107}, Ignores},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Something else recorded before, so that restoring is seen.
        recorder()->setHotKey(GKHotKey::hotKeyWithKeyCode(kD, GKCommandKeyMask | GKShiftKeyMask));
        recorder()->setHotKey(m_original);
        startRecording();
        // Reset only after recording has started again, so that an end caused by the preparation
        // is not counted for this case.
        m_ended = 0;

        // Even an ignored key is used up. Otherwise a plain A or a lone modifier would travel on
        // to the surrounding window while the field is recording.
        EXPECT_TRUE(type(c.key));

        const auto hotKey = recorder()->hotKey();
        switch (c.outcome) {
        case Records:
            ASSERT_NE(hotKey, nullptr);
            EXPECT_EQ(hotKey->keyCode(), c.keyCode);
            EXPECT_EQ(hotKey->modifierFlags(), c.flags);
            EXPECT_EQ(recorder()->text().toStdString(), c.text);
            hotKey->invokeWithEvent({});
            EXPECT_EQ(m_tasks, 1) << "the recorded hot key keeps the field's task";
            // The counter belongs to the fixture and lasts over all cases, so it goes back to 0
            // for the next recorded key.
            m_tasks = 0;
            break;
        case Keeps:
        case Restores:
        case Ignores:
            EXPECT_EQ(hotKey, m_original);
            EXPECT_EQ(recorder()->text(), QStringLiteral("Super+D"));
            break;
        case Clears:
            EXPECT_EQ(hotKey, nullptr);
            EXPECT_TRUE(recorder()->text().isEmpty());
            break;
        }
        // Every outcome but Ignores ends recording, and an end shows in three ways at once: the
        // focus is given up, editingEnded comes exactly once and the shared editor lets go of the
        // field.
        const bool ends = c.outcome != Ignores;
        EXPECT_EQ(recorder()->hasFocus(), !ends);
        EXPECT_EQ(m_ended, ends ? 1 : 0);
        EXPECT_EQ(GKHotKeyTextFieldEditor::shared()->hotKeyField(), ends ? nullptr : recorder());
    }
}

TEST_F(HotKeyTextFieldTest, EscapePutsBackWhatTheFieldHadWhenRecordingBegan)
{
    type({Qt::Key_F, Qt::ControlModifier});
    EXPECT_EQ(recorder()->text(), QStringLiteral("Ctrl+F"));
    const auto recorded = recorder()->hotKey();

    startRecording();
    // Each start of recording takes a new value to return to. Were it taken once for the field's
    // lifetime, Escape would bring back Super+D here instead of Ctrl+G.
    type({Qt::Key_G, Qt::ControlModifier});  // ends the second recording...
    startRecording();
    type({Qt::Key_Escape});                  // ...so Escape in a third goes back to Ctrl+G
    EXPECT_EQ(recorder()->text(), QStringLiteral("Ctrl+G"));

    recorder()->setHotKey(recorded);
    startRecording();
    // A plain A is ignored and leaves recording on, so the Escape after it still restores the very
    // same hot key object.
    type({Qt::Key_A});
    type({Qt::Key_Escape});
    EXPECT_EQ(recorder()->hotKey(), recorded);
}

TEST_F(HotKeyTextFieldTest, TabMovesTheFocusUnlessAModifierMakesItACombination)
{
    // Plain Tab leaves the hot key alone but counts as an end of editing. Shift+Tab arrives as
    // Backtab and goes to the previous field, so Shift alone does not make a combination of it;
    // Control does.
    EXPECT_TRUE(type({Qt::Key_Tab}));
    EXPECT_EQ(QApplication::focusWidget(), m_fields[2]);
    EXPECT_EQ(recorder()->hotKey(), m_original);
    EXPECT_EQ(m_ended, 1);

    startRecording();
    type({Qt::Key_Backtab, Qt::ShiftModifier});
    EXPECT_EQ(QApplication::focusWidget(), m_fields[0]);
    EXPECT_EQ(recorder()->hotKey(), m_original);

    startRecording();
    type({Qt::Key_Tab, Qt::ControlModifier});
    ASSERT_NE(recorder()->hotKey(), nullptr);
    EXPECT_EQ(recorder()->text(), QStringLiteral("Ctrl+Tab"));
}

TEST_F(HotKeyTextFieldTest, WindowShortcutsDoNotTakeKeysFromTheRecorder)
{
    // Before a shortcut acts, Qt asks the focused widget with a ShortcutOverride event, and
    // accepting it turns the key into an ordinary press. Events start out accepted, hence ignore()
    // first: the final state is then the field's own answer. Tab is declined so that it can still
    // move the focus.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_W, Qt::ControlModifier);
    override.ignore();
    QApplication::sendEvent(recorder(), &override);
    EXPECT_TRUE(override.isAccepted());

    QKeyEvent tab(QEvent::ShortcutOverride, Qt::Key_Tab, Qt::NoModifier);
    tab.ignore();
    QApplication::sendEvent(recorder(), &tab);
    EXPECT_FALSE(tab.isAccepted());
}

TEST_F(HotKeyTextFieldTest, SettingTheHotKeyShowsItsTextAndStringAccessorsWarn)
{
    recorder()->setHotKey(GKHotKey::hotKeyWithKeyCode(0, GKShiftKeyMask | GKControlKeyMask));
    EXPECT_EQ(recorder()->text(), QStringLiteral("Ctrl+Shift+A"));
    recorder()->setHotKey(nullptr);
    EXPECT_TRUE(recorder()->text().isEmpty());

    // A Qt message handler is a plain function pointer, so the lambda cannot capture and needs
    // static storage to write to. Static data outlives the test, hence the clear() in case it runs
    // again.
    static QStringList messages;
    messages.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { messages << message; });
    recorder()->setStringValue(QStringLiteral("X"));
    const QString value = recorder()->stringValue();
    // The former handler comes back before the checks, so a failing check cannot leave the
    // collecting one installed. The accessors warn but still work, as the returned "X" shows.
    qInstallMessageHandler(previous);
    EXPECT_EQ(value, QStringLiteral("X"));
    EXPECT_EQ(messages, (QStringList{
        QStringLiteral("-[GKHotKeyTextField setStringValue:] is not what you want. Use -[GKHotKeyTextField setHotKey:] instead."),
        QStringLiteral("-[GKHotKeyTextField stringValue] is not what you want. Use -[GKHotKeyTextField hotKey] instead."),
    }));
}

} // namespace
