#pragma once

#include "Ctl/CtlArguments.h"
#include "Displays/TXDisplayServer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A display ID as people type it: decimal, or hex with 0x.
std::optional<TXDisplayID> ctlParseDisplayID(const std::string &text);

// The displays chosen with --display, every online one when none is chosen. Throws
// std::runtime_error with a message for people when an ID is malformed or not online, or the
// server cannot list displays.
std::vector<TXDisplayID> ctlResolveDisplays(const CtlDisplayOptions &options, TXDisplayServer &server);

// Throws std::runtime_error when Tenebrix Pro runs: it owns the displays then, and a second writer
// would only fight it.
void ctlRefuseWhileApplicationRuns(const char *command);

// A view of a display server that lists only some of its displays, so that the screen engine
// leaves the others alone. Everything else goes to the server.
class CtlDisplaySubset : public TXDisplayServer
{
public:
    CtlDisplaySubset(TXDisplayServer &server, std::vector<TXDisplayID> displays);

    bool onlineDisplayList(std::vector<TXDisplayID> *displays) override;
    int getDisplayTransferByTable(TXDisplayID display, QVGammaTable *table) override;
    void setDisplayTransferByTable(TXDisplayID display, const QVGammaTable &table) override;
    void restoreColorSyncSettings() override;
    bool restoreOriginalTable(TXDisplayID display) override;
    QString displayName(TXDisplayID display) override;
    std::uint32_t gammaSize(TXDisplayID display) override;
    QUuid displayUUID(TXDisplayID display) override;
    std::optional<QByteArray> currentProfileData(TXDisplayID display) override;
    bool setCustomProfile(TXDisplayID display, const std::optional<QByteArray> &iccData) override;
    int addReconfigurationCallback(ReconfigurationCallback callback) override;
    void removeReconfigurationCallback(int id) override;
    void hideCursor() override;
    void showCursor() override;
    bool tablesOutliveProgram() const override { return m_server.tablesOutliveProgram(); }
    bool supportsColorProfiles() const override { return m_server.supportsColorProfiles(); }
    QString refusal(TXDisplayID display) override { return m_server.refusal(display); }
    void settleWrites() override { m_server.settleWrites(); }
    QString backEndName() const override { return m_server.backEndName(); }

private:
    bool chosen(TXDisplayID display) const;

    TXDisplayServer &m_server;
    std::vector<TXDisplayID> m_displays;
};
