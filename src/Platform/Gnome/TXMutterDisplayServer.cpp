/*
 * Reads and writes display gamma tables through Mutter's DisplayConfig service, using blocking
 * D-Bus calls. open() probes the service, reads its resources, gives back tables an earlier run
 * left changed and only then takes the first list of displays. m_outputs is the last known list,
 * which refresh replaces and compares with the new one to announce changes. m_serial goes out with
 * each gamma call; when Mutter rejects it as old, readRamps and writeRamps fetch a new one and try
 * once more. m_originals keeps each display's own table, so that it can be put back later.
 */
#include "Platform/Gnome/TXMutterDisplayServer.h"

#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Platform/Gnome/TXGnomeNightLight.h"
#include "Platform/Gnome/TXMutterResources.h"
#include "Platform/TXDisplayLayout.h"
#include "Platform/TXGammaRamp.h"
#include "Platform/TXOriginalGammaTables.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QXmlStreamReader>
#include <QtDebug>

#include <algorithm>
#include <utility>

namespace {

// Mutter answers at once; a compositor that hangs must not hang a fade for long.
constexpr int kCallTimeout = 2000;

// Three arrays of uint16, one each for red, green and blue.
const QString kRampsSignature = QStringLiteral("aqaqaq");
// readRamps and writeRamps take this error as the sign of an outdated serial.
const QString kStaleError = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

QDBusMessage displayConfigCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(TXMutterDisplayServer::Service),
                                          QString::fromLatin1(TXMutterDisplayServer::Path),
                                          QString::fromLatin1(TXMutterDisplayServer::Interface), method);
}

// Qt hands an array of uint16 over as a QDBusArgument, or as the list itself where it knows it.
QList<ushort> rampFrom(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        QList<ushort> ramp;
        value.value<QDBusArgument>() >> ramp;
        return ramp;
    }
    return value.value<QList<ushort>>();
}

// The monitors Mutter makes up when it runs nested in another session (its dummy monitor
// manager): their CRTCs have no gamma, and Mutter 43 crashes when asked for it.
bool madeUpByMutter(const QString &vendor, const QString &product)
{
    return vendor == QLatin1String("MetaProducts Inc.") && product == QLatin1String("MetaMonitor");
}

} // namespace


// Goes by the methods the service lists rather than by a release number, and tells a missing
// service from one without the gamma calls.
TXMutterDisplayServer::Offer TXMutterDisplayServer::probe(const QDBusConnection &bus)
{
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(QString::fromLatin1(Service)).value())
        return Offer::NoService;
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        QString::fromLatin1(Service), QString::fromLatin1(Path), QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect"));
    const QDBusMessage reply = QDBusConnection(bus).call(introspect, QDBus::Block, kCallTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Offer::NoService;
    QXmlStreamReader xml(reply.arguments().constFirst().toString());
    bool inInterface = false, found = false, getGamma = false, setGamma = false;
    // Broken XML also makes atEnd() true, so the loop ends with what was found up to there.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface")) {
            // The answer describes several interfaces, and a method counts only inside ours.
            // `found` stays true once set, while inInterface is reset at each closing tag.
            inInterface = xml.attributes().value(QLatin1String("name")) == QLatin1String(Interface);
            found = found || inInterface;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("interface")) {
            inInterface = false;
        } else if (inInterface && xml.isStartElement() && xml.name() == QLatin1String("method")) {
            const auto name = xml.attributes().value(QLatin1String("name"));
            getGamma = getGamma || name == QLatin1String("GetCrtcGamma");
            setGamma = setGamma || name == QLatin1String("SetCrtcGamma");
        }
    }
    if (!found)
        return Offer::NoService;
    return getGamma && setGamma ? Offer::GammaCalls : Offer::NoGammaCalls;
}

QString TXMutterDisplayServer::unavailableMessage(Offer offer)
{
    if (offer == Offer::NoGammaCalls)
        return QVLocalizedString("this desktop does not let programs change display gamma tables: GNOME's display "
                              "service (org.gnome.Mutter.DisplayConfig) has no SetCrtcGamma in this release");
    return QVLocalizedString("this desktop does not let programs change display gamma tables: the session bus has no "
                          "GNOME display service (org.gnome.Mutter.DisplayConfig)");
}

std::unique_ptr<TXMutterDisplayServer> TXMutterDisplayServer::open(const QDBusConnection &bus, QString *error,
                                                                   const QString &stateFile)
{
    const Offer offer = probe(bus);
    if (offer != Offer::GammaCalls) {
        if (error)
            *error = unavailableMessage(offer);
        return nullptr;
    }
    std::unique_ptr<TXMutterDisplayServer> server(
        new TXMutterDisplayServer(bus, stateFile.isEmpty() ? defaultStateFile() : stateFile));
    QString message;
    std::vector<Output> outputs;
    // This first read proves that the service answers and fills m_serial, which the gamma calls
    // below need. The list itself is dropped, because refresh reads its own.
    if (!server->readResources(&outputs, &server->m_serial, &message)) {
        if (error)
            *error = QStringLiteral("GNOME's display service did not tell its displays: %1").arg(message);
        return nullptr;
    }
    // The repair must precede refresh, which records the table a newly seen display has as its
    // own. In the other order it would read a table that may still carry the earlier run's effect.
    // Nobody can have registered for changes yet, so refresh does not notify.
    server->repairAfterUncleanEnd();
    server->refresh(false);
    // Night Light may be found before the caller holds the server and can connect to the signal;
    // nightLightWarning() still gives the text afterwards.
    server->m_nightLight->check();
    return server;
}

TXMutterDisplayServer::TXMutterDisplayServer(const QDBusConnection &bus, const QString &stateFile)
    : m_bus(bus),
      m_originals(std::make_unique<TXOriginalGammaTables>(
          stateFile, QStringList{QStringLiteral("--gnome"), QStringLiteral("--tables"), stateFile}))
{
    // Subscribed before the first GetResources, so a layout change during open() still brings a
    // refresh once the event loop runs.
    m_bus.connect(QString::fromLatin1(Service), QString::fromLatin1(Path), QString::fromLatin1(Interface),
                  QStringLiteral("MonitorsChanged"), this, SLOT(monitorsChanged()));
    m_nightLight = new TXGnomeNightLight(m_bus, this);
    connect(m_nightLight, &TXGnomeNightLight::found, this, &TXMutterDisplayServer::nightLightFound);
    // Both directions are watched, so that displays come back when the service returns to the bus.
    m_watcher = new QDBusServiceWatcher(QString::fromLatin1(Service), m_bus,
                                        QDBusServiceWatcher::WatchForRegistration
                                            | QDBusServiceWatcher::WatchForUnregistration,
                                        this);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &TXMutterDisplayServer::serviceGone);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &TXMutterDisplayServer::serviceBack);
}

TXMutterDisplayServer::~TXMutterDisplayServer() = default;

QString TXMutterDisplayServer::nightLightWarning() const
{
    return m_nightLight->warning();
}

QString TXMutterDisplayServer::defaultStateFile()
{
    return TXOriginalTablesFile::defaultPath(QStringLiteral("mutter-original-gamma.json"));
}

// Callers pass &m_serial even where they need only the list, since later gamma calls must carry
// the newest serial.
bool TXMutterDisplayServer::readResources(std::vector<Output> *outputs, std::uint32_t *serial, QString *error)
{
    const QDBusMessage reply = m_bus.call(displayConfigCall(QStringLiteral("GetResources")), QDBus::Block, kCallTimeout);
    return TXMutterReadResources(reply, outputs, serial, error);
}

// On success `ramps` holds all of red, then green, then blue, so 256 entries a channel give 768
// values. On failure it is left untouched and `error` is set.
bool TXMutterDisplayServer::readRamps(std::uint32_t crtc, std::vector<std::uint16_t> *ramps, QString *error)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        QDBusMessage call = displayConfigCall(QStringLiteral("GetCrtcGamma"));
        call << m_serial << crtc;
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeout);
        // Only the first stale answer leads to a retry. A second one is reported like any other
        // error, which bounds the time spent here.
        if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == kStaleError && attempt == 0) {
            // The layout changed and MonitorsChanged is still on its way: a fresh serial is enough
            // here, the change itself is told when the signal arrives.
            std::vector<Output> fresh;
            QString ignored;
            if (!readResources(&fresh, &m_serial, &ignored))
                break;
            continue;
        }
        if (reply.type() != QDBusMessage::ReplyMessage) {
            *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
            return false;
        }
        // The signature guarantees three arguments of the right type, so args.at(c) below stays in
        // range.
        if (reply.signature() != kRampsSignature) {
            *error = QStringLiteral("GetCrtcGamma answered with the signature \"%1\"").arg(reply.signature());
            return false;
        }
        const QVariantList args = reply.arguments();
        QList<ushort> channels[3];
        for (int c = 0; c < 3; ++c)
            channels[c] = rampFrom(args.at(c));
        const qsizetype size = channels[0].size();
        // The flat layout is cut into thirds by its readers, so the three channels must have
        // equal, nonzero lengths.
        if (size == 0 || channels[1].size() != size || channels[2].size() != size) {
            *error = QStringLiteral("GetCrtcGamma gave ramps of %1, %2 and %3 entries")
                         .arg(channels[0].size())
                         .arg(channels[1].size())
                         .arg(channels[2].size());
            return false;
        }
        ramps->clear();
        ramps->reserve(static_cast<std::size_t>(3 * size));
        for (const QList<ushort> &channel : channels)
            ramps->insert(ramps->end(), channel.begin(), channel.end());
        return true;
    }
    *error = QStringLiteral("the display layout kept changing");
    return false;
}

void TXMutterDisplayServer::repairAfterUncleanEnd()
{
    // Every display's own table, from the file where an earlier run kept it: the display may
    // still show that run's effect.
    if (!m_originals->takeOverFromEarlierRun())
        return;
    // The serial is renewed along with the list, as the reads and writes below depend on it.
    std::vector<Output> outputs;
    QString error;
    if (!readResources(&outputs, &m_serial, &error))
        return;
    std::vector<QString> repaired;
    for (const Output &output : outputs) {
        // Kept tables are found by the output's key, which has to match the one the earlier run
        // stored. Displays without a kept table are not touched.
        const TXOriginalGammaTables::Ramps *own = m_originals->original(output.key);
        if (!own)
            continue;
        std::vector<std::uint16_t> current;
        // The current table is read only for its length. The kept one is fitted to it, because the
        // CRTC may now have another ramp size than when the table was kept.
        if (!readRamps(output.crtc, &current, &error)) {
            qWarning("GetCrtcGamma error for %s: %s", qPrintable(output.connector), qPrintable(error));
            continue;
        }
        const QDBusMessage reply =
            setCrtcGamma(output.crtc, TXGammaRampsFitted(*own, static_cast<std::uint32_t>(current.size() / 3)));
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning("SetCrtcGamma error: %s", qPrintable(reply.errorMessage()));
            continue;
        }
        // Only displays whose write succeeded are listed, so a failed one is not reported as given
        // back.
        repaired.push_back(output.key);
        qWarning("Display %s got its own gamma table back: an earlier run did not end cleanly",
                 qPrintable(output.connector));
    }
    m_originals->gaveBack(repaired);
}

// Replaces m_outputs with what Mutter lists now. If the resources cannot be read, the old list
// stays, nothing is announced and the result is false.
bool TXMutterDisplayServer::refresh(bool notify)
{
    std::vector<Output> fresh;
    QString error;
    if (!readResources(&fresh, &m_serial, &error)) {
        qWarning("GetResources error: %s", qPrintable(error));
        return false;
    }
    if (fresh.size() > static_cast<std::size_t>(MaxDisplays))
        fresh.resize(MaxDisplays);
    for (Output &output : fresh) {
        const auto old = std::find_if(m_outputs.begin(), m_outputs.end(),
                                      [&](const Output &o) { return o.id == output.id; });
        // A display still on the same CRTC keeps its ramp size and refusal without being asked
        // again; its current table could be one of ours, not its own. A display that is new or has
        // moved to another CRTC is measured below.
        if (old != m_outputs.end() && old->crtc == output.crtc) {
            output.gammaSize = old->gammaSize;
            output.refusal = old->refusal;
            continue;
        }
        // No ramp size is filled in for these, and the methods below treat a gammaSize of 0 as a
        // display without a table.
        if (madeUpByMutter(output.vendor, output.product))
            continue;
        std::vector<std::uint16_t> ramps;
        if (readRamps(output.crtc, &ramps, &error)) {
            output.gammaSize = static_cast<std::uint32_t>(ramps.size() / 3);
            // The table it has when first seen is its own, unless an earlier run kept one.
            m_originals->firstSeen(output.key, std::move(ramps));
        } else {
            qWarning("GetCrtcGamma error for %s: %s; its table is left alone", qPrintable(output.connector),
                     qPrintable(error));
        }
    }
    // The comparison needs the old list, so it comes before the move. Callbacks run after it, so
    // one that queries this server sees the new layout.
    const std::vector<TXDisplayLayout::Change> changes = layoutOf(m_outputs).changesTo(layoutOf(fresh));
    m_outputs = std::move(fresh);
    if (notify) {
        for (const auto &[display, flags] : changes)
            notifyReconfiguration(display, flags);
    }
    return true;
}

TXDisplayLayout TXMutterDisplayServer::layoutOf(const std::vector<Output> &outputs)
{
    std::vector<TXDisplayLayout::Display> displays;
    for (const Output &o : outputs)
        displays.push_back({o.id, o.x, o.y, o.width, o.height, o.mode, 0, o.transform, o.crtc, o.gammaSize});
    return TXDisplayLayout(std::move(displays));
}

void TXMutterDisplayServer::refreshNow()
{
    // While the service is away a refresh could only fail; serviceBack does it instead.
    if (!m_serviceGone)
        refresh(true);
}

void TXMutterDisplayServer::monitorsChanged()
{
    refreshNow();
}

void TXMutterDisplayServer::serviceGone()
{
    if (m_serviceGone)
        return;
    m_serviceGone = true;
    qWarning("GNOME's display service left the session bus: displays can no longer be changed");
    // The list is emptied before the first callback, so a callback that asks for displays finds
    // none. The loop runs over the local copy.
    const std::vector<Output> gone = std::exchange(m_outputs, {});
    for (const Output &output : gone)
        notifyReconfiguration(output.id, Removed | Disabled);
}

void TXMutterDisplayServer::serviceBack()
{
    // A registration counts only after a loss. m_outputs is empty by then, so refresh compares
    // with an empty layout and reads the ramps anew.
    if (!m_serviceGone)
        return;
    m_serviceGone = false;
    refresh(true);
}

// The pointer leads into m_outputs and is invalid once refresh replaces that list. It is null for
// an unknown display.
TXMutterDisplayServer::Output *TXMutterDisplayServer::find(TXDisplayID display)
{
    const auto it = std::find_if(m_outputs.begin(), m_outputs.end(), [&](const Output &o) { return o.id == display; });
    return it == m_outputs.end() ? nullptr : &*it;
}

// Expects the flat layout readRamps produces and sends it as three arrays: with 768 values they
// start at 0, 256 and 512. The caller checks the length and reads the reply.
QDBusMessage TXMutterDisplayServer::setCrtcGamma(std::uint32_t crtc, const std::vector<std::uint16_t> &ramps)
{
    const std::size_t size = ramps.size() / 3;
    QDBusMessage call = displayConfigCall(QStringLiteral("SetCrtcGamma"));
    call << m_serial << crtc;
    for (int c = 0; c < 3; ++c) {
        const auto begin = ramps.begin() + static_cast<std::ptrdiff_t>(c * size);
        call << QVariant::fromValue(QList<ushort>(begin, begin + static_cast<std::ptrdiff_t>(size)));
    }
    return m_bus.call(call, QDBus::Block, kCallTimeout);
}

// Sends a table that must already have three times the display's gammaSize entries; any other
// length is turned down without a call. False without a new refusal means that the display is
// unknown, has no table or left the layout meanwhile.
bool TXMutterDisplayServer::writeRamps(TXDisplayID display, const std::vector<std::uint16_t> &ramps)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Looked up anew in each round, because the retry may have changed the CRTC.
        const Output *output = find(display);
        if (!output || output->gammaSize == 0 || ramps.size() != 3 * static_cast<std::size_t>(output->gammaSize))
            return false;
        const QDBusMessage reply = setCrtcGamma(output->crtc, ramps);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            // A table that was accepted clears an earlier refusal.
            setRefusal(display, QString());
            return true;
        }
        if (reply.errorName() == kStaleError && attempt == 0) {
            // The serial is old: the CRTC may be another now. The change itself is told when
            // MonitorsChanged arrives; only where this display is now matters here.
            std::vector<Output> fresh;
            QString error;
            if (!readResources(&fresh, &m_serial, &error))
                return false;
            Output *known = find(display);
            const auto now = std::find_if(fresh.begin(), fresh.end(), [&](const Output &o) { return o.id == display; });
            if (!known || now == fresh.end())
                return false;
            // Only the CRTC is corrected. The rest of m_outputs stays old, so that the coming
            // refresh can still find what changed in the layout.
            known->crtc = now->crtc;
            continue;
        }
        qWarning("SetCrtcGamma error: %s", qPrintable(reply.errorMessage()));
        // A second stale answer also ends here and is kept as a refusal. The error name stands in
        // when Mutter gives no message.
        setRefusal(display, QVLocalizedString("GNOME's display service refused its gamma table (%1)")
                                .arg(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()));
        return false;
    }
    return false;
}

void TXMutterDisplayServer::setRefusal(TXDisplayID display, const QString &refusal)
{
    Output *output = find(display);
    // Posts only when the text changes, so a row of writes with the same outcome does not repeat
    // the notification.
    if (!output || output->refusal == refusal)
        return;
    output->refusal = refusal;
    QVNotificationCenter::defaultCenter().post(TXDisplayRefusalDidChangeNotification, this);
}

QString TXMutterDisplayServer::refusal(TXDisplayID display)
{
    const Output *output = find(display);
    if (!output)
        return {};
    // A missing table comes before any kept refusal, since no write is attempted on such a
    // display. An empty result means there is nothing to report.
    if (output->gammaSize == 0)
        return QVLocalizedString("GNOME gives it no gamma table (as in a nested or virtual session)");
    return output->refusal;
}

QString TXMutterDisplayServer::emptyListReason()
{
    // Asked first because serviceGone also empties m_outputs; otherwise a lost service would be
    // explained as a headless session.
    if (m_serviceGone)
        return QStringLiteral("GNOME's display service has left the session bus");
    if (m_outputs.empty())
        return QStringLiteral("GNOME's display service lists no display that drives a CRTC, as in a headless or "
                              "virtual session, whose displays programs cannot change");
    return {};
}

// False means that the service is gone, while true with an empty list means that Mutter names no
// usable display. The order is that of m_outputs, and the screen menu numbers its items by the
// order of such a list.
bool TXMutterDisplayServer::onlineDisplayList(std::vector<TXDisplayID> *displays)
{
    displays->clear();
    if (m_serviceGone)
        return false;
    for (const Output &output : m_outputs)
        displays->push_back(output.id);
    return true;
}

// Returns 0 on success and an error code otherwise, leaving `table` unchanged on failure. The
// table is read from Mutter each time, so it shows what is in effect now, not the kept original.
int TXMutterDisplayServer::getDisplayTransferByTable(TXDisplayID display, QVGammaTable *table)
{
    if (m_serviceGone)
        return ErrorFailure;
    const Output *output = find(display);
    if (!output)
        return ErrorNoSuchDisplay;
    // Nothing to read, and asking may crash Mutter.
    if (output->gammaSize == 0)
        return ErrorFailure;
    std::vector<std::uint16_t> ramps;
    QString error;
    if (!readRamps(output->crtc, &ramps, &error)) {
        qWarning("GetCrtcGamma error: %s", qPrintable(error));
        return ErrorFailure;
    }
    // Taken from the ramps just read rather than from gammaSize, so the three channel pointers
    // match the data.
    const std::uint32_t size = static_cast<std::uint32_t>(ramps.size() / 3);
    *table = TXGammaTableFromRamps(ramps.data(), ramps.data() + size, ramps.data() + 2 * size, size);
    return 0;
}

void TXMutterDisplayServer::setDisplayTransferByTable(TXDisplayID display, const QVGammaTable &table)
{
    // An empty table or one beyond MaxSamples is ignored without a report.
    if (m_serviceGone || table.sampleCount == 0 || table.sampleCount > QVGammaTable::MaxSamples)
        return;
    const Output *output = find(display);
    if (!output || output->gammaSize == 0)
        return;
    // Before the first table of ours reaches the display, its own table is safe on disk and the
    // guard watches.
    const std::vector<std::uint16_t> ramps = TXGammaRampsFromTable(table, output->gammaSize);
    m_originals->willShow(output->key, output->connector, ramps);
    // The result is dropped here; when Mutter refuses the table, writeRamps keeps the reason for
    // refusal().
    writeRamps(display, ramps);
}

// False means that the display is unknown, has no kept table or no gamma, or that the write
// failed.
bool TXMutterDisplayServer::restoreOriginalTable(TXDisplayID display)
{
    const Output *output = find(display);
    if (!output)
        return false;
    // Copied because `output` points into m_outputs, and writeRamps can post a notification before
    // the key is used again.
    const QString key = output->key;
    const TXOriginalGammaTables::Ramps *own = m_originals->original(key);
    if (!own || output->gammaSize == 0)
        return false;
    if (!writeRamps(display, TXGammaRampsFitted(*own, output->gammaSize)))
        return false;
    // Reported only after the write succeeded, so that a failed restore does not count as done.
    m_originals->gaveBack({key});
    return true;
}

void TXMutterDisplayServer::restoreColorSyncSettings()
{
    if (m_serviceGone)
        return;
    // The ids are collected first because a restore can post a notification, and an observer could
    // change m_outputs during the loop. A display that fails does not stop the others.
    std::vector<TXDisplayID> displays;
    for (const Output &output : m_outputs)
        displays.push_back(output.id);
    for (TXDisplayID display : displays)
        restoreOriginalTable(display);
}

QString TXMutterDisplayServer::displayName(TXDisplayID display)
{
    const Output *output = find(display);
    if (!output)
        return {};
    QString monitor = output->shownName;
    // Trimming drops the stray space when vendor or product is empty. With connector "HDMI-1" and
    // only the product "X1" the result is "HDMI-1 (X1)"; with neither, the connector stands alone.
    if (monitor.isEmpty())
        monitor = QStringList{output->vendor, output->product}.join(QLatin1Char(' ')).trimmed();
    return monitor.isEmpty() ? output->connector : QStringLiteral("%1 (%2)").arg(output->connector, monitor);
}

QString TXMutterDisplayServer::outputName(TXDisplayID display)
{
    const Output *output = find(display);
    return output ? output->connector : QString();
}

// 0 stands both for an unknown display and for one without a gamma table.
std::uint32_t TXMutterDisplayServer::gammaSize(TXDisplayID display)
{
    const Output *output = find(display);
    return output ? output->gammaSize : 0;
}

QUuid TXMutterDisplayServer::displayUUID(TXDisplayID display)
{
    const Output *output = find(display);
    return output ? output->uuid : QUuid();
}

// This server does not handle colour profiles: this method and the two below give the same empty
// or false answer for every display and change nothing.
std::optional<QByteArray> TXMutterDisplayServer::currentProfileData(TXDisplayID)
{
    return std::nullopt;
}

bool TXMutterDisplayServer::setCustomProfile(TXDisplayID, const std::optional<QByteArray> &)
{
    return false;
}

QStringList TXMutterDisplayServer::customProfilePlaces(TXDisplayID)
{
    return {};
}
