#pragma once

#include "HotKeys/GKHotKeyGrabber.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <vector>

struct _XDisplay;
class QSocketNotifier;

// Global hot keys on X11: passive key grabs on every screen's root window, over a connection
// of its own. Events come through the Qt event loop on the main thread.
class GKX11HotKeyGrabber : public QObject, public GKHotKeyGrabber
{
    Q_OBJECT
public:
    // Opens the display named by displayName (nullptr: $DISPLAY). isValid() tells whether it could.
    explicit GKX11HotKeyGrabber(const char *displayName = nullptr, QObject *parent = nullptr);
    ~GKX11HotKeyGrabber() override;

    bool isValid() const { return m_display != nullptr; }

    bool registerHotKey(std::uint16_t keyCode, std::uint64_t modifierFlags, std::uint32_t hotKeyID) override;
    void unregisterHotKey(std::uint32_t hotKeyID) override;
    void setSuspended(bool suspended) override;

    // Handles whatever the connection has queued (also done whenever the event loop goes idle).
    void processPendingEvents();

    // Keyboard-mapping changes taken in so far; each one re-grabbed every key.
    int mappingChangeCount() const { return m_mappingChanges; }

private:
    struct Grab
    {
        int xKeyCode;
        unsigned int xModifiers;
        std::uint16_t keyCode;
        std::uint64_t modifierFlags;
    };

    void _connectionLost();
    void _readModifierMapping();
    std::vector<unsigned int> _lockVariants() const;
    std::optional<Grab> _grabFor(std::uint16_t keyCode, std::uint64_t modifierFlags) const;
    bool _grab(const Grab &grab);
    void _ungrab(const Grab &grab);
    void _mappingChanged();
    void _handleKey(bool pressed, int xKeyCode, unsigned int state, unsigned long time);
    std::uint64_t _flagsForState(unsigned int state) const;

    _XDisplay *m_display = nullptr;
    bool m_lost = false;  // the X server went away: nothing more is sent or read
    bool m_suspended = false;  // the grabs in m_grabs are let go of until resumed
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<std::uint32_t, Grab> m_grabs;   // hot-key id → grab
    std::map<int, std::uint32_t> m_down;     // X key code held down → id it went down in
    unsigned int m_superMask = 0;
    unsigned int m_altMask = 0;
    unsigned int m_numLockMask = 0;
    unsigned int m_scrollLockMask = 0;
    int m_xkbEventBase = -1;
    int m_mappingChanges = 0;
};
