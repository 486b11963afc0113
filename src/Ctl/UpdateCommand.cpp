#include "Ctl/CtlCommand.h"

#include "Foundation/QVBundleInfo.h"
#include "Foundation/QVUserDefaults.h"
#include "Updates/QVUpdateChecker.h"

#include <nlohmann/json.hpp>

#include <QUrl>

#include <cmath>
#include <memory>
#include <string>

namespace {

nlohmann::ordered_json urlOrNull(const QUrl &url)
{
    return url.isEmpty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(url.toString().toStdString());
}

struct UpdateOptions
{
    std::string feed;
    double timeout = QVUpdateChecker::kDefaultTimeoutMs / 1000.0;
};

const CtlCommandRegistration registration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    CLI::App *update = app.add_subcommand("update", "Update feed");
    update->require_subcommand(1);
    CLI::App *check = update->add_subcommand(
        "check", "Check the update feed for a newer version and print what it found as JSON; nothing is downloaded");
    auto options = std::make_shared<UpdateOptions>();
    check->add_option("--feed", options->feed,
                      "Feed address (https only); default: the feed in the settings, else the standard feed");
    check->add_option("--timeout", options->timeout, "Seconds to wait for the update server (default 30)")
        ->check(CLI::Range(0.1, 600.0));
    run = [options, check] {
        if (!check->parsed())
            return static_cast<int>(CtlExitUsage);
        QString feed = QString::fromStdString(options->feed);
        if (feed.isEmpty())
            feed = QVUserDefaults::standardUserDefaults().stringForKey(QVBundleInfo::FeedURLKey);
        if (feed.isEmpty())
            feed = QVBundleInfo::string(QVBundleInfo::FeedURLKey);
        const QString current = QVBundleInfo::string(QVBundleInfo::ShortVersionKey);
        const QVUpdateCheckResult result =
            QVUpdateChecker::checkNow(QUrl(feed), current, QVBundleInfo::string(QVBundleInfo::VersionKey),
                                      static_cast<int>(std::lround(options->timeout * 1000)));
        if (!result.ok) {
            ctlError("update check failed: " + result.error.toStdString());
            return static_cast<int>(CtlExitFailure);
        }
        nlohmann::ordered_json output{
            {"current", current.toStdString()},
            {"latest", result.latest->displayVersion().toStdString()},
            {"newer", result.newer},
            {"notesURL", urlOrNull(result.latest->notesURL)},
            {"downloadURL", urlOrNull(result.latest->downloadURL)},
        };
        return ctlWriteOutput(output.dump(2) + "\n", "the result");
    };
    return update;
}}};
} // namespace
