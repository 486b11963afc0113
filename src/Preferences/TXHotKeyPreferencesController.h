#pragma once

#include <QDialog>

#include <array>
#include <memory>

class GKHotKey;
class QLabel;
class TXEffectGroup;
class GKHotKeyTextField;
class QToolButton;
namespace Ui {
class TXHotKeyPreferences;
}

// The sheet of the ten adjustment hot keys: a recorder field and a clear button for each. It
// writes the settings directly; the application re-registers the keys from the settings change.
class TXHotKeyPreferencesController : public QDialog
{
    Q_OBJECT
public:
    explicit TXHotKeyPreferencesController(QWidget *parent = nullptr);
    ~TXHotKeyPreferencesController() override;

    Ui::TXHotKeyPreferences *ui() const { return _ui.get(); }
    static constexpr int RowCount = 10;
    GKHotKeyTextField *field(int row) const;
    QToolButton *clearButton(int row) const;
    // The settings base name of a row's field or clear button; empty for any other control.
    QString _hotKeyUserDefaultsKeyForControl(const QObject *control) const;

    void changeHotKey(QObject *sender);
    void removeHotKey(QObject *sender);
    void doneDismiss();
    void _updateForDefaults();

    static void _setHotKey(const std::shared_ptr<GKHotKey> &hotKey, const QString &baseName);
    static std::shared_ptr<GKHotKey> hotKeyForDefaultKey(const QString &baseName);

    // The ten adjustments: settings base name and title, in the sheet's order.
    struct Adjustment
    {
        const char *baseName;
        const char *title;
    };
    static const std::array<Adjustment, RowCount> &adjustments();
    // What a combination already does, as a sentence ("Ctrl+Alt+N already switches Night
    // Reading."), leaving out the effect exceptEffect and the adjustment exceptBaseName; empty
    // while nothing else uses it. Combinations differing only in flags that are no modifier are
    // one key to the desktop.
    static QString hotKeyUse(const GKHotKey &hotKey, const TXEffectGroup *exceptEffect, const QString &exceptBaseName);
    // Why the last recorded combination was not taken; empty after one that was.
    QLabel *messageLabel() const;

private:
    void _udpateHotKeyField(GKHotKeyTextField *field, QToolButton *removeButton, const QString &baseName);

    std::unique_ptr<Ui::TXHotKeyPreferences> _ui;
    struct Row
    {
        GKHotKeyTextField *field;
        QToolButton *clear;
        QString baseName;
    };
    std::vector<Row> _rows;
};
