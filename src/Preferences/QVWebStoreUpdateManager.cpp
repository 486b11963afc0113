/*
 * Runs update checks on behalf of the user or a timer and shows the outcome in a window. Both
 * kinds of check meet in startCheck, which stamps the time and hands the feed address and version
 * strings to one shared checker; the checker's finished signal leads to checkFinished, which picks
 * the window or stays quiet. Two members join the halves: m_userInitiated says whether somebody
 * waits for an answer, and m_window tracks the window shown last. startUpdater must run for
 * background checks to happen, while a check from the menu or the sheet works without it. The
 * sheet at the end keeps no settings of its own and goes through the shared manager.
 */
#include "Preferences/QVWebStoreUpdateManager.h"

#include "Foundation/QVBundleInfo.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVUserDefaults.h"
#include "Menus/TXAccessibleNames.h"
#include "Preferences/TXPreferencesShared.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

QString localized(const char *key)
{
    return QVLocalizedStringFromTable(key, "QVWebStoreUpdate");
}

using TXPreferencesShared::defaults;

QString appName()
{
    return QVBundleInfo::string(QVBundleInfo::NameKey);
}

// Fills the "%@" of a format in turn.
QString fill(QString format, const QStringList &arguments)
{
    // The search resumes behind the inserted text, so a "%@" inside an argument is not filled
    // again. With "%@ %@ is" and the arguments "App" and "2.1", the first marker is found at 0 and
    // the search goes on from 3; the second is found at 4, giving "App 2.1 is". Surplus arguments
    // are dropped, and surplus markers stay in the text.
    qsizetype from = 0;
    for (const QString &argument : arguments) {
        const qsizetype at = format.indexOf(QLatin1String("%@"), from);
        if (at < 0)
            break;
        format.replace(at, 2, argument);
        from = at + argument.size();
    }
    return format;
}

// Release notes come from the network: shown as text with links, with nothing fetched for them.
class ReleaseNotesView : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    // The text document asks for images and style sheets through this call; an invalid variant
    // tells it that there is nothing to load.
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

// Background checks are looked at this often; whether one is due is decided by the interval.
constexpr int kScheduleTimerMs = 60 * 60 * 1000;
// The first background check waits for the program to settle after login.
constexpr int kFirstBackgroundCheckMs = 30 * 1000;

} // namespace

QVWebStoreUpdateManager &QVWebStoreUpdateManager::sharedUpdateManager()
{
    // The object is created on first use and not deleted, so its destructor does not run during
    // static destruction, when the application object may already be gone.
    static QVWebStoreUpdateManager *manager = new QVWebStoreUpdateManager;
    return *manager;
}

QVWebStoreUpdateManager::QVWebStoreUpdateManager() = default;

QVUpdateChecker *QVWebStoreUpdateManager::updaterForMainBundle()
{
    // The checker is made on first demand and connected in the same branch, so finished reaches
    // checkFinished once per check however often this is called.
    if (!m_checker) {
        m_checker = new QVUpdateChecker(this);
        connect(m_checker, &QVUpdateChecker::finished, this, &QVWebStoreUpdateManager::checkFinished);
    }
    return m_checker;
}

bool QVWebStoreUpdateManager::startUpdater(QString *error)
{
    // Registered before the feed address is examined, so the settings have their defaults even
    // when this returns false. In that case no timer is started, and a later call with a usable
    // address can still start it.
    defaults().registerDefaults({{AutomaticChecksKey, true}, {CheckIntervalKey, kDefaultCheckInterval}});
    updaterForMainBundle();
    if (!QVUpdateChecker::isUsableFeedURL(feedURL(), error))
        return false;
    // Guards against a second call, which would otherwise add another timer and another early
    // check.
    if (!m_scheduleTimer) {
        m_scheduleTimer = new QTimer(this);
        connect(m_scheduleTimer, &QTimer::timeout, this, &QVWebStoreUpdateManager::checkInBackgroundIfDue);
        m_scheduleTimer->start(kScheduleTimerMs);
        // A check not due before the first hourly look needs no wake-up of its own.
        const double untilDue = secondsUntilBackgroundCheckDue();
        // Comparing before the cast keeps the milliseconds well within an int. With 600 seconds
        // left, the single shot comes after 600000 ms; with 0 or 5 seconds left, the 30000 ms
        // minimum applies; with 14400 seconds left there is no single shot and the hourly timer
        // finds the check due.
        if (untilDue * 1000 < kScheduleTimerMs)
            QTimer::singleShot(std::max(kFirstBackgroundCheckMs, static_cast<int>(untilDue * 1000)), this,
                               &QVWebStoreUpdateManager::checkInBackgroundIfDue);
    }
    return true;
}

QUrl QVWebStoreUpdateManager::feedURL() const
{
    // A stored address takes precedence over the one in the bundle, and an empty stored string
    // counts as not set.
    const QString stored = defaults().stringForKey(QVBundleInfo::FeedURLKey);
    return QUrl(stored.isEmpty() ? QVBundleInfo::string(QVBundleInfo::FeedURLKey) : stored);
}

bool QVWebStoreUpdateManager::isUsingStandardFeed() const
{
    const QVPlistValue stored = defaults().objectForKey(QVBundleInfo::FeedURLKey);
    return stored.isNone() || stored == QVBundleInfo::mainBundle().value(QVBundleInfo::FeedURLKey);
}

void QVWebStoreUpdateManager::askForResetUpdateFeed()
{
    if (isUsingStandardFeed())
        return;
    // The three texts go into one arg call, which fills all markers in a single pass. Chained
    // calls would take a "%20" in the feed address for a marker.
    const QString informative = QStringLiteral("%1\n%2\n\n%3")
                                    .arg(localized("Current update feed:"), defaults().objectForKey(QVBundleInfo::FeedURLKey).toString(),
                                         localized("You will get only stable updates after this change. If you must downgrade "
                                            "to the previous stable release, download and reinstall the application "
                                            "from the website."));
    bool reset = false;
    if (m_resetQuestion) {
        reset = m_resetQuestion(informative);
    } else {
        QMessageBox alert(QMessageBox::Question, appName(), localized("Return to the feed for stable updates?"));
        alert.setInformativeText(informative);
        QPushButton *switchButton = alert.addButton(localized("Switch to Stable Updates"), QMessageBox::AcceptRole);
        alert.addButton(localized("Cancel"), QMessageBox::RejectRole);
        alert.setDefaultButton(switchButton);
        alert.setWindowModality(Qt::ApplicationModal);
        alert.exec();
        // The clicked button is compared because exec returns an opaque value for custom buttons.
        // Escape counts as Cancel, the button with the reject role, and leaves the feed alone.
        reset = alert.clickedButton() == switchButton;
    }
    if (reset)
        resetUpdateFeed();
}

void QVWebStoreUpdateManager::resetUpdateFeed()
{
    // With the stored address gone, feedURL falls back to the bundle's address, and
    // isUsingStandardFeed becomes true.
    defaults().removeObject(QVBundleInfo::FeedURLKey);
}

bool QVWebStoreUpdateManager::automaticallyChecksForUpdates() const
{
    return defaults().boolForKey(AutomaticChecksKey);
}

void QVWebStoreUpdateManager::setAutomaticallyChecksForUpdates(bool on)
{
    // An unchanged value is not written, so the registered default is not turned into a stored
    // setting by merely confirming it.
    if (automaticallyChecksForUpdates() != on)
        defaults().setBool(AutomaticChecksKey, on);
}

void QVWebStoreUpdateManager::checkForUpdates()
{
    startCheck(true);
}

double QVWebStoreUpdateManager::secondsUntilBackgroundCheckDue() const
{
    // An interval below one hour, zero and negative ones included, is raised to 3600 seconds, the
    // pace of the schedule timer.
    const double interval = std::max(3600.0, defaults().doubleForKey(CheckIntervalKey));
    const QVPlistValue last = defaults().objectForKey(LastCheckTimeKey);
    // The clock is read once so that the comparisons and the remainder agree. With an interval of
    // 86400 seconds and a last check 72000 seconds ago, 14400 seconds remain. A missing last
    // check, or a stored value that is not a date, gives 0.
    const QVDate now = QVClock::shared().now();
    // A clock set back by more than a day also makes a check due.
    if (last.isDate() && now - last.toDate() < interval && now >= last.toDate())
        return last.toDate() + interval - now;
    return 0;
}

void QVWebStoreUpdateManager::checkInBackgroundIfDue()
{
    // The setting is read at every look, so switching it off or on takes effect without touching
    // the timer.
    if (!automaticallyChecksForUpdates() || updaterForMainBundle()->isChecking())
        return;
    if (secondsUntilBackgroundCheckDue() > 0)
        return;
    startCheck(false);
}

void QVWebStoreUpdateManager::startCheck(bool userInitiated)
{
    QVUpdateChecker *checker = updaterForMainBundle();
    if (checker->isChecking()) {
        // A background check under way answers the user too.
        m_userInitiated = m_userInitiated || userInitiated;
        // The progress window is added only when no window is open, so asking repeatedly during
        // one check does not stack up windows.
        if (userInitiated && !m_window)
            showWindow(makeProgressWindow());
        return;
    }
    // Set before the checker starts, because checkFinished reads it to decide whether a failure or
    // an "up to date" answer is shown.
    m_userInitiated = userInitiated;
    // Every attempt counts, so that a machine offline tries once a day and not on every timer.
    defaults().setObject(LastCheckTimeKey, QVPlistValue::fromDate(QVClock::shared().now()));
    if (userInitiated)
        showWindow(makeProgressWindow());
    checker->check(feedURL(), QVBundleInfo::string(QVBundleInfo::ShortVersionKey),
                   QVBundleInfo::string(QVBundleInfo::VersionKey));
}

void QVWebStoreUpdateManager::checkFinished(const QVUpdateCheckResult &result)
{
    // Copied and cleared at once, so that the flag cannot leak into the next check, even one
    // started by a receiver of checkDidFinish.
    const bool userInitiated = m_userInitiated;
    m_userInitiated = false;
    // Closing a dialog emits rejected, which the progress window answers by cancelling the check;
    // the connection therefore has to be cut before close. The pointer is still valid after close,
    // since deletion on close is deferred to the event loop.
    if (m_window) {
        // Closed because the check ended, not to cancel it.
        m_window->disconnect(this);
        m_window->close();
        m_window->deleteLater();
    }
    if (!result.ok) {
        if (userInitiated) {
            auto *alert = new QMessageBox(QMessageBox::Warning, appName(), localized("Update Error!"));
            alert->setInformativeText(
                localized("An error occurred in retrieving update information. Please try again later.") +
                QStringLiteral("\n\n") + result.error);
            alert->setObjectName(QStringLiteral("QVUpdateErrorAlert"));
            showWindow(alert);
        } else {
            // Nobody asked for a background check, so its failure goes to standard error and opens
            // no window.
            std::fprintf(stderr, "tenebrix-pro: update check failed: %s\n", qPrintable(result.error));
        }
    } else if (result.newer) {
        // A newer version is shown whoever started the check. This relies on latest being set
        // whenever newer is true.
        showWindow(makeUpdateWindow(*result.latest));
    } else if (userInitiated) {
        auto *alert = new QMessageBox(QMessageBox::Information, appName(), localized("You're up to date!"));
        alert->setInformativeText(fill(localized("%@ %@ is currently the newest version available."),
                                       {appName(), QVBundleInfo::string(QVBundleInfo::ShortVersionKey)}));
        alert->setObjectName(QStringLiteral("QVUpdateUpToDateAlert"));
        showWindow(alert);
    }
    // Sent after the answer window is up, so a receiver can already find it through visibleWindow.
    emit checkDidFinish(result, userInitiated);
}

void QVWebStoreUpdateManager::showWindow(QDialog *window)
{
    // The windows are created without a parent, so this attribute is what frees them. Once one is
    // deleted, the QPointer in m_window turns null by itself, which startCheck and checkFinished
    // depend on.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_window = window;
    window->show();
    window->raise();
    window->activateWindow();
}

QDialog *QVWebStoreUpdateManager::makeProgressWindow()
{
    auto *window = new QDialog;
    window->setObjectName(QStringLiteral("QVUpdateProgressWindow"));
    window->setWindowTitle(localized("Software Update"));
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel(localized("Checking for updates…"), window));
    auto *bar = new QProgressBar(window);
    // Equal minimum and maximum make the bar a busy indicator, as the length of a check is not
    // known.
    bar->setRange(0, 0);
    layout->addWidget(bar);
    auto *buttons = new QDialogButtonBox(window);
    buttons->addButton(localized("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
    // Cancel, Escape and the window's close button all stop the check, and nothing is said of it.
    connect(window, &QDialog::rejected, this, [this] {
        // The flag is cleared before cancelling, so a result that still arrives is treated like
        // that of a background check. The connection has the manager as its receiver, which is
        // what lets checkFinished cut it with disconnect(this).
        m_userInitiated = false;
        updaterForMainBundle()->cancel();
    });
    layout->addWidget(buttons);
    return window;
}

QDialog *QVWebStoreUpdateManager::makeUpdateWindow(const QVUpdateItem &item)
{
    auto *window = new QDialog;
    window->setObjectName(QStringLiteral("QVUpdateAvailableWindow"));
    window->setWindowTitle(localized("Software Update"));
    window->resize(520, 420);
    auto *layout = new QVBoxLayout(window);
    auto *title = new QLabel(fill(localized("A new version of %@ is available!"), {appName()}), window);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    // The markers are numbered so that a translation can put them in another order. With "App",
    // "2.1" and "2.0", the sentence starts "App 2.1 is now available—you have 2.0".
    QString message = localized("%1$@ %2$@ is now available—you have %3$@. Would you like to visit the download page?");
    message.replace(QLatin1String("%1$@"), appName())
        .replace(QLatin1String("%2$@"), item.displayVersion())
        .replace(QLatin1String("%3$@"), QVBundleInfo::string(QVBundleInfo::ShortVersionKey));
    auto *label = new QLabel(message, window);
    label->setWordWrap(true);
    // The version comes from the feed, so the label must not interpret it as markup.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);

    auto *notes = new ReleaseNotesView(window);
    notes->setObjectName(QStringLiteral("QVUpdateReleaseNotes"));
    // Links of the notes open in the browser when they are web pages; nothing else (files,
    // other programs' schemes) is handed on from what the network sent.
    notes->setOpenLinks(false);
    connect(notes, &QTextBrowser::anchorClicked, window, [](const QUrl &link) {
        // QUrl keeps schemes in lower case, so a link written with "HTTPS" passes this comparison
        // too.
        if (link.scheme() == QLatin1String("https") || link.scheme() == QLatin1String("http"))
            QDesktopServices::openUrl(link);
    });
    // Notes contained in the feed win over a link to them. With neither, the view stays empty.
    if (!item.notes.isEmpty()) {
        if (Qt::mightBeRichText(item.notes))
            notes->setHtml(item.notes);
        else
            notes->setPlainText(item.notes);
    } else if (!item.notesURL.isEmpty()) {
        // The address is encoded and then escaped so that it cannot end the href attribute early:
        // "?a=1&b=2" becomes "?a=1&amp;b=2". Both values go into one arg call, so percent codes in
        // the address are not taken for markers.
        notes->setHtml(QStringLiteral("<p><a href=\"%1\">%2</a></p>")
                           .arg(item.notesURL.toString(QUrl::FullyEncoded).toHtmlEscaped(), localized("Release Notes")));
    }
    layout->addWidget(new QLabel(localized("Release Notes:"), window));
    layout->addWidget(notes, 1);

    auto *buttons = new QDialogButtonBox(window);
    buttons->addButton(localized("Remind Me Later"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    // Without a download address there is nothing to visit, and the window offers only the button
    // that closes it.
    if (!item.downloadURL.isEmpty()) {
        QPushButton *visit = buttons->addButton(localized("Visit Download Page"), QDialogButtonBox::AcceptRole);
        visit->setObjectName(QStringLiteral("QVUpdateVisitButton"));
        visit->setDefault(true);
        // The click comes long after this method has returned, so the lambda holds its own copy of
        // the address and not a reference into the check's result.
        const QUrl page = item.downloadURL;
        connect(visit, &QPushButton::clicked, window, [window, page] {
            QDesktopServices::openUrl(page);
            window->close();
        });
    }
    layout->addWidget(buttons);
    return window;
}

QAction *QVCheckForUpdatesMenuItem(QObject *parent)
{
    auto *item = new QAction(QVLocalizedStringFromTable("Check for &Updates…", "QVWebStoreUpdate"), parent);
    QObject::connect(item, &QAction::triggered, &QVWebStoreUpdateManager::sharedUpdateManager(),
                     &QVWebStoreUpdateManager::checkForUpdates);
    return item;
}

// --- The update sheet ------------------------------------------------------------------------

TXUpdatePreferencesController::TXUpdatePreferencesController(QWidget *parentWindow)
{
    auto &manager = QVWebStoreUpdateManager::sharedUpdateManager();
    m_window = new QDialog(parentWindow);
    m_window->setObjectName(QStringLiteral("TXUpdatePreferences"));
    m_window->setWindowModality(Qt::WindowModal);
    m_window->setWindowTitle(localized("Updates"));
    auto *layout = new QVBoxLayout(m_window);
    auto *automatic = new QCheckBox(localized("&Automatically check for updates"), m_window);
    // The box gets its state before it is connected, so opening the sheet does not count as a
    // change by the user. Later changes are stored at once; Done has nothing to apply.
    automatic->setChecked(manager.automaticallyChecksForUpdates());
    connect(automatic, &QCheckBox::toggled, &manager, &QVWebStoreUpdateManager::setAutomaticallyChecksForUpdates);
    layout->addWidget(automatic);
    auto *buttons = new QHBoxLayout;
    auto *check = new QPushButton(localized("&Check Now"), m_window);
    connect(check, &QPushButton::clicked, this, &TXUpdatePreferencesController::checkForUpdates);
    auto *reset = new QPushButton(localized("Return to &Stable Updates…"), m_window);
    reset->setObjectName(QStringLiteral("updatesResetFeedButton"));
    connect(reset, &QPushButton::clicked, this, &TXUpdatePreferencesController::resetUpdateFeed);
    auto *done = new QPushButton(localized("Done"), m_window);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &TXUpdatePreferencesController::doneDismiss);
    buttons->addWidget(check);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(done);
    layout->addLayout(buttons);
    m_resetButton = reset;
    // The way back is offered only while another feed is stored.
    m_resetButton->setHidden(manager.isUsingStandardFeed());
    TXNameControlsAfterLabels(m_window);
    // Wide enough that the title bar shows the whole title with the program's name after it.
    const QString title = m_window->windowTitle() + QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
    // The size hint is the lower bound, so a short title cannot make the sheet narrower than its
    // controls need.
    m_window->setMinimumWidth(std::max(m_window->sizeHint().width(), m_window->fontMetrics().horizontalAdvance(title) + 160));
}

TXUpdatePreferencesController::~TXUpdatePreferencesController()
{
    delete m_window;
}

void TXUpdatePreferencesController::resetUpdateFeed()
{
    auto &manager = QVWebStoreUpdateManager::sharedUpdateManager();
    manager.askForResetUpdateFeed();
    // Asked again because the user may have cancelled the question, in which case the button has
    // to stay.
    m_resetButton->setHidden(manager.isUsingStandardFeed());
}

void TXUpdatePreferencesController::checkForUpdates()
{
    QVWebStoreUpdateManager::sharedUpdateManager().checkForUpdates();
}

void TXUpdatePreferencesController::doneDismiss()
{
    // This only hides the sheet, which is not set to delete itself on close; the destructor
    // deletes it.
    m_window->close();
}
