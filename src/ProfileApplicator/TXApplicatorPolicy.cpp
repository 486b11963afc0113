#include "ProfileApplicator/TXApplicatorPolicy.h"

#include "ScreenGamma/QVColorProfileFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <lcms2.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program file of a process as the kernel knows it; empty when it cannot be read or the file
// has been replaced since the process started.
QString programOfProcess(const QByteArray &procEntry)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(procEntry.constData(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    const QString path = QString::fromLocal8Bit(target, length);
    if (path.endsWith(QLatin1String(" (deleted)")))
        return {};
    return path;
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

QStringList TXApplicatorPolicy::allowedProgramNames()
{
    return {QStringLiteral("tenebrix-pro"), QStringLiteral("tenebrixctl")};
}

TXApplicatorPolicy TXApplicatorPolicy::forThisProcess()
{
    const QString self = programOfProcess(QByteArrayLiteral("/proc/self/exe"));
    return TXApplicatorPolicy(::getuid(), self.isEmpty() ? QString() : QFileInfo(self).absolutePath(),
                              allowedProgramNames(), QVColorProfilesFolderPath());
}

TXApplicatorPolicy::TXApplicatorPolicy(uid_t uid, QString programFolder, QStringList programNames,
                                       QString profilesFolder)
    : m_uid(uid), m_programFolder(std::move(programFolder)), m_programNames(std::move(programNames)),
      m_profilesFolder(std::move(profilesFolder))
{
}

bool TXApplicatorPolicy::allowsCaller(uid_t uid, pid_t pid, QString *reason) const
{
    if (uid != m_uid) {
        *reason = QStringLiteral("caller runs as user %1, not %2").arg(uid).arg(m_uid);
        return false;
    }
    if (pid <= 0) {
        *reason = QStringLiteral("the bus does not know the caller's process");
        return false;
    }
    const QString program = programOfProcess(QByteArrayLiteral("/proc/") + QByteArray::number(pid) + "/exe");
    if (program.isEmpty()) {
        *reason = QStringLiteral("cannot tell which program process %1 runs").arg(pid);
        return false;
    }
    const QFileInfo info(program);
    if (m_programFolder.isEmpty() || info.absolutePath() != m_programFolder
        || !m_programNames.contains(info.fileName())) {
        *reason = QStringLiteral("caller %1 (process %2) is not a Tenebrix Pro program in %3")
                      .arg(program)
                      .arg(pid)
                      .arg(m_programFolder);
        return false;
    }
    return true;
}

bool TXApplicatorPolicy::readRequestedProfile(const QString &urlText, std::optional<QByteArray> *profile,
                                              QString *reason) const
{
    profile->reset();
    if (urlText.isEmpty())
        return true;

    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !url.host().isEmpty() || url.hasQuery()
        || url.hasFragment()) {
        *reason = QStringLiteral("not a file URL: %1").arg(urlText);
        return false;
    }
    const QString path = url.toLocalFile();
    if (!QDir::isAbsolutePath(path)) {
        *reason = QStringLiteral("not an absolute path: %1").arg(urlText);
        return false;
    }

    // Links are followed before the check, so none can lead out of the folder.
    const QString folder = QFileInfo(m_profilesFolder).canonicalFilePath();
    if (folder.isEmpty()) {
        *reason = QStringLiteral("the profiles folder %1 does not exist").arg(m_profilesFolder);
        return false;
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        *reason = QStringLiteral("no such file: %1").arg(path);
        return false;
    }
    if (QFileInfo(canonical).absolutePath() != folder) {
        *reason = QStringLiteral("%1 is not in the profiles folder %2").arg(path, folder);
        return false;
    }

    // O_NOFOLLOW: the file checked above must not turn into a link before it is read. O_NONBLOCK:
    // opening a pipe must not hang the service.
    FileDescriptor fd(::open(QFile::encodeName(canonical).constData(),
                             O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        *reason = QStringLiteral("cannot open %1: %2").arg(canonical, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat status{};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        *reason = QStringLiteral("%1 is not a regular file").arg(canonical);
        return false;
    }
    if (status.st_size > MaxProfileSize) {
        *reason = QStringLiteral("%1 is larger than %2 bytes").arg(canonical).arg(MaxProfileSize);
        return false;
    }

    // One byte more than the file should hold tells a file that grows while it is read.
    QByteArray data;
    data.resize(static_cast<qsizetype>(status.st_size) + 1);
    qint64 total = 0;
    while (total < data.size()) {
        const ssize_t got = ::read(fd.get(), data.data() + total, static_cast<size_t>(data.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *reason = QStringLiteral("cannot read %1: %2").arg(canonical, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (got == 0)
            break;
        total += got;
    }
    if (total != status.st_size) {
        *reason = QStringLiteral("%1 changed while it was read").arg(canonical);
        return false;
    }
    data.truncate(total);

    cmsHPROFILE parsed = cmsOpenProfileFromMem(data.constData(), static_cast<cmsUInt32Number>(data.size()));
    if (!parsed) {
        *reason = QStringLiteral("%1 is not an ICC profile").arg(canonical);
        return false;
    }
    cmsCloseProfile(parsed);
    *profile = std::move(data);
    return true;
}
