#include "FeedServer.h"

#include "Foundation/QVBundleInfo.h"
#include "Foundation/QVLocalization.h"
#include "Preferences/QVWebStoreUpdateManager.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

// Catches what would be handed to the browser or another program.
class OpenedLinks : public QObject
{
    Q_OBJECT

public:
    // While an object of this class lives, QDesktopServices hands links of these four schemes to
    // open() and nothing reaches the desktop.
    OpenedLinks()
    {
        for (const char *scheme : {"https", "http", "file", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Gives the schemes back to the desktop, so the capture lasts just as long as the object's
    // scope.
    ~OpenedLinks() override
    {
        for (const char *scheme : {"https", "http", "file", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Kept in the order of opening, so a test can tell the first link from the second by its
    // index.
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

class UpdateManagerTest : public EngineTest
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with a server or
    // an updater that did not start.
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(server.running()) << "the test feed server did not start";
        QString error;
        ASSERT_TRUE(manager().startUpdater(&error)) << error.toStdString();
    }
    void TearDown() override
    {
        manager().setResetQuestionForTesting({});
        if (QDialog *window = manager().visibleWindow())
            delete window;
        EngineTest::TearDown();
    }
    static QVWebStoreUpdateManager &manager() { return QVWebStoreUpdateManager::sharedUpdateManager(); }
    // Stored as text in the defaults, so a test can switch to another feed between two checks.
    void useFeed(const char *path) { m_defaults->setObject(QVBundleInfo::FeedURLKey, server.url(QString::fromLatin1(path)).toString()); }

    // Runs the event loop until the check under way ends; false when none ends in time.
    bool waitForCheck(bool *userInitiated = nullptr)
    {
        QEventLoop loop;
        bool finished = false;
        // Connected only after the caller has started the check, so this counts on the result
        // coming through the event loop and not from within the call that started it.
        auto connection = QObject::connect(&manager(), &QVWebStoreUpdateManager::checkDidFinish, &loop,
                                           [&](const QVUpdateCheckResult &, bool user) {
                                               finished = true;
                                               if (userInitiated)
                                                   *userInitiated = user;
                                               loop.quit();
                                           });
        // Gives up after 30 seconds: finished stays false, and the caller's ASSERT fails instead
        // of the test hanging.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(connection);
        return finished;
    }
    // An empty name means that no window is up; the tests compare with QString() for that.
    QString windowName() const { return manager().visibleWindow() ? manager().visibleWindow()->objectName() : QString(); }

    FeedServer &server = FeedServer::shared();
    // A member, so it is made before SetUp() starts the updater and lasts until after TearDown().
    TrustedCA ca{FeedServer::shared().caFile()};
};

TEST_F(UpdateManagerTest, AskingOffersANewerReleaseWithItsNotesAndALinkToItsPage)
{
    useFeed("/newer.xml");
    manager().checkForUpdates();
    // The progress window has to be there as soon as checkForUpdates() returns, before the event
    // loop has run.
    EXPECT_EQ(windowName(), QStringLiteral("QVUpdateProgressWindow"));
    ASSERT_TRUE(waitForCheck());
    ASSERT_EQ(windowName(), QStringLiteral("QVUpdateAvailableWindow"));
    QDialog *window = manager().visibleWindow();
    auto *notes = window->findChild<QTextBrowser *>(QStringLiteral("QVUpdateReleaseNotes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->toPlainText().contains(QStringLiteral("Fades are smoother."))) << notes->toPlainText().toStdString();
    // Nothing the notes name is fetched.
    EXPECT_TRUE(notes->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("https://tracker.example/pixel.png")))
                    .isNull());
    // Only web pages among the notes' links are opened.
    OpenedLinks opened;
    // The signal stands for a click, so the notes need not contain these links. OpenedLinks takes
    // file and mailto too, so one let through would show up in its list instead of starting a
    // program.
    for (const char *link : {"https://tenebrix.org/notes", "file:///etc/passwd", "mailto:x@example.org"})
        emit notes->anchorClicked(QUrl(QString::fromLatin1(link)));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://tenebrix.org/notes"))});
    auto *visit = window->findChild<QPushButton *>(QStringLiteral("QVUpdateVisitButton"));
    ASSERT_NE(visit, nullptr);
    visit->click();
    // Index 1, as the link from the notes is entry 0. value() gives an empty QUrl when the click
    // opened nothing, so the comparison fails without reading past the end.
    EXPECT_EQ(opened.urls.value(1), QUrl(QStringLiteral("https://tenebrix.org/download/1.10")));
    bool found = false;
    for (QLabel *label : window->findChildren<QLabel *>())
        found = found || label->text().contains(QStringLiteral("Tenebrix Pro 1.10 is now available—you have " TENEBRIX_VERSION));
    EXPECT_TRUE(found);
}

// Escape on the progress window is its Cancel: the check stops and no answer comes up later.
TEST_F(UpdateManagerTest, EscapeOnTheProgressWindowCancelsTheCheck)
{
    useFeed("/same.xml");
    manager().checkForUpdates();
    ASSERT_EQ(windowName(), QStringLiteral("QVUpdateProgressWindow"));
    // The guarded pointer turns null if the window is deleted as it closes, so a deleted window
    // and a hidden one both pass below.
    const QPointer<QDialog> progress = manager().visibleWindow();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so the next lines can look at the outcome
    // without running the loop.
    QApplication::sendEvent(progress, &escape);
    EXPECT_TRUE(!progress || !progress->isVisible());
    EXPECT_FALSE(manager().updaterForMainBundle()->isChecking());
    // Time for the feed server's answer, had the check gone on.
    QEventLoop loop;
    QTimer::singleShot(1500, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(windowName(), QString());
}

TEST_F(UpdateManagerTest, AskingSaysUpToDateOrWhyTheCheckFailed)
{
    useFeed("/same.xml");
    manager().checkForUpdates();
    ASSERT_TRUE(waitForCheck());
    ASSERT_EQ(windowName(), QStringLiteral("QVUpdateUpToDateAlert"));
    auto *alert = qobject_cast<QMessageBox *>(manager().visibleWindow());
    EXPECT_EQ(alert->text(), QStringLiteral("You're up to date!"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Tenebrix Pro " TENEBRIX_VERSION " is currently the newest version available."));
    // Taken away so that the window found after the next check cannot be this one.
    delete alert;

    useFeed("/malformed.xml");
    manager().checkForUpdates();
    ASSERT_TRUE(waitForCheck());
    ASSERT_EQ(windowName(), QStringLiteral("QVUpdateErrorAlert"));
    alert = qobject_cast<QMessageBox *>(manager().visibleWindow());
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("not valid XML"))) << alert->informativeText().toStdString();
}

TEST_F(UpdateManagerTest, BackgroundChecksAreDueOnceADayAndShowOnlySomethingNew)
{
    useFeed("/same.xml");
    manager().checkInBackgroundIfDue();
    // Starts as the opposite of what is expected, so a false below must have come from the signal.
    bool userInitiated = true;
    ASSERT_TRUE(waitForCheck(&userInitiated));
    EXPECT_FALSE(userInitiated);
    EXPECT_EQ(windowName(), QString()) << "nothing new, nothing shown";
    // The time stored is that of the test's clock, which has not been moved yet in this test.
    EXPECT_EQ(m_defaults->objectForKey(QVWebStoreUpdateManager::LastCheckTimeKey), QVPlistValue::fromDate(kStart));

    // A failure is quiet, and it counts as the day's attempt: no retry within the day.
    useFeed("/missing.xml");
    // One second more than a day after the first check, so the next one is due.
    m_clock.advance(86400 + 1);
    manager().checkInBackgroundIfDue();
    ASSERT_TRUE(waitForCheck());
    EXPECT_EQ(windowName(), QString());
    // An hour after the failed attempt: 3600 is less than 86400, so the newer release now in the
    // feed is not looked for yet.
    m_clock.advance(3600);
    useFeed("/newer.xml");
    manager().checkInBackgroundIfDue();
    EXPECT_FALSE(manager().updaterForMainBundle()->isChecking());

    // Now 3600 + 86400 = 90000 seconds after the failed attempt: a check is due, and only the
    // switch holds it back.
    m_clock.advance(86400);
    manager().setAutomaticallyChecksForUpdates(false);
    manager().checkInBackgroundIfDue();
    EXPECT_FALSE(manager().updaterForMainBundle()->isChecking()) << "automatic checks are off";

    // The clock has not moved since the refusal, so a check starting now shows that the refusal
    // did not count as the day's attempt.
    manager().setAutomaticallyChecksForUpdates(true);
    manager().checkInBackgroundIfDue();
    ASSERT_TRUE(waitForCheck());
    EXPECT_EQ(windowName(), QStringLiteral("QVUpdateAvailableWindow"));
}

TEST_F(UpdateManagerTest, ANonStandardFeedCanBeLeftForTheStandardOne)
{
    EXPECT_TRUE(manager().isUsingStandardFeed());
    m_defaults->setObject(QVBundleInfo::FeedURLKey, QVBundleInfo::string(QVBundleInfo::FeedURLKey));
    EXPECT_TRUE(manager().isUsingStandardFeed()) << "the same address as the built-in one is the standard feed";

    useFeed("/beta.xml");
    EXPECT_FALSE(manager().isUsingStandardFeed());
    // The sheet is never shown, so its button would not count as visible in either case;
    // isHidden() tells whether the button itself was hidden.
    TXUpdatePreferencesController sheet(nullptr);
    EXPECT_FALSE(sheet.updatesResetFeedButton()->isHidden());

    QString asked;
    // Answers in place of the question box: false is Cancel, and the text is kept to be compared.
    manager().setResetQuestionForTesting([&](const QString &text) {
        asked = text;
        return false;
    });
    sheet.resetUpdateFeed();
    EXPECT_EQ(asked, QStringLiteral("Current update feed:\n") + server.url(QStringLiteral("/beta.xml")).toString() +
                         QStringLiteral("\n\n") +
                         QVLocalizedStringFromTable("You will get only stable updates after this change. If you must "
                                                    "downgrade to the previous stable release, download and reinstall "
                                                    "the application from the website.",
                                                    "QVWebStoreUpdate"));
    EXPECT_FALSE(manager().isUsingStandardFeed()) << "cancelled";
    EXPECT_FALSE(sheet.updatesResetFeedButton()->isHidden());

    manager().setResetQuestionForTesting([](const QString &) { return true; });
    sheet.resetUpdateFeed();
    EXPECT_TRUE(manager().isUsingStandardFeed());
    // The stored address is removed, not overwritten with the built-in one.
    EXPECT_FALSE(m_defaults->hasStoredValue(QVBundleInfo::FeedURLKey));
    EXPECT_TRUE(sheet.updatesResetFeedButton()->isHidden());
}

} // namespace

#include "UpdateManagerTest.moc"
