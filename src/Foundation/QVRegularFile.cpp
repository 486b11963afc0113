/*
 * Reads a whole file into memory once it has proved to be a regular file, within the size bound
 * and, if asked for, owned by the right user. The file is examined by name before opening and
 * again through the open descriptor, from which the bytes are then read. Every failure returns
 * none with a message, and the descriptor closes itself on each way out.
 */
#include "Foundation/QVRegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The header spells the number out, so a platform with another value has to stop the build here
// instead of resolving relative paths against a wrong descriptor.
static_assert(AT_FDCWD == -100, "QVRegularFileOptions::directory defaults to AT_FDCWD");

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Owns a descriptor, or a negative number after a failed open, which is not closed. Copying is
// ruled out because a second close could hit an unrelated file that has been given the same number
// since.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

QString kindOf(mode_t mode)
{
    // Seen only when links are not followed; otherwise the mode is that of the link's target.
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

} // namespace

std::optional<QByteArray> QVReadRegularFile(const QString &path, qint64 maxSize, QString *error,
                                            const QVRegularFileOptions &options)
{
    auto fail = [error](const QString &message) -> std::optional<QByteArray> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const QByteArray name = QFile::encodeName(path);
    // The system calls stop at a zero byte and would open a file with a shorter name than the one
    // asked for.
    if (name.isEmpty() || name.contains('\0'))
        return fail(QStringLiteral("no file named"));

    // Looked at before it is opened: opening a device can do things, opening a FIFO can block.
    struct stat before{};
    if (::fstatat(options.directory, name.constData(), &before, options.followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return fail(systemError(errno));
    if (!S_ISREG(before.st_mode))
        return fail(QStringLiteral("it is %1, not a regular file").arg(kindOf(before.st_mode)));
    if (options.owner && before.st_uid != *options.owner)
        return fail(QStringLiteral("it belongs to user %1, not %2").arg(before.st_uid).arg(*options.owner));
    if (before.st_size > maxSize)
        return fail(QStringLiteral("it is larger than %1 bytes").arg(maxSize));

    // O_NONBLOCK and the second look catch a file swapped for something else in between.
    const Descriptor fd(::openat(options.directory, name.constData(),
                                 O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (options.followLinks ? 0 : O_NOFOLLOW)));
    if (fd.get() < 0)
        return fail(systemError(errno));
    struct stat status{};
    if (::fstat(fd.get(), &status) != 0)
        return fail(systemError(errno));
    // Device and inode number together identify a file, so a differing pair means that the name
    // now leads elsewhere.
    if (status.st_dev != before.st_dev || status.st_ino != before.st_ino || !S_ISREG(status.st_mode))
        return fail(QStringLiteral("it was replaced while it was opened"));
    if (options.owner && status.st_uid != *options.owner)
        return fail(QStringLiteral("it belongs to user %1, not %2").arg(status.st_uid).arg(*options.owner));
    // The same file may have grown since the first look, and this size decides how much memory is
    // taken.
    if (status.st_size > maxSize)
        return fail(QStringLiteral("it is larger than %1 bytes").arg(maxSize));

    // One byte more than the file holds tells a file that grows while it is read.
    QByteArray data;
    data.resize(static_cast<qsizetype>(status.st_size) + 1);
    qsizetype total = 0;
    while (total < data.size()) {
        const ssize_t got = ::read(fd.get(), data.data() + total, static_cast<size_t>(data.size() - total));
        // A signal can interrupt the read before any byte arrives; that is no error and the read
        // is repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(systemError(errno));
        if (got == 0)
            break;
        total += got;
    }
    // For a file of 10 bytes the buffer holds 11. Reading 10 and then reaching the end is right;
    // 11 means that it grew, and 7 that it was cut short.
    if (total != status.st_size)
        return fail(QStringLiteral("it changed while it was read"));
    data.truncate(total);
    return data;
}
