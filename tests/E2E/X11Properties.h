#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace e2e {

// The exact bytes of an 8-bit X property on a RandR output ("DUMMY0") or, for an empty output
// name, on the root window of the first screen; none when it is not set or cannot be read.
std::optional<QByteArray> xProperty(const QString &output, const QString &property,
                                    const QProcessEnvironment &environment);
// Sets it (type CARDINAL, format 8), or deletes it for none, as another program would.
bool setXProperty(const QString &output, const QString &property, const std::optional<QByteArray> &bytes,
                  const QProcessEnvironment &environment);

} // namespace e2e
