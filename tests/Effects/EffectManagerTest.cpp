/*
 * Checks how the effect library loads its groups from the user defaults, hands them out and saves
 * them again. A typical test puts an array under TXEffectGroups, builds a manager, which reads the
 * array as it is constructed, and then changes groups. A change to a group sends a notification
 * that makes the library rewrite the whole array, so the tests compare what the defaults hold with
 * what the manager holds. Storage must therefore be filled before the manager is built.
 */
#include "Effects/TXEffectManager.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {
QVPlistDictionary stored(const QString &identifier, const QString &name)
{
    return {{"TXEffectIdentifier", QVPlistValue(identifier)}, {"TXEffectName", QVPlistValue(name)},
            {"TXSaveFormat", QVPlistValue(2)}};
}

// Reads the defaults directly, not the manager, so comparing it with identifiers() below shows
// whether a change was saved, and in the same order.
QStringList storedIdentifiers()
{
    QStringList identifiers;
    for (const QVPlistValue &element : QVUserDefaults::standardUserDefaults().arrayForKey("TXEffectGroups"))
        identifiers << element.toDictionary().value("TXEffectIdentifier").toString();
    return identifiers;
}

QStringList identifiers(const TXEffectManager &manager)
{
    QStringList result;
    for (const auto &group : manager.groups())
        result << group->identifier();
    return result;
}
} // namespace

class EffectLibrary : public EngineTest
{
protected:
    // Drops the shared library before the base class takes down the environment it saves to, and
    // keeps its groups from reaching the next test.
    void TearDown() override
    {
        TXEffectManager::resetSharedEffectManager();
        EngineTest::TearDown();
    }
    void store(const QVPlistArray &groups)
    {
        m_defaults->setObject("TXEffectGroups", QVPlistValue(groups));
    }
};

TEST_F(EffectLibrary, FirstLaunchCreatesTheDefaultEffectWithoutStoringIt)
{
    TXEffectManager &library = TXEffectManager::sharedEffectManager();
    EXPECT_EQ(&library, &TXEffectManager::sharedEffectManager());
    ASSERT_EQ(library.groups().size(), 1u);
    EXPECT_EQ(library.groups()[0]->name(), QStringLiteral("Default Effect"));
    EXPECT_TRUE(library.createdFirstEffectOnInitialization());
    EXPECT_FALSE(m_defaults->hasStoredValue("TXEffectGroups"));

    // The first change to a group is what saves the library, the default effect included.
    library.groups()[0]->invertEffect()->setSelected(true);
    EXPECT_EQ(storedIdentifiers(), QStringList{library.groups()[0]->identifier()});
}

TEST_F(EffectLibrary, LoadsStoredDictionariesAndSkipsTheRest)
{
    // Of the four elements the string is the one skipped. The last dictionary has no identifier
    // and a level of the wrong type, yet it still makes a group.
    store({QVPlistValue(stored("A", "Alpha")), QVPlistValue("x"), QVPlistValue(stored("B", "Beta")),
           QVPlistValue(QVPlistDictionary{{"DimLevel", QVPlistValue("odd")}})});
    TXEffectManager library;
    ASSERT_EQ(library.groups().size(), 3u);
    EXPECT_EQ(library.groups()[0]->identifier(), QStringLiteral("A"));
    EXPECT_EQ(library.groups()[1]->identifier(), QStringLiteral("B"));
    EXPECT_EQ(library.groups()[1]->name(), QStringLiteral("Beta"));
    EXPECT_FALSE(library.groups()[2]->identifier().isEmpty());  // no identifier stored: a new one
    EXPECT_FALSE(library.createdFirstEffectOnInitialization());
}

TEST_F(EffectLibrary, UnusableStorageCountsAsEmpty)
{
    // Neither value holds a single dictionary, so the library starts with its own default effect,
    // as on a first launch.
    for (const QVPlistValue &value : {QVPlistValue("not an array"), QVPlistValue(QVPlistArray{1, "x"})}) {
        m_defaults->setObject("TXEffectGroups", value);
        TXEffectManager library;
        ASSERT_EQ(library.groups().size(), 1u);
        EXPECT_TRUE(library.createdFirstEffectOnInitialization());
        EXPECT_EQ(m_defaults->objectForKey("TXEffectGroups"), value);  // overwritten only at the next save
    }
}

TEST_F(EffectLibrary, EffectsThatCouldNotBeReadSurviveTheNextSaveInACopyOfTheFile)
{
    const QVPlistValue cases[] = {QVPlistValue("not an array"),
                                  QVPlistValue(QVPlistArray{QVPlistValue(stored("A", "Alpha")), "x"})};
    for (const QVPlistValue &value : cases) {
        // Copies from the round before would break the count of exactly one below.
        for (const QString &old : QDir(m_dir.path()).entryList({"settings.plist.damaged-*"}))
            QFile::remove(m_dir.filePath(old));
        m_defaults->setObject("TXEffectGroups", value);
        // The value has to be in the file on disk before the next save, as the copy is made of the
        // file.
        ASSERT_TRUE(m_defaults->synchronize());
        TXEffectManager library;
        EXPECT_TRUE(m_defaults->loadProblem().contains("TXEffectGroups")) << m_defaults->loadProblem().toStdString();
        // Triggers the save that replaces the stored value. The copy must exist after it even
        // when, as in the second case, one of the groups could be read.
        library.groups()[0]->invertEffect()->setSelected(true);
        ASSERT_TRUE(m_defaults->synchronize());
        EXPECT_NE(m_defaults->objectForKey("TXEffectGroups"), value);

        const QStringList kept = QDir(m_dir.path()).entryList({"settings.plist.damaged-*"});
        ASSERT_EQ(kept.size(), 1);
        QVUserDefaults copy(m_dir.filePath(kept[0]));
        EXPECT_EQ(copy.objectForKey("TXEffectGroups"), value);
    }

    for (const QString &old : QDir(m_dir.path()).entryList({"settings.plist.damaged-*"}))
        QFile::remove(m_dir.filePath(old));
    store({QVPlistValue(stored("A", "Alpha"))});
    TXEffectManager readable;
    EXPECT_TRUE(QDir(m_dir.path()).entryList({"settings.plist.damaged-*"}).isEmpty());
}

TEST_F(EffectLibrary, AddDuplicateImportRemove)
{
    store({QVPlistValue(stored("A", "Alpha")), QVPlistValue(stored("B", "Beta"))});
    TXEffectManager library;
    // Set before duplicating, so that the copy has something beyond the name to carry over.
    library.groups()[0]->dimEffect()->setLevel(-0.3f);
    NotificationCounter changes(TXEffectGroupDidChangeNotification);

    const auto copy = library.duplicateGroupAtIndex(0);
    EXPECT_EQ(identifiers(library), (QStringList{"A", copy->identifier(), "B"}));
    EXPECT_NE(copy->identifier(), QStringLiteral("A"));
    EXPECT_EQ(copy->name(), QStringLiteral("Alpha copy"));
    EXPECT_EQ(copy->dimEffect()->level(), -0.3f);
    EXPECT_EQ(storedIdentifiers(), identifiers(library));

    const auto added = library.addNewGroup();
    EXPECT_EQ(added->name(), QStringLiteral("New Effect"));
    EXPECT_EQ(library.groups().back(), added);
    EXPECT_EQ(storedIdentifiers(), identifiers(library));
    EXPECT_EQ(m_defaults->arrayForKey("TXEffectGroups").back().toDictionary().value("TXEffectName"),
              QVPlistValue("New Effect"));

    // An import saves without a notification, so the count must stand still while the stored list
    // grows.
    const int before = changes.count();
    const auto imported = library.addGroupWithDictionary(stored("A", "From a document"));
    EXPECT_EQ(changes.count(), before);  // saved directly
    EXPECT_NE(imported->identifier(), QStringLiteral("A"));
    EXPECT_EQ(storedIdentifiers(), identifiers(library));
    EXPECT_EQ(library.groupWithIdentifier("A")->name(), QStringLiteral("Alpha"));
    EXPECT_EQ(library.groupWithIdentifier("nothing"), nullptr);

    // Index 1 is the duplicate, which was inserted right behind its source.
    const auto removed = library.removeGroupAtIndex(1);
    EXPECT_EQ(removed, copy);
    EXPECT_EQ(identifiers(library), (QStringList{"A", "B", added->identifier(), imported->identifier()}));
    EXPECT_EQ(storedIdentifiers(), identifiers(library));

    // A group outside the library changing saves the library's own list unchanged.
    TXEffectGroup outsider;
    outsider.setName("Outside");
    EXPECT_EQ(storedIdentifiers(), identifiers(library));
}

TEST_F(EffectLibrary, AnyChangeRewritesEveryGroupAndSurvivesARestart)
{
    store({QVPlistValue(stored("A", "Alpha")), QVPlistValue(stored("B", "Beta"))});
    {
        TXEffectManager library;
        EXPECT_TRUE(library.hasGroupWithEffectSelected() == false);
        library.groups()[1]->dimEffect()->setLevel(-0.5f);
        EXPECT_TRUE(library.hasGroupWithEffectSelected());
        EXPECT_EQ(storedIdentifiers(), (QStringList{"A", "B"}));
        ASSERT_TRUE(m_defaults->synchronize());
    }
    // The first library is gone and the file is written, so the level read below has made the trip
    // through the disk.
    restartDefaults();
    TXEffectManager library;
    ASSERT_EQ(library.groups().size(), 2u);
    EXPECT_EQ(library.groups()[1]->identifier(), QStringLiteral("B"));
    EXPECT_EQ(library.groups()[1]->dimEffect()->level(), -0.5f);
}

// Two stored groups share the identifier "A"; the lookup must answer with the one stored first.
TEST_F(EffectLibrary, SharedGroupWithDuplicateIdentifierAnswersTheFirst)
{
    store({QVPlistValue(stored("A", "First")), QVPlistValue(stored("A", "Second"))});
    TXEffectManager::resetSharedEffectManager();
    EXPECT_EQ(TXEffectManager::sharedEffectManager().groupWithIdentifier("A")->name(), QStringLiteral("First"));
}

TEST_F(EffectLibrary, ReplacingTheSharedLibraryStopsTheOldOneSaving)
{
    // This library finds nothing stored and holds just its default effect. Were it still listening
    // after the swap, the rename would make it save that effect over the stored list.
    TXEffectManager::sharedEffectManager();
    store({QVPlistValue(stored("A", "Alpha"))});
    TXEffectManager::setSharedEffectManager(std::make_unique<TXEffectManager>());
    EXPECT_EQ(TXEffectManager::sharedEffectManager().groups()[0]->identifier(), QStringLiteral("A"));
    TXEffectManager::sharedEffectManager().groups()[0]->setName("Renamed");
    EXPECT_EQ(storedIdentifiers(), QStringList{"A"});
}

using EffectLibraryDeathTest = EffectLibrary;

// A library built on empty storage holds one group, so index 0 is the last one. The threadsafe
// style runs the statement in a freshly started process, and the pattern must match what that
// process prints to stderr before it dies.
TEST_F(EffectLibraryDeathTest, RemovingTheLastEffectIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TXEffectManager library;
    EXPECT_DEATH(library.removeGroupAtIndex(0), "_groups.count > 1.*Effects/TXEffectManager");
}
