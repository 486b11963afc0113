#pragma once

#include "Updates/QVUpdateChecker.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QAction;
class QTimer;
class QWidget;

// The program's updates: checks the update feed when asked and, when the setting is on, once a
// day in the background; offers a newer version with its notes and a button that opens its
// download page in the browser. It never downloads or runs anything.
class QVWebStoreUpdateManager : public QObject
{
    Q_OBJECT

public:
    static inline const QString AutomaticChecksKey = QStringLiteral("SUEnableAutomaticChecks");
    static inline const QString CheckIntervalKey = QStringLiteral("SUScheduledCheckInterval");
    static inline const QString LastCheckTimeKey = QStringLiteral("SULastCheckTime");
    static constexpr double kDefaultCheckInterval = 86400.0;

    static QVWebStoreUpdateManager &sharedUpdateManager();

    QVUpdateChecker *updaterForMainBundle();
    // Registers the settings' defaults, checks the feed address and starts the background
    // checks. False, with *error for people, when the feed address cannot be used.
    bool startUpdater(QString *error);
    // A check the user asked for: progress, then the answer in a window, failures included.
    void checkForUpdates();
    // A background check when one is due: quiet unless there is something new.
    void checkInBackgroundIfDue();

    QUrl feedURL() const;
    bool isUsingStandardFeed() const;
    void askForResetUpdateFeed();
    void resetUpdateFeed();

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    // Answers the reset question instead of a modal alert (tests); empty restores the alert.
    using ResetQuestion = std::function<bool(const QString &informativeText)>;
    void setResetQuestionForTesting(ResetQuestion question) { m_resetQuestion = std::move(question); }
    // The window the last check showed (progress, answer or error), if it is open.
    QDialog *visibleWindow() const { return m_window; }

signals:
    void checkDidFinish(const QVUpdateCheckResult &result, bool userInitiated);

private:
    // 0 when a background check is due now.
    double secondsUntilBackgroundCheckDue() const;
    QVWebStoreUpdateManager();
    void startCheck(bool userInitiated);
    void checkFinished(const QVUpdateCheckResult &result);
    void showWindow(QDialog *window);
    QDialog *makeProgressWindow();
    QDialog *makeUpdateWindow(const QVUpdateItem &item);

    QVUpdateChecker *m_checker = nullptr;
    QTimer *m_scheduleTimer = nullptr;
    QPointer<QDialog> m_window;
    bool m_userInitiated = false;
    ResetQuestion m_resetQuestion;
};

// A new "Check for Updates…" menu item that asks the shared manager.
QAction *QVCheckForUpdatesMenuItem(QObject *parent);

// The update sheet of the preferences window: automatic checks, check now, and the way back to
// the standard feed.
class TXUpdatePreferencesController : public QObject
{
    Q_OBJECT

public:
    explicit TXUpdatePreferencesController(QWidget *parentWindow);
    ~TXUpdatePreferencesController() override;
    QDialog *window() const { return m_window; }
    QWidget *updatesResetFeedButton() const { return m_resetButton; }
    void resetUpdateFeed();
    void checkForUpdates();
    void doneDismiss();

private:
    QDialog *m_window = nullptr;
    QWidget *m_resetButton = nullptr;
};
