#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class TXEffectGroup;

// Keeps the choice of displays an effect applies to in a menu owned by someone else: "All
// Screens", then one item per online display, right after an anchor item, checked as the
// effect's screen set says, with an optional title item summing up the choice.
class TXScreenOptionMenuManager : public QObject
{
public:
    TXScreenOptionMenuManager(QMenu *menu, QAction *afterItem, QAction *titleItem, bool separator,
                              bool hideSingular, int indent);
    ~TXScreenOptionMenuManager() override;

    std::shared_ptr<TXEffectGroup> effectGroup() const { return _effectGroup; }
    void setEffectGroup(const std::shared_ptr<TXEffectGroup> &group);

    void setupScreenMenu();
    // The sender must be one of the items.
    void chooseAffectedScreen(QObject *sender);

    const QList<QAction *> &optionItems() const { return _optionItems; }

private:
    QPointer<QMenu> _menu;
    QPointer<QAction> _afterItem;
    QPointer<QAction> _titleItem;
    QList<QAction *> _optionItems;
    bool _separator;
    bool _hideSingular;
    int _indent;
    std::shared_ptr<TXEffectGroup> _effectGroup;
    int _reconfigurationCallback = 0;
};
