#pragma once

#include "Displays/TXDisplayServer.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Four-character ICC tag signature, e.g. QVTagSignature("vcgt").
constexpr std::uint32_t QVTagSignature(const char (&s)[5])
{
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16)
        | (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// A big-endian 32-bit field of ICC data (sizes, offsets, signatures, fixed-point numbers).
inline std::uint32_t QVReadBE32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// One ICC profile, held by lcms2, and the file it was read from (if any). Tags are read and
// written as bytes; every call is serialized, so a background write may run while the owner
// retags the profile.
class QVColorProfile
{
public:
    ~QVColorProfile();
    QVColorProfile(const QVColorProfile &) = delete;
    QVColorProfile &operator=(const QVColorProfile &) = delete;

    // Display profiles are kilobytes, printer profiles with large tables some megabytes.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    // None when the bytes are not a whole ICC profile lcms2 can read; *error then says why.
    static std::unique_ptr<QVColorProfile> createWithData(const QByteArray &data, const QUrl &fileURL = {},
                                                          QString *error = nullptr);
    static std::unique_ptr<QVColorProfile> createWithContentsOfFile(const QString &path,
                                                                    QString *error = nullptr);
    // An sRGB display profile (ICC version 2, which every calibration loader reads) without
    // "vcgt": the stand-in for a display that has no profile of its own.
    static std::unique_ptr<QVColorProfile> createDisplaySRGB();
    // The display's current profile: its own (colord, _ICC_PROFILE), else the generated sRGB
    // profile. None when the display is not online or no display server is there.
    static std::unique_ptr<QVColorProfile> createWithDisplayID(TXDisplayServer *server, TXDisplayID display);

    // An independent copy that can be tagged without touching this one.
    std::unique_ptr<QVColorProfile> createMutableCopy() const;

    // The serialized profile; none (with *error) when lcms2 cannot serialize it.
    std::optional<QByteArray> copyData(QString *error = nullptr) const;

    // The file this profile was read from; empty for profiles made in memory.
    QUrl fileURL() const { return m_fileURL; }

    bool hasTag(std::uint32_t signature) const;
    // The tag's bytes as stored (type signature included); none when absent or unreadable.
    std::optional<QByteArray> copyTag(std::uint32_t signature) const;
    bool setTag(std::uint32_t signature, const QByteArray &data);
    void removeTag(std::uint32_t signature);

    // The profile description as colour tools show it; empty without one.
    QString description() const;

private:
    QVColorProfile(void *handle, QUrl fileURL);
    std::optional<QByteArray> serializeLocked(QString *error) const;
    bool reloadLocked();

    void *m_handle;  // cmsHPROFILE
    // lcms2 objects are not meant for concurrent use; a background write may serialize a profile
    // while its owner goes on tagging it.
    mutable std::mutex m_lock;
    QSet<std::uint32_t> m_rawTags;  // tags set from bytes on this handle
    QUrl m_fileURL;
};
