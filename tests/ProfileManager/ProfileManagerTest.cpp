/*
 * Checks when TXProfileManager lets a display's profile request go out, using a fake connection
 * that records what it is asked to apply. In the single-threaded cases the manager's setters queue
 * work, the test carries it out with runAll, and the pause callback moves a virtual clock and lets
 * the test step in between two requests. The threaded cases use a real serial queue without pauses
 * to check the blocking wait, with the fake holding answers back until the test releases them.
 * Both fixtures hand the fake over to the manager and keep a raw pointer, which is good only while
 * the manager lives.
 */
#include "ProfileManager/TXProfileManager.h"

#include "TestEnvironment.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Builds the URL from a bare name, so "a.icc" becomes the local file /profiles/a.icc and equal
// names give equal URLs in the expected lists.
QUrl profileURL(const char *name)
{
    return QUrl::fromLocalFile(QStringLiteral("/profiles/") + QLatin1String(name));
}

// Stands in for the service: records each request and answers as told, at once or when the test says.
class FakeApplicator : public TXProfileApplicatorConnection
{
public:
    // Yes and No go through the reply handler as true and false, Unreachable goes through the
    // error handler, and Hold keeps the reply handler for answerOldestHeld.
    enum class Answer { Yes, No, Unreachable, Hold };
    struct Request
    {
        std::optional<QUrl> url;
        TXDisplayID display;
        QVDate sentAt;
    };

    void resume() override
    {
        std::lock_guard lock(m_mutex);
        ++resumes;
    }
    void suspend() override
    {
        std::lock_guard lock(m_mutex);
        ++suspends;
    }
    void close() override
    {
        std::lock_guard lock(m_mutex);
        ++closes;
    }
    // Every call is recorded before it is answered, so a refused or failed request still shows in
    // requests(). Except for Hold, the answer comes inside this call, on the caller's thread.
    void applyProfileAtURL(const std::optional<QUrl> &url, TXDisplayID display, ReplyHandler reply,
                           ErrorHandler error) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back({url, display, QVClock::shared().now()});
            if (answer == Answer::Hold) {
                // Only the reply handler is kept, so a held request can later be accepted or
                // refused but not failed as unreachable.
                m_held.emplace_back(std::move(reply));
                m_condition.notify_all();
                return;
            }
        }
        // The lock is released by here, so a handler may call back into this object without
        // deadlocking on m_mutex.
        m_condition.notify_all();
        switch (answer) {
        case Answer::Yes: reply(true); break;
        case Answer::No: reply(false); break;
        case Answer::Unreachable: error(QStringLiteral("no such service")); break;
        case Answer::Hold: break;
        }
    }

    std::vector<Request> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Waits (a guard against a hung test, not a timing check) until this many answers are held.
    bool waitForHeld(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, 30s, [&] { return m_held.size() >= count; });
    }
    // Releases held answers in the order the requests arrived. At least one must be held, so the
    // tests call waitForHeld first. The handler is moved out under the lock but called after it is
    // released.
    void answerOldestHeld(bool ok)
    {
        ReplyHandler reply;
        {
            std::lock_guard lock(m_mutex);
            reply = std::move(m_held.front());
            m_held.pop_front();
        }
        reply(ok);
    }

    // Atomic because the test thread sets it while the manager's queue thread may read it.
    std::atomic<Answer> answer{Answer::Yes};
    int resumes = 0;
    int suspends = 0;
    int closes = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::vector<Request> m_requests;
    std::deque<ReplyHandler> m_held;
};

// Runs queued work only when the test asks, on the test's thread.
class ManualQueue : public TXTaskQueue
{
public:
    void async(Task task) override { m_tasks.push_back(std::move(task)); }
    // Also runs tasks that are queued by the tasks it runs, until none are left, and returns how
    // many ran. A result of 0 shows that nothing had been queued at all, which is stronger than
    // seeing no request sent.
    size_t runAll()
    {
        size_t ran = 0;
        while (!m_tasks.empty()) {
            // Taken off the queue before it runs, because the task may push new ones onto the same
            // deque.
            Task task = std::move(m_tasks.front());
            m_tasks.pop_front();
            task();
            ++ran;
        }
        return ran;
    }

private:
    std::deque<Task> m_tasks;
};

// Collects warning lines from any thread.
class LogCapture
{
public:
    LogCapture()
    {
        s_current = this;
        // Qt takes a plain function pointer here, so the lambda can't capture this and finds the
        // object through s_current. That allows one LogCapture at a time. The message type is
        // ignored, so debug lines would be collected too.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            std::lock_guard lock(s_current->m_mutex);
            s_current->m_lines.push_back(text);
        });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    static inline LogCapture *s_current = nullptr;
    QtMessageHandler m_previous;
    std::mutex m_mutex;
    QStringList m_lines;
};

// Apply runs on the test's thread, with the one-second pause taken on virtual time.
class ProfileManagerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        auto applicator = std::make_unique<FakeApplicator>();
        auto queue = std::make_unique<ManualQueue>();
        // The raw pointers must be taken before the moves below, which leave both unique_ptrs
        // empty.
        m_applicator = applicator.get();
        m_queue = queue.get();
        // The hook runs before the clock advances, so whatever a test does in it happens at the
        // time of the request just sent.
        m_manager = std::make_unique<TXProfileManager>(std::move(applicator), std::move(queue), [this](double s) {
            m_pauses.push_back(s);
            if (m_onPause)
                m_onPause();
            m_clock.advance(s);
        });
    }
    void TearDown() override
    {
        // The manager goes first, while the base fixture its pause callback relies on is still set
        // up. m_applicator and m_queue dangle from here on.
        m_manager.reset();
        EngineTest::TearDown();
    }

    // Reduces the recorded requests to display and URL, in sending order, so a whole history can
    // be compared in one check.
    std::vector<std::pair<TXDisplayID, std::optional<QUrl>>> sent()
    {
        std::vector<std::pair<TXDisplayID, std::optional<QUrl>>> result;
        for (const auto &request : m_applicator->requests())
            result.emplace_back(request.display, request.url);
        return result;
    }

    FakeApplicator *m_applicator = nullptr;
    ManualQueue *m_queue = nullptr;
    std::unique_ptr<TXProfileManager> m_manager;
    std::vector<double> m_pauses;
    std::function<void()> m_onPause;
};

using Sent = std::vector<std::pair<TXDisplayID, std::optional<QUrl>>>;

TEST_F(ProfileManagerTest, HoldsRequestsWhileDisabledThenSendsTheLatestOfEachDisplay)
{
    m_manager->setProfileURL(profileURL("a.icc"), 1);
    m_manager->setProfileURL(profileURL("b.icc"), 1);
    // No URL is a request in its own right: it is sent as nullopt, not taken as nothing to do.
    m_manager->setProfileURL(std::nullopt, 2);
    EXPECT_EQ(m_queue->runAll(), 0u);
    EXPECT_TRUE(sent().empty());

    m_manager->setApplyEnabled(true);
    m_queue->runAll();
    EXPECT_EQ(sent(), (Sent{{1, profileURL("b.icc")}, {2, std::nullopt}}));

    // Enabling again changes nothing; a later request goes out on its own.
    m_manager->setApplyEnabled(true);
    EXPECT_EQ(m_queue->runAll(), 0u);
}

TEST_F(ProfileManagerTest, SendsOneRequestASecondInOneRun)
{
    m_manager->setApplyEnabled(true);
    // Each setter call here is outside a bulk update, yet the three requests must share one run:
    // one resume, one suspend.
    for (TXDisplayID display : {3u, 1u, 2u})
        m_manager->setProfileURL(profileURL("p.icc"), display);
    // Turning applying off during a run stops only the starting of new runs.
    m_onPause = [this] { m_manager->setApplyEnabled(false); };

    m_queue->runAll();

    const auto requests = m_applicator->requests();
    ASSERT_EQ(requests.size(), 3u);
    // The sends fall at 0, 1 and 2 seconds after kStart, since each pause moves the clock by one
    // second.
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_DOUBLE_EQ(requests[i].sentAt - kStart, double(i)) << i;
    EXPECT_EQ(m_pauses, (std::vector<double>{1.0, 1.0, 1.0}));  // lasts a second after the last send
    EXPECT_EQ(m_applicator->resumes, 1);
    EXPECT_EQ(m_applicator->suspends, 1);
}

// Once the program has quit, a run still pausing between two requests sends nothing more and no
// new run starts: the connection is closed before the application it belongs to goes.
TEST_F(ProfileManagerTest, ShuttingDownEndsTheRunAtItsNextRequestAndClosesTheConnection)
{
    m_manager->setApplyEnabled(true);
    for (TXDisplayID display : {1u, 2u, 3u})
        m_manager->setProfileURL(profileURL("p.icc"), display);
    m_onPause = [this] {
        m_onPause = nullptr;
        m_manager->shutDown();
    };

    m_queue->runAll();
    // Display 1 went out before the first pause. Displays 2 and 3 were still pending when shutDown
    // was called there, and they stay unsent.
    EXPECT_EQ(sent(), (Sent{{1, profileURL("p.icc")}}));
    EXPECT_EQ(m_applicator->closes, 1);

    // Neither a new request nor an explicit push may queue work after the shutdown.
    m_manager->setBaseProfileURL(std::nullopt, 4);
    m_manager->applyPendingProfiles();
    EXPECT_EQ(m_queue->runAll(), 0u);
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(ProfileManagerTest, NestedBulkUpdatesSendWhenTheOutermostEnds)
{
    m_manager->setApplyEnabled(true);
    m_manager->beginUpdate();
    m_manager->beginUpdate();
    m_manager->setProfileURL(profileURL("1.icc"), 1);
    m_manager->setProfileURL(profileURL("2.icc"), 2);
    // This closes only the inner level, so both requests stay back until the second endUpdate.
    m_manager->endUpdate();
    m_queue->runAll();
    EXPECT_TRUE(sent().empty());

    m_manager->endUpdate();
    m_queue->runAll();
    EXPECT_EQ(sent(), (Sent{{1, profileURL("1.icc")}, {2, profileURL("2.icc")}}));
}

TEST_F(ProfileManagerTest, AProfileBeingWrittenHoldsBackEveryDisplay)
{
    m_manager->setApplyEnabled(true);
    // Marks display 1 as waiting for a location. The next setProfileURL for that display ends the
    // wait, and until then display 2 is held back too.
    m_manager->waitProfileURLForScreen(1);
    m_manager->setProfileURL(profileURL("2.icc"), 2);
    m_queue->runAll();
    EXPECT_TRUE(sent().empty());

    // A failed write arrives as none and is sent as the null value.
    m_manager->setProfileURL(std::nullopt, 1);
    m_queue->runAll();
    EXPECT_EQ(sent(), (Sent{{1, std::nullopt}, {2, profileURL("2.icc")}}));
}

TEST_F(ProfileManagerTest, AWriteStartedDuringARunEndsItUntilTheLocationArrives)
{
    m_manager->setApplyEnabled(true);
    m_manager->beginUpdate();
    for (TXDisplayID display : {1u, 2u, 3u})
        m_manager->setProfileURL(profileURL("p.icc"), display);
    m_manager->endUpdate();
    bool marked = false;
    m_onPause = [&] {
        // The hook also fires in the second run. Without the flag it would mark display 2 again
        // right after its new profile went out, and display 3 would stay unsent.
        if (!marked) {
            marked = true;
            m_manager->waitProfileURLForScreen(2);
        }
    };
    m_queue->runAll();
    // The mark set in the first pause ends the run before display 2, and the connection is
    // suspended then, not left open for the rest.
    EXPECT_EQ(sent(), (Sent{{1, profileURL("p.icc")}}));
    EXPECT_EQ(m_applicator->suspends, 1);

    // The new location replaces p.icc for display 2 and lets a second run start, which also picks
    // up display 3 left from the first.
    m_manager->setProfileURL(profileURL("new.icc"), 2);
    m_queue->runAll();
    EXPECT_EQ(sent(), (Sent{{1, profileURL("p.icc")}, {2, profileURL("new.icc")}, {3, profileURL("p.icc")}}));
    EXPECT_EQ(m_applicator->resumes, 2);
    EXPECT_EQ(m_applicator->suspends, 2);
}

TEST_F(ProfileManagerTest, WaitingWhileApplyingIsOffReturnsAtOnceAndSendsNothing)
{
    m_manager->setProfileURL(profileURL("1.icc"), 1);
    // The wait blocks the very thread that would have to run the queue, so a request held back by
    // the switch must not count as one to wait for.
    m_manager->waitUntilNoPendingProfile();
    EXPECT_EQ(m_queue->runAll(), 0u);
    EXPECT_TRUE(sent().empty());
}

TEST_F(ProfileManagerTest, OwnProfilesGoingBackAreSentWhileApplyingIsOffAndFirst)
{
    // A fade holds our profiles back, not the displays' own.
    m_manager->setProfileURL(profileURL("1.icc"), 1);
    // setBaseProfileURL is for a display's own profile and ignores the apply switch, unlike
    // setProfileURL above.
    m_manager->setBaseProfileURL(std::nullopt, 2);
    m_manager->setBaseProfileURL(profileURL("own.icc"), 3);
    m_queue->runAll();
    EXPECT_EQ(sent(), (Sent{{2, std::nullopt}, {3, profileURL("own.icc")}}));

    m_manager->setApplyEnabled(true);
    m_queue->runAll();
    EXPECT_EQ(sent(), (Sent{{2, std::nullopt}, {3, profileURL("own.icc")}, {1, profileURL("1.icc")}}));

    // Still after a bulk update and a profile being written; before our profiles.
    m_manager->beginUpdate();
    m_manager->setProfileURL(profileURL("a.icc"), 1);
    m_manager->waitProfileURLForScreen(4);
    m_manager->setBaseProfileURL(std::nullopt, 5);
    m_manager->endUpdate();
    m_queue->runAll();
    // Still the three earlier requests: the write pending on display 4 holds back even display 5's
    // own profile.
    EXPECT_EQ(sent().size(), 3u);
    m_manager->setProfileURL(profileURL("4.icc"), 4);
    m_queue->runAll();
    // Once display 4's location arrives, display 5 goes first because its own profile is going
    // back, then displays 1 and 4 with ours.
    EXPECT_EQ(sent(), (Sent{{2, std::nullopt},
                            {3, profileURL("own.icc")},
                            {1, profileURL("1.icc")},
                            {5, std::nullopt},
                            {1, profileURL("a.icc")},
                            {4, profileURL("4.icc")}}));
}

// The same manager on its own serial queue with real threads, the pause taken at once.
class ProfileManagerThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto applicator = std::make_unique<FakeApplicator>();
        m_applicator = applicator.get();
        m_manager = std::make_unique<TXProfileManager>(
            std::move(applicator), std::make_unique<TXSerialQueue>(QStringLiteral("ProfileApplyQueue")),
            [](double) {});
    }

    FakeApplicator *m_applicator = nullptr;
    std::unique_ptr<TXProfileManager> m_manager;
};

TEST_F(ProfileManagerThreadTest, WaitReturnsOnlyOnceEveryRequestIsAnswered)
{
    m_applicator->answer = FakeApplicator::Answer::Hold;
    m_manager->beginUpdate();
    m_manager->setProfileURL(profileURL("1.icc"), 1);
    m_manager->setProfileURL(std::nullopt, 2);
    m_manager->endUpdate();  // applying is still off: nothing goes out
    m_manager->setApplyEnabled(true);

    std::atomic<bool> returned{false};
    // The wait needs its own thread because it blocks until this one releases the answers.
    std::thread quitting([&] {
        m_manager->waitUntilNoPendingProfile();
        returned = true;
    });
    // Two answers held at once show that the manager sends the second request without waiting for
    // the first to be answered.
    ASSERT_TRUE(m_applicator->waitForHeld(2));
    EXPECT_FALSE(returned);
    m_applicator->answerOldestHeld(true);
    EXPECT_FALSE(returned);
    // A refusal counts as an answer too, so the wait ends although display 2 was turned down.
    m_applicator->answerOldestHeld(false);
    quitting.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(m_applicator->requests().size(), 2u);
}

TEST_F(ProfileManagerThreadTest, WaitWithApplyingOffSendsAndAwaitsTheDisplaysOwnProfiles)
{
    m_applicator->answer = FakeApplicator::Answer::Hold;
    m_manager->beginUpdate();
    m_manager->setBaseProfileURL(std::nullopt, 1);
    m_manager->setBaseProfileURL(std::nullopt, 2);
    m_manager->setProfileURL(profileURL("3.icc"), 3);  // ours: stays back while applying is off
    m_manager->endUpdate();

    std::atomic<bool> returned{false};
    std::thread quitting([&] {
        // True although display 3 is still pending: a request that can't go out now doesn't make
        // the wait fail.
        EXPECT_TRUE(m_manager->waitUntilNoPendingProfile());
        returned = true;
    });
    ASSERT_TRUE(m_applicator->waitForHeld(2));
    m_applicator->answerOldestHeld(true);
    EXPECT_FALSE(returned);
    m_applicator->answerOldestHeld(true);
    quitting.join();
    EXPECT_EQ(m_applicator->requests().size(), 2u);
}

TEST_F(ProfileManagerThreadTest, WaitGivesUpOnAServiceThatDoesNotAnswer)
{
    LogCapture log;
    m_applicator->answer = FakeApplicator::Answer::Hold;
    m_manager->setBaseProfileURL(std::nullopt, 1);
    EXPECT_FALSE(m_manager->waitUntilNoPendingProfile(std::chrono::milliseconds(50)));
    EXPECT_TRUE(log.lines().join(QLatin1Char('\n')).contains(QLatin1String("Gave up waiting"))) << log.lines().join(QLatin1Char('\n')).toStdString();
    // The 50 ms may run out before the queue thread reaches the fake, so wait for the request to
    // be held before answering it.
    ASSERT_TRUE(m_applicator->waitForHeld(1));
    m_applicator->answerOldestHeld(true);
}

struct FailureCase
{
    const char *name;
    FakeApplicator::Answer answer;
    // The whole expected line, compared exactly, so a change to the manager's wording has to be
    // made here too.
    const char *logged;  // nullptr: nothing
};

// GoogleTest finds this by its name and argument type and prints the case's name in failure
// messages, where it would otherwise dump the struct's bytes.
void PrintTo(const FailureCase &failure, std::ostream *os)
{
    *os << failure.name;
}

class ProfileManagerFailureTest : public ProfileManagerThreadTest,
                                  public ::testing::WithParamInterface<FailureCase>
{
};

// Runs once for each FailureCase. The fake answers inside the call, so after the wait both the
// request count and the log are final: one request whatever the answer, and one line or none.
TEST_P(ProfileManagerFailureTest, EveryAnswerEndsTheRequestWithoutRetry)
{
    LogCapture log;
    m_applicator->answer = GetParam().answer;
    m_manager->setApplyEnabled(true);
    m_manager->setProfileURL(profileURL("1.icc"), 1);
    m_manager->waitUntilNoPendingProfile();

    EXPECT_EQ(m_applicator->requests().size(), 1u);
    const QStringList expected = GetParam().logged ? QStringList{QString::fromUtf8(GetParam().logged)} : QStringList{};
    EXPECT_EQ(log.lines(), expected);
}

// The case names become part of the test names, so they must be unique and hold only letters and
// digits. In the last case "no such service" is the text the fake passes to the error handler, and
// the manager puts it between its own prefix and a full stop.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProfileManagerFailureTest,
    ::testing::Values(FailureCase{"Accepted", FakeApplicator::Answer::Yes, nullptr},
                      FailureCase{"Refused", FakeApplicator::Answer::No, "Error in ProfilApplicator bypass."},
                      FailureCase{"Unreachable", FakeApplicator::Answer::Unreachable,
                                  "Failed to get proxy to ProfilApplicator bypass: no such service."}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

} // namespace
