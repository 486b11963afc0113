#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <vector>

// The running guard programs (at `program`) whose command line holds `argument`: a folder of the
// test's own, or "--owner\0PID" for the guard of one process.
inline std::vector<qint64> guardProcesses(const QString &program, const QByteArray &argument)
{
    std::vector<qint64> found;
    const QString guard = QFileInfo(program).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != guard)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(argument))
            found.push_back(pid);
    }
    return found;
}

inline QByteArray guardOwnerArgument(qint64 pid)
{
    return QByteArrayLiteral("--owner") + '\0' + QByteArray::number(pid) + '\0';
}
