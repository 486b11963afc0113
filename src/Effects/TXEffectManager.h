#pragma once

#include "Effects/TXEffectGroup.h"

#include <memory>
#include <vector>

// The library of effects, in the user's order, kept in the settings under "TXEffectGroups". It is
// never empty: a first effect is made when nothing usable is stored, and the last one stays.
class TXEffectManager
{
public:
    // The one library, loaded on first use.
    static TXEffectManager &sharedEffectManager();
    // Drops the shared library (tests; a later sharedEffectManager() loads afresh), or installs
    // one made elsewhere.
    static void resetSharedEffectManager();
    static void setSharedEffectManager(std::unique_ptr<TXEffectManager> manager);

    // Loads from the standard user defaults and starts saving on every group change.
    TXEffectManager();
    ~TXEffectManager();
    TXEffectManager(const TXEffectManager &) = delete;
    TXEffectManager &operator=(const TXEffectManager &) = delete;

    const std::vector<std::shared_ptr<TXEffectGroup>> &groups() const { return _groups; }
    bool createdFirstEffectOnInitialization() const { return _createdFirstEffectOnInitialization; }

    // The first group with this identifier, or none.
    std::shared_ptr<TXEffectGroup> groupWithIdentifier(const QString &identifier) const;

    std::shared_ptr<TXEffectGroup> addNewGroup();
    std::shared_ptr<TXEffectGroup> duplicateGroupAtIndex(qint64 index);
    // An imported group (fresh identifier), appended and saved.
    std::shared_ptr<TXEffectGroup> addGroupWithDictionary(const QVPlistDictionary &dictionary);
    // The library must keep at least one group.
    std::shared_ptr<TXEffectGroup> removeGroupAtIndex(qint64 index);

    bool hasGroupWithEffectSelected() const;
    void saveGroups();

private:
    std::vector<std::shared_ptr<TXEffectGroup>> _groups;
    bool _createdFirstEffectOnInitialization = false;
};
