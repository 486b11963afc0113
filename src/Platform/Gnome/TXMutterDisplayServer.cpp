#include "Platform/Gnome/TXMutterDisplayServer.h"

#include "Platform/Gnome/TXMutterOriginalTables.h"
#include "Platform/TXDisplayIdentity.h"
#include "Platform/TXGammaRamp.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Mutter answers at once; a compositor that hangs must not hang a fade for long.
constexpr int kCallTimeout = 2000;

const QString kResourcesSignature = QStringLiteral("ua(uxiiiiiuaua{sv})a(uxiausauaua{sv})a(uxuudu)ii");
const QString kRampsSignature = QStringLiteral("aqaqaq");
const QString kStaleError = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

const QString kColorService = QStringLiteral("org.gnome.SettingsDaemon.Color");
const QString kColorPath = QStringLiteral("/org/gnome/SettingsDaemon/Color");
const QString kColorInterface = QStringLiteral("org.gnome.SettingsDaemon.Color");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

QDBusMessage displayConfigCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(TXMutterDisplayServer::Service),
                                          QString::fromLatin1(TXMutterDisplayServer::Path),
                                          QString::fromLatin1(TXMutterDisplayServer::Interface), method);
}

// Mutter says "unknown" for what a monitor without EDID does not tell.
QString told(const QVariantMap &properties, const char *name)
{
    const QString value = properties.value(QString::fromLatin1(name)).toString().trimmed();
    return value.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0 ? QString() : value;
}

// Mutter's ramps (red, then green, then blue, 16 bits) of `size` entries for three channels of
// `count` entries each.
std::vector<std::uint16_t> expandedRamps(const float *const channels[3], std::uint32_t count, std::uint32_t size)
{
    std::vector<std::uint16_t> ramps(3 * static_cast<std::size_t>(size));
    std::vector<double> ramp(size);
    for (int c = 0; c < 3; ++c) {
        TXGammaRampExpand(channels[c], count, ramp.data(), size);
        for (std::uint32_t j = 0; j < size; ++j) {
            const double v = std::isnan(ramp[j]) ? 0.0 : std::clamp(ramp[j], 0.0, 1.0);
            ramps[c * size + j] = static_cast<std::uint16_t>(std::lround(v * 65535.0));
        }
    }
    return ramps;
}

// A kept table at the length of the CRTC that shows the display now, which may not be the one
// it was read from.
std::vector<std::uint16_t> fittedRamps(const std::vector<std::uint16_t> &ramps, std::uint32_t size)
{
    const std::size_t kept = ramps.size() / 3;
    if (kept == size || kept == 0 || ramps.size() % 3 != 0)
        return ramps;
    std::vector<float> channels[3];
    for (int c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < kept; ++i)
            channels[c].push_back(static_cast<float>(ramps[c * kept + i] / 65535.0));
    const float *const curves[3] = {channels[0].data(), channels[1].data(), channels[2].data()};
    return expandedRamps(curves, static_cast<std::uint32_t>(kept), size);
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

} // namespace

struct TXMutterDisplayServer::Output
{
    std::uint32_t outputId = 0;
    std::uint32_t crtc = 0;
    QString connector;
    QString vendor;
    QString product;
    QString serial;
    QString shownName;
    std::int32_t x = 0, y = 0, width = 0, height = 0, mode = -1;
    std::uint32_t transform = 0;
    std::uint32_t gammaSize = 0;
    QString key;
    TXDisplayID id = 0;
    QUuid uuid;
};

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
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface")) {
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
        return QStringLiteral("this desktop does not let programs change display gamma tables: GNOME's display "
                              "service (org.gnome.Mutter.DisplayConfig) has no SetCrtcGamma in this release");
    return QStringLiteral("this desktop does not let programs change display gamma tables: the session bus has no "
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
        new TXMutterDisplayServer(bus, stateFile.isEmpty() ? TXMutterOriginalTables::defaultPath() : stateFile));
    QString message;
    std::vector<Output> outputs;
    if (!server->readResources(&outputs, &server->m_serial, &message)) {
        if (error)
            *error = QStringLiteral("GNOME's display service did not tell its displays: %1").arg(message);
        return nullptr;
    }
    server->repairAfterUncleanEnd();
    server->refresh(false);
    server->checkNightLight();
    return server;
}

TXMutterDisplayServer::TXMutterDisplayServer(const QDBusConnection &bus, const QString &stateFile)
    : m_bus(bus), m_file(std::make_unique<TXMutterOriginalTables>(stateFile))
{
    m_bus.connect(QString::fromLatin1(Service), QString::fromLatin1(Path), QString::fromLatin1(Interface),
                  QStringLiteral("MonitorsChanged"), this, SLOT(monitorsChanged()));
    m_bus.connect(kColorService, kColorPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(colorPropertiesChanged(QString, QVariantMap, QStringList)));
    m_watcher = new QDBusServiceWatcher(QString::fromLatin1(Service), m_bus,
                                        QDBusServiceWatcher::WatchForRegistration
                                            | QDBusServiceWatcher::WatchForUnregistration,
                                        this);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &TXMutterDisplayServer::serviceGone);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &TXMutterDisplayServer::serviceBack);
}

TXMutterDisplayServer::~TXMutterDisplayServer()
{
    // A clean end: tables left on purpose (tenebrixctl apply) are not repaired by the next start,
    // but it still learns each display's own table from the file.
    QString error;
    if (!m_file->release(&error))
        qWarning("%s", qPrintable(error));
}

bool TXMutterDisplayServer::readResources(std::vector<Output> *outputs, std::uint32_t *serial, QString *error)
{
    const QDBusMessage reply = m_bus.call(displayConfigCall(QStringLiteral("GetResources")), QDBus::Block, kCallTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return false;
    }
    if (reply.signature() != kResourcesSignature) {
        *error = QStringLiteral("GetResources answered with the signature \"%1\"").arg(reply.signature());
        return false;
    }
    const QVariantList args = reply.arguments();
    *serial = args.at(0).toUInt();

    struct Crtc
    {
        std::int32_t x, y, width, height, mode;
        std::uint32_t transform;
    };
    std::map<std::uint32_t, Crtc> crtcs;
    const QDBusArgument crtcArray = args.at(1).value<QDBusArgument>();
    crtcArray.beginArray();
    while (!crtcArray.atEnd()) {
        std::uint32_t id = 0, transform = 0;
        qlonglong winsys = 0;
        std::int32_t x = 0, y = 0, width = 0, height = 0, mode = -1;
        QList<uint> transforms;
        QVariantMap properties;
        crtcArray.beginStructure();
        crtcArray >> id >> winsys >> x >> y >> width >> height >> mode >> transform >> transforms >> properties;
        crtcArray.endStructure();
        crtcs[id] = Crtc{x, y, width, height, mode, transform};
    }
    crtcArray.endArray();

    outputs->clear();
    const QDBusArgument outputArray = args.at(2).value<QDBusArgument>();
    outputArray.beginArray();
    while (!outputArray.atEnd()) {
        std::uint32_t id = 0;
        qlonglong winsys = 0;
        std::int32_t currentCrtc = -1;
        QList<uint> possible, modes, clones;
        QString name;
        QVariantMap properties;
        outputArray.beginStructure();
        outputArray >> id >> winsys >> currentCrtc >> possible >> name >> modes >> clones >> properties;
        outputArray.endStructure();
        // A disabled output drives no CRTC and shows nothing to change.
        if (currentCrtc < 0)
            continue;
        const auto crtc = crtcs.find(static_cast<std::uint32_t>(currentCrtc));
        if (crtc == crtcs.end() || crtc->second.mode < 0)
            continue;
        Output output;
        output.outputId = id;
        output.crtc = static_cast<std::uint32_t>(currentCrtc);
        output.connector = name;
        output.vendor = told(properties, "vendor");
        output.product = told(properties, "product");
        output.serial = told(properties, "serial");
        output.shownName = properties.value(QStringLiteral("display-name")).toString().trimmed();
        output.x = crtc->second.x;
        output.y = crtc->second.y;
        output.width = crtc->second.width;
        output.height = crtc->second.height;
        output.mode = crtc->second.mode;
        output.transform = crtc->second.transform;
        outputs->push_back(std::move(output));
    }
    outputArray.endArray();

    std::vector<TXDisplayID> earlier;
    for (Output &output : *outputs) {
        const TXDisplayIdentity identity = TXDisplayIdentityMakeFromDescription(
            output.vendor, output.product, output.serial, output.connector, earlier);
        output.key = identity.key;
        output.id = identity.id;
        output.uuid = identity.uuid;
        earlier.push_back(identity.id);
    }
    return true;
}

bool TXMutterDisplayServer::readRamps(std::uint32_t crtc, std::vector<std::uint16_t> *ramps, QString *error)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        QDBusMessage call = displayConfigCall(QStringLiteral("GetCrtcGamma"));
        call << m_serial << crtc;
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeout);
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
        if (reply.signature() != kRampsSignature) {
            *error = QStringLiteral("GetCrtcGamma answered with the signature \"%1\"").arg(reply.signature());
            return false;
        }
        const QVariantList args = reply.arguments();
        QList<ushort> channels[3];
        for (int c = 0; c < 3; ++c)
            channels[c] = rampFrom(args.at(c));
        const qsizetype size = channels[0].size();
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
    bool ownerGone = false;
    QString error;
    TXMutterOriginalTables::Entries entries = m_file->read(&ownerGone, &error);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    // Every display's own table, from the file where an earlier run kept it: the display may
    // still show that run's effect.
    for (const auto &[key, entry] : entries)
        m_originals.emplace(key, entry.ramps);
    if (!ownerGone)
        return;

    std::vector<Output> outputs;
    if (!readResources(&outputs, &m_serial, &error))
        return;
    std::vector<QString> repaired;
    for (const Output &output : outputs) {
        const auto entry = entries.find(output.key);
        if (entry == entries.end())
            continue;
        std::vector<std::uint16_t> current;
        if (!readRamps(output.crtc, &current, &error)) {
            qWarning("GetCrtcGamma error for %s: %s", qPrintable(output.connector), qPrintable(error));
            continue;
        }
        const std::size_t size = current.size() / 3;
        const std::vector<std::uint16_t> own = fittedRamps(entry->second.ramps, static_cast<std::uint32_t>(size));
        QDBusMessage call = displayConfigCall(QStringLiteral("SetCrtcGamma"));
        call << m_serial << output.crtc;
        for (int c = 0; c < 3; ++c) {
            const auto begin = own.begin() + static_cast<std::ptrdiff_t>(c * size);
            call << QVariant::fromValue(QList<ushort>(begin, begin + static_cast<std::ptrdiff_t>(size)));
        }
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeout);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning("SetCrtcGamma error: %s", qPrintable(reply.errorMessage()));
            continue;
        }
        repaired.push_back(output.key);
        qWarning("Display %s got its own gamma table back: an earlier run did not end cleanly",
                 qPrintable(output.connector));
    }
    if (!m_file->forget(repaired, &error))
        qWarning("%s", qPrintable(error));
}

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
    std::vector<std::pair<TXDisplayID, std::uint32_t>> changes;
    for (Output &output : fresh) {
        const auto old = std::find_if(m_outputs.begin(), m_outputs.end(),
                                      [&](const Output &o) { return o.id == output.id; });
        if (old != m_outputs.end() && old->crtc == output.crtc) {
            output.gammaSize = old->gammaSize;
        } else {
            std::vector<std::uint16_t> ramps;
            if (readRamps(output.crtc, &ramps, &error)) {
                output.gammaSize = static_cast<std::uint32_t>(ramps.size() / 3);
                // The table it has when first seen is its own, unless an earlier run kept one.
                m_originals.emplace(output.key, std::move(ramps));
            } else {
                qWarning("GetCrtcGamma error for %s: %s; its table is left alone", qPrintable(output.connector),
                         qPrintable(error));
            }
        }
        if (old == m_outputs.end()) {
            changes.emplace_back(output.id, Added | Enabled);
            continue;
        }
        std::uint32_t flags = 0;
        if (old->width != output.width || old->height != output.height || old->mode != output.mode
            || old->transform != output.transform || old->crtc != output.crtc || old->gammaSize != output.gammaSize)
            flags |= SetMode;
        if (old->x != output.x || old->y != output.y)
            flags |= Moved;
        if (flags)
            changes.emplace_back(output.id, flags);
    }
    for (const Output &old : m_outputs) {
        if (std::none_of(fresh.begin(), fresh.end(), [&](const Output &o) { return o.id == old.id; }))
            changes.emplace_back(old.id, Removed | Disabled);
    }
    m_outputs = std::move(fresh);
    if (notify) {
        for (const auto &[display, flags] : changes)
            notifyReconfiguration(display, flags);
    }
    return true;
}

void TXMutterDisplayServer::refreshNow()
{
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
    const std::vector<Output> gone = std::exchange(m_outputs, {});
    for (const Output &output : gone)
        notifyReconfiguration(output.id, Removed | Disabled);
}

void TXMutterDisplayServer::serviceBack()
{
    if (!m_serviceGone)
        return;
    m_serviceGone = false;
    refresh(true);
}

TXMutterDisplayServer::Output *TXMutterDisplayServer::find(TXDisplayID display)
{
    const auto it = std::find_if(m_outputs.begin(), m_outputs.end(), [&](const Output &o) { return o.id == display; });
    return it == m_outputs.end() ? nullptr : &*it;
}

bool TXMutterDisplayServer::writeRamps(TXDisplayID display, const std::vector<std::uint16_t> &ramps)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Output *output = find(display);
        if (!output || output->gammaSize == 0 || ramps.size() != 3 * static_cast<std::size_t>(output->gammaSize))
            return false;
        const std::size_t size = output->gammaSize;
        QDBusMessage call = displayConfigCall(QStringLiteral("SetCrtcGamma"));
        call << m_serial << output->crtc;
        for (int c = 0; c < 3; ++c) {
            const auto begin = ramps.begin() + static_cast<std::ptrdiff_t>(c * size);
            call << QVariant::fromValue(QList<ushort>(begin, begin + static_cast<std::ptrdiff_t>(size)));
        }
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeout);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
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
            known->crtc = now->crtc;
            continue;
        }
        qWarning("SetCrtcGamma error: %s", qPrintable(reply.errorMessage()));
        return false;
    }
    return false;
}

bool TXMutterDisplayServer::onlineDisplayList(std::vector<TXDisplayID> *displays)
{
    displays->clear();
    if (m_serviceGone)
        return false;
    for (const Output &output : m_outputs)
        displays->push_back(output.id);
    return true;
}

int TXMutterDisplayServer::getDisplayTransferByTable(TXDisplayID display, QVGammaTable *table)
{
    if (m_serviceGone)
        return ErrorFailure;
    const Output *output = find(display);
    if (!output)
        return ErrorNoSuchDisplay;
    std::vector<std::uint16_t> ramps;
    QString error;
    if (!readRamps(output->crtc, &ramps, &error)) {
        qWarning("GetCrtcGamma error: %s", qPrintable(error));
        return ErrorFailure;
    }
    const std::uint32_t size = static_cast<std::uint32_t>(ramps.size() / 3);
    QVGammaTable read;
    read.sampleCount = std::min(size, QVGammaTable::MaxSamples);
    std::vector<double> ramp(size);
    for (int c = 0; c < 3; ++c) {
        for (std::uint32_t j = 0; j < size; ++j)
            ramp[j] = ramps[c * size + j] / 65535.0;
        TXGammaRampSample(ramp.data(), size, read.channel(c), read.sampleCount);
    }
    *table = read;
    return 0;
}

void TXMutterDisplayServer::setDisplayTransferByTable(TXDisplayID display, const QVGammaTable &table)
{
    if (m_serviceGone || table.sampleCount == 0 || table.sampleCount > QVGammaTable::MaxSamples)
        return;
    const Output *output = find(display);
    if (!output || output->gammaSize == 0)
        return;
    // Before the first table of ours reaches the display, its own table is safe on disk.
    const auto original = m_originals.find(output->key);
    if (original != m_originals.end() && m_recorded.count(output->key) == 0) {
        QString error;
        if (m_file->remember(output->key, TXMutterOriginalTables::Entry{output->connector, original->second}, &error))
            m_recorded.insert(output->key);
        else
            qWarning("%s: a crash now would leave the effect on %s", qPrintable(error), qPrintable(output->connector));
    }
    const float *const channels[3] = {table.channel(0), table.channel(1), table.channel(2)};
    writeRamps(display, expandedRamps(channels, table.sampleCount, output->gammaSize));
}

bool TXMutterDisplayServer::restoreOriginalTable(TXDisplayID display)
{
    const Output *output = find(display);
    if (!output)
        return false;
    const QString key = output->key;
    const auto original = m_originals.find(key);
    if (original == m_originals.end() || output->gammaSize == 0)
        return false;
    if (!writeRamps(display, fittedRamps(original->second, output->gammaSize)))
        return false;
    m_recorded.erase(key);
    QString error;
    if (!m_file->forget({key}, &error))
        qWarning("%s", qPrintable(error));
    return true;
}

void TXMutterDisplayServer::restoreColorSyncSettings()
{
    if (m_serviceGone)
        return;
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
    if (monitor.isEmpty())
        monitor = QStringList{output->vendor, output->product}.join(QLatin1Char(' ')).trimmed();
    return monitor.isEmpty() ? output->connector : QStringLiteral("%1 (%2)").arg(output->connector, monitor);
}

QString TXMutterDisplayServer::outputName(TXDisplayID display)
{
    const Output *output = find(display);
    return output ? output->connector : QString();
}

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

// --- Night Light -------------------------------------------------------------------------------

void TXMutterDisplayServer::checkNightLight()
{
    if (m_bus.interface() && m_bus.interface()->isServiceRegistered(kColorService).value()) {
        QDBusMessage get = QDBusMessage::createMethodCall(kColorService, kColorPath, kPropertiesInterface,
                                                          QStringLiteral("Get"));
        get << kColorInterface << QStringLiteral("NightLightActive");
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, kCallTimeout);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool()) {
            foundNightLight();
            return;
        }
    }
    // Switched on but waiting for the evening, it will fight us later.
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return;
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.settings-daemon.plugins.color"),
                              QStringLiteral("night-light-enabled")});
    if (!process.waitForFinished(kCallTimeout)) {
        process.kill();
        process.waitForFinished();
        return;
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && process.readAllStandardOutput().trimmed() == "true")
        foundNightLight();
}

void TXMutterDisplayServer::colorPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                                   const QStringList &)
{
    if (interface == kColorInterface && changed.value(QStringLiteral("NightLightActive")).toBool())
        foundNightLight();
}

void TXMutterDisplayServer::foundNightLight()
{
    if (!m_nightLightWarning.isEmpty())
        return;
    m_nightLightWarning = QStringLiteral(
        "GNOME Night Light is on. It sets the same display gamma tables as Tenebrix Pro, so the two will fight "
        "over them and the screen may flicker. Switch Night Light off (Settings, Displays, Night Light) while you "
        "use Tenebrix Pro.");
    emit nightLightFound(m_nightLightWarning);
}
