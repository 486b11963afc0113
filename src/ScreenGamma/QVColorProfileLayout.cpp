/*
 * Checks the framing of an ICC profile by its bytes alone, without lcms2. The checks build on one
 * another: the length is tested before the header is read, the declared size before the tag table,
 * and the table's extent before its entries, so each read stays inside the buffer. Tag contents
 * are not looked at.
 */
#include "ScreenGamma/QVColorProfileLayout.h"

#include "ScreenGamma/QVColorProfile.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t kHeaderSize = 128;
constexpr std::uint64_t kTagEntrySize = 12;

// 0x76636774 becomes "vcgt" in quotes; a signature with any unprintable byte is shown whole as
// eight hex digits.
QString signatureText(std::uint32_t signature)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = char((signature >> shift) & 0xff);
        if (c < 0x20 || c > 0x7e)
            return QStringLiteral("0x%1").arg(signature, 8, 16, QLatin1Char('0'));
        text.append(QLatin1Char(c));
    }
    return QStringLiteral("\"%1\"").arg(text);
}

} // namespace

bool QVColorProfileCheckLayout(const QByteArray &data, QString *error)
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const auto length = std::uint64_t(data.size());
    // The smallest profile is the header plus the four-byte tag count, 132 bytes.
    if (length < kHeaderSize + 4)
        return fail(QStringLiteral("too short for an ICC profile (%1 bytes)").arg(data.size()));
    if (std::memcmp(p + 36, "acsp", 4) != 0)
        return fail(QStringLiteral("not an ICC profile (no \"acsp\" signature)"));
    const std::uint64_t declared = QVReadBE32(p);
    // Only a shortage is refused; bytes after the declared end are tolerated, but no tag may reach
    // into them.
    if (declared > length)
        return fail(QStringLiteral("cut short: its header gives %1 bytes, there are %2").arg(declared).arg(length));
    if (declared < kHeaderSize + 4)
        return fail(QStringLiteral("its header gives an impossible size (%1 bytes)").arg(declared));
    const std::uint64_t count = QVReadBE32(p + kHeaderSize);
    // With 3 tags the table ends at 128 + 4 + 36 = 168. The 64-bit arithmetic keeps a huge count
    // from wrapping round to a small table.
    const std::uint64_t tableEnd = kHeaderSize + 4 + count * kTagEntrySize;
    if (tableEnd > declared)
        return fail(QStringLiteral("its tag table (%1 tags) runs past the end of the profile (%2 bytes)")
                        .arg(count)
                        .arg(declared));
    for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned char *entry = p + kHeaderSize + 4 + i * kTagEntrySize;
        const std::uint32_t signature = QVReadBE32(entry);
        const std::uint64_t offset = QVReadBE32(entry + 4);
        const std::uint64_t size = QVReadBE32(entry + 8);
        // The sum is 64-bit too: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits
        // and pass. Tags may share or overlap data.
        if (offset < tableEnd || offset + size > declared)
            return fail(QStringLiteral("tag %1 lies outside the profile (%3 bytes at %2; tags lie between %4 and %5)")
                            .arg(signatureText(signature))
                            .arg(offset)
                            .arg(size)
                            .arg(tableEnd)
                            .arg(declared));
    }
    return true;
}
