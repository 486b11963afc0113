#include "Ctl/CtlCommand.h"
#include "Ctl/EffectOptions.h"

#include "ScreenGamma/QVColorProfile.h"

#include <QFileInfo>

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
    const QVGammaTable baseTable = QVColorProfileGetBaseGammaTable(*profile);
    const std::optional<QVGammaTable> vcgt = QVColorProfileGetGammaTable(*profile);

    if (format == "json") {
        const nlohmann::json nameJSON =
            profile->hasTag(QVTagSignature("desc")) ? nlohmann::json(name.toStdString()) : nlohmann::json(nullptr);
        const nlohmann::json urlJSON = baseURL
            ? nlohmann::json(baseURL->toString(QUrl::FullyEncoded).toStdString())
            : nlohmann::json(nullptr);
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

struct ProfileOptions
{
    std::string showFile;
    std::string format = "text";
};

const CtlCommandRegistration registration{CtlCommand{[](CLI::App &app, std::function<int()> &run) {
    static ProfileOptions options;
    CLI::App *profile = app.add_subcommand("profile", "Read and write the ICC display profiles that carry an effect");
    profile->require_subcommand(1);

    CLI::App *show = profile->add_subcommand("show", "Show the name, base table, base profile and vcgt of a profile");
    show->add_option("FILE", options.showFile, "ICC profile file")->required();
    show->add_option("--format", options.format, "Output format")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();

    run = [show] {
        if (show->parsed())
            return showProfile(options.showFile, options.format);
        return static_cast<int>(CtlExitUsage);
    };
    return profile;
}}};

} // namespace
