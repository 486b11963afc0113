/*
 * Stores gamma ramps by display key in a JSON file, along with the pid and start time of the
 * process in charge of it. Each change loads the whole file, alters the Contents in memory and
 * saves them anew; with no entries left, save removes the file, and a missing file loads as an
 * empty one. The owner tells a crash from a clean end: remember enters it, release clears it, and
 * read reports it gone when a recorded process no longer runs.
 */
#include "Platform/TXOriginalTablesFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Larger than any real file: three ramps of the longest hardware tables for ten displays.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
// Counted over all three channels: 65536 entries each, which at two bytes an entry comes to 393216
// bytes for one display.
constexpr std::size_t kMaxRampEntries = 3 * 65536;

// Field 22 of /proc/PID/stat, the process's start time since boot: with the pid it names one
// process, so that a pid used again by another program does not look like our owner.
QString processStart(std::int64_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces; fields are counted after its end.
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0)
        return {};
    // The 2 steps over the parenthesis and the space after it, so in "12 (a b) S 1" the first
    // field is "S".
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    // After the name come the state (field 3) and the rest: field 22 is at index 19.
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QString();
}

bool processRuns(std::int64_t pid, const QString &start)
{
    // kill takes 0 and negative numbers as process groups, so such a value from the file must not
    // reach it.
    if (pid <= 0)
        return false;
    // Signal 0 sends nothing and only tests that the process exists. EPERM means that it does but
    // belongs to another user, so the start time still has to decide.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    const QString now = processStart(pid);
    // A start time missing on either side counts as a match: in doubt the owner is held to be
    // running, and its displays are not taken for the remains of a crash.
    return now.isEmpty() || start.isEmpty() || now == start;
}

QByteArray rampBytes(const std::vector<std::uint16_t> &ramps)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(ramps.size() * 2));
    // The low byte goes first whatever the machine's own order, as rampsFromBytes expects: 0x1234
    // is stored as 34 12.
    for (std::uint16_t v : ramps) {
        bytes.append(static_cast<char>(v & 0xff));
        bytes.append(static_cast<char>(v >> 8));
    }
    return bytes;
}

bool rampsFromBytes(const QByteArray &bytes, std::vector<std::uint16_t> *ramps)
{
    // One entry for each of three channels takes 6 bytes, so 12 bytes are two entries per channel
    // and 8 are refused. The upper limit is tested before resize allocates anything.
    if (bytes.isEmpty() || bytes.size() % 6 != 0 || static_cast<std::size_t>(bytes.size() / 2) > kMaxRampEntries)
        return false;
    ramps->resize(static_cast<std::size_t>(bytes.size() / 2));
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (std::size_t i = 0; i < ramps->size(); ++i)
        (*ramps)[i] = static_cast<std::uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    return true;
}

} // namespace

QString TXOriginalTablesFile::defaultPath(const QString &fileName)
{
    // Qt checks that the runtime folder is the user's own and private, and makes one if unset.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime + QStringLiteral("/org.tenebrix.Tenebrix.Pro/") + fileName;
}

TXOriginalTablesFile::TXOriginalTablesFile(QString path) : m_path(std::move(path)) {}

bool TXOriginalTablesFile::load(Contents *contents, QString *error) const
{
    *contents = Contents();
    QFile file(m_path);
    if (!file.exists())
        return true;
    // Only a plain file of the user's own: anything else placed there is not ours to believe.
    struct stat info{};
    // lstat describes the path itself, so a symbolic link fails the test for a regular file
    // instead of being followed.
    if (::lstat(QFile::encodeName(m_path).constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_uid != ::getuid()) {
        if (error)
            *error = QStringLiteral("%1 is not a plain file of this user's").arg(m_path);
        return false;
    }
    // The size is tested before readAll brings the content into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(m_path);
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Broken JSON gives a null document, so this one test catches it as well as a top level that
    // is no object.
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("%1 is damaged (%2)").arg(m_path, parseError.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    const QJsonValue owner = root.value(QStringLiteral("owner"));
    // A released file holds null here, which leaves ownerPid unset.
    if (owner.isObject()) {
        const QJsonValue pid = owner.toObject().value(QStringLiteral("pid"));
        // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far above any
        // pid.
        if (pid.isDouble())
            contents->ownerPid = static_cast<std::int64_t>(pid.toDouble());
        contents->ownerStart = owner.toObject().value(QStringLiteral("start")).toString();
    }
    const QJsonObject displays = root.value(QStringLiteral("displays")).toObject();
    for (auto it = displays.begin(); it != displays.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        Entry read;
        read.connector = entry.value(QStringLiteral("connector")).toString();
        const QByteArray bytes =
            QByteArray::fromBase64(entry.value(QStringLiteral("ramps")).toString().toLatin1());
        // A damaged table costs only its own display: the others are still read and load returns
        // true, with the text in error as the only sign. The next save writes the file without it.
        if (!rampsFromBytes(bytes, &read.ramps)) {
            if (error)
                *error = QStringLiteral("%1 holds a damaged table for %2").arg(m_path, it.key());
            continue;
        }
        contents->entries.emplace(it.key(), std::move(read));
    }
    return true;
}

bool TXOriginalTablesFile::save(const Contents &contents, QString *error)
{
    // Removing the file takes the owner with it, so the next run finds neither tables nor a sign
    // of a crash.
    if (contents.entries.empty()) {
        if (QFile::exists(m_path) && !QFile::remove(m_path)) {
            if (error)
                *error = QStringLiteral("cannot remove %1").arg(m_path);
            return false;
        }
        return true;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    // Set on each save, which also closes to others a folder that was already there.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QJsonObject displays;
    for (const auto &[key, entry] : contents.entries)
        displays.insert(key, QJsonObject{{QStringLiteral("connector"), entry.connector},
                                         {QStringLiteral("ramps"),
                                          QString::fromLatin1(rampBytes(entry.ramps).toBase64())}});
    QJsonObject root{{QStringLiteral("displays"), displays}};
    if (contents.ownerPid)
        root.insert(QStringLiteral("owner"), QJsonObject{{QStringLiteral("pid"), static_cast<double>(*contents.ownerPid)},
                                                         {QStringLiteral("start"), contents.ownerStart}});
    else
        root.insert(QStringLiteral("owner"), QJsonValue::Null);

    // QSaveFile writes to a temporary file that commit puts in place of the old one, so a crash
    // midway leaves the former content whole.
    QSaveFile file(m_path);
    // Private from the start: the temporary file gets these permissions before anything is written.
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString());
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The result needs no test here: after a failed write commit fails too.
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}

TXOriginalTablesFile::Entries TXOriginalTablesFile::read(bool *ownerGone, QString *error) const
{
    Contents contents;
    const bool loaded = load(&contents, error);
    // Needs a readable file, a pid in it and no such process running. A missing, unreadable or
    // released file therefore gives false.
    if (ownerGone)
        *ownerGone = loaded && contents.ownerPid && !processRuns(*contents.ownerPid, contents.ownerStart);
    return contents.entries;
}

bool TXOriginalTablesFile::remember(const QString &key, const Entry &entry, QString *error)
{
    Contents contents;
    // A failed load is passed over and leaves the contents empty, so a damaged file is replaced by
    // one with this entry alone and does not keep the table from being recorded.
    load(&contents, nullptr);
    // An entry already in the file stays, so a table kept by an earlier run is not overwritten;
    // only the owner below changes hands.
    contents.entries.emplace(key, entry);
    contents.ownerPid = ::getpid();
    contents.ownerStart = processStart(::getpid());
    return save(contents, error);
}

bool TXOriginalTablesFile::forget(const std::vector<QString> &keys, QString *error)
{
    Contents contents;
    // Going on as remember does would be destructive here: with the contents empty, save would
    // remove the file along with the tables that could not be read.
    if (!load(&contents, error))
        return false;
    for (const QString &key : keys)
        contents.entries.erase(key);
    return save(contents, error);
}

bool TXOriginalTablesFile::release(QString *error)
{
    Contents contents;
    if (!load(&contents, error))
        return false;
    // An unset owner compares unequal too, so a missing file, one already released and one taken
    // over by another process are all left untouched.
    if (contents.ownerPid != ::getpid())
        return true;
    // Only the owner is cleared. The tables stay for the next run, which then sees no owner gone.
    contents.ownerPid.reset();
    contents.ownerStart.clear();
    return save(contents, error);
}
