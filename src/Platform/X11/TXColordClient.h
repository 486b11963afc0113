#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads display profiles from colord (org.freedesktop.ColorManager on the system bus). Most test
// sessions and many desktops have no colord: every question then fails at once, and calls that
// reach colord give up after a short timeout rather than hold up the main thread.
class TXColordClient
{
public:
    // Whether colord runs now.
    bool isRunning();
    // The file contents of the default profile of the colord device for the RandR output; none
    // when colord, the device, a profile or the file is missing.
    std::optional<QByteArray> defaultProfileData(const QString &outputName);

private:
    bool m_checked = false;
    bool m_busConnected = false;
};
