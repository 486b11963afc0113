#pragma once

#include "Foundation/QVPlistValue.h"

#include <QString>

#include <optional>

class TXEffectGroup;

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
// What a document of the effect holds: its dictionary with every setting written out, those never
// set with the value the effect reads for them, so that the document gives back the same effect
// whatever defaults the reader has. Unknown keys stay as they are.
QVPlistDictionary dictionaryForEffect(const TXEffectGroup &group);
// Atomic: the file is whole or untouched. False with a message on failure.
bool writeToFile(const QString &path, const QVPlistDictionary &dictionary, QString *error);

} // namespace TXEffectDocument
