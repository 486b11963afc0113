/*
 * Keeps three records in step by display key: the display's own table, whether this run has put it
 * in the file, and whether a changed table is on the display. takeOverFromEarlierRun has to come
 * before firstSeen; after that willShow judges the ramps and calls willChange or gaveBack. File
 * errors are logged and do not hold up the display change.
 */
#include "Platform/TXOriginalGammaTables.h"

#include "Platform/TXGammaGuard.h"

#include <QtDebug>

#include <cstdlib>

namespace {

// Ramps this close to the display's own (1/1024 of the range) show nothing of an effect: the
// same table, rounded on another way to the display.
constexpr int kOwnTableTolerance = 64;

bool showsOwnTable(const TXOriginalGammaTables::Ramps &ramps, const TXOriginalGammaTables::Ramps &own)
{
    if (ramps.size() != own.size())
        return false;
    // An own entry of 30000 still matches 30064 but not 30065; one entry beyond the tolerance in
    // any channel makes the whole table count as changed.
    for (std::size_t i = 0; i < ramps.size(); ++i) {
        if (std::abs(int(ramps[i]) - int(own[i])) > kOwnTableTolerance)
            return false;
    }
    return true;
}

} // namespace

TXOriginalGammaTables::TXOriginalGammaTables(const QString &filePath, const QStringList &guardArguments)
    : m_file(filePath)
{
    if (!guardArguments.isEmpty())
        m_guard = std::make_unique<TXGammaGuard>(guardArguments);
}

TXOriginalGammaTables::~TXOriginalGammaTables()
{
    QString error;
    if (!m_file.release(&error))
        qWarning("%s", qPrintable(error));
    m_guard.reset();
}

bool TXOriginalGammaTables::takeOverFromEarlierRun()
{
    bool ownerGone = false;
    QString error;
    const TXOriginalTablesFile::Entries entries = m_file.read(&ownerGone, &error);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    // emplace keeps the first table for a key, here and in firstSeen, so the one from the file
    // wins over what the display shows now, which after a crash may be a leftover effect.
    for (const auto &[key, entry] : entries)
        m_originals.emplace(key, entry.ramps);
    // m_recorded stays empty even for tables found in the file: the first change of this run must
    // still call remember, which enters this process as the owner.
    return ownerGone;
}

void TXOriginalGammaTables::firstSeen(const QString &key, Ramps ramps)
{
    m_originals.emplace(key, std::move(ramps));
}

const TXOriginalGammaTables::Ramps *TXOriginalGammaTables::original(const QString &key) const
{
    const auto found = m_originals.find(key);
    return found == m_originals.end() ? nullptr : &found->second;
}

void TXOriginalGammaTables::willChange(const QString &key, const QString &connector)
{
    const auto original = m_originals.find(key);
    if (original == m_originals.end() || m_recorded.count(key) != 0)
        return;
    QString error;
    // Marked only on success, so a failed write is tried again before the next change.
    if (m_file.remember(key, TXOriginalTablesFile::Entry{connector, original->second}, &error))
        m_recorded.insert(key);
    else
        qWarning("%s: a crash now would leave the effect on %s", qPrintable(error), qPrintable(connector));
}

void TXOriginalGammaTables::willShow(const QString &key, const QString &connector, const Ramps &ramps)
{
    const Ramps *own = original(key);
    if (!own)
        return;
    if (showsOwnTable(ramps, *own)) {
        // A display not marked as changed has nothing to give back, which spares a rewrite of the
        // file.
        if (m_changed.count(key) != 0)
            gaveBack({key});
        return;
    }
    willChange(key, connector);
    m_changed.insert(key);
    if (m_guard)
        m_guard->watch();
}

void TXOriginalGammaTables::gaveBack(const std::vector<QString> &keys)
{
    for (const QString &key : keys) {
        m_recorded.erase(key);
        m_changed.erase(key);
    }
    // dismiss waits for the guard to end, so it is gone before the file loses these keys.
    if (m_changed.empty() && m_guard)
        m_guard->dismiss();
    QString error;
    if (!m_file.forget(keys, &error))
        qWarning("%s", qPrintable(error));
}
