#pragma once

#include <QByteArray>

#include <set>

// The `_ICC_PROFILE` property of every RandR output of $DISPLAY, as the X server holds it (an
// output without one gives no entry).
std::multiset<QByteArray> outputProfiles();
// Deletes it from every output; false when the X server cannot be reached.
bool clearOutputProfiles();
