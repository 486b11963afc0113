#pragma once

#include "Foundation/QVClock.h"
#include "Foundation/QVPlistValue.h"

#include <QSet>
#include <QString>

#include <memory>

class QFileSystemWatcher;

// The application's settings: a property list at $XDG_CONFIG_HOME/tenebrix/<domain>.plist.
// Reads fall back to registered defaults and never fail. Each effective change posts
// QVUserDefaultsDidChangeNotification at once; the file is written atomically a moment later,
// so that a dragged slider costs one write, and at once on synchronize() and at exit. Changes
// that another process makes to the file are picked up and announced the same way.
class QVUserDefaults
{
public:
    static const QString DidChangeNotification;  // "QVUserDefaultsDidChangeNotification"
    static constexpr double WriteDelay = 1.0;      // seconds of quiet before a write

    static QVUserDefaults &standardUserDefaults();
    // Tests and tools install their own store; nullptr restores the standard one.
    static void setStandardUserDefaults(QVUserDefaults *defaults);
    static QString defaultFilePath();

    explicit QVUserDefaults(const QString &filePath);
    ~QVUserDefaults();
    QVUserDefaults(const QVUserDefaults &) = delete;
    QVUserDefaults &operator=(const QVUserDefaults &) = delete;

    QString filePath() const { return m_filePath; }
    // Set when the file could not be read at start; the file has then been moved aside.
    QString loadProblem() const { return m_loadProblem; }
    // Copies the file as it is now beside it (".damaged-<time>") before a value read from it that
    // could not be used is replaced, and says so through loadProblem().
    void keepCopyAside(const QString &reason);

    void registerDefaults(const QVPlistDictionary &defaults);

    QVPlistValue objectForKey(const QString &key) const;
    bool hasStoredValue(const QString &key) const { return m_values.contains(key); }
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;       // empty unless a string
    QVPlistArray arrayForKey(const QString &key) const;    // empty unless an array
    QVPlistDictionary dictionaryForKey(const QString &key) const;
    QVPlistDictionary dictionaryRepresentation() const;    // registered defaults under stored values

    // A none value removes the key.
    void setObject(const QString &key, const QVPlistValue &value);
    void setBool(const QString &key, bool value) { setObject(key, QVPlistValue(value)); }
    void setInteger(const QString &key, qint64 value) { setObject(key, QVPlistValue(value)); }
    void setDouble(const QString &key, double value) { setObject(key, QVPlistValue(value)); }
    void setFloat(const QString &key, float value) { setObject(key, QVPlistValue(value)); }
    void removeObject(const QString &key);

    // Writes what is pending and takes in what another process wrote. False when the write failed.
    bool synchronize();

private:
    void load();
    void scheduleWrite();
    bool writeNow();
    void fileChanged();
    void watch();
    void didChange();

    QString m_filePath;
    QString m_loadProblem;
    QVPlistDictionary m_values;
    QVPlistDictionary m_registered;
    QSet<QString> m_unsavedKeys;       // changed here since the last write
    QByteArray m_lastFileContents;     // what we last read or wrote, to recognise our own writes
    QVClock::TimerId m_writeTimer = 0;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};
