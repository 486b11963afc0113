#pragma once

#include "Foundation/QVPlistValue.h"

#include <QString>

#include <optional>

// Effect documents: one effect's settings dictionary as a property list (written as XML, read in
// any property-list format). What a document holds is foreign input; the library bounds its values
// when it builds the effect.
namespace TXEffectDocument {

inline constexpr const char *Extension = "tenebrixeffect";
inline constexpr const char *MimeType = "application/x-tenebrix-effect";
// Larger files are refused unread: an effect's dictionary is a few kilobytes.
inline constexpr qint64 MaxSize = 1024 * 1024;

// The dictionary, or none with a message for people ("... is not an effect document: ...").
std::optional<QVPlistDictionary> readFromData(const QByteArray &data, QString *error);
std::optional<QVPlistDictionary> readFromFile(const QString &path, QString *error);
// Atomic: the file is whole or untouched. False with a message on failure.
bool writeToFile(const QString &path, const QVPlistDictionary &dictionary, QString *error);

} // namespace TXEffectDocument
