#pragma once

#include <QMainWindow>

class TXPreferencesController;

// The preferences window: asks its controller before it closes.
class TXPreferencesWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit TXPreferencesWindow(TXPreferencesController *controller);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TXPreferencesController *_controller;
};
