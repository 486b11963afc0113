/*
 * Starts the guard as a child process and ties it to this one by a socket pair, whose far end is
 * the child's standard input. watch and dismiss form the cycle, with m_pid above 0 as the mark
 * that a guard was started and not yet dismissed; each does nothing when that state is already
 * reached, so repeated calls do no harm. The program path and the warned flag belong to the whole
 * process, not to one guard.
 */
#include "Platform/TXGammaGuard.h"

#include "Foundation/QVBundleInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <vector>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

QString g_program;
bool g_warned = false;

void warnOnce(const QString &message)
{
    if (g_warned)
        return;
    g_warned = true;
    qWarning("%s: should this program end without giving the displays back, they stay changed", qPrintable(message));
}

} // namespace

QString TXGammaGuard::program()
{
    if (!g_program.isEmpty())
        return g_program;
    const QString folder = QVBundleInfo::programFolder();
    const QString installed =
        QDir::cleanPath(folder + QStringLiteral("/" TENEBRIX_GUARD_FROM_BIN "/tenebrix-guard"));
    // The fallback below is returned without a test; watch checks whichever path comes out and
    // names it in its warning.
    if (QFileInfo(installed).isExecutable())
        return installed;
    return QDir::cleanPath(folder + QStringLiteral("/tenebrix-guard"));
}

void TXGammaGuard::setProgram(const QString &path)
{
    g_program = path;
}

TXGammaGuard::TXGammaGuard(QStringList arguments) : m_arguments(std::move(arguments))
{
    // Prepending in reverse order makes the list read "--owner", the pid, then the caller's
    // arguments.
    m_arguments.prepend(QString::number(::getpid()));
    m_arguments.prepend(QStringLiteral("--owner"));
}

TXGammaGuard::~TXGammaGuard()
{
    dismiss();
}

bool TXGammaGuard::watch()
{
    if (m_pid > 0)
        return true;
    const QString path = program();
    if (!QFileInfo(path).isExecutable()) {
        warnOnce(QStringLiteral("the guard %1 is missing").arg(path));
        return false;
    }
    int ends[2];
    // Close-on-exec is set on both ends, and the duplicate on the child's standard input does not
    // carry it. So the guard keeps that one end alone; had it inherited ours too, the socket would
    // stay open after our death and it would not notice.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        warnOnce(QStringLiteral("cannot start the guard: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    const QByteArray file = QFile::encodeName(path);
    // argv only points into these byte arrays, so they have to live until posix_spawn has
    // returned.
    std::vector<QByteArray> words{file};
    for (const QString &argument : m_arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its end of the socket is its standard input; ours closes with our every exec.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: Ctrl-C in our terminal, or the terminal closing, is for us, not it.
    sigset_t none, all;
    // A child inherits its parent's blocked and ignored signals. The guard starts with none
    // blocked and with default handling for them all.
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, file.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // posix_spawn returns the error number instead of setting errno, hence strerror(result) here
    // and strerror(errno) for the socket pair.
    if (result != 0) {
        ::close(ends[0]);
        warnOnce(QStringLiteral("cannot start the guard %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(result))));
        return false;
    }
    // Set only once the spawn has succeeded, so after a failure isWatching stays false and a later
    // watch tries again.
    m_socket = ends[0];
    m_pid = pid;
    return true;
}

void TXGammaGuard::dismiss()
{
    if (m_pid <= 0)
        return;
    // MSG_NOSIGNAL: a guard that is already gone must not take us with it.
    const char goodbye = 'q';
    while (::send(m_socket, &goodbye, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    ::close(m_socket);
    m_socket = -1;
    // It ends as soon as it has read that.
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The child has been reaped and its pid may be used again by the system. Clearing it keeps a
    // second dismiss from waiting on it and lets watch start a new guard.
    m_pid = 0;
}
