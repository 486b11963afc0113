/*
 * Turns what is known about a monitor into a text key, and the key into a display's ID and UUID.
 * The key comes either from parsed EDID bytes or from a server's make, model and serial words,
 * with the connector or output name filling in where those are lacking. Monitors that share a key
 * get a name suffix before hashing, so the suffix reaches both ID and UUID. Nothing is stored
 * between calls: identities stay stable only while key format, hash and namespace stay the same.
 */
#include "Platform/TXDisplayIdentity.h"

#include <algorithm>
#include <cstring>

namespace {

// Changing this value changes every UUID while the IDs stay as they were.
const QUuid kUuidNamespace{QStringLiteral("{2b8e4a1d-5c6f-4e37-9a0b-7d3e1f64c852}")};

std::uint32_t fnv1a(const QByteArray &bytes)
{
    std::uint32_t hash = 2166136261u;
    for (char c : bytes) {
        // The cast keeps a negative char from being sign-extended into the upper 24 bits, which
        // would change the hash of non-ASCII keys.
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
    // The manufacturer is stored high byte first, unlike the product code and serial number below.
    // It packs three 5-bit letters counted from 1: 0x10AC gives 4, 5, 12, which is "DEL".
    const unsigned manufacturer = (p[8] << 8) | p[9];
    const char letters[4] = {static_cast<char>('@' + ((manufacturer >> 10) & 0x1f)),
                             static_cast<char>('@' + ((manufacturer >> 5) & 0x1f)),
                             static_cast<char>('@' + (manufacturer & 0x1f)), 0};
    TXMonitorFacts facts;
    facts.manufacturer = QLatin1String(letters);
    facts.productCode = static_cast<std::uint16_t>(p[10] | (p[11] << 8));
    // The top byte is widened to unsigned first, since shifting 0x80 or more by 24 would not fit
    // an int.
    facts.serialNumber = p[12] | (p[13] << 8) | (p[14] << 16) | (static_cast<std::uint32_t>(p[15]) << 24);
    // Four 18-byte descriptors fill bytes 54 to 125, so the 128-byte check above covers each read.
    // If several hold a name, the last one wins.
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

TXDisplayIdentity identityForKey(const QString &key)
{
    TXDisplayIdentity identity;
    identity.key = key;
    identity.id = fnv1a(key.toUtf8());
    identity.uuid = QUuid::createUuidV5(kUuidNamespace, key);
    return identity;
}

// Connector names in the order people read them: runs of digits compare by value.
bool connectorNameLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Leading zeros are skipped but one digit is kept, so a longer run then means a larger
            // number and no conversion can overflow.
            while (i + 1 < a.size() && a[i] == u'0' && a[i + 1].isDigit())
                ++i;
            while (j + 1 < b.size() && b[j] == u'0' && b[j + 1].isDigit())
                ++j;
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            const QStringView na = QStringView(a).mid(i, ie - i), nb = QStringView(b).mid(j, je - j);
            // "DP-2" against "DP-10" is decided here: one digit against two.
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    // Reached by names equal in value, such as "DP-02" and "DP-2"; plain comparison still gives
    // them a fixed order.
    return a < b;
}

} // namespace

QString TXDisplayIdentityKey(const std::optional<TXMonitorFacts> &monitor, const QString &connectorName)
{
    // The fixed-width hex is part of the key: product 0x4a with serial 1 gives
    // "edid:DEL:004a:00000001". A serial of 0 still gives an EDID key, so such monitors can be
    // twins.
    return monitor ? QStringLiteral("edid:%1:%2:%3")
                         .arg(monitor->manufacturer)
                         .arg(monitor->productCode, 4, 16, QLatin1Char('0'))
                         .arg(monitor->serialNumber, 8, 16, QLatin1Char('0'))
                   : QStringLiteral("output:") + connectorName;
}

QString TXDisplayIdentityKeyFromDescription(const QString &make, const QString &model, const QString &serial,
                                            const QString &outputName)
{
    // A colon inside a word must not make two different monitors one key.
    auto word = [](QString text) { return text.trimmed().replace(QLatin1Char(':'), QLatin1String("%3A")); };
    const QString last = serial.trimmed().isEmpty() ? word(outputName) : word(serial);
    // All three words go into one arg call because an escaped colon contains "%3", which chained
    // calls would take for a placeholder.
    return QStringLiteral("described:%1:%2:%3").arg(word(make), word(model), last);
}

std::vector<TXDisplayIdentity> TXDisplayIdentitiesMake(const std::vector<TXConnectorKey> &connectors)
{
    std::vector<TXDisplayIdentity> identities;
    identities.reserve(connectors.size());
    for (const TXConnectorKey &connector : connectors) {
        // True when a twin's connector sorts earlier. With one key on "DP-10" and "DP-2", only
        // "DP-10" gets the suffix, in whichever order they are listed.
        const bool laterTwin = std::any_of(connectors.begin(), connectors.end(), [&](const TXConnectorKey &other) {
            return &other != &connector && other.key == connector.key
                && connectorNameLess(other.connectorName, connector.connectorName);
        });
        identities.push_back(identityForKey(laterTwin ? connector.key + QStringLiteral("/") + connector.connectorName
                                                      : connector.key));
    }
    return identities;
}

TXDisplayIdentity TXDisplayIdentityMakeFromDescription(const QString &make, const QString &model, const QString &serial,
                                                       const QString &outputName,
                                                       const std::vector<TXDisplayID> &earlierIDs)
{
    QString key = TXDisplayIdentityKeyFromDescription(make, model, serial, outputName);
    // Only IDs are known here, so the plain key's hash is compared. The result depends on listing
    // order: the first twin keeps the plain key.
    if (std::find(earlierIDs.begin(), earlierIDs.end(), fnv1a(key.toUtf8())) != earlierIDs.end())
        key += QStringLiteral("/") + outputName;
    return identityForKey(key);
}
