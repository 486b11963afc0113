#pragma once

#include "Displays/TXDisplayServer.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

// How a back end names a display so that it keeps its ID and UUID across restarts, layout changes
// and back ends: the monitor's manufacturer, product code and serial number give the key
// "edid:MMM:PPPP:SSSSSSSS"; a monitor that says nothing about itself falls back to its connector's
// name, "output:NAME". Servers that describe a monitor only in words (Wayland's make and model)
// key it "described:MAKE:MODEL:SERIAL" where they tell a serial number, else
// "described:MAKE:MODEL:NAME" with the output's name. The ID is the key hashed with 32-bit FNV-1a (0 becomes 1), the UUID the
// name-based (version 5) UUID of the same key.

// What the EDID says about a monitor.
struct TXMonitorFacts
{
    QString manufacturer;         // the three-letter PNP ID, e.g. "DEL"
    std::uint16_t productCode = 0;
    std::uint32_t serialNumber = 0;
    QString monitorName;          // from the display-name descriptor; empty without one
};

// None when the bytes are not an EDID base block.
std::optional<TXMonitorFacts> TXMonitorFactsFromEdid(const QByteArray &edid);

struct TXDisplayIdentity
{
    QString key;
    TXDisplayID id = 0;
    QUuid uuid;
};

// The identity of a connector, given the identities of the displays listed before it: twins (the
// same monitor facts without serial numbers) are told apart by adding the connector's name to the
// later one's key.
TXDisplayIdentity TXDisplayIdentityMake(const std::optional<TXMonitorFacts> &monitor, const QString &connectorName,
                                        const std::vector<TXDisplayID> &earlierIDs);

// The identity of an output that its server describes by make, model, serial number (empty where
// the server tells none) and output name. Twins are told apart as above.
TXDisplayIdentity TXDisplayIdentityMakeFromDescription(const QString &make, const QString &model, const QString &serial,
                                                       const QString &outputName,
                                                       const std::vector<TXDisplayID> &earlierIDs);
