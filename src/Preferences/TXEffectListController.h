#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class QMessageBox;
class TXEffectCellView;
class TXEffectGroup;
class TXPreferencesController;
namespace Ui {
class TenebrixPreferencePanel;
}

// The effect list of the preferences window: one row per effect of the library, in its order;
// adding, duplicating, renaming and removing effects; the rows' context menu; and which of the
// list's buttons and menu items apply. Choosing a row makes its effect the edited one. Made
// with the window, owned by its controller.
class TXEffectListController : public QObject
{
public:
    TXEffectListController(TXPreferencesController &owner, Ui::TenebrixPreferencePanel &ui);

    void addEffect();
    void duplicateEffect();
    // Asks first; the effect goes once the user confirms.
    void removeEffect();
    // The open question of removeEffect, if any.
    QMessageBox *removalQuestion() const;
    void renameEffect();
    // The row of a group the library has just added at its end, chosen and edited.
    void showAddedEffect(const std::shared_ptr<TXEffectGroup> &group);
    // On opening: the first effect that is on, while effects are on at all; else none.
    void chooseInitialEffect();

    // The row a context menu was opened on while it and its action last, else the selected one.
    int clickedOrSelectedIndex() const;
    std::shared_ptr<TXEffectGroup> clickedOrSelectedEffectGroup() const;
    TXEffectCellView *rowView(int row) const;
    int rowCount() const;
    QMenu *contextMenuForRow(int row);

    // Enables (or, for the switch items, shows) a list item of a menu by the title in its data.
    bool validateMenuItem(QAction *item);
    // The buttons follow the edited effect and the number of effects.
    void effectGroupDidChange();

private:
    void _insertRow(int row, const std::shared_ptr<TXEffectGroup> &group);
    // The row's item says what the row's widget shows: name, lines and check state.
    void _describeRow(TXEffectCellView *view);
    void _selectRow(int row);
    void _chooseNewRow(int row, const std::shared_ptr<TXEffectGroup> &group);
    void tableViewSelectionDidChange();
    void _fillContextMenu(QMenu *menu);
    void _removeGroup(const std::shared_ptr<TXEffectGroup> &group);

    TXPreferencesController &_owner;
    Ui::TenebrixPreferencePanel &_ui;
    bool _selecting = false;
    bool _describingRows = false;
    int _clickedRow = -1;
    QPointer<QMessageBox> _removalQuestion;
};
