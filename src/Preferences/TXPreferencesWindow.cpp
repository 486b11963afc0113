#include "Preferences/TXPreferencesWindow.h"

#include "Preferences/TXPreferencesController.h"

#include <QCloseEvent>

TXPreferencesWindow::TXPreferencesWindow(TXPreferencesController *controller)
    : _controller(controller)
{
    setObjectName(QStringLiteral("TenebrixPreferenceWindow"));
}

void TXPreferencesWindow::closeEvent(QCloseEvent *event)
{
    if (_controller->windowShouldClose())
        event->accept();
    else
        event->ignore();
}

void TXPreferencesWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The desktop switching between light and dark: the status image follows its palette.
    if (event->type() == QEvent::PaletteChange)
        _controller->updateUserDefaults();
}
