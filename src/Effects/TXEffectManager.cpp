/*
 * Loads the saved effect groups into an ordered list and writes the whole list back to the user
 * defaults on changes. One shared instance is built on demand. Its constructor reads the stored
 * array, then observes group changes, so an edit to a group reaches saveGroups through the
 * notification centre without the group knowing the library. Adding and duplicating rely on that
 * path by naming the group once it is in the list, while importing and removing save directly.
 */
#include "Effects/TXEffectManager.h"

#include "Foundation/QVAssert.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Foundation/QVUserDefaults.h"

#include <algorithm>

namespace {
const QString kEffectGroups = QStringLiteral("TXEffectGroups");

std::unique_ptr<TXEffectManager> &effectManagerInstance()
{
    // The shared library unregisters from the centre when it is destroyed at exit, so the centre
    // is made first and therefore outlives it.
    [[maybe_unused]] static QVNotificationCenter &center = QVNotificationCenter::defaultCenter();
    static std::unique_ptr<TXEffectManager> instance;
    return instance;
}
} // namespace

TXEffectManager &TXEffectManager::sharedEffectManager()
{
    auto &instance = effectManagerInstance();
    if (!instance)
        instance = std::make_unique<TXEffectManager>();
    return *instance;
}

void TXEffectManager::resetSharedEffectManager()
{
    effectManagerInstance().reset();
}

void TXEffectManager::setSharedEffectManager(std::unique_ptr<TXEffectManager> manager)
{
    // The incoming library registered itself when it was constructed. Destroying the old one drops
    // only the old registration, because observers are keyed by their own address. A null manager
    // makes the next sharedEffectManager() load afresh.
    effectManagerInstance() = std::move(manager);
}

TXEffectManager::TXEffectManager()
{
    QVUserDefaults &defaults = QVUserDefaults::standardUserDefaults();
    const QVPlistValue stored = defaults.objectForKey(kEffectGroups);
    // An absent key is a normal first launch; only a value that exists but is not an array counts
    // as unreadable.
    bool unreadable = defaults.hasStoredValue(kEffectGroups) && !stored.isArray();
    for (const QVPlistValue &element : stored.toArray()) {
        if (element.isDictionary())
            _groups.push_back(std::make_shared<TXEffectGroup>(element.toDictionary(), false));
        else
            unreadable = true;
    }
    // The next save writes only the effects read here: what could not be read must survive elsewhere.
    if (unreadable)
        defaults.keepCopyAside(QStringLiteral("the effects (\"%1\") could not all be read").arg(kEffectGroups));
    if (_groups.empty()) {
        // Named before the library listens, so a first launch stores nothing until a change.
        auto group = std::make_shared<TXEffectGroup>();
        group->setName(QVLocalizedString("Default Effect"));
        _groups.push_back(std::move(group));
        // Also set when stored data held no usable group, not just on a first launch.
        _createdFirstEffectOnInitialization = true;
    }
    // The null sender matches every group, including those added later. Delivery is synchronous,
    // so the list is saved before the post returns.
    QVNotificationCenter::defaultCenter().addObserver(this, TXEffectGroupDidChangeNotification, nullptr,
                                                      [this](const QVNotification &) { saveGroups(); });
}

TXEffectManager::~TXEffectManager()
{
    // The handler captures this, so it must not outlive the library.
    QVNotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<TXEffectGroup> TXEffectManager::groupWithIdentifier(const QString &identifier) const
{
    // If identifiers repeat, the earliest group in the list wins.
    const auto it = std::find_if(_groups.begin(), _groups.end(),
                                 [&](const auto &group) { return group->identifier() == identifier; });
    return it == _groups.end() ? nullptr : *it;
}

std::shared_ptr<TXEffectGroup> TXEffectManager::addNewGroup()
{
    auto group = std::make_shared<TXEffectGroup>();
    _groups.push_back(group);
    // Naming comes after the append so that the save it triggers already includes the new group.
    group->setName(QVLocalizedString("New Effect"));
    return group;
}

std::shared_ptr<TXEffectGroup> TXEffectManager::duplicateGroupAtIndex(qint64 index)
{
    QV_ASSERT_TEXT(index >= 0 && index < static_cast<qint64>(_groups.size()), "index < _groups.count",
                   "Effects/TXEffectManager");
    const auto &source = _groups[static_cast<size_t>(index)];
    auto copy = std::make_shared<TXEffectGroup>(source->dictionary(), true);
    // Taken before the insert, which may move the vector's storage and leave the source reference
    // dangling.
    const QString sourceName = source->name();
    // The copy lands right after its source: duplicating index 1 of three puts it at index 2 and
    // moves the old third group to 3.
    _groups.insert(_groups.begin() + index + 1, copy);
    copy->setName(QVLocalizedString("%@ copy").replace(QStringLiteral("%@"), sourceName));
    return copy;
}

std::shared_ptr<TXEffectGroup> TXEffectManager::addGroupWithDictionary(const QVPlistDictionary &dictionary)
{
    auto group = std::make_shared<TXEffectGroup>(dictionary, true);
    _groups.push_back(group);
    // No rename follows here to trigger the observer.
    saveGroups();
    return group;
}

std::shared_ptr<TXEffectGroup> TXEffectManager::removeGroupAtIndex(qint64 index)
{
    QV_ASSERT_TEXT(_groups.size() > 1, "_groups.count > 1", "Effects/TXEffectManager");
    QV_ASSERT_TEXT(index >= 0 && index < static_cast<qint64>(_groups.size()), "index < _groups.count",
                   "Effects/TXEffectManager");
    // This reference keeps the group alive through the erase and the notification below.
    auto group = _groups[static_cast<size_t>(index)];
    _groups.erase(_groups.begin() + index);
    saveGroups();
    // Whoever keeps something of the group (schedule timers, menus) lets it go now; a pending
    // timer would otherwise still switch it on.
    QVNotificationCenter::defaultCenter().post(TXEffectGroupDidChangeNotification, group.get());
    return group;
}

bool TXEffectManager::hasGroupWithEffectSelected() const
{
    return std::any_of(_groups.begin(), _groups.end(), [](const auto &group) { return group->hasEffectSelected(); });
}

void TXEffectManager::saveGroups()
{
    QVPlistArray array;
    array.reserve(static_cast<qsizetype>(_groups.size()));
    // List order is the stored order, which the constructor restores.
    for (const auto &group : _groups)
        array.append(QVPlistValue(group->dictionary()));
    QVUserDefaults::standardUserDefaults().setObject(kEffectGroups, QVPlistValue(array));
}
