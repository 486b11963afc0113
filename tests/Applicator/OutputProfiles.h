#pragma once

#include <QByteArray>

#include <optional>
#include <set>

// The `_ICC_PROFILE` property of every RandR output of $DISPLAY, as the X server holds it (an
// output without one gives no entry).
std::multiset<QByteArray> outputProfiles();
// Deletes it from every output; false when the X server cannot be reached.
bool clearOutputProfiles();
// The root window's property of that name ("_ICC_PROFILE", "_ICC_PROFILE_1", ...); none when unset.
std::optional<QByteArray> rootProfile(const char *atomName);
