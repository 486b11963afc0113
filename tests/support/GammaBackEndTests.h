#pragma once

// What the tests of the Wayland and GNOME back ends share: warnings kept for the tests that look
// for the back end's messages, and a table whose ramps can be checked without the code that made
// them.

#include "Effects/QVGammaTable.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>

inline QStringList g_warnings;
inline QtMessageHandler g_previousHandler = nullptr;

inline void keepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Each channel its own straight line: red rises, green rises to half, blue falls.
inline QVGammaTable lines(std::uint32_t count)
{
    QVGammaTable table;
    table.sampleCount = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(count - 1);
        table.channel(0)[i] = x;
        table.channel(1)[i] = 0.5f * x;
        table.channel(2)[i] = 1.0f - x;
    }
    return table;
}

// The value of lines()' channel at x (0...1).
inline double lineValue(int channel, double x)
{
    return channel == 0 ? x : channel == 1 ? 0.5 * x : 1.0 - x;
}
