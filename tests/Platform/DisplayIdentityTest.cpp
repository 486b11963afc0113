/*
 * Checks how a display gets an identity that survives replugging and restarts. Facts about the
 * monitor, read from its EDID block or given as make, model and serial, form a readable key, with
 * the connector name used where the monitor cannot be told apart otherwise. The key is then hashed
 * into a 32-bit id and a name-based UUID. Expected keys are written out in full, because a change
 * in their format would change the ids and UUIDs made from them. The helpers build EDID blocks
 * byte by byte and compute the hash independently of the tested code.
 */
#include "Platform/TXDisplayIdentity.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An EDID base block: manufacturer as its PNP letters, product code and serial number little-endian,
// and optionally a display-name descriptor in the last of the four descriptor slots.
QByteArray edid(const char manufacturer[4], std::uint16_t product, std::uint32_t serial, const char *name = nullptr)
{
    QByteArray bytes(128, '\0');
    auto *p = reinterpret_cast<unsigned char *>(bytes.data());
    const unsigned char header[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    std::memcpy(p, header, 8);
    // Three letters of five bits each, with A as 1. "DEL" is 4, 5 and 12: 4096 + 160 + 12 = 4268,
    // or 0x10ac. Unlike the numbers after it, this value is stored with the high byte first.
    const unsigned packed = ((manufacturer[0] - '@') << 10) | ((manufacturer[1] - '@') << 5) | (manufacturer[2] - '@');
    p[8] = static_cast<unsigned char>(packed >> 8);
    p[9] = static_cast<unsigned char>(packed);
    p[10] = static_cast<unsigned char>(product);
    p[11] = static_cast<unsigned char>(product >> 8);
    // The low byte comes first, so 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        p[12 + i] = static_cast<unsigned char>(serial >> (8 * i));
    for (int offset : {54, 72, 90, 108})
        p[offset] = 1;  // detailed timings, not descriptors
    if (name) {
        // Three zero bytes mark the slot as a descriptor and 0xfc as the display name. The text
        // field has 13 bytes, padded with spaces and ended by a newline if shorter: "DELL U2720Q"
        // has 11 characters, so the newline goes to d[16]. A longer name would run past the field,
        // so callers must stay within 13.
        unsigned char *d = p + 108;
        d[0] = d[1] = d[2] = 0;
        d[3] = 0xfc;
        std::memset(d + 5, ' ', 13);
        std::memcpy(d + 5, name, std::strlen(name));
        if (std::strlen(name) < 13)
            d[5 + std::strlen(name)] = '\n';
    }
    // The checksum in the last byte is left at zero. A reader that began to verify it would refuse
    // these blocks until this helper filled it in.
    return bytes;
}

// The 32-bit FNV-1a hash, written a second time so that a change in the tested code shows up as a
// mismatch. The cast keeps bytes above 127 from being sign-extended, and the multiplication wraps
// on purpose. A result of 0 is replaced by 1, so 0 is never an id.
std::uint32_t fnv1a(const QByteArray &key)
{
    std::uint32_t hash = 2166136261u;
    for (char c : key) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash ? hash : 1;
}

} // namespace

TEST(DisplayIdentity, ReadsManufacturerProductSerialAndNameFromAnEdid)
{
    const auto facts = TXMonitorFactsFromEdid(edid("DEL", 0xa0b1, 0x12345678, "DELL U2720Q"));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->manufacturer, QStringLiteral("DEL"));
    EXPECT_EQ(facts->productCode, 0xa0b1);
    EXPECT_EQ(facts->serialNumber, 0x12345678u);
    EXPECT_EQ(facts->monitorName, QStringLiteral("DELL U2720Q"));

    // Serial number 0 and no name descriptor: the facts are still returned, with an empty name.
    const auto unnamed = TXMonitorFactsFromEdid(edid("GSM", 1, 0));
    ASSERT_TRUE(unnamed);
    EXPECT_TRUE(unnamed->monitorName.isEmpty());

    // Anything that is not a whole base block says nothing about the monitor.
    EXPECT_FALSE(TXMonitorFactsFromEdid(edid("DEL", 1, 2).left(127)));
    QByteArray badHeader = edid("DEL", 1, 2);
    badHeader[0] = 1;
    EXPECT_FALSE(TXMonitorFactsFromEdid(badHeader));
    EXPECT_FALSE(TXMonitorFactsFromEdid(QByteArray()));
}

TEST(DisplayIdentity, KeysComeFromTheMonitorElseTheConnector)
{
    const auto facts = TXMonitorFactsFromEdid(edid("DEL", 0xa0b1, 0x12345678));
    // Runs the key through the list function with a single connector, so there is no twin and the
    // key comes back without a suffix.
    const auto identify = [](const std::optional<TXMonitorFacts> &monitor, const char *connector) {
        const QString name = QString::fromLatin1(connector);
        return TXDisplayIdentitiesMake({{TXDisplayIdentityKey(monitor, name), name}}).at(0);
    };
    const TXDisplayIdentity monitor = identify(facts, "DP-1");
    EXPECT_EQ(monitor.key, QStringLiteral("edid:DEL:a0b1:12345678"));
    EXPECT_EQ(monitor.id, fnv1a("edid:DEL:a0b1:12345678"));
    // A version 5 UUID is computed from a name and not drawn at random, so the same key gives the
    // same UUID on each run.
    EXPECT_EQ(monitor.uuid.version(), QUuid::Sha1);

    // The same monitor on another connector keeps its identity.
    const TXDisplayIdentity moved = identify(facts, "HDMI-1");
    // The connector name must not enter the key when the monitor supplied its facts.
    EXPECT_EQ(moved.id, monitor.id);
    EXPECT_EQ(moved.uuid, monitor.uuid);

    const TXDisplayIdentity anonymous = identify(std::nullopt, "DP-1");
    EXPECT_EQ(anonymous.key, QStringLiteral("output:DP-1"));
    EXPECT_EQ(anonymous.id, fnv1a("output:DP-1"));
    EXPECT_NE(anonymous.uuid, monitor.uuid);
}

// Twins were told apart by list position among the displays switched on: switching the first
// off handed its identity (and its effects, state and base table) to the other one.
TEST(DisplayIdentity, TwinsKeepTheirIdentitiesByConnector)
{
    // The connector name can be empty because the EDID alone decides these keys. The twins share
    // manufacturer, product and a serial of 0, so their keys are equal.
    const QString twin = TXDisplayIdentityKey(TXMonitorFactsFromEdid(edid("ACR", 0x0042, 0)), QString());
    const QString other = TXDisplayIdentityKey(TXMonitorFactsFromEdid(edid("DEL", 1, 7)), QString());
    const auto keyed = [](const QString &key, const char *connector) {
        return key + QStringLiteral("/") + QLatin1String(connector);
    };
    // Among connectors with the same key, the one whose name sorts first keeps the bare key and
    // the others get "/" and their connector name. Digits are compared as numbers: DP-9 comes
    // before DP-10, although as text it would come after. Results stay in the order of the input,
    // and a different monitor in the list has no influence.
    struct Case
    {
        const char *name;
        std::vector<TXConnectorKey> connectors;
        std::vector<QString> keys;
    } cases[] = {
        {"alone", {{twin, "DP-2"}}, {twin}},
        {"two", {{twin, "DP-1"}, {twin, "DP-2"}}, {twin, keyed(twin, "DP-2")}},
        {"listed the other way", {{twin, "DP-2"}, {twin, "DP-1"}}, {keyed(twin, "DP-2"), twin}},
        {"digits by value", {{twin, "DP-10"}, {twin, "DP-9"}}, {keyed(twin, "DP-10"), twin}},
        {"others between", {{other, "DP-1"}, {twin, "HDMI-1"}, {twin, "DP-3"}},
         {other, keyed(twin, "HDMI-1"), twin}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto identities = TXDisplayIdentitiesMake(c.connectors);
        ASSERT_EQ(identities.size(), c.keys.size());
        for (size_t i = 0; i < identities.size(); ++i) {
            EXPECT_EQ(identities[i].key, c.keys[i]);
            // The id is hashed from the key with its suffix, which is what separates the twins.
            EXPECT_EQ(identities[i].id, fnv1a(c.keys[i].toUtf8()));
        }
    }
}

TEST(DisplayIdentity, DescribedOutputsAreKeyedByMakeModelAndSerialElseOutputName)
{
    // The last part of the key is the serial, or the output name when the serial is empty.
    // Unescaped, the pairs "A:B" with "C" and "A" with "B:C" would both give "described:A:B:C:D";
    // writing a colon inside a word as %3A keeps them apart.
    struct Case
    {
        const char *make, *model, *serial, *name, *key;
    } cases[] = {
        {"Dell Inc.", "DELL U2415", "", "DP-1", "described:Dell Inc.:DELL U2415:DP-1"},
        {"Dell Inc.", "DELL U2415", "7MT0186B", "DP-1", "described:Dell Inc.:DELL U2415:7MT0186B"},
        // Colons inside a word cannot make two monitors one key.
        {"A:B", "C", "", "D", "described:A%3AB:C:D"},
        {"A", "B:C", "", "D", "described:A:B%3AC:D"},
        {"headless", "headless", "", "HEADLESS-1", "described:headless:headless:HEADLESS-1"},
    };
    for (const Case &c : cases) {
        // The last argument lists the ids already given out; it is empty here, so no suffix can be
        // needed.
        const TXDisplayIdentity identity = TXDisplayIdentityMakeFromDescription(
            QString::fromUtf8(c.make), QString::fromUtf8(c.model), QString::fromUtf8(c.serial),
            QString::fromUtf8(c.name), {});
        EXPECT_EQ(identity.key, QString::fromUtf8(c.key));
        EXPECT_EQ(identity.id, fnv1a(c.key));
        EXPECT_EQ(identity.uuid.version(), QUuid::Sha1);
    }

    // A monitor with a serial keeps its identity on another output; one without keeps it per output.
    const auto serialOn = [](const char *name) {
        return TXDisplayIdentityMakeFromDescription(QStringLiteral("M"), QStringLiteral("X"), QStringLiteral("42"),
                                                    QString::fromUtf8(name), {});
    };
    EXPECT_EQ(serialOn("DP-1").id, serialOn("HDMI-A-1").id);
    EXPECT_EQ(serialOn("DP-1").uuid, serialOn("HDMI-A-1").uuid);

    // Twins with the same serial (firmware that writes none) are told apart by output name.
    const TXDisplayIdentity first = serialOn("DP-1");
    // Without the list this would get the key "described:M:X:42", the same as the first. Because
    // that id is already taken, the output name is appended. The result thus depends on the caller
    // passing the ids of the displays handled before.
    const TXDisplayIdentity second = TXDisplayIdentityMakeFromDescription(
        QStringLiteral("M"), QStringLiteral("X"), QStringLiteral("42"), QStringLiteral("DP-2"), {first.id});
    EXPECT_EQ(second.key, QStringLiteral("described:M:X:42/DP-2"));
    EXPECT_NE(second.id, first.id);
    EXPECT_NE(second.uuid, first.uuid);
}
