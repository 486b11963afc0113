#include "ScreenGamma/QVColorProfile.h"

#include "Foundation/QVRegularFile.h"
#include "ScreenGamma/QVColorProfileLayout.h"
#include "ScreenGamma/QVColorProfileTags.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace {

cmsHPROFILE h(void *handle)
{
    return static_cast<cmsHPROFILE>(handle);
}

QByteArray srgbDisplayProfileData()
{
    static const QByteArray data = [] {
        QByteArray bytes;
        cmsHPROFILE profile = cmsCreate_sRGBProfile();
        if (!profile)
            return bytes;
        cmsSetProfileVersion(profile, 2.1);
        cmsSetDeviceClass(profile, cmsSigDisplayClass);
        cmsUInt32Number size = 0;
        if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
            bytes.resize(qsizetype(size));
            if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
                bytes.clear();
        }
        cmsCloseProfile(profile);
        return bytes;
    }();
    return data;
}

} // namespace

// --- QVColorProfile ---------------------------------------------------------------------------

QVColorProfile::QVColorProfile(void *handle, QUrl fileURL)
    : m_handle(handle)
    , m_fileURL(std::move(fileURL))
{
}

QVColorProfile::~QVColorProfile()
{
    std::lock_guard lock(m_lock);
    cmsCloseProfile(h(m_handle));
}

std::unique_ptr<QVColorProfile> QVColorProfile::createWithData(const QByteArray &data, const QUrl &fileURL,
                                                               QString *error)
{
    if (data.size() > qsizetype(std::numeric_limits<cmsUInt32Number>::max())) {
        if (error)
            *error = QStringLiteral("too large for an ICC profile");
        return nullptr;
    }
    if (!QVColorProfileCheckLayout(data, error))
        return nullptr;
    cmsHPROFILE handle = cmsOpenProfileFromMem(data.constData(), cmsUInt32Number(data.size()));
    if (!handle) {
        if (error)
            *error = QStringLiteral("not an ICC profile that can be read");
        return nullptr;
    }
    return std::unique_ptr<QVColorProfile>(new QVColorProfile(handle, fileURL));
}

std::unique_ptr<QVColorProfile> QVColorProfile::createWithContentsOfFile(const QString &path, QString *error)
{
    // Bounded, and never a FIFO or device: the path may be anything a user or a program passed.
    const std::optional<QByteArray> data = QVReadRegularFile(path, MaxFileSize, error);
    if (!data)
        return nullptr;
    return createWithData(*data, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), error);
}

std::unique_ptr<QVColorProfile> QVColorProfile::createDisplaySRGB()
{
    return createWithData(srgbDisplayProfileData());
}

std::unique_ptr<QVColorProfile> QVColorProfile::createWithDisplayID(TXDisplayServer *server, TXDisplayID display)
{
    if (!server)
        return nullptr;
    std::vector<TXDisplayID> online;
    if (!server->onlineDisplayList(&online) || std::find(online.begin(), online.end(), display) == online.end())
        return nullptr;
    if (const std::optional<QByteArray> data = server->currentProfileData(display)) {
        QString error;
        if (auto profile = createWithData(*data, {}, &error))
            return profile;
        qWarning().noquote() << QStringLiteral("Profile of display %1 is unusable (%2); using sRGB")
                                    .arg(display)
                                    .arg(error);
    }
    return createDisplaySRGB();
}

std::unique_ptr<QVColorProfile> QVColorProfile::createMutableCopy() const
{
    const std::optional<QByteArray> data = copyData();
    return data ? createWithData(*data) : nullptr;
}

std::optional<QByteArray> QVColorProfile::copyData(QString *error) const
{
    std::lock_guard lock(m_lock);
    return serializeLocked(error);
}

std::optional<QByteArray> QVColorProfile::serializeLocked(QString *error) const
{
    QByteArray bytes;
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(h(m_handle), nullptr, &size) || size == 0) {
        if (error)
            *error = QStringLiteral("lcms2 could not serialize the profile");
        return std::nullopt;
    }
    bytes.resize(qsizetype(size));
    if (!cmsSaveProfileToMem(h(m_handle), bytes.data(), &size)) {
        if (error)
            *error = QStringLiteral("lcms2 could not serialize the profile");
        return std::nullopt;
    }
    bytes.resize(qsizetype(size));
    // The header keeps the identifier of the profile as it was read; after tagging it no longer
    // matches. Version 4 profiles get the MD5 of the new contents, older ones none (reserved).
    if (bytes.size() >= 100) {
        std::memset(bytes.data() + 84, 0, 16);
        if (static_cast<unsigned char>(bytes[8]) >= 4) {
            QByteArray hashed = bytes;
            std::memset(hashed.data() + 44, 0, 4);  // profile flags
            std::memset(hashed.data() + 64, 0, 4);  // rendering intent
            const QByteArray id = QCryptographicHash::hash(hashed, QCryptographicHash::Md5);
            std::memcpy(bytes.data() + 84, id.constData(), 16);
        }
    }
    return bytes;
}

bool QVColorProfile::hasTag(std::uint32_t signature) const
{
    std::lock_guard lock(m_lock);
    return cmsIsTag(h(m_handle), cmsTagSignature(signature));
}

std::optional<QByteArray> QVColorProfile::copyTag(std::uint32_t signature) const
{
    std::lock_guard lock(m_lock);
    const auto sig = cmsTagSignature(signature);
    if (!cmsIsTag(h(m_handle), sig))
        return std::nullopt;
    const cmsUInt32Number size = cmsReadRawTag(h(m_handle), sig, nullptr, 0);
    QByteArray data(qsizetype(size), '\0');
    if (size > 0) {
        const cmsUInt32Number read = cmsReadRawTag(h(m_handle), sig, data.data(), size);
        if (read != size)
            return std::nullopt;
    }
    return data;
}

bool QVColorProfile::setTag(std::uint32_t signature, const QByteArray &data)
{
    std::lock_guard lock(m_lock);
    m_rawTags.insert(signature);
    return cmsWriteRawTag(h(m_handle), cmsTagSignature(signature), data.constData(), cmsUInt32Number(data.size()));
}

void QVColorProfile::removeTag(std::uint32_t signature)
{
    std::lock_guard lock(m_lock);
    const auto sig = cmsTagSignature(signature);
    if (!cmsIsTag(h(m_handle), sig))
        return;
    // lcms2 leaves a dangling pointer behind when it deletes a tag that was set from bytes (it
    // frees it again when the profile closes); such a tag is first made part of a reread profile.
    if (m_rawTags.contains(signature) && !reloadLocked())
        return;
    cmsWriteTag(h(m_handle), sig, nullptr);
}

bool QVColorProfile::reloadLocked()
{
    const std::optional<QByteArray> data = serializeLocked(nullptr);
    if (!data)
        return false;
    cmsHPROFILE fresh = cmsOpenProfileFromMem(data->constData(), cmsUInt32Number(data->size()));
    if (!fresh)
        return false;
    cmsCloseProfile(h(m_handle));
    m_handle = fresh;
    m_rawTags.clear();
    return true;
}

QString QVColorProfile::description() const
{
    // The text description type is read here, Unicode first (lcms2 reads only its ASCII part).
    const std::optional<QByteArray> tag = copyTag(QVDescriptionTag);
    if (tag && tag->startsWith("desc"))
        return QVColorProfileTextDescription(*tag);
    // Other forms (multi-localized text) through lcms2. lcms2 makes room for as many records as
    // the tag claims before it looks at the tag's size: a damaged count cost seconds and memory.
    if (tag && tag->startsWith("mluc")) {
        if (tag->size() < 16 || qFromBigEndian<quint32>(tag->constData() + 12) != 12
            || 16 + 12 * quint64(qFromBigEndian<quint32>(tag->constData() + 8)) > quint64(tag->size()))
            return {};
    }
    // Decoding a tag caches lcms2's object for it, which a later setTag would leave to be freed
    // as the wrong type: use a throwaway copy.
    const std::unique_ptr<QVColorProfile> copy = createMutableCopy();
    if (!copy)
        return {};
    std::lock_guard lock(copy->m_lock);
    cmsHPROFILE profile = h(copy->m_handle);
    if (!cmsIsTag(profile, cmsSigProfileDescriptionTag))
        return {};
    const cmsUInt32Number length = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    if (length == 0)
        return {};
    std::vector<wchar_t> buffer(length / sizeof(wchar_t) + 1, L'\0');
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", buffer.data(), length);
    return QString::fromWCharArray(buffer.data());
}
