#include "ProfileApplicator/TXOriginalProfiles.h"

#include "ScreenGamma/QVColorProfileFiles.h"

#include "Foundation/QVRegularFile.h"
#include "ScreenGamma/QVColorProfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <lcms2.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two places of a few megabytes at most, in base64.
constexpr qint64 kMaxMemorySize = 256LL * 1024 * 1024;

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool holds(const std::optional<QByteArray> &contents, const QByteArray &ours)
{
    return contents && !ours.isEmpty() && digest(*contents) == ours;
}

// Every profile we write keeps the display's base table in "TX^b"; nobody else writes that tag.
bool isProfileOfOurs(const std::optional<QByteArray> &contents)
{
    if (!contents || contents->isEmpty())
        return false;
    cmsHPROFILE profile = cmsOpenProfileFromMem(contents->constData(), cmsUInt32Number(contents->size()));
    if (!profile)
        return false;
    const bool ours = cmsIsTag(profile, cmsTagSignature(QVTagSignature("TX^b")));
    cmsCloseProfile(profile);
    return ours;
}

} // namespace

QString TXOriginalProfiles::folderBesideProfilesFolder(const QString &profilesFolder)
{
    return QVOriginalProfilesFolderPath(profilesFolder);
}

TXOriginalProfiles::TXOriginalProfiles(QString folder) : m_folder(std::move(folder)) {}

QString TXOriginalProfiles::pathForDisplay(TXDisplayID display) const
{
    return m_folder + QStringLiteral("/Display ") + QString::number(display, 16) + QStringLiteral(".json");
}

TXOriginalProfiles::Memory TXOriginalProfiles::load(TXDisplayID display) const
{
    const QString path = pathForDisplay(display);
    struct stat status{};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 && errno == ENOENT)
        return {};
    // Only a plain file of the user's own: a link is not followed, and a FIFO in its place must
    // not hold up the service.
    QString unreadable;
    const std::optional<QByteArray> text =
        QVReadRegularFile(path, kMaxMemorySize, &unreadable, {.followLinks = false, .owner = ::geteuid()});
    const QJsonDocument document = QJsonDocument::fromJson(text.value_or(QByteArray()));
    Memory memory;
    bool damaged = !document.isObject();
    const QJsonObject places = document.object().value(QStringLiteral("places")).toObject();
    for (auto it = places.begin(); it != places.end() && !damaged; ++it) {
        const QJsonObject entry = it.value().toObject();
        const QJsonValue original = entry.value(QStringLiteral("original"));
        const auto ours = QByteArray::fromBase64Encoding(entry.value(QStringLiteral("ours")).toString().toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
        Place place;
        place.ours = *ours;
        if (original.isString()) {
            const auto bytes = QByteArray::fromBase64Encoding(original.toString().toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
            damaged = !bytes;
            place.original = *bytes;
        } else {
            damaged = !original.isNull();
        }
        damaged = damaged || !ours || place.ours.size() != 32;
        memory.emplace(it.key(), std::move(place));
    }
    if (damaged) {
        // Kept for whoever wants to look; the displays are then treated as never touched.
        const QString aside = path + QStringLiteral(".damaged");
        QFile::remove(aside);
        QFile::rename(path, aside);
        qWarning("The remembered profiles of screen %u in %s cannot be read%s; kept as %s", display,
                 qUtf8Printable(path), qUtf8Printable(text ? QString() : QStringLiteral(" (%1)").arg(unreadable)),
                 qUtf8Printable(aside));
        return {};
    }
    return memory;
}

bool TXOriginalProfiles::save(TXDisplayID display, const Memory &memory, QString *reason) const
{
    QJsonObject places;
    for (const auto &[name, place] : memory) {
        places.insert(name, QJsonObject{
                                {QStringLiteral("original"), place.original
                                     ? QJsonValue(QString::fromLatin1(place.original->toBase64()))
                                     : QJsonValue(QJsonValue::Null)},
                                {QStringLiteral("ours"), QString::fromLatin1(place.ours.toBase64())},
                            });
    }
    const QJsonObject root{{QStringLiteral("display"), qint64(display)}, {QStringLiteral("places"), places}};
    if (!QDir().mkpath(m_folder)) {
        *reason = QStringLiteral("cannot create %1").arg(m_folder);
        return false;
    }
    QSaveFile file(pathForDisplay(display));
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        *reason = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

bool TXOriginalProfiles::setOurProfile(TXDisplayServer &server, TXDisplayID display, const QByteArray &profile,
                                       QString *reason)
{
    const QStringList places = server.customProfilePlaces(display);
    if (places.isEmpty()) {
        *reason = QStringLiteral("the display server has no profile places for the display");
        return false;
    }
    Memory memory = load(display);
    for (const QString &name : places) {
        std::optional<QByteArray> current;
        if (!server.readProfilePlace(display, name, &current)) {
            *reason = QStringLiteral("cannot read %1").arg(name);
            return false;
        }
        Place &place = memory[name];
        // What is there now is the display's own unless we put it there, or it is another
        // profile of ours whose original went with a lost memory.
        if (!holds(current, place.ours) && !isProfileOfOurs(current))
            place.original = current;
        place.ours = digest(profile);
    }
    // Remembered before anything changes: a crash in between must not lose the original.
    if (!save(display, memory, reason))
        return false;
    bool ok = true;
    for (const QString &name : places)
        ok = server.writeProfilePlace(display, name, profile) && ok;
    if (!ok)
        *reason = QStringLiteral("the display server did not take the profile");
    return ok;
}

bool TXOriginalProfiles::giveBack(TXDisplayServer &server, TXDisplayID display, QString *reason)
{
    const QStringList places = server.customProfilePlaces(display);
    Memory memory = load(display);
    if (places.isEmpty() && memory.empty()) {
        *reason = QStringLiteral("the display server has no profile places for the display");
        return false;
    }
    // A display that is gone (unplugged) has no places now, yet some of those it had may still be
    // there to reach: on X11 the root window's atoms stay. Ours goes from those; the rest is kept
    // in memory for when the display is back.
    const bool gone = places.isEmpty();
    QStringList names = places;
    for (const auto &[name, place] : memory) {
        if (!names.contains(name))
            names.append(name);
    }
    bool ok = true;
    for (const QString &name : names) {
        std::optional<QByteArray> current;
        if (!server.readProfilePlace(display, name, &current)) {
            if (places.contains(name))
                ok = false;
            else if (!gone)
                memory.erase(name);  // a place the display no longer has (its position changed)
            continue;
        }
        const auto remembered = memory.find(name);
        const bool ours = isProfileOfOurs(current);
        bool done = true;
        if (remembered != memory.end() && (holds(current, remembered->second.ours) || ours))
            done = server.writeProfilePlace(display, name, remembered->second.original);
        else if (ours)
            done = server.writeProfilePlace(display, name, std::nullopt);
        // Anything else there is the display's own now.
        if (done)
            memory.erase(name);
        ok = done && ok;
    }
    if (!ok) {
        *reason = QStringLiteral("the display server did not take the display's own profile back");
        return false;
    }
    if (!memory.empty()) {
        if (save(display, memory, reason))
            *reason = QStringLiteral("the display is not connected: what it held goes back when it is");
        return false;
    }
    QFile::remove(pathForDisplay(display));
    return true;
}
