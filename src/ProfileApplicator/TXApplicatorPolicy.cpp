/*
 * Decides whether a process may use the service and whether a profile it names may be loaded.
 * allowsCaller() compares the user, finds the program through /proc and, if asked, fills a
 * TXCallerEnvironment from the same process. The profilesFolder in it can then go to
 * readRequestedProfile(), which opens the folder step by step and has the file read through it.
 * Both rely on descriptors held open between the steps, and both explain a refusal in *reason.
 */
#include "ProfileApplicator/TXApplicatorPolicy.h"

#include "Foundation/QVRegularFile.h"
#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns one descriptor and closes it at the end of the scope. A negative value means none, so the
// result of a failed open can be wrapped directly and tested through get().
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    // The source is left at -1, so the descriptor is closed once. openOwnFolder() needs this to
    // return its local by value.
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    int get() const { return m_fd; }

private:
    int m_fd;
};

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The program file a process runs as the kernel knows it, read through the process's /proc
// folder (or a path to its exe link); empty when it cannot be read or the file has been replaced
// since the process started.
QString programOfProcess(int directory, const char *entry)
{
    char target[PATH_MAX];
    // readlinkat() writes no ending zero, so the string is built from the returned length.
    const ssize_t length = ::readlinkat(directory, entry, target, sizeof target - 1);
    if (length <= 0)
        return {};
    const QString path = QString::fromLocal8Bit(target, length);
    // The kernel adds this ending to the link once the file is unlinked. A program whose real name
    // ends this way is turned down as well.
    if (path.endsWith(QLatin1String(" (deleted)")))
        return {};
    return path;
}

// /proc files report no size: read up to the bound, and refuse what goes beyond it.
std::optional<QByteArray> readProcessFile(int directory, const char *entry, qint64 maxSize)
{
    const FileDescriptor fd(::openat(directory, entry, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return std::nullopt;
    QByteArray data;
    qsizetype total = 0;
    while (true) {
        // The buffer grows when full and is capped one byte above the bound, which tells a file of
        // exactly maxSize from a longer one. With maxSize 10000 it goes 4096, 8192, 10001: a file
        // of 10000 bytes leaves one byte free and the next read reports the end, while one more
        // byte fills it and is refused. The request is thus never for zero bytes, and a result of
        // 0 does mean the end.
        if (total == data.size()) {
            if (total > maxSize)
                return std::nullopt;
            data.resize(std::min<qsizetype>(std::max<qsizetype>(2 * data.size(), 4096), maxSize + 1));
        }
        const ssize_t got = ::read(fd.get(), data.data() + total, static_cast<size_t>(data.size() - total));
        // A signal came before any byte was read; total is unchanged, so the same read is simply
        // repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxSize)
        return std::nullopt;
    data.truncate(total);
    return data;
}

// Opens one step below `parent` as a folder, never through a symbolic link, and only if it is
// the user's own.
FileDescriptor openOwnFolder(int parent, const QString &name, uid_t uid, const QString &shownPath, QString *reason)
{
    FileDescriptor fd(::openat(parent, QFile::encodeName(name).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        // Kept at once, since later calls may change errno before the text is made.
        const int error = errno;
        // A link at this step can show up as either ELOOP or ENOTDIR when O_NOFOLLOW and
        // O_DIRECTORY are combined, so the two share one message.
        if (error == ENOENT)
            *reason = QStringLiteral("the profiles folder %1 does not exist").arg(shownPath);
        else if (error == ELOOP || error == ENOTDIR)
            *reason = QStringLiteral("%1 is a symbolic link or not a folder").arg(shownPath);
        else
            *reason = QStringLiteral("cannot open %1: %2").arg(shownPath, systemError(error));
        return fd;
    }
    // The owner is asked of the open descriptor, not of the name, so the answer is about the very
    // folder that is returned. On the failures below, fd closes that folder and the caller gets
    // -1.
    struct stat status{};
    if (::fstat(fd.get(), &status) != 0) {
        *reason = QStringLiteral("cannot look at %1: %2").arg(shownPath, systemError(errno));
        return FileDescriptor(-1);
    }
    if (status.st_uid != uid) {
        *reason = QStringLiteral("%1 belongs to user %2, not %3").arg(shownPath).arg(status.st_uid).arg(uid);
        return FileDescriptor(-1);
    }
    return fd;
}

} // namespace

// --- TXCallerEnvironment ----------------------------------------------------------------------

TXCallerEnvironment TXCallerEnvironment::fromEnvironBlock(const QByteArray &block)
{
    QString cacheHome;
    QString home;
    QString xAuthority;
    bool seen[6] = {};
    // A name is marked as seen even when its value is empty: with "DISPLAY=" followed by
    // "DISPLAY=:1" the display stays empty.
    auto take = [&](int index, QString *target, const QByteArray &value) {
        if (seen[index])
            return;
        seen[index] = true;
        *target = QFile::decodeName(value);
    };
    TXCallerEnvironment environment;
    for (const QByteArray &entry : block.split('\0')) {
        // The first equals sign ends the name, so "A=b=c" has the value "b=c". Entries without a
        // name are skipped, and so is the empty piece that split() yields after the last zero
        // byte.
        const qsizetype equals = entry.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray name = entry.first(equals);
        const QByteArray value = entry.sliced(equals + 1);
        if (name == "XDG_CACHE_HOME")
            take(0, &cacheHome, value);
        else if (name == "HOME")
            take(1, &home, value);
        else if (name == "XAUTHORITY")
            take(2, &xAuthority, value);
        else if (name == "DISPLAY")
            take(3, &environment.x11Display, value);
        else if (name == "TENEBRIX_DISPLAY_SERVER")
            take(4, &environment.displayServer, value);
        else if (name == "TENEBRIX_SIMULATED_STATE")
            take(5, &environment.simulatedState, value);
    }
    // Worked out after the loop because the entries come in no fixed order: HOME may follow
    // XDG_CACHE_HOME or XAUTHORITY.
    environment.profilesFolder = QVColorProfilesFolderPathForEnvironment(cacheHome, home);
    // An empty XAUTHORITY counts as a missing one. Without HOME the path stays empty.
    if (xAuthority.isEmpty() && !home.isEmpty())
        xAuthority = home + QStringLiteral("/.Xauthority");
    environment.xAuthority = xAuthority;
    return environment;
}

// --- TXApplicatorPolicy -----------------------------------------------------------------------

QStringList TXApplicatorPolicy::allowedProgramNames()
{
    return {QStringLiteral("tenebrix-pro"), QStringLiteral("tenebrixctl")};
}

TXApplicatorPolicy TXApplicatorPolicy::forThisProcess()
{
    // If the own program cannot be told, the folder and the private list stay empty, and
    // allowsCaller() then refuses every caller.
    const QString self = programOfProcess(AT_FDCWD, "/proc/self/exe");
    const QString folder = self.isEmpty() ? QString() : QFileInfo(self).absolutePath();
    QStringList privatePrograms;
    if (!folder.isEmpty()) {
        // The guard gives profiles back for a program of ours that ended without doing so.
        for (const QString &program : {QStringLiteral("/tenebrixctl-engine"), QStringLiteral("/tenebrix-guard")}) {
            // allowsCaller() compares full paths as plain text, so any ".." steps are folded here
            // to match what the kernel reports. Both places are listed for each program: the
            // engine folder and the service's own.
            privatePrograms << QDir::cleanPath(folder + QStringLiteral("/" TENEBRIX_ENGINE_FROM_BIN) + program)
                            << folder + program;
        }
    }
    return TXApplicatorPolicy(::getuid(), folder, allowedProgramNames(), QVColorProfilesFolderPath(), privatePrograms);
}

TXApplicatorPolicy::TXApplicatorPolicy(uid_t uid, QString programFolder, QStringList programNames,
                                       QString profilesFolder, QStringList privatePrograms)
    : m_uid(uid), m_programFolder(std::move(programFolder)), m_programNames(std::move(programNames)),
      m_privatePrograms(std::move(privatePrograms)), m_profilesFolder(std::move(profilesFolder))
{
}

bool TXApplicatorPolicy::allowsCaller(uid_t uid, pid_t pid, QString *reason, TXCallerEnvironment *environment) const
{
    // The cheap tests come first; /proc is looked at only for a process of the right user.
    if (uid != m_uid) {
        *reason = QStringLiteral("caller runs as user %1, not %2").arg(uid).arg(m_uid);
        return false;
    }
    if (pid <= 0) {
        *reason = QStringLiteral("the bus does not know the caller's process");
        return false;
    }
    // Everything is read through one handle on the process: should it end and its number go to
    // another process, the reads fail instead of describing that one.
    const FileDescriptor process(
        ::open((QByteArrayLiteral("/proc/") + QByteArray::number(pid)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QString program = process.get() < 0 ? QString() : programOfProcess(process.get(), "exe");
    if (program.isEmpty()) {
        *reason = QStringLiteral("cannot tell which program process %1 runs").arg(pid);
        return false;
    }
    const QFileInfo info(program);
    // The folder must match exactly: with /opt/t/bin, the program /opt/t/bin/tenebrixctl passes
    // but /opt/t/bin/sub/tenebrixctl does not. Private programs are compared by their whole path
    // instead.
    const bool inProgramFolder = !m_programFolder.isEmpty() && info.absolutePath() == m_programFolder
        && m_programNames.contains(info.fileName());
    if (!inProgramFolder && !m_privatePrograms.contains(program)) {
        *reason = QStringLiteral("caller %1 (process %2) is not a Tenebrix Pro program in %3")
                      .arg(program)
                      .arg(pid)
                      .arg(m_programFolder);
        return false;
    }
    if (!environment)
        return true;
    // Read between two looks at the exe link. *environment is written only after the second one
    // agrees, so a refused caller leaves it as it was.
    const std::optional<QByteArray> block = readProcessFile(process.get(), "environ", TXCallerEnvironment::MaxSize);
    if (!block) {
        *reason = QStringLiteral("cannot read the environment of process %1").arg(pid);
        return false;
    }
    // The environment must be the checked program's, not that of one it went on to run.
    if (programOfProcess(process.get(), "exe") != program) {
        *reason = QStringLiteral("process %1 started another program while it was checked").arg(pid);
        return false;
    }
    *environment = TXCallerEnvironment::fromEnvironBlock(*block);
    return true;
}

bool TXApplicatorPolicy::readRequestedProfile(const QString &urlText, const QString &profilesFolder,
                                              std::optional<QByteArray> *profile, QString *reason) const
{
    // Emptied first, so a false return carries no data. True with nothing in it means removal.
    profile->reset();
    if (urlText.isEmpty())
        return true;

    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !url.host().isEmpty() || url.hasQuery()
        || url.hasFragment()) {
        *reason = QStringLiteral("not a file URL: %1").arg(urlText);
        return false;
    }
    // Percent escapes are decoded here, so the path checks below work on the real name: "%20" is
    // already a space.
    const QString path = url.toLocalFile();
    if (!QDir::isAbsolutePath(path)) {
        *reason = QStringLiteral("not an absolute path: %1").arg(urlText);
        return false;
    }
    // Cleaning also drops a trailing slash, which would otherwise leave fileName() empty when the
    // last step is opened.
    const QString folderPath = QDir::cleanPath(profilesFolder);
    if (!QDir::isAbsolutePath(folderPath)) {
        *reason = QStringLiteral("the profiles folder %1 is not an absolute path").arg(profilesFolder);
        return false;
    }

    // The folder and the one that holds it are made by the application: neither may be a link,
    // nor another user's. Above them (the cache folder may well be a link) links are followed.
    const QFileInfo folderInfo(folderPath);
    // For /home/u/.cache/app/Profiles, /home/u/.cache is opened by path, then "app" below it and
    // "Profiles" below that, the last two through openOwnFolder(), which fills *reason itself.
    const QString bundleFolder = folderInfo.path();
    const FileDescriptor cache(::open(QFile::encodeName(QFileInfo(bundleFolder).path()).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (cache.get() < 0) {
        *reason = QStringLiteral("the profiles folder %1 does not exist").arg(folderPath);
        return false;
    }
    const FileDescriptor bundle = openOwnFolder(cache.get(), QFileInfo(bundleFolder).fileName(), m_uid, bundleFolder,
                                                reason);
    if (bundle.get() < 0)
        return false;
    const FileDescriptor folder = openOwnFolder(bundle.get(), folderInfo.fileName(), m_uid, folderPath, reason);
    if (folder.get() < 0)
        return false;

    // The request names that folder however it gets there; the file is then read through the
    // folder opened above, so that nothing on the way can lead elsewhere.
    const QString requested = QDir::cleanPath(path);
    const QFileInfo requestedInfo(requested);
    const QString name = requestedInfo.fileName();
    struct stat folderStatus{};
    struct stat parentStatus{};
    // Device and inode together identify a folder, so a different spelling of the path is
    // accepted, while a file in a subfolder has another parent and is refused.
    if (name.isEmpty() || ::fstat(folder.get(), &folderStatus) != 0
        || ::stat(QFile::encodeName(requestedInfo.path()).constData(), &parentStatus) != 0
        || parentStatus.st_dev != folderStatus.st_dev || parentStatus.st_ino != folderStatus.st_ino) {
        *reason = QStringLiteral("%1 is not in the profiles folder %2").arg(path, folderPath);
        return false;
    }

    QVRegularFileOptions options;
    // The bare file name is passed along with this descriptor; the path compared above serves only
    // for messages from here on.
    options.directory = folder.get();
    options.followLinks = false;
    options.owner = m_uid;
    QString error;
    const std::optional<QByteArray> data = QVReadRegularFile(name, MaxProfileSize, &error, options);
    if (!data) {
        *reason = QStringLiteral("cannot use %1: %2").arg(requested, error);
        return false;
    }
    // Parsed only as a test: the result is dropped, and the caller gets the file's bytes
    // unchanged.
    if (!QVColorProfile::createWithData(*data, {}, &error)) {
        *reason = QStringLiteral("%1 is not an ICC profile: %2").arg(requested, error);
        return false;
    }
    *profile = data;
    return true;
}
