/*
 * Translates between the raw bytes of profile tags and gamma tables, names and URLs. A profile can
 * carry two tables in the same byte form: "vcgt", which calibration loaders read, and a private
 * base table that stays readable when "vcgt" is overwritten. The getters fetch a tag from
 * QVColorProfile and decode it here, falling back to other sources only when the private tag is
 * absent; the setters build the complete tag and store it in one call. Nothing is cached, so each
 * getter reflects the tags as they are at that moment.
 */
#include "ScreenGamma/QVColorProfileTags.h"

#include "Foundation/QVAssert.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr const char *kSourceFile = "ScreenGamma/QVColorProfile";

constexpr std::uint32_t kVcgtTag = QVTagSignature("vcgt");
// Stored in the "vcgt" byte form, type signature included, so one writer serves both tags.
constexpr std::uint32_t kBaseTableTag = QVTagSignature("TX^b");
// Holds the bare bytes of an encoded URL, with no type signature in front.
constexpr std::uint32_t kBaseURLTag = QVTagSignature("TX^u");
constexpr std::uint32_t kDscmTag = QVTagSignature("dscm");

// Type signature, reserved field and gamma type take 4 bytes each; channel count, entry count and
// entry size take 2 each.
constexpr int kTableHeaderSize = 18;
// The Macintosh name field has this fixed size whatever the length of the name.
constexpr int kMacNameSize = 67;

std::uint16_t readBE16(const unsigned char *p)
{
    return std::uint16_t((p[0] << 8) | p[1]);
}

void appendBE32(QByteArray &d, std::uint32_t v)
{
    d.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void appendBE16(QByteArray &d, std::uint16_t v)
{
    d.append(char(v >> 8)).append(char(v));
}

// Maps 0…1 to 0…65535 and clamps the rest: 0.5 scales to 32767.5 and is stored as 32768.
std::uint16_t encodeEntry(float v)
{
    const double scaled = double(v) * 65535.0;
    // Written as a negation so that NaN also ends up as 0; the conversion to an integer at the end
    // would be undefined for it.
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 65535.0)
        return 65535;
    return std::uint16_t(std::round(scaled));  // halves away from zero
}

// Entries of 1 and 2 bytes divide by their largest value, so full scale is exactly 1. Four-byte
// entries are fractions of 2^32, whose largest value rounds to 1 as a float. The callers admit
// only sizes 1, 2 and 4.
float decodeEntry(const unsigned char *p, int size)
{
    switch (size) {
    case 1:
        return float(p[0]) / 255.0f;
    case 2:
        return float(readBE16(p)) / 65535.0f;
    default:
        return float(double(QVReadBE32(p)) * 0x1p-32);
    }
}

// The table form shared by "vcgt" and "TX^b". Only the three-channel, 1…256-entry tables that a
// base table can hold are accepted; anything else gives sampleCount 0.
QVGammaTable _QVColorProfileGetGammaTableFromVGCTData(const QByteArray &data)
{
    QVGammaTable table;
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype length = data.size();
    if (length < kTableHeaderSize || std::memcmp(p, "vcgt", 4) != 0 || QVReadBE32(p + 8) != 0)
        return table;
    const std::uint32_t channels = readBE16(p + 12);
    const std::uint32_t count = readBE16(p + 14);
    const std::uint32_t size = readBE16(p + 16);
    if (channels == 0 || count == 0)
        return table;
    // Each factor is at most 65535, so the product fits in 64 bits. An entry size of 0 passes here
    // and is refused by the next check.
    if (std::uint64_t(length) < kTableHeaderSize + std::uint64_t(channels) * count * size)
        return table;
    if (size != 1 && size != 2 && size != 4)
        return table;
    // Channels beyond the third are accepted but not read. Longer tables are refused here, where
    // vcgtAsTables would resample them.
    if (channels < 3 || count > QVGammaTable::MaxSamples)
        return table;
    for (int c = 0; c < 3; ++c) {
        const unsigned char *channel = p + kTableHeaderSize + std::size_t(c) * count * size;
        float *out = table.channel(c);
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = decodeEntry(channel + std::size_t(i) * size, int(size));
    }
    // Set only after all the entries are filled, so each early return leaves the table marked as
    // empty.
    table.sampleCount = count;
    return table;
}

// "vcgt" as tables, the way a calibration loader reads it: one or three channels; tables longer
// than a display table are resampled so that a fine calibration is not lost.
std::optional<QVGammaTable> vcgtAsTables(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype length = data.size();
    if (length < kTableHeaderSize || std::memcmp(p, "vcgt", 4) != 0 || QVReadBE32(p + 8) != 0)
        return std::nullopt;
    const std::uint32_t channels = readBE16(p + 12);
    const std::uint32_t count = readBE16(p + 14);
    const std::uint32_t size = readBE16(p + 16);
    if ((channels != 1 && channels != 3) || count == 0 || (size != 1 && size != 2 && size != 4))
        return std::nullopt;
    if (std::uint64_t(length) < kTableHeaderSize + std::uint64_t(channels) * count * size)
        return std::nullopt;
    QVGammaTable table;
    const std::uint32_t n = std::min<std::uint32_t>(count, QVGammaTable::MaxSamples);
    for (int c = 0; c < 3; ++c) {
        // The channels are stored one after the other; a single-channel table is read three times,
        // giving red, green and blue the same curve.
        const unsigned char *channel = p + kTableHeaderSize + std::size_t(channels == 3 ? c : 0) * count * size;
        auto at = [&](std::uint32_t i) { return decodeEntry(channel + std::size_t(i) * size, int(size)); };
        float *out = table.channel(c);
        for (std::uint32_t i = 0; i < n; ++i) {
            if (count == n) {
                out[i] = at(i);
                continue;
            }
            // Spreads the output evenly over the source so that both ends meet. From 1024 entries
            // to 256, output 1 lies at 1023 / 255 ≈ 4.012 and mixes entry 4 with about 1.2 % of
            // entry 5; output 255 lies at 1023, the last entry.
            const double position = double(i) * double(count - 1) / double(n - 1);
            const auto lower = std::uint32_t(position);
            const double fraction = position - lower;
            const double a = at(lower);
            // The last source entry has no successor, so it is blended with itself instead of
            // reading past the channel.
            const double b = lower + 1 < count ? double(at(lower + 1)) : a;
            out[i] = float(a + (b - a) * fraction);
        }
    }
    table.sampleCount = n;
    return table;
}

// The defaults describe the identity curve, which tableFromVcgt uses when there is no formula to
// read.
struct VcgtFormula
{
    double gamma[3] = {1.0, 1.0, 1.0};
    double min[3] = {0.0, 0.0, 0.0};
    double max[3] = {1.0, 1.0, 1.0};
};

// "vcgt" as a formula (gamma type 1): gamma, minimum and maximum per channel, u16Fixed16.
std::optional<VcgtFormula> vcgtAsFormula(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    // The 12-byte head is followed by three channels of three 4-byte numbers, 48 bytes in all.
    if (data.size() < 12 + 36 || std::memcmp(p, "vcgt", 4) != 0 || QVReadBE32(p + 8) != 1)
        return std::nullopt;
    VcgtFormula formula;
    for (int c = 0; c < 3; ++c) {
        const unsigned char *q = p + 12 + 12 * c;
        // A stored 0x00023333 is 144179 / 65536, a gamma of about 2.2.
        formula.gamma[c] = QVReadBE32(q) / 65536.0;
        formula.min[c] = QVReadBE32(q + 4) / 65536.0;
        formula.max[c] = QVReadBE32(q + 8) / 65536.0;
    }
    return formula;
}

// Tries the tag as tables, then as a formula, and otherwise yields the identity. It therefore
// returns a usable table even for a missing or damaged tag, and a caller that must tell the
// difference has to check for the tag itself.
QVGammaTable tableFromVcgt(const std::optional<QByteArray> &vcgt)
{
    if (vcgt) {
        if (std::optional<QVGammaTable> table = vcgtAsTables(*vcgt))
            return *table;
    }
    VcgtFormula formula;
    if (vcgt) {
        if (std::optional<VcgtFormula> f = vcgtAsFormula(*vcgt))
            formula = *f;
    }
    QVGammaTable table;
    table.sampleCount = QVGammaTable::MaxSamples;
    for (int c = 0; c < 3; ++c) {
        float *out = table.channel(c);
        for (std::uint32_t i = 0; i < QVGammaTable::MaxSamples; ++i) {
            // Reaches exactly 1 at the last of the 256 entries. With gamma 2 and the range 0 to 1,
            // entry 128 gives (128 / 255)² ≈ 0.252.
            const float x = float(i) / 255.0f;
            // The formula spans minimum to maximum; a profile without one gives the identity.
            out[i] = float(formula.min[c]
                           + (formula.max[c] - formula.min[c]) * std::pow(double(x), formula.gamma[c]));
        }
    }
    return table;
}

// Writes three channels of 16-bit entries; 256 samples make 18 + 6 × 256 = 1554 bytes. The type
// signature is "vcgt" whichever tag is written, because the readers above insist on it. An empty
// table gives a bare 18-byte head, which reads back as an empty base table but, under "vcgt", as
// the identity.
void _QVColorProfileSetGammaTableForTag(QVColorProfile *profile, const QVGammaTable &table,
                                        std::uint32_t signature)
{
    const std::uint32_t n = std::min(table.sampleCount, QVGammaTable::MaxSamples);
    const qsizetype totalSize = kTableHeaderSize + 6 * qsizetype(n);
    QByteArray data;
    data.reserve(totalSize);
    data.append("vcgt", 4);
    appendBE32(data, 0);  // reserved
    appendBE32(data, 0);  // table, not formula
    appendBE16(data, 3);
    appendBE16(data, std::uint16_t(n));
    appendBE16(data, 2);
    for (int c = 0; c < 3; ++c) {
        const float *values = table.channel(c);
        for (std::uint32_t i = 0; i < n; ++i)
            appendBE16(data, encodeEntry(values[i]));
    }
    QV_ASSERT_TEXT(data.size() == totalSize, "CFDataGetLength(data) == totalSize", kSourceFile);
    profile->setTag(signature, data);
}

// The ICC textDescriptionType from its three encodings (each without its terminating zero).
QByteArray descriptionTag(const QByteArray &ascii, const std::vector<std::uint16_t> &unicode, const QByteArray &mac)
{
    QByteArray d;
    d.append("desc", 4);
    appendBE32(d, 0);
    // This count and the Unicode one include the terminating zero, and the Unicode one counts
    // 16-bit units, not bytes. QVColorProfileTextDescription uses the first to find where the
    // Unicode part begins.
    appendBE32(d, std::uint32_t(ascii.size() + 1));
    d.append(ascii).append('\0');
    appendBE32(d, 0);  // Unicode language code
    appendBE32(d, std::uint32_t(unicode.size() + 1));
    for (std::uint16_t unit : unicode)
        appendBE16(d, unit);
    appendBE16(d, 0);
    appendBE16(d, 0);  // ScriptCode code
    // The Macintosh field holds at most 66 bytes and the terminator; longer names are cut there.
    const QByteArray macName = mac.left(kMacNameSize - 1);
    // The length byte also counts the terminator: a 10-byte name gives 11, an 80-byte name gives
    // 67. The field after it is padded with zeros to its full size.
    d.append(char(mac.size() + 1 > kMacNameSize ? kMacNameSize : (mac.size() + 1) & 0xff));
    QByteArray macField(kMacNameSize, '\0');
    std::memcpy(macField.data(), macName.constData(), std::size_t(macName.size()));
    d.append(macField);
    return d;
}

// "dscm" holds localized names; one left over from a copied profile could still show the old name,
// so it goes whenever the description changes.
void setDescription(QVColorProfile *profile, const QByteArray &tag)
{
    profile->setTag(QVDescriptionTag, tag);
    profile->removeTag(kDscmTag);
}

// Indexed by byte minus 0x80, so the order of the entries is the encoding itself.
const char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

int asciiByte(char32_t c)
{
    return c < 0x80 ? int(c) : -1;
}

// Returns -1 for a character the encoding lacks, as asciiByte does; lossyEncode relies on that to
// try its fallback.
int macRomanByte(char32_t c)
{
    if (c < 0x80)
        return int(c);
    for (int i = 0; i < 128; ++i) {
        if (kMacRomanHigh[i] == c)
            return 0x80 + i;
    }
    return -1;
}

// Lossy conversion to a one-byte encoding: characters it lacks fall back to their base letter
// (é → e) when that exists, else to "?".
QByteArray lossyEncode(const QString &string, int (*byteFor)(char32_t))
{
    QByteArray out;
    // Walks whole code points, so a character outside the 16-bit range becomes one "?" and not
    // two.
    for (char32_t c : string.toUcs4()) {
        int b = byteFor(c);
        if (b < 0) {
            const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
            const QList<uint> parts = decomposed.toUcs4();
            // Only the first part of the decomposition is tried. A character that does not
            // decompose comes back as itself, fails again and turns into "?".
            b = parts.isEmpty() ? -1 : byteFor(parts.first());
        }
        out.append(char(b < 0 ? '?' : b));
    }
    return out;
}

} // namespace

// Expects the layout descriptionTag writes and does not check the type signature. The Unicode name
// wins if it is complete and not empty; otherwise the ASCII name is used.
QString QVColorProfileTextDescription(const QByteArray &tag)
{
    const auto *p = reinterpret_cast<const unsigned char *>(tag.constData());
    const std::uint64_t length = std::uint64_t(tag.size());
    if (length < 12)
        return {};
    const std::uint64_t asciiCount = QVReadBE32(p + 8);
    // For a 7-letter name the ASCII count is 8, so the Unicode part starts at byte 20, its count
    // at 24 and its text at 28. A count that is too large fails the bounds checks below, since
    // 64-bit sums cannot wrap here.
    const std::uint64_t unicodeAt = 12 + asciiCount;
    if (unicodeAt + 8 <= length) {
        const std::uint64_t units = QVReadBE32(p + unicodeAt + 4);
        if (units > 0 && unicodeAt + 8 + 2 * units <= length) {
            QString name;
            for (std::uint64_t i = 0; i < units; ++i)
                name.append(QChar(readBE16(p + unicodeAt + 8 + 2 * i)));
            while (name.endsWith(QChar(0)))
                name.chop(1);
            if (!name.isEmpty())
                return name;
        }
    }
    // The count is cut to the bytes there are, and the text ends at the first zero within them.
    const QByteArray ascii = tag.mid(12, qsizetype(std::min(asciiCount, length - 12)));
    return QString::fromLatin1(ascii.left(ascii.indexOf('\0') < 0 ? ascii.size() : ascii.indexOf('\0')));
}

// --- Reading ----------------------------------------------------------------------------------

QVGammaTable QVColorProfileGetBaseGammaTable(const QVColorProfile &profile)
{
    // Once the base tag exists it decides alone: if it is unreadable the result is an empty table,
    // because "vcgt" may by then hold something other than the base. Without the tag, the
    // profile's own "vcgt" is the base.
    if (profile.hasTag(kBaseTableTag)) {
        const std::optional<QByteArray> data = profile.copyTag(kBaseTableTag);
        return data ? _QVColorProfileGetGammaTableFromVGCTData(*data) : QVGammaTable();
    }
    return tableFromVcgt(profile.copyTag(kVcgtTag));
}

std::optional<QVGammaTable> QVColorProfileGetGammaTable(const QVColorProfile &profile)
{
    // None means that there is no calibration at all; a tag that is present but unreadable still
    // gives the identity.
    if (!profile.hasTag(kVcgtTag))
        return std::nullopt;
    return tableFromVcgt(profile.copyTag(kVcgtTag));
}

std::optional<QUrl> QVColorProfileGetBaseProfileURL(const QVColorProfile &profile)
{
    // A stored URL takes precedence over the profile's own file. If it is damaged the result is
    // none, not that file, which would name the wrong base.
    if (profile.hasTag(kBaseURLTag)) {
        const std::optional<QByteArray> data = profile.copyTag(kBaseURLTag);
        if (!data)
            return std::nullopt;
        // Stateless makes a character cut off at the end count as an error instead of being kept
        // for a further call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString string = decoder.decode(*data);
        if (decoder.hasError() || string.isEmpty())
            return std::nullopt;
        const QUrl url(string, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        return url;
    }
    const QUrl own = profile.fileURL();
    if (own.isEmpty())
        return std::nullopt;
    return own;
}

// --- Tagging ----------------------------------------------------------------------------------

void QVColorProfileSetName(QVColorProfile *profile, const char *name)
{
    const QByteArray bytes(name);
    std::vector<std::uint16_t> unicode;
    unicode.reserve(std::size_t(bytes.size()));
    for (char b : bytes)
        unicode.push_back(std::uint16_t(std::int16_t(static_cast<signed char>(b))));
    setDescription(profile, descriptionTag(bytes, unicode, bytes));
}

// The Unicode part keeps the name unchanged as UTF-16, so only readers of the ASCII and Macintosh
// parts see replaced characters.
void QVColorProfileSetNameString(QVColorProfile *profile, const QString &name)
{
    std::vector<std::uint16_t> unicode(name.utf16(), name.utf16() + name.size());
    setDescription(profile, descriptionTag(lossyEncode(name, asciiByte), unicode, lossyEncode(name, macRomanByte)));
}

void QVColorProfileSetGammaTable(QVColorProfile *profile, const QVGammaTable &table)
{
    _QVColorProfileSetGammaTableForTag(profile, table, kVcgtTag);
}

void QVColorProfileSetBaseGammaTable(QVColorProfile *profile, const QVGammaTable &table)
{
    _QVColorProfileSetGammaTableForTag(profile, table, kBaseTableTag);
}

// Stored percent-encoded, which is plain ASCII and so passes the UTF-8 decoding in the getter.
// After removal the getter falls back to the profile's own file URL.
void QVColorProfileSetBaseProfileURL(QVColorProfile *profile, const std::optional<QUrl> &url)
{
    if (url && !url->isEmpty())
        profile->setTag(kBaseURLTag, url->toEncoded());
    else
        profile->removeTag(kBaseURLTag);
}
