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

// The plain key of a monitor on a connector, before twins are told apart.
QString TXDisplayIdentityKey(const std::optional<TXMonitorFacts> &monitor, const QString &connectorName);
QString TXDisplayIdentityKeyFromDescription(const QString &make, const QString &model, const QString &serial,
                                            const QString &outputName);

struct TXConnectorKey
{
    QString key;            // the monitor's plain key
    QString connectorName;
};

// The identities of every connector with a monitor, switched on or off, in the order given. Twins
// (the same plain key: identical monitors without serial numbers) are told apart by connector:
// the twin on the connector first in name order ("DP-2" before "DP-10") keeps the plain key, so
// that a monitor alone has the same identity whatever else is plugged in; the others add their
// connector's name. Switching a twin off, or a server listing them in another order, changes no
// identity.
std::vector<TXDisplayIdentity> TXDisplayIdentitiesMake(const std::vector<TXConnectorKey> &connectors);

// The identity of an output that its server describes by make, model, serial number (empty where
// the server tells none) and output name, given the identities of those listed before it, for a
// server that tells of one output at a time. Twins get the later one's output name added.
TXDisplayIdentity TXDisplayIdentityMakeFromDescription(const QString &make, const QString &model, const QString &serial,
                                                       const QString &outputName,
                                                       const std::vector<TXDisplayID> &earlierIDs);
