#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct QVNotification
{
    QString name;
    const void *object = nullptr;  // the sender
};

// Synchronous, name-based notification centre. Observers are keyed by an opaque owner pointer so
// that an owner can drop all its registrations at once; removal during delivery is safe, and a
// removed observer is not called again, even later in the same delivery.
class QVNotificationCenter
{
public:
    using Handler = std::function<void(const QVNotification &)>;

    static QVNotificationCenter &defaultCenter();

    QVNotificationCenter();
    ~QVNotificationCenter();
    QVNotificationCenter(const QVNotificationCenter &) = delete;
    QVNotificationCenter &operator=(const QVNotificationCenter &) = delete;

    // An empty name matches every notification; a null object matches every sender.
    void addObserver(const void *observer, const QString &name, const void *object, Handler handler);
    void removeObserver(const void *observer);
    void removeObserver(const void *observer, const QString &name, const void *object = nullptr);

    void post(const QString &name, const void *object = nullptr);

    // Observers currently registered (for tests and diagnostics).
    size_t observerCount() const;

private:
    struct Registration
    {
        const void *observer;
        QString name;
        const void *object;
        Handler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Registration>> m_registrations;
    int m_postingDepth = 0;
    void compact();
};
