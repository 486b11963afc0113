/*
 * Builds a run of checkable display items inside a menu and writes the user's choice back to an
 * effect group's set of affected screen ids. An empty set means all screens, both when the items
 * are drawn and when a click is stored. Another group, a group change notification and a finished
 * display reconfiguration each lead to setupScreenMenu, which drops the old run and builds a new
 * one, so single items are not updated in place.
 */
#include "Menus/TXScreenOptionMenuManager.h"

#include "Displays/TXDisplayServer.h"
#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVAssert.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Menus/TXEffectListMenuManager.h"
#include "Screens/TXScreenManager.h"

#include <QAction>
#include <QLocale>
#include <QMenu>

#include <algorithm>

namespace {

constexpr const char *kScreenOptionMenuAssertFile = "Menus/TXScreenOptionMenuManager";

// Replaces the text "%d" itself, so a translated format must still contain it. The digits follow
// the default locale.
QString numbered(const QString &format, int number)
{
    return QString(format).replace(QStringLiteral("%d"), QLocale().toString(number));
}

} // namespace

TXScreenOptionMenuManager::TXScreenOptionMenuManager(QMenu *menu, QAction *afterItem, QAction *titleItem,
                                                     bool separator, bool hideSingular, int indent)
    : _menu(menu)
    , _afterItem(afterItem)
    , _titleItem(titleItem)
    , _separator(separator)
    , _hideSingular(hideSingular)
    , _indent(indent)
{
    // Without groups, the null passed on equals the initial _effectGroup, so setEffectGroup
    // returns early and inserts no items here.
    const auto &groups = TXEffectManager::sharedEffectManager().groups();
    setEffectGroup(groups.empty() ? nullptr : groups.front());
    // A display added, removed or rearranged renumbers the screens.
    if (TXDisplayServer *server = TXDisplayServer::shared()) {
        // The handle is kept for the destructor, and 0 stands for no registration.
        _reconfigurationCallback = server->addReconfigurationCallback([this](TXDisplayID, std::uint32_t flags) {
            if (!(flags & TXDisplayServer::BeginConfiguration))
                setupScreenMenu();
        });
    }
}

TXScreenOptionMenuManager::~TXScreenOptionMenuManager()
{
    // Both registrations hold a bare `this`, so they must end before the object does.
    QVNotificationCenter::defaultCenter().removeObserver(this);
    if (_reconfigurationCallback)
        if (TXDisplayServer *server = TXDisplayServer::shared())
            server->removeReconfigurationCallback(_reconfigurationCallback);
}

void TXScreenOptionMenuManager::setEffectGroup(const std::shared_ptr<TXEffectGroup> &group)
{
    if (group == _effectGroup)
        return;
    QVNotificationCenter &center = QVNotificationCenter::defaultCenter();
    center.removeObserver(this, TXEffectGroupDidChangeNotification);
    _effectGroup = group;
    if (_effectGroup)
        center.addObserver(this, TXEffectGroupDidChangeNotification, nullptr,
                           [this](const QVNotification &) { setupScreenMenu(); });
    setupScreenMenu();
}

void TXScreenOptionMenuManager::setupScreenMenu()
{
    if (!_menu)
        return;
    // The position handed back is where the new run is inserted below.
    const int position = TXMenuRemoveRun(_menu, _afterItem, _optionItems);
    _optionItems.clear();

    // No group and a group with an empty set look the same from here on: "All Screens" is checked.
    const std::vector<std::uint32_t> screens =
        _effectGroup ? _effectGroup->affectedScreenIDs() : std::vector<std::uint32_t>();
    auto makeItem = [this](const QString &title, TXDisplayID tag, bool checked) {
        auto *item = new QAction(TXMenuIndentedTitle(title, _indent), _menu);
        // The click handler knows the display only by this value, and 0 is kept for "All Screens".
        item->setData(tag);
        item->setCheckable(true);
        item->setChecked(checked);
        connect(item, &QAction::triggered, this, [this, item] { chooseAffectedScreen(item); });
        return item;
    };

    const QString allScreensTitle = QVLocalizedString("All Screens");
    QList<QAction *> items{makeItem(allScreensTitle, 0, screens.empty())};

    QString summary;
    std::vector<TXDisplayID> online;
    TXDisplayServer *server = TXDisplayServer::shared();
    if (server && server->onlineDisplayList(&online)) {
        if (online.size() > static_cast<size_t>(TXDisplayServer::MaxDisplays))
            online.resize(TXDisplayServer::MaxDisplays);
        for (size_t i = 0; i < online.size(); ++i) {
            // The number is the place in the online list, not the display id: ids 7 and 9 become
            // "Screen 1" and "Screen 2".
            const int k = static_cast<int>(i) + 1;
            const bool checked = std::find(screens.begin(), screens.end(), online[i]) != screens.end();
            items.append(makeItem(numbered(QVLocalizedString("Screen %d"), k), online[i], checked));
            // Only the first checked display gets the full wording, so screens 1 and 3 read
            // "Screen 1, 3".
            if (checked)
                summary += numbered(summary.isEmpty() ? QVLocalizedString("Screen %d") : QVLocalizedString(", %d"), k);
        }
    }

    // "All Screens" counts too, so fewer than 3 items means at most one display. The items are not
    // in the menu yet and are deleted here.
    if (_hideSingular && items.size() < 3) {
        qDeleteAll(items);
        items.clear();
    } else if (_separator && items.size() > 1) {
        // The separator belongs to the run, so the next rebuild takes it out with the items.
        auto *separator = new QAction(_menu);
        separator->setSeparator(true);
        items.insert(1, separator);
    }
    _optionItems = items;
    TXMenuInsertRun(_menu, position, _optionItems);

    if (_titleItem) {
        // "None" appears when the set names only displays that are not online now.
        if (screens.empty())
            _titleItem->setText(allScreensTitle);
        else if (!summary.isEmpty())
            _titleItem->setText(summary);
        else
            _titleItem->setText(QVLocalizedString("None"));
    }
}

void TXScreenOptionMenuManager::chooseAffectedScreen(QObject *sender)
{
    auto *item = qobject_cast<QAction *>(sender);
    QV_ASSERT_TEXT(item, "[sender isKindOfClass:[NSMenuItem class]]", kScreenOptionMenuAssertFile);
    if (!_effectGroup)
        return;
    // Keep the group alive through the change notification, which may replace it here.
    const std::shared_ptr<TXEffectGroup> group = _effectGroup;
    const TXDisplayID tag = item->data().toUInt();
    if (tag == 0) {
        group->setAffectedScreenIDs({});
    } else {
        // A click toggles one display. Unchecking the last one, such as 5 in {5}, leaves an empty
        // set, which means all screens again. Sorting keeps the order independent of the order of
        // clicks.
        std::vector<std::uint32_t> screens = group->affectedScreenIDs();
        const auto found = std::find(screens.begin(), screens.end(), tag);
        if (found != screens.end()) {
            screens.erase(found);
        } else {
            screens.push_back(tag);
            std::sort(screens.begin(), screens.end());
        }
        group->setAffectedScreenIDs(screens);
    }
    TXScreenManager::sharedScreenManager().activateEffectGroup(group, TXTransitionManual, QVClock::shared().now());
}
