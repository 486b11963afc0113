#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The small file that keeps, while a table of ours may be on a display, the table that display
// had before, for a server that does not give a display its own table back when the program that
// set one ends (Mutter): after a crash only this file knows what to put back.
//
// The file (JSON, private to the user, replaced atomically) names its owner, the process that is
// changing tables now, by process id and start time. A file whose owner no longer runs was left
// by a run that did not end cleanly. A run that ends cleanly but leaves an effect on purpose
// (tenebrixctl apply) clears the owner and keeps the tables, so that the next program still knows
// each display's own table.
class TXOriginalTablesFile
{
public:
    struct Entry
    {
        QString connector;
        std::vector<std::uint16_t> ramps;  // red, then green, then blue
    };
    using Entries = std::map<QString, Entry>;  // by display identity key

    // $XDG_RUNTIME_DIR/org.tenebrix.Tenebrix.Pro/FILENAME: each back end has a file of its own.
    static QString defaultPath(const QString &fileName);

    explicit TXOriginalTablesFile(QString path);
    const QString &path() const { return m_path; }

    // What the file holds, and whether its owner is a process that no longer runs. A missing file
    // holds nothing; a damaged one is reported in *error and counts as holding nothing.
    Entries read(bool *ownerGone, QString *error = nullptr) const;
    // Adds the display's table unless the file has one for it, and makes this process the owner.
    bool remember(const QString &key, const Entry &entry, QString *error = nullptr);
    // Drops these displays; the file goes when nothing is left.
    bool forget(const std::vector<QString> &keys, QString *error = nullptr);
    // At a clean end: the file no longer has an owner, if it was this process.
    bool release(QString *error = nullptr);

private:
    struct Contents
    {
        std::optional<std::int64_t> ownerPid;
        QString ownerStart;
        Entries entries;
    };
    bool load(Contents *contents, QString *error) const;
    bool save(const Contents &contents, QString *error);

    QString m_path;
};
