/*
 * Calls the matching handlers directly from post(), in the order they were registered. Removal
 * only marks a registration; the marked ones are erased once no delivery is running. No lock
 * guards the list or the depth counter, so calls on one center have to come from one thread at a
 * time.
 */
#include "Foundation/QVNotificationCenter.h"

#include <algorithm>

QVNotificationCenter &QVNotificationCenter::defaultCenter()
{
    static QVNotificationCenter center;
    return center;
}

QVNotificationCenter::QVNotificationCenter() = default;
QVNotificationCenter::~QVNotificationCenter() = default;

void QVNotificationCenter::addObserver(const void *observer, const QString &name, const void *object,
                                       Handler handler)
{
    m_registrations.push_back(
        std::make_shared<Registration>(Registration{observer, name, object, std::move(handler)}));
}

void QVNotificationCenter::removeObserver(const void *observer)
{
    for (auto &registration : m_registrations) {
        if (registration->observer == observer)
            registration->removed = true;
    }
    compact();
}

void QVNotificationCenter::removeObserver(const void *observer, const QString &name, const void *object)
{
    for (auto &registration : m_registrations) {
        // A registration made for every sender holds a null object, so a removal that names a
        // sender leaves it in place.
        if (registration->observer == observer && (name.isEmpty() || registration->name == name)
            && (!object || registration->object == object))
            registration->removed = true;
    }
    compact();
}

void QVNotificationCenter::post(const QString &name, const void *object)
{
    const QVNotification notification{name, object};
    // Observers added during delivery wait for the next post, as removed ones stop at once.
    const auto snapshot = m_registrations;
    // A count rather than a flag, since a handler may post again: the inner post goes from 1 to 2
    // and back to 1, and its compact() then leaves the list alone.
    ++m_postingDepth;
    for (const auto &registration : snapshot) {
        // The snapshot shares its Registration objects with the member list, so a mark set by an
        // earlier handler shows here.
        if (registration->removed)
            continue;
        if (!registration->name.isEmpty() && registration->name != name)
            continue;
        if (registration->object && registration->object != object)
            continue;
        registration->handler(notification);
    }
    --m_postingDepth;
    compact();
}

size_t QVNotificationCenter::observerCount() const
{
    return static_cast<size_t>(std::count_if(m_registrations.begin(), m_registrations.end(),
                                             [](const auto &r) { return !r->removed; }));
}

void QVNotificationCenter::compact()
{
    if (m_postingDepth > 0)
        return;
    std::erase_if(m_registrations, [](const auto &r) { return r->removed; });
}
