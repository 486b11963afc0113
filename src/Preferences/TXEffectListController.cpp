/*
 * Keeps the list of effects in step with the library and runs the commands on its rows. Row
 * numbers are library indexes: each group has one row at its own index, and adding, duplicating
 * and removing change both sides together. A command acts on the row of an open context menu
 * (_clickedRow) if there is one, otherwise on the selected row. Selecting by hand switches the
 * effect on, so changes made by code set _selecting to keep that from happening. _describingRows
 * does the same for the item texts and check states that _describeRow writes.
 */
#include "Preferences/TXEffectListController.h"

#include "ui_TenebrixPreferencePanel.h"

#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVUserDefaults.h"
#include "Preferences/TXEffectCellView.h"
#include "Preferences/TXPreferencesController.h"
#include "Preferences/TXPreferencesShared.h"
#include "Screens/TXScreenManager.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace {

// Each row's own widget shows the row; the item underneath carries the name, the lines and the
// check state only for screen readers, type-ahead and the Space key, and draws no text or box.
class RowBackgroundDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills in the text and the check box, so it has to run before they are
        // taken out again. Selection and focus are still painted.
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.clear();
        option->features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator);
    }
};

using TXPreferencesShared::library;
using TXPreferencesShared::screenManager;

} // namespace

TXEffectListController::TXEffectListController(TXPreferencesController &owner, Ui::TenebrixPreferencePanel &ui)
    : _owner(owner)
    , _ui(ui)
{
    QListWidget *list = _ui.effectsTableView;
    // The list does not own a delegate set on it; the parent given here deletes it.
    list->setItemDelegate(new RowBackgroundDelegate(list));
    for (size_t i = 0; i < library().groups().size(); ++i)
        _insertRow(static_cast<int>(i), library().groups()[i]);
    // Space on a row, or a screen reader's toggle, switches its effect as the row's box does.
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // _describeRow writes into the item too, and its changes must not count as a toggle.
        if (_describingRows)
            return;
        auto *view = qobject_cast<TXEffectCellView *>(_ui.effectsTableView->itemWidget(item));
        // An item being inserted changes its flags and size before its widget is set; those
        // changes end here.
        if (!view || !view->effectGroup())
            return;
        // 1 is on and 0 is off; another value shows as partly checked.
        const int state = screenManager().combinedStateForEffectGroup(*view->effectGroup());
        const Qt::CheckState shown = state == 1 ? Qt::Checked : state == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
        // A check state that differs from the effect's real one is a toggle by the user. If they
        // agree, something else about the item changed, and its description is written again.
        if (item->checkState() != shown)
            view->activateEffect();
        else
            _describeRow(view);
    });
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { tableViewSelectionDidChange(); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { renameEffect(); });
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &position) {
        // The position counts from the viewport, as indexAt expects. Below the last row there is
        // no index, the row is -1 and no menu opens.
        const int row = list->indexAt(position).row();
        if (row < 0)
            return;
        QMenu *menu = contextMenuForRow(row);
        // exec() returns after the menu has closed and a chosen action has run, so _clickedRow can
        // be reset below without waiting for the menu's deletion.
        menu->exec(list->viewport()->mapToGlobal(position));
        menu->deleteLater();
        _clickedRow = -1;
    });
    // Delete removes the chosen effect, under the same rule as the button.
    auto *remove = new QShortcut(QKeySequence::Delete, list, nullptr, nullptr, Qt::WidgetShortcut);
    // The button's enabled state carries the rule, set in effectGroupDidChange: an effect is being
    // edited and it is not the last one.
    connect(remove, &QShortcut::activated, this, [this] {
        if (_ui.removeEffectButton->isEnabled())
            removeEffect();
    });
    // Sends on the Delete shortcut's signal, so both keys pass the same check. Qt::WidgetShortcut
    // limits them to the list's own focus, so a name being edited in a row still receives the
    // keys.
    auto *removeBackspace = new QShortcut(QKeySequence(Qt::Key_Backspace), list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(removeBackspace, &QShortcut::activated, remove, &QShortcut::activated);
    // Space switches the chosen row's effect, as its box does (the row's widget keeps the list's
    // own check-box handling from seeing the key).
    auto *toggle = new QShortcut(QKeySequence(Qt::Key_Space), list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(toggle, &QShortcut::activated, this, [this] {
        // Without a current row the number is -1 and rowView returns null.
        if (TXEffectCellView *view = rowView(_ui.effectsTableView->currentRow()))
            view->activateEffect();
    });
    auto *rename = new QShortcut(QKeySequence(Qt::Key_F2), list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(rename, &QShortcut::activated, this, [this] {
        if (_ui.renameEffectButton->isEnabled())
            renameEffect();
    });

    connect(_ui.addEffectButton, &QToolButton::clicked, this, [this] { addEffect(); });
    connect(_ui.removeEffectButton, &QToolButton::clicked, this, [this] { removeEffect(); });
    connect(_ui.duplicateEffectButton, &QToolButton::clicked, this, [this] { duplicateEffect(); });
    connect(_ui.renameEffectButton, &QToolButton::clicked, this, [this] { renameEffect(); });
}

void TXEffectListController::chooseInitialEffect()
{
    // Stays -1, which means no selection, unless effects are marked active and at least one is on.
    // The first that is on, even partly, is chosen.
    int selected = -1;
    if (QVUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("EffectActive"))) {
        const auto &groups = library().groups();
        for (size_t i = 0; i < groups.size(); ++i) {
            if (screenManager().combinedStateForEffectGroup(*groups[i]) != 0) {
                selected = static_cast<int>(i);
                break;
            }
        }
    }
    // _selectRow keeps the selection signal quiet, so the owner is told directly and choosing a
    // row at startup does not switch an effect on.
    _selectRow(selected);
    _owner.updateForEffectGroup(selected >= 0 ? library().groups()[static_cast<size_t>(selected)] : nullptr);
}

// --- Rows ----------------------------------------------------------------------------------------

void TXEffectListController::_insertRow(int row, const std::shared_ptr<TXEffectGroup> &group)
{
    QListWidget *list = _ui.effectsTableView;
    auto *item = new QListWidgetItem;
    // The item must be in the list before setItemWidget can attach the row's widget, which the
    // list then owns.
    list->insertItem(row, item);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    auto *view = new TXEffectCellView;
    view->setEffectGroup(group);
    // The item paints no text of its own, so the row takes its size from the widget.
    item->setSizeHint(view->sizeHint());
    list->setItemWidget(item, view);
    connect(view, &TXEffectCellView::rowDidChange, this, [this, view] { _describeRow(view); });
    _describeRow(view);
}

void TXEffectListController::_describeRow(TXEffectCellView *view)
{
    QListWidget *list = _ui.effectsTableView;
    // The row is looked up by its widget each time, since rows move when others are added or
    // removed.
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        if (list->itemWidget(item) != view)
            continue;
        // The earlier value is put back afterwards, so a call nested in another does not end the
        // outer one's protection.
        const bool describing = std::exchange(_describingRows, true);
        item->setText(view->nameField()->text());
        item->setData(Qt::AccessibleDescriptionRole,
                      QStringList{view->effectDescriptionLabel()->text(), view->activationDescriptionLabel()->text(),
                                  view->screensDescriptionLabel()->text()}
                          .join(QStringLiteral("; ")));
        item->setCheckState(view->activationButton()->checkState());
        _describingRows = describing;
        return;
    }
}

int TXEffectListController::rowCount() const
{
    return _ui.effectsTableView->count();
}

TXEffectCellView *TXEffectListController::rowView(int row) const
{
    // Callers may pass -1 for "no row" and get null.
    if (row < 0 || row >= _ui.effectsTableView->count())
        return nullptr;
    return qobject_cast<TXEffectCellView *>(_ui.effectsTableView->itemWidget(_ui.effectsTableView->item(row)));
}

void TXEffectListController::_selectRow(int row)
{
    QListWidget *list = _ui.effectsTableView;
    // Keeps tableViewSelectionDidChange from reacting to both steps, clearing and choosing. A row
    // out of range, such as -1, leaves nothing selected.
    _selecting = true;
    list->clearSelection();
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        list->scrollToItem(list->item(row));
    }
    _selecting = false;
}

// The group must already stand at this index in the library, because the selected row is turned
// back into a group by its number.
void TXEffectListController::_chooseNewRow(int row, const std::shared_ptr<TXEffectGroup> &group)
{
    _insertRow(row, group);
    _selectRow(row);
    _owner.updateForEffectGroup(group);
}

int TXEffectListController::clickedOrSelectedIndex() const
{
    // A right-click on row 3 while row 0 is selected makes the menu's commands act on row 3.
    if (_clickedRow >= 0)
        return _clickedRow;
    const QList<QListWidgetItem *> selected = _ui.effectsTableView->selectedItems();
    return selected.isEmpty() ? -1 : _ui.effectsTableView->row(selected.first());
}

std::shared_ptr<TXEffectGroup> TXEffectListController::clickedOrSelectedEffectGroup() const
{
    const int index = clickedOrSelectedIndex();
    const auto &groups = library().groups();
    // Covers "no row" as well as an index the library does not have.
    if (index < 0 || index >= static_cast<int>(groups.size()))
        return nullptr;
    return groups[static_cast<size_t>(index)];
}

void TXEffectListController::tableViewSelectionDidChange()
{
    if (_selecting)
        return;
    const std::shared_ptr<TXEffectGroup> group = clickedOrSelectedEffectGroup();
    _owner.updateForEffectGroup(group);
    // In a hidden window a change of selection updates the editor but does not switch the effect
    // on.
    if (group && _owner.window()->isVisible())
        _owner.activateSelectedEffectGroup();
}

// --- Adding, renaming, removing ----------------------------------------------------------------

void TXEffectListController::addEffect()
{
    // Counted before the group is added: with three effects the new one gets row 3.
    const int row = static_cast<int>(library().groups().size());
    _chooseNewRow(row, library().addNewGroup());
    renameEffect();
    _owner.activateSelectedEffectGroup();
}

void TXEffectListController::duplicateEffect()
{
    const int index = clickedOrSelectedIndex();
    if (index < 0)
        return;
    const std::shared_ptr<TXEffectGroup> copy = library().duplicateGroupAtIndex(index);
    // Otherwise the clicked original would go on counting, and renameEffect below would edit its
    // name instead of the copy's. Duplicating row 1 selects the copy in row 2.
    _clickedRow = -1;
    _chooseNewRow(index + 1, copy);
    renameEffect();
    _owner.activateSelectedEffectGroup();
}

void TXEffectListController::showAddedEffect(const std::shared_ptr<TXEffectGroup> &group)
{
    // Expects the group to be the library's last one already.
    _chooseNewRow(static_cast<int>(library().groups().size()) - 1, group);
}

void TXEffectListController::removeEffect()
{
    const int index = clickedOrSelectedIndex();
    // The last remaining effect cannot be removed.
    if (index < 0 || library().groups().size() < 2)
        return;
    // Nothing brings a removed effect back: asked first, with Cancel as the default.
    const std::shared_ptr<TXEffectGroup> group = library().groups()[static_cast<size_t>(index)];
    // One question at a time: an unanswered one gives way to the new one. The pointer is null when
    // the earlier box has already deleted itself.
    if (_removalQuestion)
        delete _removalQuestion.data();
    auto *question = new QMessageBox(QMessageBox::Question, QVLocalizedString("Tenebrix Pro"),
                                     QVLocalizedString("Remove the effect “%1”?").arg(group->name()),
                                     QMessageBox::NoButton, _owner.window());
    question->setInformativeText(
        QVLocalizedString("Its settings, hot key and schedule go with it. Save it to a file first to keep a copy."));
    QPushButton *remove = question->addButton(QVLocalizedString("&Remove"), QMessageBox::DestructiveRole);
    QPushButton *cancel = question->addButton(QVLocalizedString("Cancel"), QMessageBox::RejectRole);
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    question->setWindowModality(Qt::WindowModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    // The answer comes later, so the group itself is captured and not its index, which may have
    // shifted by then.
    connect(question, &QMessageBox::finished, this, [this, question, remove, group] {
        if (question->clickedButton() == remove)
            _removeGroup(group);
    });
    _removalQuestion = question;
    // The question now carries its own group, so the clicked row no longer has to count.
    _clickedRow = -1;
    question->open();
}

QMessageBox *TXEffectListController::removalQuestion() const
{
    return _removalQuestion;
}

void TXEffectListController::_removeGroup(const std::shared_ptr<TXEffectGroup> &group)
{
    const auto &groups = library().groups();
    // Looked up again because the library may have changed while the question was open. A group
    // already gone, or by now the only one, is left alone.
    const auto found = std::find(groups.begin(), groups.end(), group);
    if (found == groups.end() || groups.size() < 2)
        return;
    const int index = static_cast<int>(found - groups.begin());
    const std::shared_ptr<TXEffectGroup> removed = library().removeGroupAtIndex(index);
    _clickedRow = -1;
    // As a removed row takes its selection along: nothing is chosen and nothing switched on.
    _selecting = true;
    // takeItem gives up ownership of the item, so it is deleted here. Qt may select a neighbouring
    // row meanwhile, which _selecting keeps from switching that effect on.
    delete _ui.effectsTableView->takeItem(index);
    _ui.effectsTableView->clearSelection();
    _selecting = false;
    _owner.updateForEffectGroup(nullptr);
    // The group has left the library but may still be on; the shared pointer keeps it alive until
    // it is switched off.
    if (removed)
        screenManager().deactivateEffectGroup(removed, TXTransitionManual, QVClock::shared().now());
    _owner.effectGroupDidChange();
}

void TXEffectListController::renameEffect()
{
    // Acts on the clicked or selected row, so after adding or duplicating the new row must be
    // selected first.
    if (TXEffectCellView *view = rowView(clickedOrSelectedIndex()))
        view->editEffectName();
}

// --- Menus and buttons ---------------------------------------------------------------------------

void TXEffectListController::_fillContextMenu(QMenu *menu)
{
    // The text carries the Alt letter; the data names the operation.
    auto add = [this, menu](const char *text, void (TXPreferencesController::*action)()) {
        QAction *item = menu->addAction(QVLocalizedString(text), this, [this, action] { (_owner.*action)(); });
        // The untranslated text without its ampersand identifies the item in any language:
        // "S&witch Effect On" becomes "Switch Effect On". It has to be set before validateMenuItem
        // reads it. fromUtf8 is needed for the ellipsis in the save item.
        item->setData(QString::fromUtf8(text).remove(QLatin1Char('&')));
        validateMenuItem(item);
    };
    // QT_TRANSLATE_NOOP only marks the text for translation; the lookup happens in the helper
    // above.
    add(QT_TRANSLATE_NOOP("Localizable", "S&witch Effect On"), &TXPreferencesController::activateSelectedEffectGroup);
    add(QT_TRANSLATE_NOOP("Localizable", "Switch Effect O&ff"), &TXPreferencesController::deactivateSelectedEffectGroup);
    menu->addSeparator();
    add(QT_TRANSLATE_NOOP("Localizable", "&Rename Effect"), &TXPreferencesController::renameEffect);
    add(QT_TRANSLATE_NOOP("Localizable", "D&uplicate Effect"), &TXPreferencesController::duplicateEffect);
    add(QT_TRANSLATE_NOOP("Localizable", "Re&move Effect"), &TXPreferencesController::removeEffect);
    menu->addSeparator();
    add(QT_TRANSLATE_NOOP("Localizable", "&Save Effect…"), &TXPreferencesController::saveEffect);
}

QMenu *TXEffectListController::contextMenuForRow(int row)
{
    // Set before the menu is filled, because validateMenuItem decides by the clicked row.
    _clickedRow = row;
    auto *menu = new QMenu(_ui.effectsTableView);
    // The clicked row counts while the menu and the action it runs last.
    connect(menu, &QObject::destroyed, this, [this] { _clickedRow = -1; });
    _fillContextMenu(menu);
    return menu;
}

bool TXEffectListController::validateMenuItem(QAction *item)
{
    const QString action = item->data().toString();
    // A clicked row is enough, even when no effect is being edited.
    const bool rowChosen = _owner.editedGroup() != nullptr || _clickedRow >= 0;
    const size_t count = library().groups().size();
    bool enabled = true;
    if (action == QLatin1String("Remove Effect")) {
        enabled = rowChosen && count > 1;
    } else if (action == QLatin1String("Rename Effect") || action == QStringLiteral("Save Effect…")
               || action == QLatin1String("Duplicate Effect")) {
        enabled = rowChosen;
    } else if (action == QLatin1String("Switch Effect On") || action == QLatin1String("Switch Effect Off")) {
        // "On" is hidden at state 1 and "Off" at state 0, so an effect that is partly on offers
        // both. Without a group both are hidden.
        const std::shared_ptr<TXEffectGroup> group = clickedOrSelectedEffectGroup();
        const int hiddenState = action == QLatin1String("Switch Effect On") ? 1 : 0;
        item->setVisible(group && screenManager().combinedStateForEffectGroup(*group) != hiddenState);
    }
    item->setEnabled(enabled);
    return enabled;
}

void TXEffectListController::effectGroupDidChange()
{
    const bool editing = _owner.editedGroup() != nullptr;
    const size_t count = library().groups().size();
    // The buttons follow the edited effect and not a clicked row. With one effect left, Remove is
    // off while the others stay on.
    _ui.removeEffectButton->setEnabled(editing && count > 1);
    _ui.renameEffectButton->setEnabled(editing);
    _ui.duplicateEffectButton->setEnabled(editing);
    _ui.saveEffectButton->setEnabled(editing);
}
