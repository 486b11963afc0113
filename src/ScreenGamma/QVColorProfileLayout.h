#pragma once

#include <QByteArray>
#include <QString>

// Whether the bytes are laid out as an ICC profile: header, the size the header gives against
// the bytes there are, the tag table, and every tag inside the profile after that table. lcms2
// reads tags lazily and quietly takes a profile that was cut short, so that a damaged file would
// read as one without tags (an identity table); every reader asks this first. *error says what
// is wrong, for people.
bool QVColorProfileCheckLayout(const QByteArray &data, QString *error = nullptr);
