#pragma once

#include "Displays/TXDisplayServer.h"

#include <QDBusMessage>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <vector>

// One monitor output as Mutter's display configuration describes it.
struct TXMutterOutput
{
    std::uint32_t outputId = 0;
    std::uint32_t crtc = 0;
    bool driven = false;  // drives a CRTC: disabled outputs only count for their twins' identities
    QString connector;
    QString vendor;
    QString product;
    QString serial;
    QString shownName;
    std::int32_t x = 0, y = 0, width = 0, height = 0, mode = -1;
    std::uint32_t transform = 0;
    std::uint32_t gammaSize = 0;
    // Why Mutter did not take the last table; empty when it did.
    QString refusal;
    QString key;
    TXDisplayID id = 0;
    QUuid uuid;
};

// The outputs of a GetResources reply that drive a CRTC, with their identities (twins are told
// apart among every output, switched on or off), and the serial that later calls must name. False,
// with the reason in *error, for an error reply or a reply of another shape.
bool TXMutterReadResources(const QDBusMessage &reply, std::vector<TXMutterOutput> *outputs, std::uint32_t *serial,
                           QString *error);
