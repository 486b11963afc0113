/*
 * Keeps settings in two layers, stored values over registered defaults, and keeps the stored layer
 * in step with a property list file. The constructor loads the file and then watches it; a local
 * edit changes the stored layer, marks its key as unsaved, schedules a write and posts the
 * notification. The unsaved keys tie the two directions together: a file changed from outside is
 * merged around them, and a successful write clears them. The last bytes read or written are
 * remembered so that the store does not react to its own writes.
 */
#include "Foundation/QVUserDefaults.h"

#include "Foundation/QVNotificationCenter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>
#include <QStandardPaths>

const QString QVUserDefaults::DidChangeNotification = QStringLiteral("QVUserDefaultsDidChangeNotification");

namespace {
// Not owned: whoever installs a store must keep it alive until another one or nullptr is
// installed.
QVUserDefaults *g_installedDefaults = nullptr;
}

QVUserDefaults &QVUserDefaults::standardUserDefaults()
{
    if (g_installedDefaults)
        return *g_installedDefaults;
    // Built on the first call that finds no installed store, so a store installed before that
    // keeps the user's real file from being read.
    static QVUserDefaults standard(defaultFilePath());
    return standard;
}

void QVUserDefaults::setStandardUserDefaults(QVUserDefaults *defaults)
{
    g_installedDefaults = defaults;
}

QString QVUserDefaults::defaultFilePath()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path counts as unset: with "conf" in the variable, the folder is still .config in
    // the home directory.
    if (configHome.isEmpty() || !QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/tenebrix/org.tenebrix.Tenebrix.Pro.plist");
}

// An empty path keeps the values in memory only, for runs whose settings must not outlive them.
QVUserDefaults::QVUserDefaults(const QString &filePath)
    : m_filePath(filePath)
{
    load();
    watch();
}

QVUserDefaults::~QVUserDefaults()
{
    // The pending callback captures this, so it must be cancelled before the object goes; the
    // write it stood for is then done directly.
    if (m_writeTimer)
        QVClock::shared().cancel(m_writeTimer);
    if (!m_unsavedKeys.isEmpty() && !m_filePath.isEmpty())
        writeNow();
}

void QVUserDefaults::load()
{
    if (m_filePath.isEmpty())
        return;
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Unreadable but present (permissions): keep it where it is, and do not overwrite it.
        m_loadProblem = QStringLiteral("Cannot read the settings file %1: %2").arg(m_filePath, file.errorString());
        qWarning().noquote() << m_loadProblem;
        return;
    }
    const QByteArray contents = file.readAll();
    file.close();
    QString error;
    const auto value = QVPlistValue::fromPlistData(contents, &error);
    if (value && value->isDictionary()) {
        m_values = value->toDictionary();
        // Remembered so that a watcher signal for these same bytes is not taken as a change.
        m_lastFileContents = contents;
        return;
    }
    if (!value)
        error = QStringLiteral("it is damaged (%1)").arg(error);
    else
        error = QStringLiteral("it does not hold a dictionary");
    const QString aside = m_filePath + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (QFile::rename(m_filePath, aside)) {
        m_loadProblem = QStringLiteral("The settings file %1 could not be used because %2; it was kept as %3 "
                                       "and the settings start from their defaults.")
                            .arg(m_filePath, error, aside);
    } else {
        m_loadProblem = QStringLiteral("The settings file %1 could not be used because %2, and it could not be "
                                       "moved aside; the settings start from their defaults.")
                            .arg(m_filePath, error);
    }
    qWarning().noquote() << m_loadProblem;
}

void QVUserDefaults::keepCopyAside(const QString &reason)
{
    QString aside = m_filePath + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // Finds a free name when several copies fall in the same second. section() cuts the previous
    // suffix before the next is added, so the names run "~2", "~3" and not "~2~3". QFile::copy
    // never overwrites, so if all names up to "~99" are taken the copy fails and the message says
    // so.
    for (int n = 2; QFile::exists(aside) && n < 100; ++n)
        aside = aside.section(QLatin1Char('~'), 0, 0) + QStringLiteral("~%1").arg(n);
    QString problem;
    if (QFile::exists(m_filePath) && QFile::copy(m_filePath, aside))
        problem = QStringLiteral("In the settings file %1, %2; the file as it was is kept as %3.")
                      .arg(m_filePath, reason, aside);
    else
        problem = QStringLiteral("In the settings file %1, %2, and no copy of it could be kept.").arg(m_filePath, reason);
    // Problems add up, one per line, so a later one does not hide what load() reported.
    m_loadProblem = m_loadProblem.isEmpty() ? problem : m_loadProblem + QLatin1Char('\n') + problem;
    qWarning().noquote() << problem;
}

void QVUserDefaults::watch()
{
    // The watcher works through the application's event loop. Without an application object,
    // outside changes are taken in only by synchronize().
    if (!QCoreApplication::instance() || m_filePath.isEmpty())
        return;
    m_watcher = std::make_unique<QFileSystemWatcher>();
    const QString directory = QFileInfo(m_filePath).absolutePath();
    QDir().mkpath(directory);
    // Atomic replacements create a new file, so the folder is what tells of them.
    m_watcher->addPath(directory);
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, [this] { fileChanged(); });
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, [this] { fileChanged(); });
    // Needed besides the folder, since rewriting a file in place does not change the folder's
    // entries.
    if (QFile::exists(m_filePath))
        m_watcher->addPath(m_filePath);
}

void QVUserDefaults::fileChanged()
{
    // QFileSystemWatcher drops a file once it is removed or replaced, so the path is added again
    // after each replacement.
    if (m_watcher && QFile::exists(m_filePath) && !m_watcher->files().contains(m_filePath))
        m_watcher->addPath(m_filePath);
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray contents = file.readAll();
    if (contents == m_lastFileContents)
        return;
    const auto value = QVPlistValue::fromPlistData(contents);
    // A half-written or broken file from elsewhere is ignored; our next write replaces it.
    if (!value || !value->isDictionary())
        return;
    m_lastFileContents = contents;
    QVPlistDictionary merged = value->toDictionary();
    // Local edits not yet written win over the file, key by key. With a=5 unsaved in memory and a
    // file holding a=1, b=3, the result is a=5, b=3. An unsaved key missing from m_values was
    // removed here, so it is removed from the merge too.
    for (const QString &key : std::as_const(m_unsavedKeys)) {
        if (m_values.contains(key))
            merged.insert(key, m_values.value(key));
        else
            merged.remove(key);
    }
    // The bytes may differ while the values do not, as after a change of formatting; observers are
    // not told then.
    if (merged == m_values)
        return;
    m_values = merged;
    didChange();
}

void QVUserDefaults::registerDefaults(const QVPlistDictionary &defaults)
{
    // Calls add up, and a later default replaces an earlier one for the same key. Nothing is
    // posted or written, because defaults are never part of the file.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVPlistValue QVUserDefaults::objectForKey(const QString &key) const
{
    auto it = m_values.constFind(key);
    if (it != m_values.cend())
        return it.value();
    return m_registered.value(key);
}

bool QVUserDefaults::boolForKey(const QString &key) const
{
    const QVPlistValue value = objectForKey(key);
    if (value.isString()) {
        // As the platform store does: "YES"/"true"/"1" read as true.
        const QString text = value.toString().trimmed().toLower();
        // Text that is not a whole number converts to 0, so "2" reads as true while "no", "0" and
        // "1.5" read as false.
        return text == u"yes" || text == u"true" || text.toLongLong() != 0;
    }
    return value.toBool();
}

qint64 QVUserDefaults::integerForKey(const QString &key) const
{
    const QVPlistValue value = objectForKey(key);
    // Text must be a whole number: " 42 " gives 42, but "3.7" gives 0.
    if (value.isString())
        return value.toString().trimmed().toLongLong();
    return value.toInteger();
}

double QVUserDefaults::doubleForKey(const QString &key) const
{
    const QVPlistValue value = objectForKey(key);
    if (value.isString())
        return value.toString().trimmed().toDouble();
    return value.toReal();
}

float QVUserDefaults::floatForKey(const QString &key) const
{
    return static_cast<float>(doubleForKey(key));
}

QString QVUserDefaults::stringForKey(const QString &key) const
{
    return objectForKey(key).toString();
}

QVPlistArray QVUserDefaults::arrayForKey(const QString &key) const
{
    return objectForKey(key).toArray();
}

QVPlistDictionary QVUserDefaults::dictionaryForKey(const QString &key) const
{
    return objectForKey(key).toDictionary();
}

QVPlistDictionary QVUserDefaults::dictionaryRepresentation() const
{
    QVPlistDictionary all = m_registered;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

void QVUserDefaults::setObject(const QString &key, const QVPlistValue &value)
{
    if (value.isNone()) {
        removeObject(key);
        return;
    }
    auto it = m_values.constFind(key);
    // Compared with the stored value only, so setting a key to its registered default still stores
    // it. The type is checked as well, so a change of type alone is saved and announced.
    if (it != m_values.cend() && it.value() == value && it.value().type() == value.type())
        return;
    m_values.insert(key, value);
    // Marked before didChange(), so that an observer that calls synchronize() from its handler
    // gets this change written.
    m_unsavedKeys.insert(key);
    scheduleWrite();
    didChange();
}

void QVUserDefaults::removeObject(const QString &key)
{
    // A key that has only a registered default is left alone. After a stored value is removed,
    // reads fall back to that default.
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    m_unsavedKeys.insert(key);
    scheduleWrite();
    didChange();
}

void QVUserDefaults::didChange()
{
    QVNotificationCenter::defaultCenter().post(DidChangeNotification, this);
}

void QVUserDefaults::scheduleWrite()
{
    // The delay runs from the first change and is not restarted: changes at 0 s and 0.4 s share
    // the write at 1 s.
    if (m_writeTimer || m_filePath.isEmpty())
        return;
    m_writeTimer = QVClock::shared().scheduleAfter(WriteDelay, [this] {
        // Cleared first, since a non-zero id would stop every later change from scheduling a
        // write.
        m_writeTimer = 0;
        writeNow();
    });
}

bool QVUserDefaults::synchronize()
{
    if (m_writeTimer) {
        QVClock::shared().cancel(m_writeTimer);
        m_writeTimer = 0;
    }
    if (m_filePath.isEmpty())
        return true;
    // Merges the file before writing, so that keys another process changed in the meantime are not
    // overwritten with old values. This may post the change notification.
    fileChanged();
    if (m_unsavedKeys.isEmpty())
        return true;
    return writeNow();
}

bool QVUserDefaults::writeNow()
{
    if (!m_loadProblem.isEmpty() && QFile::exists(m_filePath)) {
        // The file we could not read is still there (not moved aside): never replace it silently.
        QFile file(m_filePath);
        if (!file.open(QIODevice::ReadOnly))
            return false;
    }
    const QByteArray contents = QVPlistValue(m_values).toXMLPlistData();
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so readers see the
    // old file or the new one, never a part. A failure at any step leaves the old file and
    // m_unsavedKeys as they were, so a later write includes the same changes.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        qWarning().noquote() << QStringLiteral("Cannot write the settings file %1: %2").arg(m_filePath, file.errorString());
        return false;
    }
    // Set before the watcher can report this write, so that fileChanged() sees equal bytes and
    // stops.
    m_lastFileContents = contents;
    m_unsavedKeys.clear();
    if (m_watcher && !m_watcher->files().contains(m_filePath))
        m_watcher->addPath(m_filePath);
    return true;
}
