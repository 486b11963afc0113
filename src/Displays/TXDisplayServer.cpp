/*
 * Holds what the display back ends have in common: the shared server pointer, the single default
 * profile place, and the list of reconfiguration callbacks. The default place passes reads and
 * writes on to the virtual profile methods that a back end implements.
 */
#include "Displays/TXDisplayServer.h"

const QString TXDisplayColorSpaceDidChangeNotification = QStringLiteral("TXDisplayColorSpaceDidChangeNotification");
const QString TXDisplayRefusalDidChangeNotification = QStringLiteral("TXDisplayRefusalDidChangeNotification");

namespace {
// Not owned: whoever sets it must clear it before destroying the server.
TXDisplayServer *g_shared = nullptr;
}

TXDisplayServer::~TXDisplayServer() = default;

TXDisplayServer *TXDisplayServer::shared()
{
    return g_shared;
}

void TXDisplayServer::setShared(TXDisplayServer *server)
{
    g_shared = server;
}

namespace {
const QString kCustomPlace = QStringLiteral("custom");
}

// A null UUID marks an unknown display.
QStringList TXDisplayServer::customProfilePlaces(TXDisplayID display)
{
    if (displayUUID(display).isNull())
        return {};
    return {kCustomPlace};
}

// True with no data means the place is empty; on false, *data is left untouched.
bool TXDisplayServer::readProfilePlace(TXDisplayID display, const QString &place, std::optional<QByteArray> *data)
{
    if (place != kCustomPlace || displayUUID(display).isNull())
        return false;
    *data = currentProfileData(display);
    return true;
}

bool TXDisplayServer::writeProfilePlace(TXDisplayID display, const QString &place,
                                        const std::optional<QByteArray> &data)
{
    return place == kCustomPlace && setCustomProfile(display, data);
}

int TXDisplayServer::addReconfigurationCallback(ReconfigurationCallback callback)
{
    // Ids count up from 1, and a removed one is not handed out again.
    const int id = m_nextReconfigurationCallbackId++;
    m_reconfigurationCallbacks.emplace(id, std::move(callback));
    return id;
}

void TXDisplayServer::removeReconfigurationCallback(int id)
{
    m_reconfigurationCallbacks.erase(id);
}

void TXDisplayServer::notifyReconfiguration(TXDisplayID display, std::uint32_t flags)
{
    // Each is looked up again before it runs, since an earlier one may have removed it.
    std::vector<int> ids;
    // Collecting the ids first keeps the loop valid when callbacks change the map. One added
    // during the run waits for the next event.
    for (const auto &[id, callback] : m_reconfigurationCallbacks)
        ids.push_back(id);
    for (int id : ids) {
        auto it = m_reconfigurationCallbacks.find(id);
        if (it == m_reconfigurationCallbacks.end())
            continue;
        // Runs a copy, because a callback that removes itself would otherwise destroy the function
        // object while it is executing.
        ReconfigurationCallback callback = it->second;
        callback(display, flags);
    }
}
