#pragma once

#include "Updates/QVUpdateFeed.h"

#include <QObject>
#include <QUrl>

#include <optional>

class QProcess;
class QTimer;

// What one check found.
struct QVUpdateCheckResult
{
    bool ok = false;
    QString error;                      // for people, when !ok
    std::optional<QVUpdateItem> latest; // the feed's newest release, when ok
    bool newer = false;                 // it is newer than the running program
};

// Fetches an appcast over HTTPS only, with the certificate checked against the system's
// authorities (or those in the file SSL_CERT_FILE names), follows only HTTPS redirects, reads at
// most maxBodySize bytes and gives up after the timeout. It never downloads a release.
// The fetch itself runs in tenebrix-update-fetch, so that Qt Network and OpenSSL are loaded only
// for the length of a check and never in this process; the feed is read and compared here.
class QVUpdateChecker : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kDefaultMaxBodySize = 4 * 1024 * 1024;
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit QVUpdateChecker(QObject *parent = nullptr);
    ~QVUpdateChecker() override;

    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    void setMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }

    // Starts a check against the running program's versions; finished() follows exactly once
    // (also for a feed address that cannot be used). A check under way is cancelled first.
    void check(const QUrl &feed, const QString &shortVersion, const QString &bundleVersion);
    void cancel();
    bool isChecking() const { return m_process != nullptr; }

    // Runs a check to its end in a local event loop.
    static QVUpdateCheckResult checkNow(const QUrl &feed, const QString &shortVersion, const QString &bundleVersion,
                                        int timeoutMs = kDefaultTimeoutMs);

    // An address people typed or stored: must be https with a host.
    static bool isUsableFeedURL(const QUrl &url, QString *error);

    // The program that fetches the feed: in the package's private folder beside the programs,
    // else beside the running program (the build's bin folder), else in the build's bin folder.
    static QString defaultFetchProgram();
    // Another program in its place (tests: one that is missing or fails).
    void setFetchProgram(const QString &path) { m_fetchProgram = path; }

signals:
    void finished(const QVUpdateCheckResult &result);

private:
    void finish(QVUpdateCheckResult result);
    void fail(const QString &error);
    void readOutput();
    void readErrors();
    void processFinished();
    void stopProcess();
    QString fetchError() const;

    QProcess *m_process = nullptr;
    QTimer *m_timer = nullptr;
    QString m_fetchProgram;
    QByteArray m_body;
    QByteArray m_errors;
    QString m_shortVersion;
    QString m_bundleVersion;
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_maxBodySize = kDefaultMaxBodySize;
    // Tells an answer already on its way apart from one of a check that has since been cancelled.
    quint64 m_checkNumber = 0;
};
