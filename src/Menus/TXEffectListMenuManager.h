#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class TXEffectGroup;

// Keeps the list of effects in a menu owned by someone else: one item per effect of the library,
// right after an anchor item, checked while the effect is on (a dash while it is on for only some
// of its displays). Choosing an item switches its effect. Only its own run of items is touched.
class TXEffectListMenuManager : public QObject
{
public:
    // Without an anchor the items go to the top of the menu.
    TXEffectListMenuManager(QMenu *menu, QAction *afterItem, int indent);
    ~TXEffectListMenuManager() override;

    void setupEffectsMenu();
    void chooseEffect(QAction *item);

    const QList<QAction *> &optionItems() const { return _optionItems; }
    // The effect an item stands for, or none.
    std::shared_ptr<TXEffectGroup> representedObject(QAction *item) const;

private:
    QPointer<QMenu> _menu;
    QPointer<QAction> _afterItem;
    QList<QAction *> _optionItems;
    QHash<QAction *, std::weak_ptr<TXEffectGroup>> _representedObjects;
    int _indent;
};

// Removes `count` items right after the anchor (from the top without one) and returns where they
// were; the menu managers' shared first step.
int TXMenuRemoveRun(QMenu *menu, QAction *afterItem, const QList<QAction *> &ownItems);
// Inserts items at a position of the menu, in order.
void TXMenuInsertRun(QMenu *menu, int position, const QList<QAction *> &items);
// A plain text as a menu item's title, shown as it stands. Menus have no indentation; leading
// spaces stand in.
QString TXMenuIndentedTitle(const QString &title, int indent);
// The check-mark column: 1 checked, 0 empty, -1 a dash.
void TXSetMenuItemState(QAction *item, int state);
int TXMenuItemState(const QAction *item);
