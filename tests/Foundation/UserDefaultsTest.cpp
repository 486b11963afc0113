/*
 * Checks the settings store: typed reads over registered defaults, change notifications, delayed
 * writing and reading the file again. Each test changes m_defaults, lets time pass by moving
 * m_clock or calls synchronize, and then looks at the file itself with readFile. Nothing here
 * waits in real time; a delayed write comes due when the clock is advanced past WriteDelay.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {
// A missing or unreadable file gives an empty dictionary, so a key looked up in the result then
// fails the caller's comparison instead of ending the test.
QVPlistDictionary readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto value = QVPlistValue::fromPlistData(file.readAll());
    return value ? value->toDictionary() : QVPlistDictionary{};
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}
} // namespace

using UserDefaults = EngineTest;

TEST_F(UserDefaults, RegisteredDefaultsUnderStoredValuesAndTypedReads)
{
    m_defaults->registerDefaults({{"EffectActive", true}, {"Level", 3}});
    EXPECT_TRUE(m_defaults->boolForKey("EffectActive"));
    m_defaults->setBool("EffectActive", false);
    EXPECT_FALSE(m_defaults->boolForKey("EffectActive"));
    // Removing the stored value uncovers the registered one again, which is true.
    m_defaults->removeObject("EffectActive");
    EXPECT_TRUE(m_defaults->boolForKey("EffectActive"));
    EXPECT_EQ(m_defaults->integerForKey("Level"), 3);
    EXPECT_EQ(m_defaults->integerForKey("Missing"), 0);
    m_defaults->setObject("Text", "7");
    // The store reads a number out of text, unlike QVPlistValue::toInteger, which gives its
    // fallback for a string.
    EXPECT_EQ(m_defaults->integerForKey("Text"), 7);
    EXPECT_TRUE(m_defaults->arrayForKey("Text").isEmpty());
}

TEST_F(UserDefaults, AnnouncesOnlyEffectiveChanges)
{
    NotificationCounter changes(QVUserDefaults::DidChangeNotification);
    m_defaults->setInteger("A", 1);
    m_defaults->setInteger("A", 1);
    m_defaults->removeObject("Missing");
    m_defaults->setInteger("A", 2);
    m_defaults->removeObject("A");
    // The three are the first set, the change to 2 and the removal. Setting 1 again and removing a
    // missing key change nothing and stay silent.
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(UserDefaults, WritesAreCoalescedAndFlushedOnSynchronize)
{
    for (int i = 0; i < 500; ++i)
        m_defaults->setInteger("Slider", i);
    EXPECT_FALSE(QFile::exists(settingsPath())) << "nothing written while the value keeps changing";
    m_clock.advance(QVUserDefaults::WriteDelay + 0.01);
    EXPECT_EQ(readFile(settingsPath()).value("Slider").toInteger(), 499);

    m_defaults->setObject("Name", "Night");
    // Writes at once, without the clock being moved.
    ASSERT_TRUE(m_defaults->synchronize());
    EXPECT_EQ(readFile(settingsPath()).value("Name").toString(), QStringLiteral("Night"));

    restartDefaults();
    EXPECT_EQ(m_defaults->integerForKey("Slider"), 499);
}

// tenebrixctl apply keeps the engine's records in such a store: nothing of them may reach a disk.
TEST_F(UserDefaults, StoreInMemoryKeepsValuesAndWritesNoFile)
{
    QVUserDefaults memory{QString()};
    NotificationCounter changes(QVUserDefaults::DidChangeNotification);
    memory.setInteger("Slider", 4);
    EXPECT_EQ(memory.integerForKey("Slider"), 4);
    EXPECT_EQ(changes.count(), 1);
    // Goes past the moment at which a store with a file would have written.
    m_clock.advance(QVUserDefaults::WriteDelay + 0.01);
    EXPECT_TRUE(memory.synchronize());
    EXPECT_EQ(memory.integerForKey("Slider"), 4);
    EXPECT_TRUE(memory.loadProblem().isEmpty());
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(UserDefaults, PicksUpWhatAnotherProcessWrites)
{
    m_defaults->setInteger("Mine", 1);
    ASSERT_TRUE(m_defaults->synchronize());
    m_defaults->setInteger("Pending", 5);  // not yet written: survives the other writer
    // Created after the two sets above, so that it counts just what synchronize announces: one
    // notification, though two keys changed.
    NotificationCounter changes(QVUserDefaults::DidChangeNotification);
    writeFile(settingsPath(), QVPlistValue(QVPlistDictionary{{"Mine", 2}, {"Theirs", "x"}}).toXMLPlistData());
    // Has to join both sides: the other writer's values are taken in, and the pending key is then
    // written into the same file.
    m_defaults->synchronize();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(m_defaults->integerForKey("Mine"), 2);
    EXPECT_EQ(m_defaults->stringForKey("Theirs"), QStringLiteral("x"));
    EXPECT_EQ(m_defaults->integerForKey("Pending"), 5);
    EXPECT_EQ(readFile(settingsPath()).value("Pending").toInteger(), 5);
}

TEST_F(UserDefaults, DamagedFileIsKeptAsideAndDefaultsStart)
{
    const QByteArray damaged[] = {
        QByteArray("<?xml version=\"1.0\"?><plist><dict><key>EffectActive</key><tru"),
        QVPlistValue(QVPlistArray{1, 2}).toXMLPlistData(),  // readable, but not a dictionary
    };
    for (const auto &contents : damaged) {
        // Starts each round with an empty directory; the file kept aside in the round before would
        // otherwise be found as well and make two.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        writeFile(settingsPath(), contents);
        restartDefaults();
        EXPECT_FALSE(m_defaults->loadProblem().isEmpty());
        EXPECT_FALSE(QFile::exists(settingsPath()));
        const QStringList aside = QDir(m_dir.path()).entryList({"settings.plist.damaged-*"});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(m_dir.path() + u'/' + aside.first());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The damaged contents must be kept byte for byte, so that a user can still rescue
        // something from them.
        EXPECT_EQ(kept.readAll(), contents);
        m_defaults->setBool("EffectActive", true);
        EXPECT_TRUE(m_defaults->synchronize());
        EXPECT_TRUE(readFile(settingsPath()).value("EffectActive").toBool());
    }
}
