/*
 * Shows what a colour profile file holds, or writes the profile that an effect would give a
 * display. Showing reads a file and needs no display server. Exporting builds the effect group
 * from the options, copies the display's current profile, replaces its name, base data and "vcgt"
 * table, and writes the copy to a file; the display itself is not given the new profile.
 */
#include "Ctl/CtlCommand.h"
#include "Ctl/CtlDisplays.h"
#include "Ctl/EffectOptions.h"

#include "Displays/TXDisplayServer.h"
#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileFiles.h"
#include "ScreenGamma/QVColorProfileTags.h"

#include <QFileInfo>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

std::string textNumber(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6f", double(value));
    return buffer;
}

// No table and a table with no entries are told apart: the first prints "none", the second "0
// entries" without the column heading.
void printTextTable(const char *title, const std::optional<QVGammaTable> &table)
{
    if (!table) {
        std::cout << title << ": none\n";
        return;
    }
    std::cout << title << ": " << table->sampleCount << " entries\n";
    if (table->sampleCount == 0)
        return;
    std::cout << "  index  red       green     blue\n";
    for (std::uint32_t i = 0; i < table->sampleCount; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "  %5u  %s  %s  %s\n", i, textNumber(table->redTable[i]).c_str(),
                      textNumber(table->greenTable[i]).c_str(), textNumber(table->blueTable[i]).c_str());
        std::cout << line;
    }
}

int showProfile(const std::string &file, const std::string &format)
{
    const QString path = QString::fromStdString(file);
    QString error;
    const std::unique_ptr<QVColorProfile> profile = QVColorProfile::createWithContentsOfFile(path, &error);
    if (!profile) {
        ctlError(file + " is not a readable ICC profile: " + error.toStdString());
        return CtlExitFailure;
    }
    const QString name = profile->description();
    const std::optional<QUrl> baseURL = QVColorProfileGetBaseProfileURL(*profile);
    // The base table is a plain value and so is always printed, if need be with 0 entries; the
    // "vcgt" table is optional.
    const QVGammaTable baseTable = QVColorProfileGetBaseGammaTable(*profile);
    const std::optional<QVGammaTable> vcgt = QVColorProfileGetGammaTable(*profile);

    if (format == "json") {
        // A profile without the "desc" tag gives null, one with an empty description gives "". The
        // text form shows "(none)" for both.
        const nlohmann::json nameJSON =
            profile->hasTag(QVTagSignature("desc")) ? nlohmann::json(name.toStdString()) : nlohmann::json(nullptr);
        const nlohmann::json urlJSON = baseURL
            ? nlohmann::json(baseURL->toString(QUrl::FullyEncoded).toStdString())
            : nlohmann::json(nullptr);
        // Put together by hand, because CtlGammaTableJSON returns finished text. The name and the
        // URL go through dump(), which adds the quotes and escapes.
        std::cout << "{\"name\":" << nameJSON.dump() << ",\"baseTable\":" << CtlGammaTableJSON(baseTable)
                  << ",\"baseProfileURL\":" << urlJSON.dump()
                  << ",\"vcgt\":" << (vcgt ? CtlGammaTableJSON(*vcgt) : std::string("null")) << "}" << std::endl;
        return CtlExitOK;
    }
    std::cout << "Name: " << (name.isEmpty() ? std::string("(none)") : name.toStdString()) << "\n";
    std::cout << "Base profile: " << (baseURL ? baseURL->toString().toStdString() : std::string("none")) << "\n";
    printTextTable("Base table", baseTable);
    printTextTable("vcgt", vcgt);
    std::cout.flush();
    return CtlExitOK;
}

// The profile the screen controller writes for the display once the effect is shown: the
// display's profile with our name, its base table and location, and the effect's table in "vcgt".
int exportProfile(const CtlArguments::Profile &options)
{
    const std::optional<TXDisplayID> chosen = ctlParseDisplayID(options.display);
    if (!chosen) {
        ctlError("not a display ID: " + options.display);
        return CtlExitUsage;
    }
    const TXDisplayID display = *chosen;
    std::string error;
    // The options are checked before the display server is asked for, so a bad effect document is
    // reported without it.
    const std::shared_ptr<TXEffectGroup> group = ctlMakeEffectGroup(options.effect, &error);
    if (!group) {
        ctlError(error);
        return CtlExitFailure;
    }
    TXDisplayServer &server = ctlDisplayServer();
    const std::unique_ptr<QVColorProfile> current = QVColorProfile::createWithDisplayID(&server, display);
    if (!current) {
        ctlError("display " + options.display + " is not online (see 'tenebrixctl displays')");
        return CtlExitFailure;
    }
    // The effect is applied to the base table, not to the "vcgt" table that the profile has now,
    // so that an effect already in there is not applied a second time.
    const QVGammaTable base = QVColorProfileGetBaseGammaTable(*current);
    if (base.sampleCount == 0) {
        ctlError("the profile of display " + options.display
                 + " holds a damaged base table; Tenebrix Pro writes no profile for it");
        return CtlExitFailure;
    }
    // The changes go to a copy; `current` stays as it was read and supplies the base URL below.
    const std::unique_ptr<QVColorProfile> profile = current->createMutableCopy();
    if (!profile) {
        ctlError("the profile of display " + options.display + " cannot be copied");
        return CtlExitFailure;
    }
    QVColorProfileSetName(profile.get(), "Tenebrix Pro");
    QVColorProfileSetBaseProfileURL(profile.get(), QVColorProfileGetBaseProfileURL(*current));
    QVColorProfileSetBaseGammaTable(profile.get(), base);

    // An effect whose screens leave this display out shows the base table there.
    QVGammaTable table = base;
    // An empty list of screens means all displays. With screens 1 and 2, an export for display 3
    // leaves `table` equal to `base`.
    const std::vector<std::uint32_t> screens = group->affectedScreenIDs();
    if (screens.empty() || std::find(screens.begin(), screens.end(), display) != screens.end())
        group->applyEffectOnGammaCurve(&table);
    // Clamped after the effect and before the table is stored, so that what the effect computed
    // cannot reach the file out of range.
    QVGammaTableClamp(&table);
    QVColorProfileSetGammaTable(profile.get(), table);

    // A file URL needs an absolute path; a relative one would give a relative URL.
    const QString path = QFileInfo(QString::fromStdString(options.output)).absoluteFilePath();
    QString writeError;
    if (!QVColorProfileWriteToURL(*profile, QUrl::fromLocalFile(path), &writeError)) {
        ctlError("cannot write " + options.output + ": " + writeError.toStdString());
        return CtlExitFailure;
    }
    return CtlExitOK;
}

const CtlCommandRegistration profileRegistration{{"profile", [](const CtlArguments &arguments) {
    if (arguments.command.at(1) == "show")
        return showProfile(arguments.profile.showFile, arguments.profile.format);
    return exportProfile(arguments.profile);
}}};

} // namespace
