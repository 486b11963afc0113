/*
 * Keeps a run of effect items in a menu that belongs to someone else by rebuilding the whole run
 * whenever an effect's state or a group changes. A rebuild removes the old items after the anchor,
 * creates one action per group with title, shortcut and state, and inserts them where the old ones
 * were. The free functions do the removing, inserting and marking and hold no state of their own.
 * A chosen item leads back to its group through a weak pointer.
 */
#include "Menus/TXEffectListMenuManager.h"

#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVNotificationCenter.h"
#include "HotKeys/GKHotKey.h"
#include "HotKeys/GKStringForKeyCode.h"
#include "Menus/TXImage.h"
#include "Menus/TXMenuKeyEquivalent.h"
#include "Screens/TXScreenManager.h"

#include <QAction>
#include <QMenu>

namespace {
const char *const kStateProperty = "TXMenuItemState";
}

int TXMenuRemoveRun(QMenu *menu, QAction *afterItem, const QList<QAction *> &ownItems)
{
    QList<QAction *> actions = menu->actions();
    // Without an anchor, or with one that is not in this menu (indexOf gives -1), the position is
    // 0, the top.
    const int position = afterItem ? static_cast<int>(actions.indexOf(afterItem)) + 1 : 0;
    // Items are taken by count, not by identity, so the run must stay unbroken right after the
    // anchor. With the anchor at index 2 and three own items, index 3 is taken three times, as the
    // rest move up each time.
    for (qsizetype k = 0; k < ownItems.size() && position < actions.size(); ++k) {
        menu->removeAction(actions.takeAt(position));
    }
    // Our items may be the sender of the action running now: let that finish first.
    for (QAction *item : ownItems)
        item->deleteLater();
    return position;
}

void TXMenuInsertRun(QMenu *menu, int position, const QList<QAction *> &items)
{
    const QList<QAction *> actions = menu->actions();
    // The position counts actions after the old run is gone. One past the end gives a null
    // `before`, which makes insertActions append.
    QAction *before = position < actions.size() ? actions.at(position) : nullptr;
    menu->insertActions(before, items);
}

QString TXMenuIndentedTitle(const QString &title, int indent)
{
    // Titles are plain text (effect names come from settings and documents): an ampersand would
    // mark a mnemonic and a tab would start the shortcut column.
    QString text = title;
    text.replace(QLatin1Char('&'), QStringLiteral("&&")).replace(QLatin1Char('\t'), QLatin1Char(' '));
    // An indent of 1 turns "A&B" into four spaces and "A&&B".
    return indent > 0 ? QString(indent * 4, QLatin1Char(' ')) + text : text;
}

void TXSetMenuItemState(QAction *item, int state)
{
    // Kept as a property because an action that is not checkable could not tell the dash (-1) from
    // an empty mark.
    item->setProperty(kStateProperty, state);
    if (state < 0) {
        // Menus know no mixed state: the dash takes the check mark's place.
        item->setCheckable(false);
        const auto *menu = qobject_cast<const QWidget *>(item->parent());
        item->setIcon(TXMixedStateIcon(menu ? menu->palette() : QPalette()));
    } else {
        item->setIcon(QIcon());
        item->setCheckable(true);
        item->setChecked(state == 1);
    }
}

int TXMenuItemState(const QAction *item)
{
    return item->property(kStateProperty).toInt();
}

TXEffectListMenuManager::TXEffectListMenuManager(QMenu *menu, QAction *afterItem, int indent)
    : _menu(menu)
    , _afterItem(afterItem)
    , _indent(indent)
{
    setupEffectsMenu();
    QVNotificationCenter &center = QVNotificationCenter::defaultCenter();
    center.addObserver(this, TXScreenManagerEffectStateDidChange, nullptr,
                       [this](const QVNotification &) { setupEffectsMenu(); });
    center.addObserver(this, TXEffectGroupDidChangeNotification, nullptr,
                       [this](const QVNotification &) { setupEffectsMenu(); });
}

TXEffectListMenuManager::~TXEffectListMenuManager()
{
    QVNotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<TXEffectGroup> TXEffectListMenuManager::representedObject(QAction *item) const
{
    // An unknown item yields an empty weak pointer, so it gives null just as a group that no
    // longer exists does.
    return _representedObjects.value(item).lock();
}

void TXEffectListMenuManager::setupEffectsMenu()
{
    if (!_menu)
        return;
    const int position = TXMenuRemoveRun(_menu, _afterItem, _optionItems);
    _optionItems.clear();
    // The keys are the actions just scheduled for deletion, so they must not outlive this rebuild.
    _representedObjects.clear();

    TXScreenManager &screenManager = TXScreenManager::sharedScreenManager();
    for (const std::shared_ptr<TXEffectGroup> &group : TXEffectManager::sharedEffectManager().groups()) {
        // The menu is the parent: it owns the item, and TXSetMenuItemState takes the dash's
        // palette from it.
        auto *item = new QAction(TXMenuIndentedTitle(group->name(), _indent), _menu);
        item->setData(group->identifier());
        connect(item, &QAction::triggered, this, [this, item] { chooseEffect(item); });
        // Must follow the title, since the shortcut text is appended to it after a tab.
        if (const std::shared_ptr<GKHotKey> hotKey = group->hotKey())
            TXSetMenuItemKeyEquivalent(item, TXKeySequenceForHotKey(hotKey->keyCode(), hotKey->modifierFlags()),
                                       GKStringForKeyCode(hotKey->keyCode(), hotKey->modifierFlags()));
        TXSetMenuItemState(item, screenManager.combinedStateForEffectGroup(*group));
        _representedObjects.insert(item, group);
        _optionItems.append(item);
    }
    TXMenuInsertRun(_menu, position, _optionItems);
}

void TXEffectListMenuManager::chooseEffect(QAction *item)
{
    // The marks are not changed here; they follow when TXScreenManagerEffectStateDidChange
    // triggers a rebuild.
    if (const std::shared_ptr<TXEffectGroup> group = representedObject(item))
        TXScreenManager::sharedScreenManager().toggleEffectGroup(group, TXTransitionManual, QVClock::shared().now());
}
