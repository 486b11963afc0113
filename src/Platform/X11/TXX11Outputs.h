#pragma once

#include "Displays/TXDisplayServer.h"
#include "Platform/TXDisplayIdentity.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct _XDisplay;

// One RandR output as the X11 back end keeps it. X resource IDs are held as the unsigned longs
// Xlib's XIDs are, so that this header brings in no Xlib macros.
struct TXX11Output
{
    TXDisplayID id = 0;
    QString key;
    QUuid uuid;
    QString name;
    QString monitorName;
    std::optional<TXMonitorFacts> monitor;
    unsigned long output = 0;
    unsigned long crtc = 0;
    unsigned long root = 0;
    int indexOnScreen = 0;
    std::uint32_t gammaSize = 0;
    unsigned long mode = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned short rotation = 0;
};

// Every output of every screen that is connected or drives a CRTC, screens in order and outputs
// in the server's order, with its monitor's EDID facts; no identities yet.
struct TXX11OutputScan
{
    std::vector<TXX11Output> outputs;
    std::vector<bool> driven;  // per output: whether it drives a CRTC (is switched on)
    bool complete = true;      // false when a screen's resources could not be read
};
// Stops early, with what it has, once `usable` says the connection is gone.
TXX11OutputScan TXX11ScanOutputs(_XDisplay *display, const std::function<bool()> &usable);
