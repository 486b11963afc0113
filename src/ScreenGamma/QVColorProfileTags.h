#pragma once

// The tags we read and write: "vcgt" (tables and formulas), the description, and our own base
// table ("TX^b") and base profile URL ("TX^u").

#include "Effects/QVGammaTable.h"
#include "ScreenGamma/QVColorProfile.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The description ("desc"), which holds the profile's name.
constexpr std::uint32_t QVDescriptionTag = QVTagSignature("desc");

// The display's base table: from "TX^b" when present (a malformed one gives sampleCount 0), else
// from "vcgt" as a table or a formula; a profile without "vcgt" gives the identity ramp.
QVGammaTable QVColorProfileGetBaseGammaTable(const QVColorProfile &profile);
// The table the profile's "vcgt" makes a display use (as above, without "TX^b"); none when the
// profile has no "vcgt".
std::optional<QVGammaTable> QVColorProfileGetGammaTable(const QVColorProfile &profile);
// The profile the display had before ours: from "TX^u", else the profile's own file.
std::optional<QUrl> QVColorProfileGetBaseProfileURL(const QVColorProfile &profile);

void QVColorProfileSetName(QVColorProfile *profile, const char *name);
void QVColorProfileSetNameString(QVColorProfile *profile, const QString &name);
void QVColorProfileSetGammaTable(QVColorProfile *profile, const QVGammaTable &table);
void QVColorProfileSetBaseGammaTable(QVColorProfile *profile, const QVGammaTable &table);
void QVColorProfileSetBaseProfileURL(QVColorProfile *profile, const std::optional<QUrl> &url);

// The text of a textDescriptionType tag ("desc" type), Unicode first: lcms2 reads only its ASCII part.
QString QVColorProfileTextDescription(const QByteArray &tag);
