/*
 * Keeps a list of pretend displays, with a gamma ramp, profiles and a possible refusal for each,
 * and answers display server calls from it. When a state file path is set, a StateScope opened at
 * the head of a call takes the file's lock and reloads the list, so several processes can share
 * the same displays; a scope opened for changes writes the list back as it closes. Tables are
 * expanded to the display's own ramp size on the way in and sampled back on the way out. Failure
 * switches, write records and counters stay in the process and are not saved. Changing the list
 * tells no reconfiguration callbacks; postReconfiguration is a separate call.
 */
#include "Platform/Simulated/TXSimulatedDisplayServer.h"

#include "Foundation/QVNotificationCenter.h"
#include "Platform/TXDisplayIdentity.h"
#include "Platform/TXGammaRamp.h"
#include "Platform/TXProfileGammaTable.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QtDebug>

#include <algorithm>

namespace {

// Upper bound for a ramp's length. load() rejects a larger size as damage, while addDisplay and
// setConnectors clamp to it.
constexpr std::uint32_t MaxRampSize = 65536;
// Fixed, because displayUUID hashes it together with the display's ID: another value here would
// give every simulated display a new UUID.
const QUuid kUuidNamespace{QStringLiteral("{6f3c1a52-9b0e-4c47-8d2a-0d6b1f2e7a31}")};

const char *const kChannelKeys[3] = {"red", "green", "blue"};

// A null or missing value is a valid "no profile". *ok is only ever set to false, never to true,
// so a caller can set it once and check it after several calls.
std::optional<QByteArray> profileFromJson(const QJsonValue &value, bool *ok)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isString()) {
        *ok = false;
        return std::nullopt;
    }
    // Without the abort option Qt skips characters that are not base64 and returns altered bytes;
    // with it, a damaged profile is reported.
    auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        *ok = false;
        return std::nullopt;
    }
    return *decoded;
}

QJsonValue profileToJson(const std::optional<QByteArray> &data)
{
    if (!data)
        return QJsonValue::Null;
    return QString::fromLatin1(data->toBase64());
}

} // namespace

// Holds the state file's lock for one step of the port: the state is read first, and written back
// when the step changed it.
class TXSimulatedDisplayServer::StateScope
{
public:
    // The caller says beforehand whether the step changes the state; nothing compares the lists.
    // Without a state path no lock is made, which also tells the destructor that there is nothing
    // to save. Loading replaces the list, so a pointer from find() must be taken after the scope
    // opens and not kept past the next one.
    StateScope(TXSimulatedDisplayServer *server, bool changes) : m_server(server), m_changes(changes)
    {
        if (server->m_statePath.isEmpty())
            return;
        m_lock = std::make_unique<QLockFile>(server->m_statePath + QStringLiteral(".lock"));
        // In milliseconds: a lock file left behind by a process that died cannot block the others
        // for good.
        m_lock->setStaleLockTime(10000);
        if (!m_lock->lock())
            qWarning("Simulated display server: cannot lock %s", qPrintable(server->m_statePath));
        QString error;
        // load() replaces the list only after the whole file has passed its checks, so a failed
        // read leaves the earlier displays in place.
        if (!server->load(&error))
            qWarning("Simulated display server: %s; keeping the displays known so far", qPrintable(error));
    }
    // The save runs in the destructor's body, before m_lock is destroyed, so the file is written
    // while the lock is still held. It also runs when the method returned early without changing
    // anything.
    ~StateScope()
    {
        if (m_lock && m_changes)
            m_server->save();
    }
    StateScope(const StateScope &) = delete;
    StateScope &operator=(const StateScope &) = delete;

private:
    TXSimulatedDisplayServer *m_server;
    bool m_changes;
    std::unique_ptr<QLockFile> m_lock;
};

TXSimulatedDisplayServer::TXSimulatedDisplayServer() = default;
TXSimulatedDisplayServer::~TXSimulatedDisplayServer() = default;

std::vector<TXSimulatedDisplayServer::DisplayDescription> TXSimulatedDisplayServer::defaultDisplays()
{
    return {{DefaultDisplayA, QStringLiteral("Simulated 1"), 256}, {DefaultDisplayB, QStringLiteral("Simulated 2"), 256}};
}

std::unique_ptr<TXSimulatedDisplayServer> TXSimulatedDisplayServer::createWithStateFile(const QString &path,
                                                                                        QString *error)
{
    auto server = std::make_unique<TXSimulatedDisplayServer>();
    server->m_statePath = path;
    // Held by hand, not through a StateScope, from the existence check to the first save, so two
    // processes starting together cannot both create the file. Calls that open a StateScope, such
    // as addDisplay, would wait here for this very lock; hence the displays are pushed directly
    // below.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.lock()) {
        if (error)
            *error = QStringLiteral("cannot lock the simulated display state %1").arg(path);
        return nullptr;
    }
    // An existing file decides the displays, even if its list is empty; the defaults are used only
    // when there is no file.
    if (QFileInfo::exists(path)) {
        QString loadError;
        if (!server->load(&loadError)) {
            if (error)
                *error = loadError;
            return nullptr;
        }
        return server;
    }
    for (const DisplayDescription &description : defaultDisplays())
        server->m_displays.push_back(makeDisplay(description));
    if (!server->save()) {
        if (error)
            *error = QStringLiteral("cannot write the simulated display state %1").arg(path);
        return nullptr;
    }
    return server;
}

std::unique_ptr<TXSimulatedDisplayServer> TXSimulatedDisplayServer::createFromEnvironment(QString *error)
{
    // Unset and empty are treated alike: the displays then live in memory only, and *error is not
    // touched.
    const QString path = qEnvironmentVariable(StateFileVariable);
    std::unique_ptr<TXSimulatedDisplayServer> server;
    if (!path.isEmpty()) {
        server = createWithStateFile(path, error);
    } else {
        server = std::make_unique<TXSimulatedDisplayServer>();
        for (const DisplayDescription &description : defaultDisplays())
            server->addDisplay(description);
    }
    // The server is null here when the state file could not be locked, read or written.
    if (server && qEnvironmentVariable(OverlayVariable) == QLatin1String("none"))
        server->setCanPlaceOverlayWindows(false);
    return server;
}

// Gives a display that shows an identity ramp and has no profile. The size must already be within
// 1 to MaxRampSize; the callers check or clamp it.
TXSimulatedDisplayServer::Display TXSimulatedDisplayServer::makeDisplay(const DisplayDescription &description)
{
    Display display;
    display.description = description;
    const QVGammaTable identity = QVGammaTable::identity();
    for (int c = 0; c < 3; ++c) {
        display.ramp[c].resize(description.gammaSize);
        TXGammaRampExpand(identity.channel(c), identity.sampleCount, display.ramp[c].data(), description.gammaSize);
    }
    return display;
}

// Takes no lock and reads no file. The pointer goes into m_displays, so adding, removing or
// reloading displays can invalidate it.
TXSimulatedDisplayServer::Display *TXSimulatedDisplayServer::find(TXDisplayID display)
{
    auto it = std::find_if(m_displays.begin(), m_displays.end(),
                           [display](const Display &d) { return d.description.id == display; });
    return it == m_displays.end() ? nullptr : &*it;
}

// Must run with the file's lock held. The new list is built aside and moved into m_displays at the
// end, so each failure return leaves the current displays as they were.
bool TXSimulatedDisplayServer::load(QString *error)
{
    QFile file(m_statePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the simulated display state %1: %2").arg(m_statePath, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const auto damaged = [&](const QString &why) {
        *error = QStringLiteral("the simulated display state %1 is damaged: %2").arg(m_statePath, why);
        return false;
    };
    if (parseError.error != QJsonParseError::NoError)
        return damaged(parseError.errorString());
    if (!document.isObject() || !document.object().value(QStringLiteral("displays")).isArray())
        return damaged(QStringLiteral("no \"displays\" list"));

    // Failure injection and other in-process settings are kept; only the shared state is replaced.
    std::map<TXDisplayID, int> readErrors;
    // Read errors are not in the file, so they are carried over by ID; a display that is new in
    // the file starts with 0.
    for (const Display &d : m_displays)
        readErrors[d.description.id] = d.readError;

    std::vector<Display> displays;
    for (const QJsonValue &value : document.object().value(QStringLiteral("displays")).toArray()) {
        const QJsonObject object = value.toObject();
        const double id = object.value(QStringLiteral("id")).toDouble(-1);
        const double size = object.value(QStringLiteral("gammaSize")).toDouble(256);
        // The range is tested first because converting an out-of-range double to an integer is
        // undefined. The round trip then rejects fractions: 2.5 becomes 2, which is not equal to
        // 2.5. A missing ID reads as -1 and fails the range.
        if (!(id >= 1 && id <= 4294967295.0 && id == static_cast<double>(static_cast<std::uint32_t>(id))))
            return damaged(QStringLiteral("a display without a valid \"id\""));
        // A missing size has already become 256, so this catches values such as 0, 256.5 or 65537.
        if (!(size >= 1 && size <= MaxRampSize && size == static_cast<double>(static_cast<std::uint32_t>(size))))
            return damaged(QStringLiteral("display %1 has no valid \"gammaSize\"").arg(static_cast<std::uint32_t>(id)));
        DisplayDescription description;
        description.id = static_cast<TXDisplayID>(id);
        description.gammaSize = static_cast<std::uint32_t>(size);
        description.name = object.value(QStringLiteral("name")).toString(QStringLiteral("Simulated %1").arg(description.id));
        description.refusal = object.value(QStringLiteral("refuses")).toString();
        // find() returns the first match, so a second display with the same ID could never be
        // reached.
        if (std::any_of(displays.begin(), displays.end(), [&](const Display &d) { return d.description.id == description.id; }))
            return damaged(QStringLiteral("display %1 is listed twice").arg(description.id));
        // Sizes the three channels before the entries are copied in by index, and supplies the
        // identity ramp that stays when the file has no "ramp".
        Display display = makeDisplay(description);
        const QJsonObject ramps = object.value(QStringLiteral("ramp")).toObject();
        // Once "ramp" has any content all three channels are required: with only "red" present,
        // "green" reads as an empty array and fails the size check.
        for (int c = 0; c < 3 && !ramps.isEmpty(); ++c) {
            const QJsonArray entries = ramps.value(QLatin1String(kChannelKeys[c])).toArray();
            if (static_cast<std::uint32_t>(entries.size()) != description.gammaSize)
                return damaged(QStringLiteral("display %1 has a ramp of the wrong size").arg(description.id));
            for (std::uint32_t j = 0; j < description.gammaSize; ++j) {
                if (!entries[j].isDouble())
                    return damaged(QStringLiteral("display %1 has a ramp entry that is no number").arg(description.id));
                display.ramp[c][j] = entries[j].toDouble();
            }
        }
        bool ok = true;
        display.profile = profileFromJson(object.value(QStringLiteral("profile")), &ok);
        display.customProfile = profileFromJson(object.value(QStringLiteral("customProfile")), &ok);
        if (!ok)
            return damaged(QStringLiteral("display %1 has a profile that is not base64").arg(description.id));
        display.readError = readErrors.count(description.id) ? readErrors[description.id] : 0;
        displays.push_back(std::move(display));
    }
    m_displays = std::move(displays);
    return true;
}

// Must run with the file's lock held. Read errors and the other in-process settings are left out.
bool TXSimulatedDisplayServer::save()
{
    QJsonArray displays;
    for (const Display &d : m_displays) {
        QJsonObject ramps;
        for (int c = 0; c < 3; ++c) {
            QJsonArray entries;
            for (double v : d.ramp[c])
                entries.append(v);
            ramps.insert(QLatin1String(kChannelKeys[c]), entries);
        }
        QJsonObject display{{QStringLiteral("id"), static_cast<double>(d.description.id)},
                            {QStringLiteral("name"), d.description.name},
                            {QStringLiteral("gammaSize"), static_cast<double>(d.description.gammaSize)},
                            {QStringLiteral("ramp"), ramps},
                            {QStringLiteral("profile"), profileToJson(d.profile)},
                            {QStringLiteral("customProfile"), profileToJson(d.customProfile)}};
        if (!d.description.refusal.isEmpty())
            display.insert(QStringLiteral("refuses"), d.description.refusal);
        displays.append(display);
    }
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed write
    // keeps the previous state. An error during write() makes commit() fail, which is why only
    // that result is checked.
    QSaveFile file(m_statePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Simulated display server: cannot write %s: %s", qPrintable(m_statePath), qPrintable(file.errorString()));
        return false;
    }
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("displays"), displays}}).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        qWarning("Simulated display server: cannot write %s: %s", qPrintable(m_statePath), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

bool TXSimulatedDisplayServer::onlineDisplayList(std::vector<TXDisplayID> *displays)
{
    // Opened before the failure switch is looked at, so the list is reloaded even when the call
    // then fails. The caller's vector is emptied in both cases.
    StateScope scope(this, false);
    displays->clear();
    if (m_listFails)
        return false;
    for (const Display &d : m_displays) {
        if (displays->size() >= static_cast<size_t>(MaxDisplays))
            break;
        displays->push_back(d.description.id);
    }
    return true;
}

int TXSimulatedDisplayServer::getDisplayTransferByTable(TXDisplayID display, QVGammaTable *table)
{
    StateScope scope(this, false);
    Display *d = find(display);
    if (!d)
        return ErrorNoSuchDisplay;
    // The injected error is returned before *table is written, so the caller's table stays
    // unchanged.
    if (d->readError)
        return d->readError;
    *table = shown(*d);
    return 0;
}

// Unlike getDisplayTransferByTable, this ignores an injected read error. An unknown display gives
// a default-constructed table.
QVGammaTable TXSimulatedDisplayServer::shownTable(TXDisplayID display)
{
    StateScope scope(this, false);
    Display *d = find(display);
    return d ? shown(*d) : QVGammaTable();
}

QVGammaTable TXSimulatedDisplayServer::shown(const Display &display)
{
    const Display *d = &display;
    QVGammaTable table;
    // A ramp longer than MaxSamples is sampled down to that many entries; a shorter one is
    // returned at its own length.
    table.sampleCount = std::min(d->description.gammaSize, QVGammaTable::MaxSamples);
    for (int c = 0; c < 3; ++c)
        TXGammaRampSample(d->ramp[c].data(), d->description.gammaSize, table.channel(c), table.sampleCount);
    return table;
}

void TXSimulatedDisplayServer::setDisplayTransferByTable(TXDisplayID display, const QVGammaTable &table)
{
    StateScope scope(this, true);
    Display *d = find(display);
    // A dropped write changes no ramp and is not recorded in m_writes either.
    if (!d || table.sampleCount == 0 || table.sampleCount > QVGammaTable::MaxSamples || !d->description.refusal.isEmpty())
        return;
    // Records the table as the caller sent it, before it is stretched to the display's ramp size.
    m_writes.push_back({display, table});
    for (int c = 0; c < 3; ++c)
        TXGammaRampExpand(table.channel(c), table.sampleCount, d->ramp[c].data(), d->description.gammaSize);
}

QString TXSimulatedDisplayServer::refusal(TXDisplayID display)
{
    StateScope scope(this, false);
    const Display *d = find(display);
    return d ? d->description.refusal : QString();
}

void TXSimulatedDisplayServer::setRefusal(TXDisplayID display, const QString &refusal)
{
    {
        // The inner block ends the scope, so the new refusal is saved and the lock released before
        // observers are told. An observer that calls back into this server would otherwise wait
        // for a lock held by its own caller. An unknown display or an unchanged text returns from
        // the whole method, so nothing is posted.
        StateScope scope(this, true);
        Display *d = find(display);
        if (!d || d->description.refusal == refusal)
            return;
        d->description.refusal = refusal;
    }
    QVNotificationCenter::defaultCenter().post(TXDisplayRefusalDidChangeNotification, this);
}

void TXSimulatedDisplayServer::restoreColorSyncSettings()
{
    StateScope scope(this, true);
    ++m_restoreCount;
    for (Display &d : m_displays) {
        // The custom profile wins over the display's own one, as in currentProfileData. Ramps set
        // here are not added to m_writes; m_restoreCount records the call instead.
        const QVGammaTable table = TXGammaTableFromOwnProfile(d.customProfile ? d.customProfile : d.profile);
        for (int c = 0; c < 3; ++c)
            TXGammaRampExpand(table.channel(c), table.sampleCount, d.ramp[c].data(), d.description.gammaSize);
    }
}

QString TXSimulatedDisplayServer::displayName(TXDisplayID display)
{
    StateScope scope(this, false);
    Display *d = find(display);
    return d ? d->description.name : QString();
}

std::uint32_t TXSimulatedDisplayServer::gammaSize(TXDisplayID display)
{
    StateScope scope(this, false);
    Display *d = find(display);
    return d ? d->description.gammaSize : 0;
}

QUuid TXSimulatedDisplayServer::displayUUID(TXDisplayID display)
{
    StateScope scope(this, false);
    if (!find(display))
        return {};
    // Name-based, so the same ID gives the same UUID in every run. The ID is padded to eight
    // hexadecimal digits: 255 is hashed as "simulated:000000ff".
    return QUuid::createUuidV5(kUuidNamespace, QStringLiteral("simulated:%1").arg(display, 8, 16, QLatin1Char('0')));
}

std::optional<QByteArray> TXSimulatedDisplayServer::currentProfileData(TXDisplayID display)
{
    StateScope scope(this, false);
    Display *d = find(display);
    if (!d)
        return std::nullopt;
    return d->customProfile ? d->customProfile : d->profile;
}

bool TXSimulatedDisplayServer::setCustomProfile(TXDisplayID display, const std::optional<QByteArray> &iccData)
{
    StateScope scope(this, true);
    Display *d = find(display);
    if (!d || m_customProfileFails)
        return false;
    // An empty optional removes the custom profile, after which currentProfileData falls back to
    // the display's own.
    d->customProfile = iccData;
    return true;
}

QStringList TXSimulatedDisplayServer::customProfilePlaces(TXDisplayID display)
{
    StateScope scope(this, false);
    return find(display) ? QStringList{QString::fromLatin1(CustomProfilePlace)} : QStringList{};
}

bool TXSimulatedDisplayServer::readProfilePlace(TXDisplayID display, const QString &place,
                                                std::optional<QByteArray> *data)
{
    StateScope scope(this, false);
    Display *d = find(display);
    // False means an unknown display or place. A known place without a profile returns true with
    // *data empty, so the two cases can be told apart.
    if (!d || place != QLatin1String(CustomProfilePlace))
        return false;
    *data = d->customProfile;
    return true;
}

bool TXSimulatedDisplayServer::writeProfilePlace(TXDisplayID display, const QString &place,
                                                 const std::optional<QByteArray> &data)
{
    StateScope scope(this, true);
    Display *d = find(display);
    if (!d || m_customProfileFails || place != QLatin1String(CustomProfilePlace))
        return false;
    d->customProfile = data;
    return true;
}

void TXSimulatedDisplayServer::hideCursor()
{
    ++m_cursorHideCount;
}

void TXSimulatedDisplayServer::showCursor()
{
    ++m_cursorShowCount;
}

void TXSimulatedDisplayServer::addDisplay(const DisplayDescription &description)
{
    StateScope scope(this, true);
    DisplayDescription checked = description;
    checked.gammaSize = std::clamp<std::uint32_t>(description.gammaSize, 1, MaxRampSize);
    if (checked.name.isEmpty())
        checked.name = QStringLiteral("Simulated %1").arg(description.id);
    // An ID already in the list keeps its position but starts afresh: its ramp returns to
    // identity, and its profiles and injected read error are dropped.
    if (Display *d = find(description.id))
        *d = makeDisplay(checked);
    else
        m_displays.push_back(makeDisplay(checked));
}

void TXSimulatedDisplayServer::removeDisplay(TXDisplayID display)
{
    StateScope scope(this, true);
    std::erase_if(m_displays, [display](const Display &d) { return d.description.id == display; });
}

// Replaces the whole display list by the connectors that are on. The returned IDs follow the order
// of the connectors and include those that are off.
std::vector<TXDisplayID> TXSimulatedDisplayServer::setConnectors(const std::vector<Connector> &connectors)
{
    StateScope scope(this, true);
    std::vector<TXConnectorKey> keys;
    for (const Connector &connector : connectors)
        keys.push_back({TXDisplayIdentityKey(TXMonitorFactsFromEdid(connector.edid), connector.name), connector.name});
    // Identities are made from all connectors, including those that are off, so switching one on
    // or off does not change the IDs.
    const std::vector<TXDisplayIdentity> identities = TXDisplayIdentitiesMake(keys);
    std::vector<TXDisplayID> ids;
    std::vector<Display> displays;
    for (size_t i = 0; i < connectors.size(); ++i) {
        ids.push_back(identities[i].id);
        if (!connectors[i].on)
            continue;
        // Looks in the old list, which stays in place until the loop ends. A display that remains
        // keeps its ramp, profiles, refusal and gamma size, and takes only the name from the
        // connector. One that was off in the meantime is no longer in that list and starts again
        // with an identity ramp.
        if (Display *kept = find(identities[i].id)) {
            displays.push_back(*kept);
            displays.back().description.name = connectors[i].name;
        } else {
            displays.push_back(makeDisplay(
                {identities[i].id, connectors[i].name, std::clamp<std::uint32_t>(connectors[i].gammaSize, 1, MaxRampSize)}));
        }
    }
    m_displays = std::move(displays);
    return ids;
}

void TXSimulatedDisplayServer::setDisplayProfile(TXDisplayID display, const std::optional<QByteArray> &iccData)
{
    StateScope scope(this, true);
    if (Display *d = find(display))
        d->profile = iccData;
}

std::optional<QByteArray> TXSimulatedDisplayServer::customProfile(TXDisplayID display)
{
    StateScope scope(this, false);
    Display *d = find(display);
    return d ? d->customProfile : std::nullopt;
}

// Opens no scope because the error is never written to the file; load() carries it over. An
// unknown display is ignored, and 0 ends the failure.
void TXSimulatedDisplayServer::setReadError(TXDisplayID display, int error)
{
    if (Display *d = find(display))
        d->readError = error;
}

void TXSimulatedDisplayServer::setListFails(bool fails)
{
    m_listFails = fails;
}

void TXSimulatedDisplayServer::setCustomProfileFails(bool fails)
{
    m_customProfileFails = fails;
}

// Only sends the notification and changes no display. addDisplay, removeDisplay and setConnectors
// do not call it, so a caller that wants the callbacks told does so after the change.
void TXSimulatedDisplayServer::postReconfiguration(TXDisplayID display, std::uint32_t flags)
{
    notifyReconfiguration(display, flags);
}
