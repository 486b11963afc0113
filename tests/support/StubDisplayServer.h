#pragma once

#include "Displays/TXDisplayServer.h"

// A display server with no displays that does nothing: test doubles derive from it and answer only
// what their test asks. Reads fail, profiles cannot be set, every table is 256 entries long.
class StubDisplayServer : public TXDisplayServer
{
public:
    bool onlineDisplayList(std::vector<TXDisplayID> *displays) override
    {
        displays->clear();
        return true;
    }
    int getDisplayTransferByTable(TXDisplayID, QVGammaTable *) override { return 1; }
    void setDisplayTransferByTable(TXDisplayID, const QVGammaTable &) override {}
    void restoreColorSyncSettings() override {}
    QString displayName(TXDisplayID) override { return {}; }
    std::uint32_t gammaSize(TXDisplayID) override { return 256; }
    QUuid displayUUID(TXDisplayID) override { return {}; }
    std::optional<QByteArray> currentProfileData(TXDisplayID) override { return std::nullopt; }
    bool setCustomProfile(TXDisplayID, const std::optional<QByteArray> &) override { return false; }
    void hideCursor() override {}
    void showCursor() override {}
};
