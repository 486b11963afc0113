/*
 * Runs one update check and prints the answer as JSON. runCheck settles the feed address, asks
 * QVUpdateChecker with the running version, and writes either an error or an object describing the
 * latest release.
 */
#include "Ctl/CtlCommand.h"

#include "Foundation/QVBundleInfo.h"
#include "Foundation/QVUserDefaults.h"
#include "Updates/QVUpdateChecker.h"

#include <nlohmann/json.hpp>

#include <QUrl>

#include <cmath>
#include <string>

namespace {

nlohmann::ordered_json urlOrNull(const QUrl &url)
{
    return url.isEmpty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(url.toString().toStdString());
}

// The same default is kept in seconds here and in milliseconds there; changing one alone stops the
// build.
static_assert(CtlArguments::DefaultUpdateTimeoutSeconds * 1000 == QVUpdateChecker::kDefaultTimeoutMs);

int runCheck(const CtlArguments::Update &options)
{
    QString feed = QString::fromStdString(options.feed);
    // The first feed found wins: the command-line option, then the user's setting, then the
    // bundle's own.
    if (feed.isEmpty())
        feed = QVUserDefaults::standardUserDefaults().stringForKey(QVBundleInfo::FeedURLKey);
    if (feed.isEmpty())
        feed = QVBundleInfo::string(QVBundleInfo::FeedURLKey);
    const QString current = QVBundleInfo::string(QVBundleInfo::ShortVersionKey);
    // Seconds become whole milliseconds, so 2.5 is passed as 2500.
    const QVUpdateCheckResult result =
        QVUpdateChecker::checkNow(QUrl(feed), current, QVBundleInfo::string(QVBundleInfo::VersionKey),
                                  static_cast<int>(std::lround(options.timeout * 1000)));
    if (!result.ok) {
        ctlError("update check failed: " + result.error.toStdString());
        return static_cast<int>(CtlExitFailure);
    }
    // Built only after the ok check, as latest is dereferenced here. An answer with newer false is
    // still written as a result.
    nlohmann::ordered_json output{
        {"current", current.toStdString()},
        {"latest", result.latest->displayVersion().toStdString()},
        {"newer", result.newer},
        {"notesURL", urlOrNull(result.latest->notesURL)},
        {"downloadURL", urlOrNull(result.latest->downloadURL)},
    };
    return ctlWriteOutput(output.dump(2) + "\n", "the result");
}

const CtlCommandRegistration updateRegistration{
    {"update", [](const CtlArguments &arguments) { return runCheck(arguments.update); }}};

} // namespace
