#include "Updates/QVUpdateChecker.h"

#include "Foundation/QVBundleInfo.h"

#include "Updates/QVFeedAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace {

constexpr const char *kFetchProgramName = "tenebrix-update-fetch";
// What the fetch program puts before the reason it failed.
constexpr QByteArrayView kFetchPrefix = "tenebrix-update-fetch: ";
// The fetch program keeps the time itself; this is for one that hangs on its way out.
constexpr int kFetchGraceMs = 3000;
// Enough for any reason the fetch program gives; the rest of a noisy program is dropped.
constexpr qsizetype kMaxErrorBytes = 16 * 1024;

} // namespace

QVUpdateChecker::QVUpdateChecker(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!m_process)
            return;
        stopProcess();
        fail(QStringLiteral("the update server did not answer within %1 seconds").arg(m_timeoutMs / 1000.0));
    });
}

QVUpdateChecker::~QVUpdateChecker()
{
    stopProcess();
}

bool QVUpdateChecker::isUsableFeedURL(const QUrl &url, QString *error)
{
    return QVIsUsableFeedURL(url, error);
}

QString QVUpdateChecker::defaultFetchProgram()
{
    const QString name = QLatin1String(kFetchProgramName);
    QStringList candidates;
    const QString buildDir = QStringLiteral(TENEBRIX_BUILD_DIR);
    bool insideBuild = true;
    if (QCoreApplication::instance()) {
        const QString dir = QVBundleInfo::programFolder();
        candidates << dir + QStringLiteral("/" TENEBRIX_LIBEXEC_FROM_BIN "/") + name << dir + QLatin1Char('/') + name;
        insideBuild = dir == buildDir || dir.startsWith(buildDir + QLatin1Char('/'));
    }
    // Only programs run from the build itself (tests) may fall back to its bin folder: an installed
    // program must never start whatever lies at a path left over from where it was built.
    if (insideBuild)
        candidates << buildDir + QStringLiteral("/bin/") + name;
    for (const QString &candidate : candidates) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable())
            return QDir::cleanPath(file.absoluteFilePath());
    }
    // Named in the message of the failed start: where an installed program looks first.
    return QDir::cleanPath(QFileInfo(candidates.first()).absoluteFilePath());
}

void QVUpdateChecker::check(const QUrl &feed, const QString &shortVersion, const QString &bundleVersion)
{
    cancel();
    m_shortVersion = shortVersion;
    m_bundleVersion = bundleVersion;
    m_body.clear();
    m_errors.clear();
    QString error;
    if (!isUsableFeedURL(feed, &error)) {
        // Answered from the event loop like every other outcome, unless cancelled or overtaken
        // by another check before then.
        QTimer::singleShot(0, this, [this, error, check = m_checkNumber] {
            if (check == m_checkNumber)
                fail(error);
        });
        return;
    }
    const QString program = m_fetchProgram.isEmpty() ? defaultFetchProgram() : m_fetchProgram;
    m_process = new QProcess(this);
    m_process->setProgram(program);
    // Handed over as arguments, never through a shell.
    m_process->setArguments({QStringLiteral("--timeout"), QString::number(m_timeoutMs), QStringLiteral("--max-size"),
                             QString::number(m_maxBodySize), QStringLiteral("--user-agent"),
                             QStringLiteral("Tenebrix Pro/%1").arg(m_shortVersion),
                             QString::fromUtf8(feed.toEncoded())});
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, &QVUpdateChecker::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &QVUpdateChecker::readErrors);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError processError) {
        // A program that did start ends in finished(), whatever else went wrong.
        if (processError != QProcess::FailedToStart || !m_process)
            return;
        const QString reason = m_process->errorString();
        const QString program = m_process->program();
        stopProcess();
        fail(QStringLiteral("the program that fetches the update feed, %1, could not be started: %2").arg(program, reason));
    });
    connect(m_process, &QProcess::finished, this, &QVUpdateChecker::processFinished);
    m_timer->start(m_timeoutMs + kFetchGraceMs);
    m_process->start();
}

void QVUpdateChecker::readOutput()
{
    if (!m_process)
        return;
    // Bounded whatever the fetch program sends.
    m_body += m_process->read(m_maxBodySize + 1 - m_body.size());
    if (m_body.size() > m_maxBodySize) {
        stopProcess();
        fail(QStringLiteral("the update feed is larger than %1 bytes").arg(m_maxBodySize));
    }
}

void QVUpdateChecker::readErrors()
{
    if (!m_process)
        return;
    m_errors += m_process->readAllStandardError();
    if (m_errors.size() > kMaxErrorBytes)
        m_errors = m_errors.right(kMaxErrorBytes);
}

// The fetch program's own reason, else what it left on standard error, else how it ended.
QString QVUpdateChecker::fetchError() const
{
    const QList<QByteArray> lines = m_errors.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(kFetchPrefix))
            return QString::fromLocal8Bit(line->mid(kFetchPrefix.size()).trimmed());
    }
    const QString program = m_process->program();
    if (m_process->exitStatus() == QProcess::CrashExit)
        return QStringLiteral("the program that fetches the update feed, %1, crashed").arg(program);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->trimmed().isEmpty())
            return QStringLiteral("the program that fetches the update feed, %1, failed: %2")
                .arg(program, QString::fromLocal8Bit(line->trimmed()));
    }
    return QStringLiteral("the program that fetches the update feed, %1, ended with status %2 and gave no reason")
        .arg(program)
        .arg(m_process->exitCode());
}

void QVUpdateChecker::processFinished()
{
    if (!m_process)
        return;
    m_timer->stop();
    readOutput();
    if (!m_process)
        return;
    readErrors();
    if (m_process->exitStatus() != QProcess::NormalExit || m_process->exitCode() != 0) {
        const QString error = fetchError();
        stopProcess();
        fail(error);
        return;
    }
    stopProcess();
    QString error;
    const std::optional<QList<QVUpdateItem>> items = QVUpdateFeed::parse(m_body, &error);
    if (!items) {
        fail(error);
        return;
    }
    QVUpdateCheckResult result;
    result.ok = true;
    result.latest = QVUpdateFeed::newest(*items);
    result.newer = result.latest && QVUpdateFeed::isNewer(*result.latest, m_shortVersion, m_bundleVersion);
    finish(std::move(result));
}

void QVUpdateChecker::stopProcess()
{
    QProcess *process = m_process;
    if (!process)
        return;
    m_process = nullptr;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(kFetchGraceMs);
    }
    // Later: this may run inside one of the process's own signals.
    process->deleteLater();
}

void QVUpdateChecker::cancel()
{
    ++m_checkNumber;
    m_timer->stop();
    stopProcess();
}

void QVUpdateChecker::fail(const QString &error)
{
    QVUpdateCheckResult result;
    result.error = error;
    finish(std::move(result));
}

void QVUpdateChecker::finish(QVUpdateCheckResult result)
{
    m_body.clear();
    m_errors.clear();
    emit finished(result);
}

QVUpdateCheckResult QVUpdateChecker::checkNow(const QUrl &feed, const QString &shortVersion,
                                              const QString &bundleVersion, int timeoutMs)
{
    QVUpdateChecker checker;
    checker.setTimeout(timeoutMs);
    QVUpdateCheckResult result;
    bool done = false;
    QEventLoop loop;
    connect(&checker, &QVUpdateChecker::finished, &loop, [&](const QVUpdateCheckResult &r) {
        result = r;
        done = true;
        loop.quit();
    });
    checker.check(feed, shortVersion, bundleVersion);
    // A program that cannot be started may be told of before the loop runs.
    if (!done)
        loop.exec();
    return result;
}
