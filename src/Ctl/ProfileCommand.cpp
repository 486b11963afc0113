#include "Ctl/CtlCommand.h"

#include "ScreenGamma/QVColorProfile.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// A float as JSON prints it in the fewest digits that read back as the same float.
nlohmann::json jsonNumber(float value)
{
    if (!std::isfinite(value))
        return nullptr;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    *result.ptr = '\0';
    const double shortest = std::strtod(buffer, nullptr);
    // Readers go through double; keep the exact value where the short form would round off.
    return static_cast<float>(shortest) == value ? shortest : static_cast<double>(value);
}

nlohmann::json jsonTable(const QVGammaTable &table)
{
    nlohmann::json json = nlohmann::json::object();
    json["sampleCount"] = table.sampleCount;
    const char *names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        nlohmann::json values = nlohmann::json::array();
        for (std::uint32_t i = 0; i < table.sampleCount; ++i)
            values.push_back(jsonNumber(table.channel(c)[i]));
        json[names[c]] = std::move(values);
    }
    return json;
}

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
        nlohmann::json json = nlohmann::json::object();
        json["name"] = profile->hasTag(QVTagSignature("desc")) ? nlohmann::json(name.toStdString()) : nullptr;
        json["baseTable"] = jsonTable(baseTable);
        json["baseProfileURL"] = baseURL ? nlohmann::json(baseURL->toString(QUrl::FullyEncoded).toStdString())
                                         : nlohmann::json(nullptr);
        json["vcgt"] = vcgt ? jsonTable(*vcgt) : nlohmann::json(nullptr);
        std::cout << json.dump(2) << std::endl;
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
