#pragma once

#include "Effects/QVGammaTable.h"
#include "Effects/TXEffectGroup.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>

// The effect options shared by the commands that compute a table:
//   [--effect FILE] [--invert] [--overexposure] [--dim LEVEL] [--tint-hue DEGREES]
//   [--tint-vividness V] [--hdtv]
// The group starts from the effect document when one is given (imported, with a new identity);
// each option then goes through the transforms' own setters, so limits and flags are the app's.
struct EffectOptions
{
    std::optional<std::string> effectFile;
    bool invert = false;
    bool overexposure = false;
    bool hdtv = false;
    std::optional<float> dim;
    std::optional<float> tintHue;
    std::optional<float> tintVividness;

    void addTo(CLI::App *command);

    // The group, or nullptr with `error` set when the document cannot be used.
    std::shared_ptr<TXEffectGroup> makeGroup(std::string *error) const;
};

// Refuses what does not read as a finite number ("nan", "inf", "1e999", "2x"); range checks
// alone let NaN through.
extern const CLI::Validator CtlFiniteNumber;

// Reads an effect document (XML or binary property list with a dictionary root).
std::optional<QVPlistDictionary> EffectOptionsReadDocument(const QString &path, std::string *error);

// The shortest text that reads back as the same float ("0.1", "1e-05"); "null" for NaN and infinities,
// which JSON cannot carry.
std::string CtlJSONNumber(float value);

// {"sampleCount":n,"red":[...],"green":[...],"blue":[...]} over the table's valid entries.
std::string CtlGammaTableJSON(const QVGammaTable &table);
