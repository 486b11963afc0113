#include "Updates/QVUpdateChecker.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMaxRedirects = 5;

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

} // namespace

QVUpdateChecker::QVUpdateChecker(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_reply) {
            m_abortReason = QStringLiteral("the update server did not answer within %1 seconds").arg(m_timeoutMs / 1000.0);
            m_reply->abort();
        }
    });
}

QVUpdateChecker::~QVUpdateChecker()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

bool QVUpdateChecker::isUsableFeedURL(const QUrl &url, QString *error)
{
    if (!url.isValid() || url.host().isEmpty()) {
        *error = QStringLiteral("the update feed address \"%1\" is not a web address").arg(url.toString());
        return false;
    }
    if (url.scheme() != QLatin1String("https")) {
        *error = QStringLiteral("the update feed address \"%1\" is not HTTPS; only HTTPS feeds are read")
                     .arg(url.toString());
        return false;
    }
    return true;
}

void QVUpdateChecker::check(const QUrl &feed, const QString &shortVersion, const QString &bundleVersion)
{
    cancel();
    m_shortVersion = shortVersion;
    m_bundleVersion = bundleVersion;
    m_body.clear();
    m_abortReason.clear();
    QString error;
    if (!isUsableFeedURL(feed, &error)) {
        // Answered from the event loop like every other outcome.
        QTimer::singleShot(0, this, [this, error] { fail(error); });
        return;
    }
    const std::optional<QSslConfiguration> ssl = sslConfiguration(&error);
    if (!ssl) {
        QTimer::singleShot(0, this, [this, error] { fail(error); });
        return;
    }
    m_ssl = *ssl;
    m_redirects = 0;
    m_timer->start(m_timeoutMs);
    get(feed);
}

// Redirects are followed here rather than by Qt, so that each target is checked for HTTPS before
// it is asked and a loop ends as such after a few steps.
void QVUpdateChecker::get(const QUrl &url)
{
    m_body.clear();
    QNetworkRequest request(url);
    request.setSslConfiguration(*m_ssl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tenebrix Pro/%1").arg(m_shortVersion));
    request.setRawHeader("Accept", "application/rss+xml, application/xml, text/xml");
    // Made for each check and let go after it: a program that checks once a day keeps no network
    // thread and no connection cache meanwhile.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBodySize) {
            m_abortReason = QStringLiteral("the update feed is larger than %1 bytes").arg(m_maxBodySize);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // Bounded whatever the server claims.
        m_body += reply->read(m_maxBodySize + 1 - m_body.size());
        if (m_body.size() > m_maxBodySize) {
            m_abortReason = QStringLiteral("the update feed is larger than %1 bytes").arg(m_maxBodySize);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &QVUpdateChecker::replyFinished);
}

void QVUpdateChecker::cancel()
{
    m_timer->stop();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void QVUpdateChecker::replyFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    // Redirects share the time of the whole check.
    const int remainingMs = std::max(m_timer->remainingTime(), 1);
    m_timer->stop();
    reply->deleteLater();
    if (!m_abortReason.isEmpty()) {
        fail(m_abortReason);
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (status.isValid() && status.toInt() >= 300 && status.toInt() < 400 && target.isValid()) {
        const QUrl next = reply->url().resolved(target);
        if (next.scheme() != QLatin1String("https")) {
            fail(QStringLiteral("the update feed redirects to %1, which is not HTTPS").arg(next.toString()));
            return;
        }
        if (++m_redirects > kMaxRedirects) {
            fail(QStringLiteral("the update feed at %1 redirects too many times (more than %2 redirects)")
                     .arg(reply->url().toString())
                     .arg(kMaxRedirects));
            return;
        }
        m_timer->start(remainingMs);
        get(next);
        return;
    }
    // An HTTP answer other than 200 says more than Qt's text for it, so it comes first.
    if (status.isValid() && status.toInt() >= 200 && status.toInt() != 200) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail(QStringLiteral("the update server answered HTTP %1%2 for %3")
                 .arg(status.toInt())
                 .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason))
                 .arg(reply->url().toString()));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("cannot read the update feed at %1: %2")
                 .arg(reply->request().url().toString(), reply->errorString()));
        return;
    }
    if (!status.isValid() || status.toInt() != 200) {
        fail(QStringLiteral("cannot read the update feed at %1: the server gave no usable HTTP answer")
                 .arg(reply->request().url().toString()));
        return;
    }
    if (m_body.size() <= m_maxBodySize)
        m_body += reply->read(m_maxBodySize + 1 - m_body.size());
    if (m_body.size() > m_maxBodySize) {
        fail(QStringLiteral("the update feed is larger than %1 bytes").arg(m_maxBodySize));
        return;
    }
    QString error;
    const std::optional<QList<QVUpdateItem>> items = QVUpdateFeed::parse(m_body, &error);
    if (!items) {
        fail(error);
        return;
    }
    QVUpdateCheckResult result;
    result.ok = true;
    result.latest = QVUpdateFeed::newest(*items);
    result.newer = result.latest && QVUpdateFeed::isNewer(*result.latest, m_shortVersion, m_bundleVersion);
    finish(std::move(result));
}

void QVUpdateChecker::fail(const QString &error)
{
    QVUpdateCheckResult result;
    result.error = error;
    finish(std::move(result));
}

void QVUpdateChecker::finish(QVUpdateCheckResult result)
{
    if (m_network && !m_reply) {
        m_network->deleteLater();
        m_network = nullptr;
    }
    emit finished(result);
}

QVUpdateCheckResult QVUpdateChecker::checkNow(const QUrl &feed, const QString &shortVersion,
                                              const QString &bundleVersion, int timeoutMs)
{
    QVUpdateChecker checker;
    checker.setTimeout(timeoutMs);
    QVUpdateCheckResult result;
    QEventLoop loop;
    connect(&checker, &QVUpdateChecker::finished, &loop, [&](const QVUpdateCheckResult &r) {
        result = r;
        loop.quit();
    });
    checker.check(feed, shortVersion, bundleVersion);
    loop.exec();
    return result;
}
