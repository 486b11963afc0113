#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

// Reads small files that others name (profile files from colord, from a caller, from the command
// line) without the surprises a path can hold: a FIFO or a device is refused before it is opened,
// so nothing blocks or reads forever, and no more than the bound is ever read.
struct QVRegularFileOptions
{
    // Relative paths start here (a descriptor of a folder opened earlier); AT_FDCWD by default.
    int directory = -100;
    // With false a symbolic link as the last component is refused rather than followed.
    bool followLinks = true;
    // When set, a file that belongs to another user is refused.
    std::optional<uid_t> owner;
};

// The file's bytes; none with *error saying why (for people, without the path).
std::optional<QByteArray> QVReadRegularFile(const QString &path, qint64 maxSize, QString *error,
                                            const QVRegularFileOptions &options = {});
