/*
 * Switches the process between foreground application and UI element, from a stored default and
 * the set of windows counted as foreground. Showing a window puts it in the shared observer's set
 * and changes to foreground; when hiding or destruction empties the set, the observer goes back to
 * UI element if that is the default. Every change runs through transformProcessType, which calls
 * the installed function or else defaultTransform. The state is global and has no locking, so the
 * calls belong on the GUI thread.
 */
#include "Menus/TXAppModeControl.h"

#include "Foundation/QVAssert.h"

#include <QEvent>
#include <QWidget>

namespace {

constexpr const char *kAppModeControlAssertFile = "Menus/TXAppModeControl";

bool _TXAppModeDefaultIsUIElement = false;
int g_processType = 0;
TXProcessTypeTransformer g_transformer;

void defaultTransform(int processType);

void transformProcessType(int processType)
{
    if (g_transformer)
        g_transformer(processType);
    else
        defaultTransform(processType);
}

} // namespace

// Re-creating a native window to change its flags hides it for a moment: not a close.
struct TXAppModeFlagChange
{
    // Makes eventFilter ignore hides while this object lives; otherwise a rebuilt window would
    // leave _foregroundWindows while defaultTransform is still iterating over that set.
    TXAppModeFlagChange() { _TXAppModeObserver::sharedObserver()._changingWindowFlags = true; }
    ~TXAppModeFlagChange() { _TXAppModeObserver::sharedObserver()._changingWindowFlags = false; }
    static const QSet<QObject *> &windows() { return _TXAppModeObserver::sharedObserver()._foregroundWindows; }
};

namespace {

void defaultTransform(int processType)
{
    g_processType = processType;
    if (processType != TXProcessTypeForegroundApplication)
        return;
    // A tool window stays out of the taskbar; a foreground application's windows belong there.
    TXAppModeFlagChange change;
    for (QObject *object : TXAppModeFlagChange::windows()) {
        auto *window = static_cast<QWidget *>(object);
        // Qt's window types share bits (Qt::Tool contains those of Qt::Window), so the masked type
        // is compared as a whole.
        if ((window->windowFlags() & Qt::WindowType_Mask) != Qt::Tool)
            continue;
        // Read first, because setWindowFlags hides the widget.
        const bool visible = window->isVisible();
        window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
        if (visible)
            window->show();
    }
}

} // namespace

void TXAppModeSetProcessTypeTransformer(TXProcessTypeTransformer transformer)
{
    g_transformer = std::move(transformer);
}

int TXAppModeProcessType()
{
    return g_processType;
}

void TXAppModeReset()
{
    _TXAppModeObserver &observer = _TXAppModeObserver::sharedObserver();
    for (QObject *window : std::as_const(observer._foregroundWindows))
        window->removeEventFilter(&observer);
    observer._foregroundWindows.clear();
    _TXAppModeDefaultIsUIElement = false;
    g_processType = 0;
}

void TXAppModeSetUIElement()
{
    _TXAppModeDefaultIsUIElement = true;
    // With windows open only the default is recorded; windowWillClose makes the switch when the
    // last one goes.
    if (_TXAppModeObserver::sharedObserver().foregroundWindowCount() == 0)
        _TXAppModeSetUIElementImpl();
}

void TXAppModeSetForeground()
{
    _TXAppModeDefaultIsUIElement = false;
    transformProcessType(TXProcessTypeForegroundApplication);
}

void _TXAppModeSetUIElementImpl()
{
    QV_ASSERT(_TXAppModeDefaultIsUIElement, kAppModeControlAssertFile);
    QV_ASSERT_TEXT(_TXAppModeObserver::sharedObserver().foregroundWindowCount() == 0,
                   "[_TXAppModeObserver sharedObserver].foregroundWindowCount == 0", kAppModeControlAssertFile);
    transformProcessType(TXProcessTypeUIElementApplication);
}

void TXAppModeShowWindow(QWidget *window)
{
    _TXAppModeObserver::sharedObserver().addForegroundWindow(window);
    window->raise();
    window->activateWindow();
}

_TXAppModeObserver &_TXAppModeObserver::sharedObserver()
{
    static _TXAppModeObserver *observer = new _TXAppModeObserver;  // kept for the whole run
    return *observer;
}

void _TXAppModeObserver::addForegroundWindow(QWidget *window)
{
    if (_foregroundWindows.contains(window))
        return;
    _foregroundWindows.insert(window);
    window->installEventFilter(this);
    // TXAppModeReset leaves this connection in place, so the unique flag keeps a window added
    // again from being connected twice.
    connect(window, &QObject::destroyed, this, &_TXAppModeObserver::windowWillClose, Qt::UniqueConnection);
    transformProcessType(TXProcessTypeForegroundApplication);
}

void _TXAppModeObserver::windowWillClose(QObject *window)
{
    // Removal comes first because _TXAppModeSetUIElementImpl asserts an empty set. With two
    // windows open, closing one changes nothing; closing the other empties the set and switches to
    // UI element if that is the default. When called from destroyed, the QWidget part is already
    // gone, so only QObject members may be used here.
    if (!_foregroundWindows.remove(window))
        return;
    if (_foregroundWindows.isEmpty() && _TXAppModeDefaultIsUIElement)
        _TXAppModeSetUIElementImpl();
    window->removeEventFilter(this);
    disconnect(window, &QObject::destroyed, this, &_TXAppModeObserver::windowWillClose);
}

bool _TXAppModeObserver::eventFilter(QObject *watched, QEvent *event)
{
    // A window that is minimised gets a spontaneous hide; one that is closed, a plain one.
    if (event->type() == QEvent::Hide && !event->spontaneous() && !_changingWindowFlags
        && static_cast<QWidget *>(watched)->isWindow())
        windowWillClose(watched);
    return false;
}
