#pragma once

#include "Platform/TXOriginalTablesFile.h"

#include <memory>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

// Each display's own table, kept for a server that does not give it back by itself when the
// program that changed it ends: the table a display has when first seen, unless an earlier run
// kept one for it. While a table of ours may be on a display, its own is also in a file
// (TXOriginalTablesFile), so that the run after a crash can give it back. Displays are named by
// their identity key (TXDisplayIdentity). While a display shows a table of ours, a guard program
// (TXGammaGuard) watches this one, so that a crash does not wait for the next run to be
// repaired. Main thread only.
class TXGammaGuard;

class TXOriginalGammaTables
{
public:
    using Ramps = std::vector<std::uint16_t>;  // red, then green, then blue

    // guardArguments: where the guard finds the displays (TXGammaGuard); none, no guard.
    explicit TXOriginalGammaTables(const QString &filePath, const QStringList &guardArguments = {});
    // A clean end gives up the file: tables left on purpose (tenebrixctl apply) are not repaired
    // by the next start, which still learns each display's own table from it. The guard is told
    // goodbye.
    ~TXOriginalGammaTables();
    TXOriginalGammaTables(const TXOriginalGammaTables &) = delete;
    TXOriginalGammaTables &operator=(const TXOriginalGammaTables &) = delete;

    const QString &filePath() const { return m_file.path(); }

    // At start, before any display is seen: takes over the tables an earlier run kept. True when
    // that run did not end cleanly: the displays it kept a table for may still show its effect,
    // and are to get original() back, then be named to gaveBack().
    bool takeOverFromEarlierRun();
    // The table a display shows when it is first seen; a table kept before stays.
    void firstSeen(const QString &key, Ramps ramps);
    // The display's own table; none when none is kept.
    const Ramps *original(const QString &key) const;
    // Before the first table of ours reaches the display: its own goes into the file, under the
    // connector's name, which also names it in the warning when that fails.
    void willChange(const QString &key, const QString &connector);
    // Before these ramps reach the display: when they differ from its own table, as willChange,
    // and the guard watches; when they are its own again, as gaveBack.
    void willShow(const QString &key, const QString &connector, const Ramps &ramps);
    // These displays show their own tables again: the file no longer keeps them. Once no display
    // shows a table of ours, the guard is told goodbye.
    void gaveBack(const std::vector<QString> &keys);
    // The guard, while one runs (tests look at it).
    const TXGammaGuard *guard() const { return m_guard.get(); }

private:
    TXOriginalTablesFile m_file;
    std::map<QString, Ramps> m_originals;
    // Displays whose own table this run has put in the file.
    std::set<QString> m_recorded;
    // Displays that show a table of ours.
    std::set<QString> m_changed;
    std::unique_ptr<TXGammaGuard> m_guard;
};
