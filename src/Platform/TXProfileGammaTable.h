#pragma once

#include "Effects/QVGammaTable.h"

#include <QByteArray>

#include <optional>

// The table an ICC display profile asks the display to use: its "vcgt" calibration curves sampled
// at sampleCount points, or the identity when the profile has none. For a profile of ours, whose
// "vcgt" is the effect, the display's own base table that it keeps ("TX^b", at its own length; the
// identity when that is unreadable). False when the data is not a whole profile lcms2 can open
// (the table is then left alone).
bool TXGammaTableFromProfileData(const QByteArray &iccData, QVGammaTable *table,
                                 std::uint32_t sampleCount = QVGammaTable::MaxSamples);

// The table that gives a display back its own appearance: the one its own profile asks for; the
// identity without a profile, or with one that cannot be read.
QVGammaTable TXGammaTableFromOwnProfile(const std::optional<QByteArray> &iccData);
