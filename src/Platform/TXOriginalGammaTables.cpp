#include "Platform/TXOriginalGammaTables.h"

#include <QtDebug>

TXOriginalGammaTables::TXOriginalGammaTables(const QString &filePath) : m_file(filePath) {}

TXOriginalGammaTables::~TXOriginalGammaTables()
{
    QString error;
    if (!m_file.release(&error))
        qWarning("%s", qPrintable(error));
}

bool TXOriginalGammaTables::takeOverFromEarlierRun()
{
    bool ownerGone = false;
    QString error;
    const TXOriginalTablesFile::Entries entries = m_file.read(&ownerGone, &error);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    for (const auto &[key, entry] : entries)
        m_originals.emplace(key, entry.ramps);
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
    if (m_file.remember(key, TXOriginalTablesFile::Entry{connector, original->second}, &error))
        m_recorded.insert(key);
    else
        qWarning("%s: a crash now would leave the effect on %s", qPrintable(error), qPrintable(connector));
}

void TXOriginalGammaTables::gaveBack(const std::vector<QString> &keys)
{
    for (const QString &key : keys)
        m_recorded.erase(key);
    QString error;
    if (!m_file.forget(keys, &error))
        qWarning("%s", qPrintable(error));
}
