#include "Platform/TXDisplayIdentity.h"

#include <algorithm>
#include <cstring>

namespace {

const QUuid kUuidNamespace{QStringLiteral("{2b8e4a1d-5c6f-4e37-9a0b-7d3e1f64c852}")};

std::uint32_t fnv1a(const QByteArray &bytes)
{
    std::uint32_t hash = 2166136261u;
    for (char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

} // namespace

std::optional<TXMonitorFacts> TXMonitorFactsFromEdid(const QByteArray &edid)
{
    static const unsigned char header[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    if (edid.size() < 128 || memcmp(edid.constData(), header, 8) != 0)
        return std::nullopt;
    const auto *p = reinterpret_cast<const unsigned char *>(edid.constData());
    const unsigned manufacturer = (p[8] << 8) | p[9];
    const char letters[4] = {static_cast<char>('@' + ((manufacturer >> 10) & 0x1f)),
                             static_cast<char>('@' + ((manufacturer >> 5) & 0x1f)),
                             static_cast<char>('@' + (manufacturer & 0x1f)), 0};
    TXMonitorFacts facts;
    facts.manufacturer = QLatin1String(letters);
    facts.productCode = static_cast<std::uint16_t>(p[10] | (p[11] << 8));
    facts.serialNumber = p[12] | (p[13] << 8) | (p[14] << 16) | (static_cast<std::uint32_t>(p[15]) << 24);
    for (int offset : {54, 72, 90, 108}) {
        const unsigned char *d = p + offset;
        if (d[0] == 0 && d[1] == 0 && d[3] == 0xfc) {
            QByteArray name(reinterpret_cast<const char *>(d + 5), 13);
            const qsizetype end = name.indexOf('\n');
            if (end >= 0)
                name.truncate(end);
            facts.monitorName = QString::fromLatin1(name).trimmed();
        }
    }
    return facts;
}

namespace {

TXDisplayIdentity identityForKey(QString key, const QString &connectorName, const std::vector<TXDisplayID> &earlierIDs)
{
    if (std::find(earlierIDs.begin(), earlierIDs.end(), fnv1a(key.toUtf8())) != earlierIDs.end())
        key += QStringLiteral("/") + connectorName;
    TXDisplayIdentity identity;
    identity.key = key;
    identity.id = fnv1a(key.toUtf8());
    identity.uuid = QUuid::createUuidV5(kUuidNamespace, key);
    return identity;
}

} // namespace

TXDisplayIdentity TXDisplayIdentityMake(const std::optional<TXMonitorFacts> &monitor, const QString &connectorName,
                                        const std::vector<TXDisplayID> &earlierIDs)
{
    QString key = monitor ? QStringLiteral("edid:%1:%2:%3")
                                .arg(monitor->manufacturer)
                                .arg(monitor->productCode, 4, 16, QLatin1Char('0'))
                                .arg(monitor->serialNumber, 8, 16, QLatin1Char('0'))
                          : QStringLiteral("output:") + connectorName;
    return identityForKey(key, connectorName, earlierIDs);
}

TXDisplayIdentity TXDisplayIdentityMakeFromDescription(const QString &make, const QString &model, const QString &serial,
                                                       const QString &outputName,
                                                       const std::vector<TXDisplayID> &earlierIDs)
{
    // A colon inside a word must not make two different monitors one key.
    auto word = [](QString text) { return text.trimmed().replace(QLatin1Char(':'), QLatin1String("%3A")); };
    const QString last = serial.trimmed().isEmpty() ? word(outputName) : word(serial);
    const QString key = QStringLiteral("described:%1:%2:%3").arg(word(make), word(model), last);
    return identityForKey(key, outputName, earlierIDs);
}
