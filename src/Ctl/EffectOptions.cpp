/*
 * Builds an effect group from command line options, optionally on top of an effect document, and
 * writes floats and gamma tables as JSON. Failures are answered as an empty result with the text
 * in *error, so callers must pass a valid pointer; ctlMakeEffectGroup hands its own on to the
 * document reader.
 */
#include "Ctl/EffectOptions.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>

namespace {
// An effect document is a few hundred bytes; anything this large is not one.
constexpr qint64 kMaxDocumentSize = 16 * 1024 * 1024;
} // namespace

std::optional<QVPlistDictionary> EffectOptionsReadDocument(const QString &path, std::string *error)
{
    const std::string shown = path.toStdString();
    QFile file(path);
    // Tested before opening, so that a folder gets its own message.
    if (QFileInfo(path).isDir()) {
        *error = "cannot read effect document '" + shown + "': it is a folder";
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot read effect document '" + shown + "': " + file.errorString().toStdString();
        return std::nullopt;
    }
    // Turns away a large file before any of it is read.
    if (file.size() > kMaxDocumentSize) {
        *error = "'" + shown + "' is not an effect document: it is too large";
        return std::nullopt;
    }
    // The size above can be wrong for a pipe or a file that is still growing, so the read is
    // bounded too. It asks for 16777217 bytes, one over the limit; getting them all proves the
    // file too large.
    const QByteArray data = file.read(kMaxDocumentSize + 1);
    if (data.size() > kMaxDocumentSize) {
        *error = "'" + shown + "' is not an effect document: it is too large";
        return std::nullopt;
    }
    QString problem;
    const std::optional<QVPlistValue> value = QVPlistValue::fromPlistData(data, &problem);
    if (!value) {
        *error = "'" + shown + "' is not an effect document: not a property list"
            + (problem.isEmpty() ? std::string() : " (" + problem.toStdString() + ")");
        return std::nullopt;
    }
    if (!value->isDictionary()) {
        *error = "'" + shown + "' is not an effect document: its root is not a dictionary";
        return std::nullopt;
    }
    return value->toDictionary();
}

std::shared_ptr<TXEffectGroup> ctlMakeEffectGroup(const EffectOptions &options, std::string *error)
{
    std::shared_ptr<TXEffectGroup> group;
    if (options.effectFile) {
        const auto document = EffectOptionsReadDocument(QString::fromStdString(*options.effectFile), error);
        if (!document)
            return nullptr;
        group = std::make_shared<TXEffectGroup>(*document, true);
    } else {
        group = std::make_shared<TXEffectGroup>();
    }
    // Options are applied after the document and so override it. A switch can only turn its effect
    // on: leaving it out keeps what the document says.
    if (options.invert)
        group->invertEffect()->setSelected(true);
    if (options.overexposure)
        group->overexposureEffect()->setSelected(true);
    // Tests whether a level was given, not its value, so 0 is set as well.
    if (options.dim)
        group->dimEffect()->setLevel(*options.dim);
    if (options.tintHue)
        group->colorFilterEffect()->setHue(*options.tintHue);
    if (options.tintVividness)
        group->colorFilterEffect()->setVividness(*options.tintVividness);
    if (options.hdtv)
        group->hdtvLuminanceEffect()->setSelected(true);
    return group;
}

std::string CtlJSONNumber(float value)
{
    if (!std::isfinite(value))
        return "null";
    // Room enough for any float in its shortest form, so the result's error code is not looked at.
    // to_chars ignores the locale, which keeps the decimal point a point.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string CtlGammaTableJSON(const QVGammaTable &table)
{
    // Keeps the loops inside the arrays if the count exceeds their capacity; "sampleCount" still
    // gives the table's own count.
    const std::uint32_t n = std::min(table.sampleCount, QVGammaTable::MaxSamples);
    std::string json = "{\"sampleCount\":" + std::to_string(table.sampleCount);
    // Must stay in the order of the channel indexes. Two entries 0 and 1 in the first give
    // "red":[0,1].
    const char *names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        json += ",\"";
        json += names[c];
        json += "\":[";
        const float *entries = table.channel(c);
        for (std::uint32_t i = 0; i < n; ++i) {
            if (i)
                json += ',';
            json += CtlJSONNumber(entries[i]);
        }
        json += ']';
    }
    json += '}';
    return json;
}
