#pragma once

#include "Displays/TXDisplayServer.h"
#include "Platform/TXDisplayLayout.h"

#include <QObject>

#include <memory>
#include <utility>
#include <vector>

class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct zwlr_gamma_control_manager_v1;

// The display server of a Wayland session whose compositor offers wlroots gamma control
// (zwlr_gamma_control_manager_v1): every wl_output is one display, in the order the compositor
// announced them (at most MaxDisplays). Tables are interpolated to the output's gamma size and
// handed over in a sealed memfd.
//
// IDs and UUIDs come from the output's make, model and name (TXDisplayIdentityMakeFromDescription),
// so that they survive restarts. An output whose control the compositor refuses ("failed": another
// program holds it, or it has no gamma) is logged once by name; it stays listed with gamma size 0
// and its writes do nothing. The compositor gives an output its own table back when our control
// object ends, also when this process dies; restoreColorSyncSettings ends and renews the controls
// for that. Wayland has no colour-profile properties: a display has no profile here, and none can
// be set.
class TXWaylandDisplayServer : public QObject, public TXDisplayServer
{
    Q_OBJECT
public:
    static constexpr int ErrorFailure = 1000;
    static constexpr int ErrorNoSuchDisplay = 1001;

    // What the compositor at a socket offers.
    enum class Offer { NoCompositor, NoGammaControl, GammaControl };
    // Empty name: $WAYLAND_DISPLAY.
    static Offer probe(const QString &socketName);

    // Connects to the compositor (empty: $WAYLAND_DISPLAY); none, with a message for people in
    // *error, when there is none or it offers no gamma control.
    static std::unique_ptr<TXWaylandDisplayServer> open(const QString &socketName, QString *error);
    ~TXWaylandDisplayServer() override;

    bool onlineDisplayList(std::vector<TXDisplayID> *displays) override;
    // Wayland lets no client read a table: this is the table we last set, else the identity.
    int getDisplayTransferByTable(TXDisplayID display, QVGammaTable *table) override;
    void setDisplayTransferByTable(TXDisplayID display, const QVGammaTable &table) override;
    void restoreColorSyncSettings() override;
    QString displayName(TXDisplayID display) override;
    std::uint32_t gammaSize(TXDisplayID display) override;
    QUuid displayUUID(TXDisplayID display) override;
    std::optional<QByteArray> currentProfileData(TXDisplayID display) override;
    bool setCustomProfile(TXDisplayID display, const std::optional<QByteArray> &iccData) override;
    QStringList customProfilePlaces(TXDisplayID display) override;
    // A Wayland client cannot hide the pointer outside its own surfaces.
    void hideCursor() override {}
    void showCursor() override {}
    bool tablesOutliveProgram() const override { return false; }
    bool supportsColorProfiles() const override { return false; }
    bool canPlaceOverlayWindows() const override { return false; }
    QString refusal(TXDisplayID display) override;
    void settleWrites() override;
    QString backEndName() const override { return QStringLiteral("Wayland, wlroots gamma control"); }

    // The output's name (e.g. "DP-1"); empty for an unknown display.
    QString outputName(TXDisplayID display);
    // Whether the compositor refused to let us set the display's table.
    bool gammaControlFailed(TXDisplayID display);
    bool isDisconnected() const { return m_disconnected; }
    // Sends everything queued and waits until the compositor has handled it, handling what it
    // sends back meanwhile. False when the connection is gone.
    bool roundtrip();

private:
    struct Output;
    explicit TXWaylandDisplayServer(wl_display *display);

    bool start(QString *error);
    Output *find(TXDisplayID display);
    void dispatch();
    void flush();
    void connectionLost();
    void requestGammaControl(Output *output);
    void outputReady(Output *output);
    void outputChanged(Output *output);
    static TXDisplayLayout::Display placement(const Output &output);
    void reportFailureLater(Output *output);
    QString failureMessage(const Output *output) const;
    // Reconfigurations are told after the dispatch that found them, never from inside it.
    void queueNotification(TXDisplayID display, std::uint32_t flags);
    void deliverNotifications();

    // The listeners are plain C callbacks.
    friend struct TXWaylandCallbacks;

    wl_display *m_display;
    wl_registry *m_registry = nullptr;
    zwlr_gamma_control_manager_v1 *m_gammaManager = nullptr;
    std::uint32_t m_gammaManagerName = 0;
    std::vector<std::pair<TXDisplayID, std::uint32_t>> m_notifications;
    bool m_delivering = false;
    std::vector<std::unique_ptr<Output>> m_outputs;  // in announcement order
    QSocketNotifier *m_notifier = nullptr;
    bool m_disconnected = false;
    bool m_started = false;
};
