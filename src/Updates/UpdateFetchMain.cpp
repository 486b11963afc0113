// tenebrix-update-fetch: reads one update feed over HTTPS and writes its body to standard output.
// It runs in a process of its own so that Qt Network, OpenSSL and the system's certificates are
// loaded only while a check runs and never stay in the application or in tenebrixctl.
//
//   tenebrix-update-fetch [--timeout MS] [--max-size BYTES] [--user-agent TEXT] URL
//
// Exit 0: the body (an HTTP 200 answer, at most --max-size bytes) is on standard output.
// Exit 1: the feed could not be read; the reason is the last line on standard error, after
// "tenebrix-update-fetch: ". Exit 2: a bad command line.

#include "Updates/QVFeedAddress.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr int kMaxRedirects = 5;
constexpr const char *kPrefix = "tenebrix-update-fetch: ";

void say(const QString &message)
{
    std::fprintf(stderr, "%s%s\n", kPrefix, message.toLocal8Bit().constData());
    std::fflush(stderr);
}

// SSL_CERT_FILE replaces the system's authorities, as it does for OpenSSL's own tools, so that
// tests and managed machines trust exactly their own CA.
std::optional<QSslConfiguration> sslConfiguration(QString *error)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::SecureProtocols);
    const QString caFile = qEnvironmentVariable("SSL_CERT_FILE");
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (authorities.isEmpty()) {
            *error = QStringLiteral("SSL_CERT_FILE names %1, which holds no certificate").arg(caFile);
            return std::nullopt;
        }
        configuration.setCaCertificates(authorities);
    }
    return configuration;
}

class FeedFetch : public QObject
{
public:
    FeedFetch(QSslConfiguration ssl, QString userAgent, int timeoutMs, qint64 maxBodySize)
        : m_ssl(std::move(ssl))
        , m_userAgent(std::move(userAgent))
        , m_timeoutMs(timeoutMs)
        , m_maxBodySize(maxBodySize)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_reply) {
                m_abortReason = QStringLiteral("the update server did not answer within %1 seconds").arg(m_timeoutMs / 1000.0);
                m_reply->abort();
            }
        });
    }

    void start(const QUrl &url)
    {
        m_timer.start(m_timeoutMs);
        get(url);
    }

private:
    // Redirects are followed here rather than by Qt, so that each target is checked for HTTPS
    // before it is asked and a loop ends as such after a few steps.
    void get(const QUrl &url)
    {
        m_body.clear();
        QNetworkRequest request(url);
        request.setSslConfiguration(m_ssl);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        if (!m_userAgent.isEmpty())
            request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
        request.setRawHeader("Accept", "application/rss+xml, application/xml, text/xml");
        QNetworkReply *reply = m_network.get(request);
        m_reply = reply;
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > m_maxBodySize) {
                m_abortReason = tooLarge();
                reply->abort();
            }
        });
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
            // Bounded whatever the server claims.
            m_body += reply->read(m_maxBodySize + 1 - m_body.size());
            if (m_body.size() > m_maxBodySize) {
                m_abortReason = tooLarge();
                reply->abort();
            }
        });
        connect(reply, &QNetworkReply::finished, this, &FeedFetch::replyFinished);
    }

    QString tooLarge() const { return QStringLiteral("the update feed is larger than %1 bytes").arg(m_maxBodySize); }

    void replyFinished()
    {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        // Redirects share the time of the whole check.
        const int remainingMs = std::max(m_timer.remainingTime(), 1);
        m_timer.stop();
        reply->deleteLater();
        if (!m_abortReason.isEmpty())
            return fail(m_abortReason);
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (status.isValid() && status.toInt() >= 300 && status.toInt() < 400 && target.isValid()) {
            const QUrl next = reply->url().resolved(target);
            if (next.scheme() != QLatin1String("https"))
                return fail(QStringLiteral("the update feed redirects to %1, which is not HTTPS").arg(next.toString()));
            if (++m_redirects > kMaxRedirects)
                return fail(QStringLiteral("the update feed at %1 redirects too many times (more than %2 redirects)")
                                .arg(reply->url().toString())
                                .arg(kMaxRedirects));
            m_timer.start(remainingMs);
            get(next);
            return;
        }
        // An HTTP answer other than 200 says more than Qt's text for it, so it comes first.
        if (status.isValid() && status.toInt() >= 200 && status.toInt() != 200) {
            const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            return fail(QStringLiteral("the update server answered HTTP %1%2 for %3")
                            .arg(status.toInt())
                            .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason))
                            .arg(reply->url().toString()));
        }
        if (reply->error() != QNetworkReply::NoError)
            return fail(QStringLiteral("cannot read the update feed at %1: %2")
                            .arg(reply->request().url().toString(), reply->errorString()));
        if (!status.isValid() || status.toInt() != 200)
            return fail(QStringLiteral("cannot read the update feed at %1: the server gave no usable HTTP answer")
                            .arg(reply->request().url().toString()));
        if (m_body.size() <= m_maxBodySize)
            m_body += reply->read(m_maxBodySize + 1 - m_body.size());
        if (m_body.size() > m_maxBodySize)
            return fail(tooLarge());
        if (std::fwrite(m_body.constData(), 1, m_body.size(), stdout) != static_cast<size_t>(m_body.size())
            || std::fflush(stdout) != 0)
            return fail(QStringLiteral("cannot write the update feed to standard output"));
        QCoreApplication::exit(0);
    }

    void fail(const QString &error)
    {
        say(error);
        QCoreApplication::exit(1);
    }

    QNetworkAccessManager m_network;
    QNetworkReply *m_reply = nullptr;
    QTimer m_timer;
    QSslConfiguration m_ssl;
    QString m_userAgent;
    QByteArray m_body;
    QString m_abortReason;
    int m_redirects = 0;
    int m_timeoutMs;
    qint64 m_maxBodySize;
};

int usage(const char *problem)
{
    std::fprintf(stderr,
                 "%s%s\nusage: tenebrix-update-fetch [--timeout MS] [--max-size BYTES] [--user-agent TEXT] URL\n",
                 kPrefix, problem);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Only what this program itself says goes to standard error, so that its last line is the reason.
    qSetMessagePattern(QStringLiteral("tenebrix-update-fetch (Qt): %{message}"));
    int timeoutMs = 30000;
    qint64 maxBodySize = 4 * 1024 * 1024;
    QString userAgent;
    QString address;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (argument == "--timeout" && hasValue) {
            timeoutMs = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || timeoutMs <= 0)
                return usage("--timeout takes a positive number of milliseconds");
        } else if (argument == "--max-size" && hasValue) {
            maxBodySize = QByteArray(argv[++i]).toLongLong(&ok);
            if (!ok || maxBodySize <= 0)
                return usage("--max-size takes a positive number of bytes");
        } else if (argument == "--user-agent" && hasValue) {
            userAgent = QString::fromUtf8(argv[++i]);
        } else if (argument.startsWith("--")) {
            return usage("unknown option or option without its value");
        } else if (address.isNull()) {
            address = QString::fromUtf8(argument);
        } else {
            return usage("only one address");
        }
    }
    if (address.isNull())
        return usage("no feed address");

    QCoreApplication app(argc, argv);
    const QUrl url(address);
    QString error;
    if (!QVIsUsableFeedURL(url, &error)) {
        say(error);
        return 1;
    }
    const std::optional<QSslConfiguration> ssl = sslConfiguration(&error);
    if (!ssl) {
        say(error);
        return 1;
    }
    FeedFetch fetch(*ssl, userAgent, timeoutMs, maxBodySize);
    QTimer::singleShot(0, &fetch, [&] { fetch.start(url); });
    return app.exec();
}
