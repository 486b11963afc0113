#pragma once

#include <QString>

// Orders version strings as people read them: numbers by value (1.10 is newer than 1.9), a
// version with more numbers newer than its prefix (1.0.1 after 1.0, while 1.0.0 is 1.0), and a version with a
// letter part after the common prefix (1.0b2, 1.0-rc1) older than the plain one (1.0).
// Answers <0 when a is older than b, 0 when they are the same, >0 when a is newer.
int QVCompareVersions(const QString &a, const QString &b);
