/*
 * Drives the effect list and the screen option list through real QMenu objects over three
 * simulated displays, checking item order, titles, check states and what triggering an item does.
 * The fixture installs its own display server and profile manager as the shared ones and resets
 * the effect library and screen manager, so tests change the library or the displays and read the
 * outcome back from the menus. Most changes arrive by announcement, from a renamed effect or a
 * posted reconfiguration; in a few places the test calls the setup method itself. A second fixture
 * adds a popup whose title item is rewritten by the screen option manager.
 */
#include "TestEnvironment.h"

#include "Effects/TXEffectGroup.h"
#include "Effects/TXEffectManager.h"
#include "HotKeys/GKHotKey.h"
#include "Menus/TXEffectListMenuManager.h"
#include "Menus/TXMenuKeyEquivalent.h"
#include "Menus/TXScreenOptionMenuManager.h"
#include "Platform/Simulated/TXSimulatedDisplayServer.h"
#include "ProfileManager/TXProfileManager.h"
#include "ProfileManagerDoubles.h"
#include "Screens/TXScreenManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QShortcutEvent>

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the same
// global namespace as QString. Moved into the anonymous namespace below, it would no longer be
// picked up and failed comparisons would print strings in a generic form.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Three simulated displays, a fresh library and screen manager, and a menu with items around
// the places where the managers insert theirs.
class MenuTest : public EngineTest
{
protected:
    // The IDs differ from the numbers in the menus, which count positions: 303 reads "Screen 3"
    // while three displays are connected and "Screen 2" once 101 is gone.
    static constexpr TXDisplayID D1 = 101;
    static constexpr TXDisplayID D2 = 202;
    static constexpr TXDisplayID D3 = 303;

    // The server and the profile manager go in before the shared library and screen manager are
    // reset, so that whatever those build afterwards finds this test's doubles instead of
    // leftovers from an earlier test.
    void SetUp() override
    {
        EngineTest::SetUp();
        for (TXDisplayID id : {D1, D2, D3})
            m_server.addDisplay({id, QStringLiteral("OUT%1").arg(id), 256});
        TXDisplayServer::setShared(&m_server);
        m_profileManager = std::make_unique<TXProfileManager>(std::make_unique<AcceptingApplicator>(),
                                                              std::make_unique<InlineQueue>(), [](double) {});
        TXProfileManager::setShared(m_profileManager.get());
        TXEffectManager::resetSharedEffectManager();
        TXScreenManager::resetSharedScreenManager();
        screens().setScreenManagementEnabled(true);

        // Relies on a freshly reset library holding at least one group, since front() on an empty
        // list is undefined. Together with the added one this makes the order Night, Reading,
        // which the expected titles repeat.
        m_first = library().groups().front();
        m_first->setName(QStringLiteral("Night"));
        m_second = library().addNewGroup();
        m_second->setName(QStringLiteral("Reading"));

        m_top = m_menu.addAction(QStringLiteral("Activate Tenebrix"));
        // The separator is the anchor handed to the managers: their run belongs directly after it
        // and before the Preferences item, so both ends of the run have a neighbour that must not
        // move.
        m_anchor = m_menu.addSeparator();
        m_bottom = m_menu.addAction(QStringLiteral("Preferences…"));
    }

    void TearDown() override
    {
        // The managers go first, while the menu, the library and the screen manager they were
        // built on still exist.
        m_managers.clear();
        m_screenManagers.clear();
        // Objects passed to deleteLater() wait for an event loop, which a test does not run.
        // Sending their DeferredDelete events here destroys them before the shared objects are
        // reset below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TXScreenManager::resetSharedScreenManager();
        TXEffectManager::resetSharedEffectManager();
        // The shared pointer is a raw one and the fixture owns the object, so it is cleared before
        // reset() destroys the manager; the other order would leave it dangling for a moment.
        TXProfileManager::setShared(nullptr);
        m_profileManager.reset();
        TXDisplayServer::setShared(nullptr);
        EngineTest::TearDown();
    }

    TXEffectManager &library() { return TXEffectManager::sharedEffectManager(); }
    TXScreenManager &screens() { return TXScreenManager::sharedScreenManager(); }

    TXEffectListMenuManager &effectList(QMenu *menu, QAction *after)
    {
        // Each manager sits behind a unique_ptr, so the returned reference stays valid when a
        // later call makes the vector grow and move its elements.
        m_managers.push_back(std::make_unique<TXEffectListMenuManager>(menu, after, 0));
        return *m_managers.back();
    }
    TXScreenOptionMenuManager &screenOptions(QMenu *menu, QAction *after, QAction *title, bool separator = true,
                                             bool hideSingular = false)
    {
        m_screenManagers.push_back(
            std::make_unique<TXScreenOptionMenuManager>(menu, after, title, separator, hideSingular, 0));
        return *m_screenManagers.back();
    }

    // The menu's titles, separators as "-".
    static QStringList titles(const QMenu &menu)
    {
        // Texts are taken whole, shortcut column included, unlike in item(). The lists compared
        // this way hold no effect with a hot key, so no tab part turns up in them.
        QStringList result;
        for (const QAction *action : menu.actions())
            result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    }
    // Returns the first match or null. "Night\tCtrl+Alt+Super+D" is found as "Night", but the part
    // before the tab must match entirely: "Reading" does not find "Late Reading".
    static QAction *item(const QMenu &menu, const QString &title)
    {
        // The text after a tab is the shortcut column.
        for (QAction *action : menu.actions())
            if (action->text().section(QLatin1Char('\t'), 0, 0) == title)
                return action;
        return nullptr;
    }

    TXSimulatedDisplayServer m_server;
    std::unique_ptr<TXProfileManager> m_profileManager;
    std::shared_ptr<TXEffectGroup> m_first;
    std::shared_ptr<TXEffectGroup> m_second;
    QMenu m_menu;
    // These three actions belong to m_menu, which deletes them; the pointers only mark places in
    // it.
    QAction *m_top = nullptr;
    QAction *m_anchor = nullptr;
    QAction *m_bottom = nullptr;
    std::vector<std::unique_ptr<TXEffectListMenuManager>> m_managers;
    std::vector<std::unique_ptr<TXScreenOptionMenuManager>> m_screenManagers;
};

const QString kActivate = QStringLiteral("Activate Tenebrix");
const QString kPreferences = QStringLiteral("Preferences…");

// Takes the inserted run through an addition, a rename and a removal, comparing the whole menu
// each time, so that a run rebuilt at the wrong place or a displaced neighbour shows up as well as
// a wrong title.
TEST_F(MenuTest, EffectListIsRebuiltInPlaceAfterItsAnchor)
{
    effectList(&m_menu, m_anchor);
    EXPECT_EQ(titles(m_menu), (QStringList{kActivate, "-", "Night", "Reading", kPreferences}));

    // Someone else's items before and after the run stay where they are.
    QAction *foreign = new QAction(QStringLiteral("Quit"), &m_menu);
    m_menu.addAction(foreign);
    // insertAction() puts "About" before the separator, so there are now foreign items on both
    // sides: "About" ahead of the anchor and "Quit" after Preferences.
    m_menu.insertAction(m_anchor, new QAction(QStringLiteral("About"), &m_menu));

    auto third = library().addNewGroup();
    third->setName(QStringLiteral("Movie"));  // announced: every list rebuilds
    EXPECT_EQ(titles(m_menu), (QStringList{kActivate, "About", "-", "Night", "Reading", "Movie", kPreferences, "Quit"}));

    // m_first still owns the Night group after this, so its disappearance from the menu proves
    // that the list follows the library and not the lifetime of the group. The rebuild is asked
    // for by hand here, and two option items remain, Reading and Movie.
    library().removeGroupAtIndex(0);
    m_managers.front()->setupEffectsMenu();
    EXPECT_EQ(titles(m_menu), (QStringList{kActivate, "About", "-", "Reading", "Movie", kPreferences, "Quit"}));
    EXPECT_EQ(m_managers.front()->optionItems().size(), 2);

    // Without an anchor the run starts the menu.
    QMenu other;
    other.addAction(QStringLiteral("Quit"));
    // A null anchor means the front of the menu. Two managers now watch the same library, so the
    // single rename below has to change both menus, each at its own place.
    effectList(&other, nullptr);
    third->setName(QStringLiteral("Film"));
    EXPECT_EQ(titles(other), (QStringList{"Reading", "Film", "Quit"}));
    EXPECT_EQ(titles(m_menu), (QStringList{kActivate, "About", "-", "Reading", "Film", kPreferences, "Quit"}));
}

// Names come from settings and imported documents: a menu shows them as they stand.
TEST_F(MenuTest, EffectNamesAreShownAsPlainText)
{
    effectList(&m_menu, m_anchor);
    // Qt takes a single "&" as a mnemonic marker and "&&" as one drawn ampersand, so "R&&D" is
    // drawn unchanged only if each of its ampersands is doubled in the item's text. A tab would
    // start the shortcut column, which is why "Late\tNight" must come out with a space.
    const struct
    {
        QString name, shown;
    } cases[] = {
        {QStringLiteral("Black & White"), QStringLiteral("Black & White")},
        {QStringLiteral("Tom&Jerry"), QStringLiteral("Tom&Jerry")},
        {QStringLiteral("R&&D"), QStringLiteral("R&&D")},
        {QStringLiteral("Late\tNight"), QStringLiteral("Late Night")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        m_first->setName(c.name);
        // Fetched again in each round, because the rename just made rebuilds the list and an item
        // kept from the round before might no longer be the one in the menu.
        QAction *shown = m_managers.front()->optionItems().front();
        // What the menu draws: mnemonic markers taken out, nothing after a tab.
        EXPECT_EQ(shown->iconText(), c.shown);
        EXPECT_FALSE(shown->text().contains(QLatin1Char('\t')));
        EXPECT_TRUE(QKeySequence::mnemonic(shown->text()).isEmpty());
    }
}

TEST_F(MenuTest, RenamingAnEffectRenamesItInEveryMenu)
{
    // Three managers on three menus share one library. The old title has to be gone as well, which
    // catches a manager that adds the new item without taking the old one out.
    QMenu dock, status;
    QAction *dockAnchor = dock.addSeparator();
    QAction *statusAnchor = status.addSeparator();
    effectList(&m_menu, m_anchor);
    effectList(&dock, dockAnchor);
    effectList(&status, statusAnchor);

    m_second->setName(QStringLiteral("Late Reading"));
    for (const QMenu *menu : std::initializer_list<const QMenu *>{&m_menu, &dock, &status}) {
        EXPECT_NE(item(*menu, QStringLiteral("Late Reading")), nullptr);
        EXPECT_EQ(item(*menu, QStringLiteral("Reading")), nullptr);
    }
}

TEST_F(MenuTest, StatesFollowTheScreenManager)
{
    m_first->setAffectedScreenIDs({D1, D2});
    effectList(&m_menu, m_anchor);
    // Looks the item up at each call, so the state read is that of the item now in the menu, even
    // after a rebuild. The values are 0 for off, 1 for on and -1 for on at only some of the
    // effect's displays.
    const auto state = [&](const char *title) { return TXMenuItemState(item(m_menu, QString::fromUtf8(title))); };
    EXPECT_EQ(state("Night"), 0);
    EXPECT_TRUE(item(m_menu, QStringLiteral("Night"))->isCheckable());
    EXPECT_FALSE(item(m_menu, QStringLiteral("Night"))->isChecked());

    // On for one of its two displays: a dash instead of a check mark.
    m_first->setAffectedScreenIDs({D1});
    // Builds the mixed state in two steps: the effect is switched on while its set is D1 alone,
    // then the set grows to D1 and D2. Now one of two displays has it, which reads as -1.
    screens().activateEffectGroup(m_first, TXTransitionNone, m_clock.now());
    m_first->setAffectedScreenIDs({D1, D2});
    EXPECT_EQ(state("Night"), -1);
    QAction *night = item(m_menu, QStringLiteral("Night"));
    EXPECT_FALSE(night->isChecked());
    EXPECT_FALSE(night->icon().isNull());

    // Choosing it puts it on both.
    night->trigger();
    // From the mixed state a choice completes the effect and does not switch it off; only the next
    // choice, made from 1, leads to 0.
    EXPECT_EQ(screens().combinedStateForEffectGroup(*m_first), 1);
    night = item(m_menu, QStringLiteral("Night"));
    EXPECT_EQ(state("Night"), 1);
    EXPECT_TRUE(night->isCheckable());
    EXPECT_TRUE(night->isChecked());
    EXPECT_TRUE(night->icon().isNull());

    // And again switches it off.
    night->trigger();
    EXPECT_EQ(screens().combinedStateForEffectGroup(*m_first), 0);
    EXPECT_EQ(state("Night"), 0);
}

TEST_F(MenuTest, ItemOfAVanishedEffectDoesNothing)
{
    TXEffectListMenuManager &manager = effectList(&m_menu, m_anchor);
    QAction *reading = item(m_menu, QStringLiteral("Reading"));
    // The library drops its reference here and the next line drops the fixture's. The menu item is
    // still at hand, so the manager has to answer null for it and ignore the choice instead of
    // reaching for the destroyed effect.
    library().removeGroupAtIndex(1);
    m_second.reset();
    EXPECT_EQ(manager.representedObject(reading), nullptr);
    manager.chooseEffect(reading);
    EXPECT_EQ(screens().activeEffectGroups().size(), 0u);
}

TEST_F(MenuTest, HotKeyIsShownButNeverActsInTheMenu)
{
    // Control, Alternate and Command flags turn into Qt's Control, Alt and Meta modifiers. The
    // visible text is built separately and calls the last one Super.
    m_first->setHotKey(GKHotKey::hotKeyWithKeyCode(2 /* D */, GKControlKeyMask | GKAlternateKeyMask | GKCommandKeyMask));
    effectList(&m_menu, m_anchor);
    QAction *night = item(m_menu, QStringLiteral("Night"));
    EXPECT_EQ(night->shortcut(), QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::Key_D));
    // Named as everywhere else in the program, not as Qt names it ("Meta+Ctrl+Alt+D").
    EXPECT_EQ(night->text(), QStringLiteral("Night\tCtrl+Alt+Super+D"));
    EXPECT_TRUE(item(m_menu, QStringLiteral("Reading"))->shortcut().isEmpty());

    int triggered = 0;
    QObject::connect(night, &QAction::triggered, [&] { ++triggered; });
    // Qt activates an action by sending it a QShortcutEvent when the keys match. Sending one
    // directly and counting no trigger shows that the shortcut is there for display only; acting
    // on it here too would toggle the effect a second time.
    QShortcutEvent event(night->shortcut(), 0);
    QCoreApplication::sendEvent(night, &event);
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(screens().combinedStateForEffectGroup(*m_first), 0);
}

TEST_F(MenuTest, KeySequencesOfHotKeys)
{
    struct Case
    {
        std::uint16_t keyCode;
        std::uint64_t flags;
        QKeySequence expected;
    };
    // Key code 0 is the A key, so zero must not be taken for "no key". Flags of 0 are valid too:
    // code 122 without modifiers gives plain F1.
    const Case cases[] = {
        {0, GKCommandKeyMask, QKeySequence(Qt::MetaModifier | Qt::Key_A)},
        {122, 0, QKeySequence(Qt::Key_F1)},
        {53, GKShiftKeyMask, QKeySequence(Qt::ShiftModifier | Qt::Key_Escape)},
        {18, GKControlKeyMask | GKShiftKeyMask, QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_1)},
        {126, GKAlternateKeyMask, QKeySequence(Qt::AltModifier | Qt::Key_Up)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(TXKeySequenceForHotKey(c.keyCode, c.flags), c.expected);
    }
}

class ScreenMenuTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        m_title = m_popup.addAction(QStringLiteral("title"));
    }
    TXScreenOptionMenuManager &options(bool separator = true, bool hideSingular = false)
    {
        // The title item is also the anchor, so the options start right below the item whose text
        // sums them up. setEffectGroup() then decides whose display set is shown.
        TXScreenOptionMenuManager &manager = screenOptions(&m_popup, m_title, m_title, separator, hideSingular);
        manager.setEffectGroup(m_first);
        return manager;
    }
    // An option item (not the title item, which may carry the same words).
    QAction *option(const QString &title)
    {
        // Searches the newest manager's items, so options() must have run before; back() on an
        // empty vector is undefined.
        for (QAction *action : m_screenManagers.back()->optionItems())
            if (action->text() == title)
                return action;
        return nullptr;
    }
    QStringList checkedTitles()
    {
        QStringList result;
        for (const QAction *action : m_popup.actions())
            if (action->isChecked())
                result << action->text();
        return result;
    }

    QMenu m_popup;
    QAction *m_title = nullptr;
};

TEST_F(ScreenMenuTest, OptionsAndTitleFollowTheScreenSet)
{
    // A set of the first and third display is abbreviated in the title: {101, 303} gives "Screen
    // 1, 3", while the options below it keep one full title for each display.
    m_first->setAffectedScreenIDs({D1, D3});
    TXScreenOptionMenuManager &manager = options();
    EXPECT_EQ(titles(m_popup), (QStringList{"Screen 1, 3", "All Screens", "-", "Screen 1", "Screen 2", "Screen 3"}));
    EXPECT_EQ(checkedTitles(), (QStringList{"Screen 1", "Screen 3"}));

    // Unchecking one, then the last.
    option(QStringLiteral("Screen 1"))->trigger();
    EXPECT_EQ(m_first->affectedScreenIDs(), std::vector<std::uint32_t>{D3});
    EXPECT_EQ(m_title->text(), QStringLiteral("Screen 3"));
    // Unchecking the last display leaves an empty set, and an empty set stands for all screens,
    // not for none. The title and the check mark therefore jump to "All Screens".
    option(QStringLiteral("Screen 3"))->trigger();
    EXPECT_TRUE(m_first->affectedScreenIDs().empty());
    EXPECT_EQ(m_title->text(), QStringLiteral("All Screens"));
    EXPECT_EQ(checkedTitles(), (QStringList{"All Screens"}));
    EXPECT_EQ(screens().combinedStateForEffectGroup(*m_first), 1);  // choosing activates

    // Checking adds in ascending order; "All Screens" empties the set.
    option(QStringLiteral("Screen 3"))->trigger();
    // Screen 3 was checked before Screen 2, yet the stored set is {202, 303}: the order comes from
    // sorting, not from the order of the clicks.
    option(QStringLiteral("Screen 2"))->trigger();
    EXPECT_EQ(m_first->affectedScreenIDs(), (std::vector<std::uint32_t>{D2, D3}));
    EXPECT_EQ(m_title->text(), QStringLiteral("Screen 2, 3"));
    option(QStringLiteral("All Screens"))->trigger();
    EXPECT_TRUE(m_first->affectedScreenIDs().empty());

    // Another effect: its set is shown.
    m_second->setAffectedScreenIDs({D2});
    manager.setEffectGroup(m_second);
    EXPECT_EQ(m_title->text(), QStringLiteral("Screen 2"));
    // Six items are the title, "All Screens", the separator and three displays. A larger number
    // would mean that switching to another effect had added a second run without removing the
    // first.
    EXPECT_EQ(titles(m_popup).size(), 6);
}

TEST_F(ScreenMenuTest, DisconnectedDisplaysAndReconfiguration)
{
    // 404 is no connected display, so the title reads "None" and nothing is checked. That has to
    // stay distinct from the empty set, which reads "All Screens".
    m_first->setAffectedScreenIDs({404});
    options();
    EXPECT_EQ(m_title->text(), QStringLiteral("None"));
    EXPECT_EQ(checkedTitles(), QStringList{});

    // The first display leaves: the others are renumbered.
    m_first->setAffectedScreenIDs({D3});
    EXPECT_EQ(m_title->text(), QStringLiteral("Screen 3"));
    // Removing the display changes only what the server will answer; the posted reconfiguration is
    // what tells the menu to ask again. Display 303 then stands second, so the same stored set
    // reads "Screen 2".
    m_server.removeDisplay(D1);
    m_server.postReconfiguration(D1, TXDisplayServer::Removed);
    EXPECT_EQ(titles(m_popup), (QStringList{"Screen 2", "All Screens", "-", "Screen 1", "Screen 2"}));
    EXPECT_EQ(checkedTitles(), (QStringList{"Screen 2"}));

    // The list cannot be read: "All Screens" alone.
    m_server.setListFails(true);
    // With no list of displays the stored 303 cannot be given a number, so the title falls back to
    // "None", and the separator goes along with the display items.
    m_server.postReconfiguration(D2, TXDisplayServer::SetMode);
    EXPECT_EQ(titles(m_popup), (QStringList{"None", "All Screens"}));
}

TEST_F(ScreenMenuTest, SeparatorAndSingularDisplay)
{
    TXScreenOptionMenuManager &manager = options(false, true);
    m_popup.addAction(QStringLiteral("after"));
    // The first "All Screens" is the title for the empty set, the second is the option. With the
    // separator turned off they stand next to each other.
    EXPECT_EQ(titles(m_popup), (QStringList{"All Screens", "All Screens", "Screen 1", "Screen 2", "Screen 3", "after"}));

    m_server.removeDisplay(D2);
    m_server.removeDisplay(D3);
    // Nothing was posted for the two removals, so the rebuild is called directly. Only D1 is left,
    // and with hideSingular a choice among one display is dropped entirely, "All Screens"
    // included.
    manager.setupScreenMenu();
    EXPECT_EQ(titles(m_popup), (QStringList{"All Screens", "after"}));
    EXPECT_TRUE(manager.optionItems().isEmpty());
}

} // namespace
