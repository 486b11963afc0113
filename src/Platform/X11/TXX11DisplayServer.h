#pragma once

#include "Displays/TXDisplayServer.h"
#include "Platform/TXDisplayLayout.h"

#include <QObject>

#include <memory>
#include <optional>
#include <utility>

class QSocketNotifier;
class TXColordClient;
class TXOriginalGammaTables;
class TXX11GammaRequests;
class TXX11ProfileProperties;
struct TXX11Output;
struct _XDisplay;

// The display server of an X11 session, through RandR: every connected output that drives a CRTC,
// on every X screen, is one display (at most MaxDisplays, screens in order, outputs in the
// server's order). Tables are interpolated to and from the CRTC's gamma ramp.
//
// Display IDs and UUIDs come from the output's EDID (manufacturer, product code and serial
// number), else from the output's name: the key "edid:MMM:PPPP:SSSSSSSS" or "output:NAME" is
// hashed with 32-bit FNV-1a (0 becomes 1); the UUID is the name-based (version 5) UUID of the
// same key. Connected outputs with the same key (twin monitors without serial numbers), switched
// on or off, are told apart by connector (TXDisplayIdentitiesMake).
//
// A display's own profile is the colord device's default profile when colord runs, else the
// output's _ICC_PROFILE property, else the root window's _ICC_PROFILE(_n) for its position.
//
// An X server keeps a table after the program that set it has ended. While a table of ours is on a
// display, the table its own profile asks for is kept in a private file under $XDG_RUNTIME_DIR
// (one per X display) and a guard program watches this one (TXOriginalGammaTables), so that a
// crash does not leave the effect on screen.
//
// When the X server goes away, one line is logged; from then on reads fail and writes do nothing.
class TXX11DisplayServer : public QObject, public TXDisplayServer
{
    Q_OBJECT
public:
    static constexpr int ErrorFailure = 1000;
    static constexpr int ErrorNoSuchDisplay = 1001;

    // Opens the named X display (empty: $DISPLAY); none, with a message in *error, when it cannot
    // be opened or has no RandR 1.2. A connection already open to that display may be given: it is
    // then used instead of a new one, and closed in any case.
    static std::unique_ptr<TXX11DisplayServer> open(const QString &displayName, QString *error,
                                                    _XDisplay *connection = nullptr);
    // Whether an X server answers at that display name.
    static bool canConnect(const QString &displayName);
    // A connection to the named X display (empty: $DISPLAY), or none when no X server answers
    // there; for open(), or to be closed with closeConnection().
    static _XDisplay *openConnection(const QString &displayName);
    static void closeConnection(_XDisplay *connection);
    ~TXX11DisplayServer() override;

    bool onlineDisplayList(std::vector<TXDisplayID> *displays) override;
    int getDisplayTransferByTable(TXDisplayID display, QVGammaTable *table) override;
    void setDisplayTransferByTable(TXDisplayID display, const QVGammaTable &table) override;
    void restoreColorSyncSettings() override;
    QString displayName(TXDisplayID display) override;
    std::uint32_t gammaSize(TXDisplayID display) override;
    QUuid displayUUID(TXDisplayID display) override;
    std::optional<QByteArray> currentProfileData(TXDisplayID display) override;
    // A custom profile goes into the output's _ICC_PROFILE and, for programs that read only the
    // root window's atoms of "ICC Profiles in X", into the atom for the output's position on its
    // screen: the places of TXX11ProfileProperties::places.
    bool setCustomProfile(TXDisplayID display, const std::optional<QByteArray> &iccData) override;
    QStringList customProfilePlaces(TXDisplayID display) override;
    bool readProfilePlace(TXDisplayID display, const QString &place, std::optional<QByteArray> *data) override;
    bool writeProfilePlace(TXDisplayID display, const QString &place, const std::optional<QByteArray> &data) override;
    void hideCursor() override;
    void showCursor() override;
    // A CRTC without gamma, or one whose last table the server answered with an error.
    QString refusal(TXDisplayID display) override;
    void settleWrites() override;
    QString backEndName() const override { return QStringLiteral("X11 RandR"); }

    // Whether the X server has gone away.
    bool isDisconnected() const { return m_disconnected; }
    // The output's name (e.g. "DUMMY0"); empty for an unknown display.
    QString outputName(TXDisplayID display);
    // How often every output, its CRTC and its EDID were read from the server (tests count it).
    int layoutReadCount() const { return m_layoutReadCount; }

    // $XDG_RUNTIME_DIR/org.tenebrix.Tenebrix.Pro/x11-original-gamma-<display>.json
    static QString originalTablesFile(const QString &displayString);
    // The displays' own tables while ours are on them; none before the first table is written.
    const TXOriginalGammaTables *originalTables() const { return m_originals.get(); }

private slots:
    void colordDeviceChanged();

private:
    using Output = TXX11Output;
    explicit TXX11DisplayServer(_XDisplay *display);

    bool refresh();
    TXDisplayLayout layout() const;
    bool layoutEventPending();
    const Output *outputFor(TXDisplayID display, bool refreshIfUnknown);
    void processEvents();
    void drainLater();
    void postColorSpaceChange();
    std::optional<QByteArray> ownProfile(const Output &output);
    // The output and root window that a display's profile place is on; none when unreachable.
    std::optional<std::pair<unsigned long, unsigned long>> placeWindows(TXDisplayID display, const QString &place);
    // Before ramps of ours reach the output: its own table is kept, and the guard watches.
    void willShow(const Output &output, const std::vector<std::uint16_t> &ramps);
    bool usable() const;
    // From the X error handlers (TXX11Connection), inside Xlib.
    void connectionLost();
    void requestFailed(unsigned long serial, int majorCode, int minorCode, int errorCode);
    // Settles the gamma requests the server has answered: refused or taken.
    void forgetAnsweredGammaRequests();

    _XDisplay *m_display;
    bool m_disconnected = false;
    bool m_drainQueued = false;
    int m_randrEventBase = 0;
    int m_errorCount = 0;  // errors the server answered our requests with
    std::unique_ptr<TXX11GammaRequests> m_gammaRequests;
    bool m_colorSpaceChangeQueued = false;
    std::vector<Output> m_outputs;  // online displays, in list order
    std::vector<Output> m_switchedOffOutputs;  // connected, driving no CRTC
    // The layout the callbacks were last told of. Other calls re-read m_outputs at any time, so
    // changes are found against this one.
    TXDisplayLayout m_reportedLayout;
    // Displays looked for and missing since the layout was last read: a display that has gone costs
    // no new read per fade step.
    std::vector<TXDisplayID> m_absentDisplays;
    // Whether m_outputs is the server's layout as of the last RandR event read.
    bool m_layoutKnown = false;
    QSocketNotifier *m_notifier = nullptr;
    std::unique_ptr<TXColordClient> m_colord;
    std::unique_ptr<TXX11ProfileProperties> m_profileProperties;
    int m_cursorHidden = 0;
    int m_layoutReadCount = 0;
    std::unique_ptr<TXOriginalGammaTables> m_originals;
};
