#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace e2e {

// The desktop's notification service (org.freedesktop.Notifications) on the test session bus:
// keeps what it is asked to show. Answers only while the test runs the event loop.
class NotificationStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown
    {
        QString application, icon, summary, body;
        uint replacesId = 0;
        QVariantMap hints;
        int timeout = -1;
        uint id = 0;  // what Notify answered
    };

    // Takes the service name on the session bus; false when that fails.
    bool registerOnSessionBus();
    ~NotificationStandIn() override;

    const std::vector<Shown> &shown() const { return m_shown; }

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString &application, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

private:
    std::vector<Shown> m_shown;
    uint m_lastId = 0;
    bool m_registered = false;
};

} // namespace e2e
