#pragma once

#include "Updates/QVUpdateFeed.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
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
    bool isChecking() const { return m_reply != nullptr; }

    // Runs a check to its end in a local event loop.
    static QVUpdateCheckResult checkNow(const QUrl &feed, const QString &shortVersion, const QString &bundleVersion,
                                        int timeoutMs = kDefaultTimeoutMs);

    // An address people typed or stored: must be https with a host.
    static bool isUsableFeedURL(const QUrl &url, QString *error);

signals:
    void finished(const QVUpdateCheckResult &result);

private:
    void finish(QVUpdateCheckResult result);
    void fail(const QString &error);
    void get(const QUrl &url);
    void replyFinished();

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer = nullptr;
    // Made by check(): even an empty configuration loads the TLS back end and OpenSSL, megabytes
    // that a program between its daily checks does not need.
    std::optional<QSslConfiguration> m_ssl;
    QByteArray m_body;
    QString m_abortReason;
    QString m_shortVersion;
    QString m_bundleVersion;
    int m_redirects = 0;
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_maxBodySize = kDefaultMaxBodySize;
};
