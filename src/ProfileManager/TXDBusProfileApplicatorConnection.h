#pragma once

#include "ProfileManager/TXProfileApplicatorConnection.h"

#include <QDBusMessage>
#include <QThread>

#include <memory>
#include <mutex>

// The applicator service over the session bus. Replies are handled on a thread of this connection,
// so that a main thread blocked at quit still sees them arrive.
class TXDBusProfileApplicatorConnection : public TXProfileApplicatorConnection
{
public:
    // A call that has had no answer after this long counts as failed (a hung service must not hold
    // the application's quit for ever).
    static constexpr int CallTimeoutMilliseconds = 20000;

    explicit TXDBusProfileApplicatorConnection(QString serviceName = QString::fromLatin1(
                                                   TXProfileApplicatorProtocol::ServiceName));
    ~TXDBusProfileApplicatorConnection() override;

    void resume() override;
    void suspend() override;
    void applyProfileAtURL(const std::optional<QUrl> &url, TXDisplayID display, ReplyHandler reply,
                           ErrorHandler error) override;
    void close() override;

    // The method call for one request: the URL's text, or the empty string for none.
    static QDBusMessage requestMessage(const QString &serviceName, const std::optional<QUrl> &url,
                                       TXDisplayID display);

private:
    QString m_serviceName;
    QThread m_thread;
    std::mutex m_closeMutex;  // guards m_context against close() while a send posts to it
    std::unique_ptr<QObject> m_context;  // lives on m_thread; gone once closed
};
