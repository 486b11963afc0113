#pragma once

#include <QObject>
#include <QSet>

#include <functional>

class QWidget;

// Presence of the application: a regular foreground application, whose windows show in the
// taskbar, or a user-interface element reached through its tray icon. Menu-bar mode makes the
// element the default, but while a window shown through TXAppModeShowWindow is open the
// application is in the foreground.

// The two process types.
enum TXProcessType : int {
    TXProcessTypeForegroundApplication = 1,
    TXProcessTypeUIElementApplication = 4,
};

void TXAppModeSetUIElement();
void TXAppModeSetForeground();
// Counts the window as foreground until it closes and brings it to the front.
void TXAppModeShowWindow(QWidget *window);

// How the process changes type. The default one records the type and lets the foreground
// windows show in the taskbar; tests install their own. An empty function restores the default.
using TXProcessTypeTransformer = std::function<void(int processType)>;
void TXAppModeSetProcessTypeTransformer(TXProcessTypeTransformer transformer);
// The type last switched to by the default transformer, 0 before any switch.
int TXAppModeProcessType();
// Forgets the default and every window (tests).
void TXAppModeReset();

void _TXAppModeSetUIElementImpl();

class _TXAppModeObserver : public QObject
{
public:
    static _TXAppModeObserver &sharedObserver();

    int foregroundWindowCount() const { return static_cast<int>(_foregroundWindows.size()); }
    void addForegroundWindow(QWidget *window);
    // The window is going away (closed, hidden or destroyed).
    void windowWillClose(QObject *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend void TXAppModeReset();
    friend struct TXAppModeFlagChange;
    QSet<QObject *> _foregroundWindows;
    bool _changingWindowFlags = false;
};
