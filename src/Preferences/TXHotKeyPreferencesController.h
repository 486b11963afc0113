#pragma once

#include <QDialog>

#include <memory>

class GKHotKey;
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
