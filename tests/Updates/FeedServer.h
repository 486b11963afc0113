/*
 * Starts a local HTTPS feed server for the update tests and builds the addresses and CA paths they
 * need. A test checks running() first, then usually holds a TrustedCA while it makes its checks.
 */
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// The local HTTPS feed server (feed-server.py) with its test CA, started once per test program.
class FeedServer
{
public:
    // Started at the first call and stopped when the program ends.
    static FeedServer &shared()
    {
        static FeedServer server;
        return server;
    }
    bool running() const { return m_port > 0; }
    QUrl url(const QString &path, const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return QUrl(QStringLiteral("https://%1:%2%3").arg(host).arg(m_port).arg(path));
    }
    QString caFile() const { return m_dir.path() + QStringLiteral("/ca.pem"); }
    QString otherCAFile() const { return m_dir.path() + QStringLiteral("/other-ca.pem"); }

private:
    FeedServer()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"), {QStringLiteral(FEED_SERVER_SCRIPT), m_dir.path(),
                                                    QStringLiteral(FEED_FIXTURES)});
        if (!m_process.waitForStarted(10000))
            return;
        // Waits for a whole line or the server's end. "PORT 8443" gives 8443; anything else leaves
        // m_port at 0, so running() is false.
        while (m_process.state() == QProcess::Running && !m_process.canReadLine())
            m_process.waitForReadyRead(30000);
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).toInt();
    }
    ~FeedServer()
    {
        // End of input asks the server to stop; after three seconds it is killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Declared before the process, so the directory outlives it.
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// Trusts the test CA (or another file) for the checks of one test.
class TrustedCA
{
public:
    explicit TrustedCA(const QString &file) : m_saved(qgetenv("SSL_CERT_FILE")), m_had(qEnvironmentVariableIsSet("SSL_CERT_FILE"))
    {
        qputenv("SSL_CERT_FILE", file.toUtf8());
    }
    ~TrustedCA()
    {
        if (m_had)
            qputenv("SSL_CERT_FILE", m_saved);
        else
            qunsetenv("SSL_CERT_FILE");
    }

private:
    QByteArray m_saved;
    // Tells a variable that was unset from one set to an empty string.
    bool m_had;
};
